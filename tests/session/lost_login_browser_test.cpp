#include "sending/run_outside_window.h"
#include "sending/shop_run.h"
#include "session/cookie_texts.h"
#include "session/login_session.h"
#include "session/session_keeper.h"
#include "shop/session_state.h"
#include "tests/qt_support/find_control.h"
#include "tests/session/lost_session_fixture.h"
#include "ui/desktop_notifier.h"
#include "ui/main_window.h"
#include "ui/run_log.h"
#include "ui/text_bridge.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <set>

namespace {

// Where in a run the marketplace ends, refuses or renews the session.
enum class Phase
{
    keep_alive, // between cycles, before the keep-alive's tick
    count,      // before the cycle's first request
    sending,    // after the cycle's first send
};

struct LostSessionCase
{
    const char* name;
    SimSessionEvent event;
    Phase phase;
    // Grants of the cycle in which the marketplace stops accepting the session.
    std::size_t sends_in_that_cycle;
    // Requests to the visitor service in that cycle: the count (again once after a renewal) and
    // the two pages of the shop's sixteen visitors.
    std::size_t visitor_requests_in_that_cycle;
};

void PrintTo(const LostSessionCase& c, std::ostream* out)
{
    *out << c.name;
}

bool lost(const LostSessionCase& c)
{
    return c.event != SimSessionEvent::renew;
}

// Logged in through its browser, with a run on, the marketplace ends, refuses or renews the
// session at one moment of the run.
class LostSessionTest : public LostSessionFixture,
                        public ::testing::WithParamInterface<LostSessionCase>
{
};

TEST_P(LostSessionTest, TheSellerIsToldOnceTheRunGoesOnAndANewLoginPicksItUp)
{
    const LostSessionCase& c = GetParam();
    ASSERT_TRUE(m_service.registered()) << "run under dbus-run-session";
    SimulatedMarketplace& marketplace = marketplace_session.marketplace();
    const std::size_t log_start = run_log.end();
    const auto coupon_refreshes = [this, log_start] {
        return to_qstring(run_log.since(log_start))
            .count(QStringLiteral("正在刷新优惠券信息...完成！"));
    };
    log_in_and_start_the_run();
    ASSERT_EQ(coupon_refreshes(), 1);
    const std::string first_token = marketplace_session.session_state().session_token;

    // The marketplace stops accepting the session at the row's moment, while new visitors come.
    add_visitor_batch();
    marketplace.clear_requests();
    const std::size_t log_before = run_log.end();
    switch (c.phase) {
    case Phase::keep_alive:
        marketplace.apply_session_event(c.event);
        keep_alive_comes_due();
        // Only a token gone from the cookie store is noticed here; a refused one, at the cycle.
        EXPECT_EQ(marketplace_session.session_state().login_lost(),
                  c.event == SimSessionEvent::end);
        break;
    case Phase::count:
        marketplace.apply_session_event(c.event);
        break;
    case Phase::sending: // after the count, the two pages and the first send
        marketplace.apply_session_event_after(c.event, 4);
        break;
    }
    next_cycle_comes_due();
    const QString told = to_qstring(run_log.since(log_before));
    EXPECT_EQ(grants(), kEligiblePerBatch + c.sends_in_that_cycle) << told.toStdString();
    EXPECT_EQ(visitor_requests(), c.visitor_requests_in_that_cycle) << told.toStdString();
    // Whatever happened, the run is on, its countdown goes on, and no box waits for the seller.
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(timer("时钟_倒计时")->isActive());
    EXPECT_FALSE(control<QPushButton>(*window, "按钮_自动发券")->isEnabled());
    EXPECT_EQ(m_outside->display().phase, TrayPhase::running);

    if (!lost(c)) {
        // Renewed from the browser's profile: the cycle went on with the fresh token, and nobody
        // was told of anything.
        const std::string renewed = marketplace_session.session_state().session_token;
        EXPECT_FALSE(renewed.empty());
        EXPECT_FALSE(renewed == first_token);
        EXPECT_TRUE(marketplace.sessions().token_valid(renewed));
        EXPECT_FALSE(told.contains(QStringLiteral("登陆已失效")));
        EXPECT_EQ(login_info(), QStringLiteral("登陆信息：青禾小店"));
        EXPECT_FALSE(m_outside->display().login_lost);
        EXPECT_TRUE(m_service.notices().isEmpty());
        return;
    }

    // Told at once and everywhere: the log, the status line, the tray and a desktop notice.
    EXPECT_EQ(told.count(QStringLiteral("：登陆已失效，请重新登陆")), 1) << told.toStdString();
    EXPECT_EQ(login_info(), QStringLiteral("登陆信息：登陆已失效，请重新登陆"));
    EXPECT_TRUE(m_outside->display().login_lost);
    ASSERT_TRUE(wait_until([this] { return !m_service.notices().isEmpty(); }));
    EXPECT_EQ(notices_holding(QStringLiteral("登陆已失效")), 1);

    // The next cycle comes due while the login is lost: one line, no request, no second telling.
    marketplace.clear_requests();
    const std::size_t log_lost = run_log.end();
    next_cycle_comes_due();
    const QString while_lost = to_qstring(run_log.since(log_lost));
    EXPECT_EQ(while_lost.count(QStringLiteral("登陆已失效，本次不发券，请重新登陆")), 1)
        << while_lost.toStdString();
    EXPECT_EQ(while_lost.count(QStringLiteral("登陆已失效")), 1);
    EXPECT_EQ(visitor_requests(), 0u);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(timer("时钟_倒计时")->isActive());
    QTest::qWait(50);
    EXPECT_EQ(m_service.notices().size(), 1);

    // The seller comes back and logs in afresh: the run goes on by itself, with the new login.
    const std::size_t sent_before = grants();
    log_in_again();
    EXPECT_EQ(login_info(), QStringLiteral("登陆信息：青禾小店"));
    EXPECT_FALSE(m_outside->display().login_lost);
    const std::string new_token = marketplace_session.session_state().session_token;
    EXPECT_FALSE(new_token == first_token);
    ASSERT_TRUE(wait_until(
        [this] { return notices_holding(DesktopNotifier::text_of(NoticeKind::login_back)) == 1; }));
    ASSERT_TRUE(wait_until([&] { return coupon_refreshes() == 2; }))
        << to_qstring(run_log.since(log_lost)).toStdString();
    add_visitor_batch();
    marketplace.clear_requests();
    next_cycle_comes_due();
    // Every visitor who may get a coupon has had one, the ones the lost login left out too, and
    // none twice.
    EXPECT_EQ(grants(), 3 * kEligiblePerBatch) << "before the new login: " << sent_before;
    std::set<std::string> served;
    for (const SimGrant& grant : marketplace.shop().grants())
        EXPECT_TRUE(served.insert(grant.uv).second) << grant.uv;
    for (const RecordedRequest& request : marketplace.requests())
        EXPECT_TRUE(cookie_value(request.header("cookie"), "_tb_token_") == new_token);
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    EventsAndPhases, LostSessionTest,
    ::testing::Values(
        // Ended: the keep-alive finds the token gone and the next cycle asks for nothing.
        LostSessionCase{"EndedAtKeepAlive", SimSessionEvent::end, Phase::keep_alive, 0, 0},
        // The count gets the login page; the renewal finds no login to renew from.
        LostSessionCase{"EndedAtCount", SimSessionEvent::end, Phase::count, 0, 1},
        LostSessionCase{"EndedWhileSending", SimSessionEvent::end, Phase::sending, 1, 3},
        // Refused: the cookie stays, so the keep-alive sees nothing and the cycle finds it.
        LostSessionCase{"RefusedAtKeepAlive", SimSessionEvent::refuse, Phase::keep_alive, 0, 1},
        LostSessionCase{"RefusedAtCount", SimSessionEvent::refuse, Phase::count, 0, 1},
        LostSessionCase{"RefusedWhileSending", SimSessionEvent::refuse, Phase::sending, 1, 3},
        // Renewed: taken up at the keep-alive, or at the refusal; the cycle runs as usual (a
        // refused count once more, a refused send's visitor shows 发券失败).
        LostSessionCase{"RenewedAtKeepAlive", SimSessionEvent::renew, Phase::keep_alive, 4, 3},
        LostSessionCase{"RenewedAtCount", SimSessionEvent::renew, Phase::count, 4, 4},
        LostSessionCase{"RenewedWhileSending", SimSessionEvent::renew, Phase::sending, 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
