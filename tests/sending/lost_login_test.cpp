#include "sending/run_notices.h"
#include "shop/session_renewal.h"
#include "tests/program_support/program_fixture.h"
#include "ui/desktop_notifier.h"
#include "ui/notice_channel.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The login's renewal as the cycle sees it: a renewal that works makes the marketplace accept the
// session again; one that fails leaves it refused, and the session is given up.
class RenewalStandIn final : public SessionRenewal
{
  public:
    RenewalStandIn(MarketplaceSession& session, bool works) : m_session(session), m_works(works) {}

    Task<bool> renew() override
    {
        ++renewals;
        if (m_works)
            m_session.marketplace().apply_session_event(SimSessionEvent::accept);
        co_return m_works;
    }
    void give_up() override
    {
        ++give_ups;
        m_session.session_state().logged_in = 0;
    }

    int renewals = 0;
    int give_ups = 0;

  private:
    MarketplaceSession& m_session;
    bool m_works;
};

struct LostLoginCase
{
    const char* name;
    bool refused_from_the_count; // else from the second send on
    bool renewal_works;
    std::size_t sends; // send requests the marketplace answered with a grant or refusal
    const char* log_holds;
};

void PrintTo(const LostLoginCase& c, std::ostream* out)
{
    *out << c.name;
}

// Of uv1..uv8, uv2, uv4, uv6 and uv8 may be sent a coupon.
class LostLoginTest : public ::testing::TestWithParam<LostLoginCase>, public ProgramFixture
{
  protected:
    LostLoginTest() : m_renewal(session(), GetParam().renewal_works)
    {
        add_visitors(8);
        fill_coupon_table();
        run().cycle().set_session_renewal(&m_renewal);
        marketplace().clear_requests();
    }
    ~LostLoginTest() override { run().cycle().set_session_renewal(nullptr); }

    RenewalStandIn m_renewal;
};

TEST_P(LostLoginTest, ARefusedSessionIsRenewedOrGivenUpAndTheRunGoesOn)
{
    const LostLoginCase& c = GetParam();
    if (c.refused_from_the_count)
        marketplace().apply_session_event(SimSessionEvent::refuse);
    else // after the count, the page and the first send
        marketplace().apply_session_event_after(SimSessionEvent::refuse, 3);

    click_and_await_cycle("按钮_自动发券");

    EXPECT_EQ(m_renewal.renewals, 1);
    EXPECT_EQ(m_renewal.give_ups, c.renewal_works ? 0 : 1);
    EXPECT_EQ(marketplace().shop().grants().size(), c.sends);
    EXPECT_TRUE(log_added().contains(QString::fromUtf8(c.log_holds))) << log_added().toStdString();
    // No message box for a seller who may be away, and the run goes on with its countdown.
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(control<QTimer>("时钟_倒计时")->isActive());
    EXPECT_FALSE(control<QPushButton>("按钮_自动发券")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, LostLoginTest,
    ::testing::Values(
        // The refused cycle runs again once on the fresh session and sends to all four.
        LostLoginCase{"CountRenewed", true, true, 4, "访客列表获取失败！（服务器要求重新登陆）"},
        LostLoginCase{"CountGivenUp", true, false, 0, "访客列表获取失败！（服务器要求重新登陆）"},
        // The refused send's visitor shows 发券失败; on a fresh session the others are served.
        LostLoginCase{"SendingRenewed", false, true, 3, "本次发券已完成！"},
        LostLoginCase{"SendingGivenUp", false, false, 1, "登陆已失效，本次发券中止！"}),
    [](const auto& info) { return std::string(info.param.name); });

// Notices as the desktop shows them.
class RecordedNotices final : public NoticeChannel
{
  public:
    void show(const QString&, const QString& text) override { texts.push_back(text); }
    std::vector<QString> texts;
};

TEST(RunNoticesTest, EachEventIsToldOnceWhenItBecomesTrue)
{
    RecordedNotices channel;
    DesktopNotifier notifier(channel);
    RunNotices notices(notifier);

    for (bool unreachable : {true, true, false, true, true, true, true})
        notices.count_done(unreachable);
    ASSERT_EQ(channel.texts.size(), 1u) << "three in a row, once";
    EXPECT_EQ(channel.texts[0], DesktopNotifier::text_of(NoticeKind::service_unreachable));

    for (int i = 0; i < 4; ++i)
        notices.send_done(true);
    notices.send_done(false);
    EXPECT_EQ(channel.texts.size(), 1u) << "four failed sends are not yet five";
    for (int i = 0; i < 5; ++i)
        notices.send_done(true);
    EXPECT_EQ(channel.texts.back(), DesktopNotifier::text_of(NoticeKind::sends_failing));

    notices.login_lost();
    EXPECT_TRUE(channel.texts.back().contains(QStringLiteral("登陆已失效")));
    notices.login_back();
    EXPECT_EQ(channel.texts.back(), DesktopNotifier::text_of(NoticeKind::login_back));
    notices.budget_reached();
    EXPECT_EQ(channel.texts.back(), DesktopNotifier::text_of(NoticeKind::daily_limit_reached));
    EXPECT_EQ(channel.texts.size(), 5u);
}

} // namespace
