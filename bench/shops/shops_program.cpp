#include "bench/shops/shops_program.h"

#include "simulator/sim_accounts.h"
#include "ui/message_box.h"
#include "ui/text_bridge.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace {

// Long enough that a stalled reply outlasts the other shops' cycles.
constexpr HttpTimeouts kShopTimeouts{2000, 60, 120000};
constexpr int kSettleLimitMs = 120000;

} // namespace

// Handles the window's events until `done` holds; false when it did not within `limit_ms`.
bool handle_events_until(const std::function<bool()>& done, int limit_ms)
{
    const QDeadlineTimer deadline(limit_ms);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(10);
    // Tested before the loop starts, so a condition that already holds costs no wait. The limit is
    // looked at only on a tick of the poll, and the last done() tells whether the condition or the
    // limit ended the loop.
    if (!done())
        loop.exec();
    return done();
}

std::string ShopsProgram::account(int index)
{
    return sim_numbered_account(index + 1);
}

ShopsProgram::ShopsProgram(int shops, int visitors_per_shop)
    : m_visitors_per_shop(visitors_per_shop)
{
    set_message_handler([](const ShownMessage&) { return MessageAnswer::Ok; });
    stock(marketplace().shop(account(0)), 0);
    m_history =
        std::make_unique<HistoryRecorder>(m_directory.filePath(QStringLiteral("h.sqlite")), m_log);
    m_window = std::make_unique<MainWindow>();
    m_log.attach_box(m_window->log_box());
    m_ending = std::make_unique<ProgramEnding>(*m_history, std::chrono::milliseconds(2000), m_log);
    m_roster = std::make_unique<ShopRoster>(*m_window, m_marketplace.settings(), m_events,
                                            *m_history, m_tally, m_log, *m_ending, kShopTimeouts);
    while (m_roster->count() < shops)
        add_shop();
    m_roster->select(0);
}

ShopsProgram::~ShopsProgram()
{
    // Whatever is still running uses the window, the log and the history, so it comes to rest
    // first; then the objects go in the reverse order of their making, users before what they
    // refer to.
    stop_all_and_settle();
    m_roster.reset();
    m_ending.reset();
    // The log is a member and outlives the window, so it lets go of the window's box before the
    // box is destroyed.
    m_log.attach_box(nullptr);
    m_window.reset();
    m_history.reset();
    set_message_handler({});
}

void ShopsProgram::add_shop()
{
    // The count before add() is the new shop's index: with one shop held, the new one gets index 1
    // and the account numbered 2.
    const int index = m_roster->count();
    stock(marketplace().add_shop(account(index)), index);
    m_roster->add();
}

void ShopsProgram::renew_visitors()
{
    for (int index = 0; index < m_roster->count(); ++index) {
        SimShop& shop = marketplace().shop(account(index));
        shop.clear_visitors();
        // Grants go too, so that a count taken after the next round holds that round's sends
        // alone.
        shop.clear_grants();
        add_visitors(shop, index);
    }
}

void ShopsProgram::stock(SimShop& shop, int index)
{
    shop.add_coupon({"店铺券" + std::to_string(index + 1), 0, 5, "2000-01-01", "2099-12-31"});
    add_visitors(shop, index);
}

void ShopsProgram::add_visitors(SimShop& shop, int index)
{
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    const std::string number = std::to_string(index + 1);
    for (int visitor = 1; visitor <= m_visitors_per_shop; ++visitor) {
        SimVisitor record;
        // The shop's number keeps the ids apart between shops: visitor 1 of the shop at index 2 is
        // "shop3-uv1".
        record.uv = "shop" + number + "-uv" + std::to_string(visitor);
        record.location_name = "杭州";
        record.log_time = "10:20:30";
        record.day = today;
        shop.add_visitor(record);
    }
}

bool ShopsProgram::log_in_without_browser()
{
    for (int index = 0; index < m_roster->count(); ++index) {
        SessionState& session = m_roster->shop(index).session();
        const std::string cookie = marketplace().issue_session_token(account(index));
        session.set_cookie_header(cookie);
        // The token lies between the first '=' and the first ';': in "t=abc; x" it starts at 2 and
        // is 3 long, "abc". Without a ';' the length becomes huge and substr() takes the rest.
        const auto token_start = cookie.find('=') + 1;
        session.session_token = cookie.substr(token_start, cookie.find(';') - token_start);
        session.account = to_local(QString::fromStdString(account(index)));
        session.logged_in = 1;
        m_roster->shop(index).run().refresher().refresh();
    }
    // stock() gives every shop a coupon, so an empty list can only mean that its reply has not
    // come or has failed.
    return handle_events_until(
        [this] {
            for (int index = 0; index < m_roster->count(); ++index)
                if (m_roster->shop(index).run().coupons().empty())
                    return false;
            return true;
        },
        kSettleLimitMs);
}

void ShopsProgram::stop_all_and_settle()
{
    if (!m_roster)
        return;
    // Every run is told to stop before the wait begins, so the shops settle side by side under one
    // limit.
    for (int index = 0; index < m_roster->count(); ++index)
        m_roster->shop(index).run().stop();
    handle_events_until(
        [this] {
            for (int index = 0; index < m_roster->count(); ++index)
                if (!m_roster->shop(index).at_rest())
                    return false;
            return true;
        },
        kSettleLimitMs);
}
