#include "sending/run_outside_window.h"
#include "sending/shop_run.h"
#include "session/cookie_texts.h"
#include "session/login_browser_window.h"
#include "session/login_session.h"
#include "session/session_keeper.h"
#include "shop/session_state.h"
#include "tests/qt_support/find_control.h"
#include "tests/session/lost_session_fixture.h"
#include "ui/desktop_notifier.h"
#include "ui/main_window.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

const std::string kCouponListPath = "/rest/coupon-toolkit/livecoupons";

struct RecoveryCase
{
    const char* name;
    // Keep-alives that find the session still refused before the marketplace takes it back.
    int refused_keep_alives;
    // How the marketplace takes it back: `accept` the refused token again, or `renew` it (the
    // seller page sets a fresh one from the browser's long-lived login).
    SimSessionEvent taken_back_by;
    // The seller pressed the login button after the loss and left the login window open.
    bool login_window_open;
};

void PrintTo(const RecoveryCase& c, std::ostream* out)
{
    *out << c.name;
}

// A run whose session the marketplace refused at a cycle's count, which the renewal could not
// mend: the login is lost, and the seller is away.
class LoginRecoveryTest : public LostSessionFixture,
                          public ::testing::WithParamInterface<RecoveryCase>
{
  protected:
    void lose_the_login_to_a_refusal()
    {
        log_in_and_start_the_run();
        // Visitors come whom the refused cycle leaves out.
        add_visitor_batch();
        marketplace_session.marketplace().apply_session_event(SimSessionEvent::refuse);
        next_cycle_comes_due();
        ASSERT_TRUE(marketplace_session.session_state().login_lost());
        ASSERT_EQ(grants(), kEligiblePerBatch);
    }
};

TEST_P(LoginRecoveryTest, TheKeepAliveTakesTheLoginUpAgainOnceTheServiceAcceptsIt)
{
    const RecoveryCase& c = GetParam();
    ASSERT_TRUE(m_service.registered()) << "run under dbus-run-session";
    SimulatedMarketplace& marketplace = marketplace_session.marketplace();
    SessionState& session = marketplace_session.session_state();
    const std::size_t log_start = run_log.end();
    lose_the_login_to_a_refusal();
    const std::string refused_token = session.session_token;
    ASSERT_TRUE(wait_until(
        [this] { return notices_holding(DesktopNotifier::text_of(NoticeKind::login_lost)) == 1; }));
    // The keep-alive goes on after the loss: it is what tests the login again.
    EXPECT_TRUE(timer("时钟_刷新")->isActive());
    if (c.login_window_open) {
        QTest::mouseClick(control<QPushButton>(*window, "按钮_登陆"), Qt::LeftButton);
        ASSERT_TRUE(login_window().isVisible());
        ASSERT_TRUE(wait_until([this] { return login_window().is_complete(); }));
    }

    // Still refused: each keep-alive asks the service once and is refused, and nobody hears of it
    // again.
    marketplace.clear_requests();
    const std::size_t log_refused = run_log.end();
    for (int i = 0; i < c.refused_keep_alives; ++i)
        keep_alive_comes_due();
    EXPECT_EQ(requests_to(kCouponListPath), static_cast<std::size_t>(c.refused_keep_alives));
    // The seller page is loaded afresh each time, but not under a seller who may be typing.
    if (c.login_window_open)
        EXPECT_EQ(requests_to("/seller_admin.htm"), 0u);
    else
        EXPECT_GE(requests_to("/seller_admin.htm"),
                  static_cast<std::size_t>(c.refused_keep_alives));
    EXPECT_TRUE(session.login_lost());
    EXPECT_EQ(session.logged_in, 0);
    EXPECT_FALSE(told_since(log_refused).contains(QStringLiteral("登陆已")))
        << told_since(log_refused).toStdString();
    EXPECT_EQ(login_info(), QStringLiteral("登陆信息：登陆已失效，请重新登陆"));

    // The marketplace takes the session back, a few seconds into the countdown.
    for (int i = 0; i < 5; ++i)
        run->countdown_tick();
    const qint64 countdown_left = run->seconds_to_next_cycle();
    marketplace.apply_session_event(c.taken_back_by);
    const std::size_t log_back = run_log.end();
    keep_alive_comes_due();
    const std::string token = session.session_token;
    ASSERT_FALSE(session.login_lost()) << told_since(log_back).toStdString();
    EXPECT_EQ(session.logged_in, 1);
    EXPECT_EQ(token == refused_token, c.taken_back_by == SimSessionEvent::accept);
    EXPECT_TRUE(marketplace.sessions().token_valid(token));
    EXPECT_EQ(told_since(log_back).count(QStringLiteral("：登陆已恢复")), 1)
        << told_since(log_back).toStdString();
    // Stamped like the keeper's other lines, on a line of its own.
    EXPECT_TRUE(told_since(log_back).contains(QRegularExpression(
        QStringLiteral("(^|\\n)>>\\d+年\\d+月\\d+日[\\d时分秒]*：登陆已恢复\\r\\n"))))
        << told_since(log_back).toStdString();
    EXPECT_EQ(login_info(), QStringLiteral("登陆信息：青禾小店"));
    EXPECT_FALSE(m_outside->display().login_lost);
    ASSERT_TRUE(wait_until(
        [this] { return notices_holding(DesktopNotifier::text_of(NoticeKind::login_back)) == 1; }));
    // Nobody logged in: no login window is left open, and the countdown was not started afresh.
    EXPECT_FALSE(login_window().isVisible());
    EXPECT_TRUE(timer("时钟_倒计时")->isActive());
    EXPECT_LE(run->seconds_to_next_cycle(), countdown_left);
    EXPECT_TRUE(timer("时钟_刷新")->isActive());

    // The next cycle sends to the new visitors and to the ones the lost login left out, with the
    // login that came back.
    add_visitor_batch();
    marketplace.clear_requests();
    next_cycle_comes_due();
    EXPECT_EQ(grants(), 3 * kEligiblePerBatch) << told_since(log_back).toStdString();
    EXPECT_GT(visitor_requests(), 0u);
    for (const RecordedRequest& request : marketplace.requests())
        EXPECT_TRUE(cookie_value(request.header("cookie"), "_tb_token_") == token);
    const QString told = told_since(log_start);
    EXPECT_EQ(told.count(QStringLiteral("登陆已失效，请重新登陆")), 1) << told.toStdString();
    EXPECT_EQ(told.count(QStringLiteral("登陆已恢复")), 1);
    EXPECT_EQ(told.count(QStringLiteral("您当前的登陆账号为")), 1);
    EXPECT_FALSE(told_since(log_back).contains(QStringLiteral("本次不发券")));
    QTest::qWait(50);
    EXPECT_EQ(notices_holding(DesktopNotifier::text_of(NoticeKind::login_back)), 1);
    EXPECT_EQ(notices_holding(DesktopNotifier::text_of(NoticeKind::login_lost)), 1);
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    TakenBack, LoginRecoveryTest,
    ::testing::Values(
        RecoveryCase{"AcceptedAtTheFirstKeepAlive", 0, SimSessionEvent::accept, false},
        RecoveryCase{"AcceptedAfterThreeRefusedKeepAlives", 3, SimSessionEvent::accept, false},
        RecoveryCase{"RenewedWithAFreshToken", 1, SimSessionEvent::renew, false},
        // The page the seller may be typing into is not reloaded; the login that came back
        // closes it.
        RecoveryCase{"AcceptedWhileTheLoginWindowIsOpen", 2, SimSessionEvent::accept, true}),
    [](const auto& info) { return std::string(info.param.name); });

using DeletedTokenTest = LostSessionFixture;

// The marketplace deleted the token: the keep-alive has nothing to try, and only the seller's new
// login in the login window brings the run back.
TEST_F(DeletedTokenTest, TheKeepAliveTakesNothingUpAndTheSellersLoginIsNeeded)
{
    ASSERT_TRUE(m_service.registered()) << "run under dbus-run-session";
    SimulatedMarketplace& marketplace = marketplace_session.marketplace();
    SessionState& session = marketplace_session.session_state();
    log_in_and_start_the_run();
    const std::size_t log_start = run_log.end();
    add_visitor_batch();
    marketplace.apply_session_event(SimSessionEvent::end);
    keep_alive_comes_due();
    ASSERT_TRUE(session.login_lost());
    EXPECT_TRUE(timer("时钟_刷新")->isActive());

    // Whatever the marketplace does next, a token it deleted is not taken up again.
    marketplace.apply_session_event(SimSessionEvent::accept);
    marketplace.clear_requests();
    for (int i = 0; i < 3; ++i)
        keep_alive_comes_due();
    EXPECT_TRUE(browser_token().empty());
    EXPECT_TRUE(session.login_lost());
    EXPECT_EQ(session.logged_in, 0);
    EXPECT_EQ(requests_to(kCouponListPath), 0u);
    EXPECT_GT(requests_to("/seller_admin.htm"), 0u);
    EXPECT_EQ(login_info(), QStringLiteral("登陆信息：登陆已失效，请重新登陆"));
    const QString told = told_since(log_start);
    EXPECT_EQ(told.count(QStringLiteral("登陆已失效，请重新登陆")), 1) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("登陆已恢复")));

    const std::size_t sent_before = grants();
    log_in_again();
    EXPECT_FALSE(session.login_lost());
    EXPECT_FALSE(told_since(log_start).contains(QStringLiteral("登陆已恢复")));
    ASSERT_TRUE(wait_until(
        [this] { return notices_holding(DesktopNotifier::text_of(NoticeKind::login_back)) == 1; }));
    add_visitor_batch();
    next_cycle_comes_due();
    EXPECT_EQ(grants(), sent_before + 2 * kEligiblePerBatch);
}

} // namespace
