/*
 * Builds the run and the main window around a simulated marketplace and gives tests the means to
 * drive and observe them. The constructor fixes the clock and the message handler, creates the run
 * and then the window, and wires them together; the destructor takes this apart with the window
 * first. Clicks and keys reach real widgets through QTest, while the waiting helpers run a nested
 * event loop on the calling thread until the work has ended. What happened is then read from the
 * marketplace's recorded requests, the run log and the recorded messages.
 */
#include "tests/program_support/program_fixture.h"

#include "app/program_wiring.h"
#include "coupons/coupon_buttons.h"
#include "coupons/coupon_refresher.h"
#include "engine/local_clock.h"
#include "tests/program_support/run_when.h"
#include "ui/text_bridge.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <utility>

ProgramFixture::ProgramFixture(const QByteArray& settings_file, HttpTimeouts timeouts)
    : m_session(m_events, timeouts)
{
    // m_settings is the first member, so the settings store already points to its temporary
    // directory. The file has to be in place before the run and the window are built, or settings
    // read while they start would miss it.
    if (!settings_file.isEmpty()) {
        QDir().mkpath(m_settings.path() + QStringLiteral("/qinghe"));
        QFile file(m_settings.path() + QStringLiteral("/qinghe/qinghe.ini"));
        if (!file.open(QIODevice::WriteOnly) || file.write(settings_file) != settings_file.size())
            ADD_FAILURE() << "the settings file could not be written";
    }
    set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 5, 7, 0}; });
    // Each message is kept and answered with Ok at once, so no box waits for a click that a test
    // would never give.
    set_message_handler([this](const ShownMessage& message) {
        m_messages.push_back(message);
        return MessageAnswer::Ok;
    });
    // The run comes before the window because wire_operation_page needs both, and the log box can
    // be attached only once the window that owns it exists.
    m_run = std::make_unique<ShopRun>(m_session.client(), m_history, ShopScope{});
    wire_run_log(*m_run, m_log);
    m_window = std::make_unique<MainWindow>();
    m_log.attach_box(m_window->log_box());
    wire_operation_page(*m_window, *m_run, m_session.client());
    marketplace().shop().add_coupon({"满百减十", 100, 10, "2015-01-30", "2015-02-06", 500, 0});
    marketplace().shop().add_coupon({"无门槛五元", 0, 5, "2015-01-30", "2015-02-06", 800, 0});
}

// The window goes before the run it is wired to. The message handler captures this fixture, so it
// is cleared before the members go, but only after the window and the run, which may still use it
// or the clock while they end.
ProgramFixture::~ProgramFixture()
{
    close_window();
    m_run.reset();
    set_message_handler({});
    set_local_clock({});
}

// The log outlives the window, so it lets go of the box before the box is destroyed. The
// destructor calls this again after a test has done so, when the window is already null. Helpers
// that use the window must not be called afterwards.
void ProgramFixture::close_window()
{
    m_log.attach_box(nullptr);
    m_window.reset();
}

void ProgramFixture::click(const char* button)
{
    QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
}

// Returns at once when nothing is underway. The timer's lambda may hold `underway` by reference
// because the loop ends before this method returns.
void ProgramFixture::await_end_of(const std::function<bool()>& underway, const char* what)
{
    constexpr auto kLimit = std::chrono::minutes(1);
    if (!underway())
        return;
    // The window's own event loop, looking every millisecond: no sleep holds the window, so the
    // benchmarks that await a cycle measure it as the program runs it.
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&underway, &loop, deadline] {
        if (!underway() || std::chrono::steady_clock::now() >= deadline)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    // Asks the condition again instead of the clock, so work that ended just at the deadline is no
    // failure.
    if (underway())
        ADD_FAILURE() << what << " did not end";
}

// Looks at both together, so a refresh that follows a cycle, or a cycle that follows a refresh,
// keeps the wait going.
void ProgramFixture::await_cycle_end()
{
    await_end_of([this] { return m_run->cycle_underway() || m_run->refresher().refreshing(); },
                 "the cycle");
}

// The coupon buttons are looked up at each call, and a window without them counts as having no
// creation or cancellation underway.
bool ProgramFixture::coupon_work_underway()
{
    const auto* buttons = m_window->findChild<CouponButtons*>();
    return m_run->refresher().refreshing() ||
           (buttons && (buttons->changes().creating() || buttons->changes().cancelling()));
}

void ProgramFixture::await_coupon_work()
{
    await_end_of([this] { return coupon_work_underway(); }, "the coupon work");
}

void ProgramFixture::click_and_await_cycle(const char* button)
{
    click(button);
    await_cycle_end();
}

void ProgramFixture::set_frequency(const QString& text)
{
    // Selecting everything first makes the typed text replace the old value rather than extend it.
    auto* box = control<QLineEdit>("编辑框_发券频率");
    box->selectAll();
    type_keys(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

void ProgramFixture::click_later(const char* button, int delay_ms)
{
    // With the window as context, the click is dropped if the window goes first. Only the pointer
    // to the name is kept, so the name must outlive the delay, as a string literal does.
    QTimer::singleShot(delay_ms, m_window.get(), [this, button] { click(button); });
}

void ProgramFixture::click_when(const char* button, std::function<bool()> reached)
{
    when(std::move(reached), [this, button] { click(button); });
}

void ProgramFixture::when(std::function<bool()> reached, std::function<void()> action)
{
    run_when(*m_window, std::move(reached), std::move(action));
}

// Numbers start at 1: visitors 1 to 4 get cstatus 0 to 3 and visitor 5 gets 0 again, while the
// cities start with 上海 for visitor 1 and reach 杭州 at visitor 4. The seconds run from 10 to 59, so
// they always have two digits.
void ProgramFixture::add_visitors(int count, const std::function<int(int)>& cstatus_of)
{
    static const char* const cities[] = {"杭州", "上海", "北京", "广州"};
    for (int i = 1; i <= count; ++i) {
        SimVisitor visitor;
        visitor.uv = "uv" + std::to_string(i);
        visitor.cstatus = cstatus_of ? cstatus_of(i) : (i - 1) % 4;
        visitor.location_name = cities[i % 4];
        visitor.log_time = "10:20:" + std::to_string(10 + i % 50);
        visitor.day = "2015-01-30";
        visitor.viewed_items = {"连衣裙", "衬衫"};
        marketplace().shop().add_visitor(visitor);
    }
}

void ProgramFixture::fill_coupon_table()
{
    run().refresher().refresh();
    await_coupon_work();
}

std::vector<std::string> ProgramFixture::sends()
{
    std::vector<std::string> sends;
    for (const auto& request : m_session.marketplace().requests()) {
        if (request.path != "/rest/coupon-toolkit/sendlive")
            continue;
        // Expects the id before the uv and the uv last: "id=7&uv=uv3" gives "7/uv3".
        const auto id_start = request.query.find("id=") + 3;
        const auto uv_start = request.query.find("&uv=");
        sends.push_back(request.query.substr(id_start, uv_start - id_start) + "/" +
                        request.query.substr(uv_start + 4));
    }
    return sends;
}

std::vector<std::string> ProgramFixture::visitor_pages_requested()
{
    std::vector<std::string> pages;
    for (const auto& request : m_session.marketplace().requests())
        if (request.path == "/rest/uvinfo")
            pages.push_back(request.query);
    return pages;
}

std::vector<RecordedRequest> ProgramFixture::requests_to(const std::string& path)
{
    std::vector<RecordedRequest> matching;
    for (auto& request : marketplace().requests())
        if (request.path == path)
            matching.push_back(std::move(request));
    return matching;
}

QString ProgramFixture::log_added() const
{
    return to_qstring(m_log.since(0));
}

// A missing row gives a marker text, so a comparison fails with a readable message instead of a
// null item being used.
QString row_text(QTreeWidget* table, int row, int column)
{
    const auto* item = table->topLevelItem(row);
    return item ? item->text(column) : QStringLiteral("<no row>");
}

// Sends one event per UTF-16 unit, so a character outside the basic plane arrives as two.
void type_keys(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Linux lists one entry per thread here, the calling thread included, so a process with no other
// threads gives 1.
int live_threads()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}
