#include "tests/shops/three_shops_fixture.h"

#include "coupons/coupon_list.h"
#include "coupons/coupon_refresher.h"
#include "simulator/sim_accounts.h"
#include "tests/qt_support/find_control.h"
#include "ui/message_box.h"
#include "ui/text_bridge.h"

#include <QDate>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Long enough that a stalled reply outlasts the other shops' cycles on a loaded machine.
constexpr HttpTimeouts kShopTimeouts{2000, 60, 120000};
// The countdown's tick, hurried from a second.
constexpr int kCountdownTickMs = 5;

// Gives the session a token issued directly by the marketplace, without passing through a login
// page.
void log_in(SimulatedMarketplace& marketplace, SessionState& session, const std::string& account)
{
    const std::string cookie = marketplace.issue_session_token(account);
    session.set_cookie_header(cookie);
    const auto token_start = cookie.find('=') + 1;
    // The token lies between the first '=' and the first ';': in "t=abc; Path=/" it starts at 2
    // and has 5 - 2 = 3 characters, "abc".
    session.session_token = cookie.substr(token_start, cookie.find(';') - token_start);
    session.account = to_local(QString::fromStdString(account));
    session.logged_in = 1;
}

} // namespace

std::string ThreeShopsFixture::account(int index)
{
    // Indexes start at 0, the simulator's account numbers at 1.
    return sim_numbered_account(index + 1);
}

ThreeShopsFixture::ThreeShopsFixture()
{
    set_message_handler([](const ShownMessage&) { return MessageAnswer::Ok; });
    for (int index = 1; index < kShops; ++index)
        marketplace().add_shop(account(index));
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    for (int index = 0; index < kShops; ++index) {
        SimShop& shop = marketplace().shop(account(index));
        shop.add_coupon({"店铺券" + std::to_string(index + 1), 0, 5, "2000-01-01", "2099-12-31"});
        for (int visitor = 0; visitor <= index + 1; ++visitor) {
            SimVisitor record;
            record.uv = "shop" + std::to_string(index + 1) + "-uv" + std::to_string(visitor);
            record.location_name = "杭州";
            record.log_time = "10:20:30";
            record.day = today;
            shop.add_visitor(record);
        }
    }

    m_history =
        std::make_unique<HistoryRecorder>(m_directory.filePath(QStringLiteral("h.sqlite")), m_log);
    m_tally = std::make_unique<DayTally>(m_directory.filePath(QStringLiteral("day-sends")));
    m_window = std::make_unique<MainWindow>();
    m_log.attach_box(m_window->log_box());
    m_ending = std::make_unique<ProgramEnding>(*m_history, std::chrono::milliseconds(2000), m_log);
    m_roster = std::make_unique<ShopRoster>(*m_window, m_marketplace.settings(), m_events,
                                            *m_history, *m_tally, m_log, *m_ending, kShopTimeouts);
    m_roster->add();
    m_roster->add();
    m_roster->select(0);
    for (int index = 0; index < kShops; ++index) {
        HeldShop& held = shop(index);
        log_in(marketplace(), held.session(), account(index));
        ::control<QTimer>(held.run(), "时钟_倒计时")->setInterval(kCountdownTickMs);
        held.run().frequency_finished(QStringLiteral("1"));
        QObject::connect(&held.run(), &ShopRun::logged, &held.run(),
                         [this, index](const RunLogEntry& entry) {
                             if (entry.text == QStringLiteral("本次发券已完成！"))
                                 ++m_cycles_done[index];
                         });
        held.run().refresher().refresh();
    }
    const bool coupons_read = wait_until([this] {
        for (int index = 0; index < kShops; ++index)
            if (shop(index).run().coupons().empty())
                return false;
        return true;
    });
    EXPECT_TRUE(coupons_read);
}

ThreeShopsFixture::~ThreeShopsFixture()
{
    stop_all_and_settle();
    m_roster.reset();
    m_ending.reset();
    // The log outlives the window, so it must let go of the window's box first.
    m_log.attach_box(nullptr);
    m_window.reset();
    m_history.reset();
    set_message_handler({});
}

std::size_t ThreeShopsFixture::grants(int index)
{
    return marketplace().shop(account(index)).grants().size();
}

bool ThreeShopsFixture::wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    return QTest::qWaitFor(condition, timeout_ms);
}

bool ThreeShopsFixture::every_shop_reaches(int cycles)
{
    return wait_until([this, cycles] {
        for (int index = 0; index < kShops; ++index)
            if (m_cycles_done[index] < cycles)
                return false;
        return true;
    });
}

void ThreeShopsFixture::stop_all_and_settle()
{
    // All runs are stopped before any is waited for, so that their cycles wind down together.
    for (int index = 0; index < m_roster->count(); ++index)
        shop(index).run().stop();
    wait_until([this] {
        for (int index = 0; index < m_roster->count(); ++index)
            if (!shop(index).at_rest())
                return false;
        return true;
    });
}
