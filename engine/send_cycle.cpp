/*
 * Runs one send cycle: it fills the visitor list, then goes through it row by row, sending the
 * selected coupon and showing the outcome. The visitor count and page count are fetched first
 * because both ways of fetching pages depend on them. The steps share global state: the visitor
 * list, its total, the success count and the current pool. The pooled fetch handles window events
 * while it waits, so a stop can arrive in the middle of it; it notices this by comparing
 * stop_generation with the value taken at the start.
 */
#include "engine/send_cycle.h"

#include "app/global_state.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/number_text.h"
#include "app/run_log.h"
#include "app/text_bridge.h"
#include "engine/operation_controls.h"
#include "engine/process_events.h"
#include "engine/pump_wait.h"
#include "engine/thread_pool.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Raised by end_running_cycles; a cycle that sees it change while it waits ends.
int stop_generation = 0;

// Page counts are doubles here, so they are compared with a margin instead of exactly.
constexpr double kTolerance = 1e-7;
constexpr int kPostSpacingMs = 500;

// Runs on a pool worker. The number of visitors found is dropped, so unlike the page-by-page fetch
// the pooled one does not end early at a short page.
void page_task(int page, int /*key*/)
{
    shop_client.fetch_visitor_page(page);
}

void show_fetch_progress(const OperationControls& controls)
{
    // Progress is counted in visitors, not pages: 30 stored out of 120 gives 25 percent.
    const auto fetched = static_cast<double>(visitor_list_size());
    // Without a visitor count there is no percentage to show yet.
    const double percent = visitor_total > 0 ? fetched * 100.0 / visitor_total : 0.0;
    controls.show_progress(QStringLiteral("刷新进度："), percent);
}

double page_count_value()
{
    return number_from_text(QString::fromStdString(page_count));
}

void fetch_page_by_page(const OperationControls& controls)
{
    const int pages = static_cast<int>(page_count_value());
    for (int page = 1; page <= pages; ++page) {
        const int found = shop_client.fetch_visitor_page(page);
        show_fetch_progress(controls);
        // A page that is not full is taken as the last one, even if page_count promised more.
        if (found < PAGE_SIZE)
            break;
    }
}

// Returns false when the cycle was stopped while it waited.
bool fetch_pooled(const OperationControls& controls, int generation)
{
    // A counter serves better than a flag: a cycle started after the stop takes the new value and
    // runs, while the older one still sees a difference.
    const auto stopped = [generation] { return stop_generation != generation; };
    const double pages = page_count_value();
    fetch_parallelism = 1;
    // One page or more keeps the parallelism at 1. A page count of 0 turns it into 0, so the
    // posting loop below is skipped.
    if (1 - pages > kTolerance)
        fetch_parallelism = static_cast<int>(pages);
    current_pool = pool_create({}, fetch_parallelism);
    process_events();
    if (stopped())
        return false;

    int page = 1;
    while (fetch_parallelism != 0) {
        // A page is posted only while fewer tasks execute than allowed, and each post is followed
        // by a 500 ms wait, so 20 pages take at least 10 seconds.
        if (pool_executing(current_pool) < fetch_parallelism) {
            pool_post(current_pool, page_task, page, 0);
            pump_wait(kPostSpacingMs);
            ++page;
            if (stopped())
                return false;
            // page is already the next one to post: with 3 pages, the loop ends when it reaches 4.
            if (page - pages > kTolerance)
                break;
        } else {
            process_events();
            pump_wait(kPostSpacingMs);
            if (stopped())
                return false;
            show_fetch_progress(controls);
        }
    }

    // Posting is over, but pages may still be loading; the list must not be read for sending
    // before they finish.
    for (;;) {
        process_events();
        if (stopped())
            return false;
        if (pool_executing(current_pool) < 1)
            break;
        process_events();
        pump_wait(kPostSpacingMs);
        process_events();
    }
    pool_destroy(current_pool, 0, 10000);
    return true;
}

QTreeWidgetItem* selected_coupon(QTreeWidget* coupons)
{
    const auto selected = coupons->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void send_to_visitors(const OperationControls& controls)
{
    static const std::string success_word = to_local(QStringLiteral("成功"));
    static const std::string not_eligible = "0";
    static const std::string already_sent = "2";

    // From here the total is the number of visitors actually stored, which bounds the loop and
    // makes the percentage end at 100.
    visitor_total = static_cast<int>(visitor_list_size());
    // Without a selection the first coupon is used.
    if (!selected_coupon(controls.coupons) && controls.coupons->topLevelItemCount() > 0)
        controls.coupons->setCurrentItem(controls.coupons->topLevelItem(0));
    append_log(stamped_log_text(QStringLiteral("：正在发送优惠券...")));

    for (int i = 1; i <= visitor_total; ++i) {
        // visitor_at is given positions from 1, the same number the row shows.
        const VisitorRecord visitor = visitor_at(static_cast<std::size_t>(i));
        auto* row = new QTreeWidgetItem(controls.visitors);
        row->setText(0, QString::number(i));
        row->setText(1, to_qstring(visitor.uv));
        row->setText(3, to_qstring(visitor.locationName));
        row->setText(4, to_qstring(visitor.time_text));
        if (visitor.cstatus == not_eligible) {
            row->setText(2, QStringLiteral("不可发券"));
        } else if (visitor.cstatus == already_sent) {
            row->setText(2, QStringLiteral("已发券"));
        } else {
            // The selection is read again for each visitor. Column 5 supplies the coupon id, which
            // is empty when no row is selected.
            const QTreeWidgetItem* coupon = selected_coupon(controls.coupons);
            const std::string coupon_id = coupon ? to_local(coupon->text(5)) : std::string();
            const std::string reply = shop_client.send_coupon(coupon_id, visitor.uv);
            // The word may stand anywhere in the reply; only then does the success count rise.
            if (reply.find(success_word) != std::string::npos) {
                ++success_count;
                controls.success_count->setText(QStringLiteral("成功数：") +
                                                QString::number(success_count));
                row->setText(2, QStringLiteral("发券成功"));
            } else {
                row->setText(2, QStringLiteral("已发券"));
            }
        }
        controls.show_progress(QStringLiteral("发券进度："), i * 100.0 / visitor_total);
    }
    // Needed for an empty list, where the loop never sets the progress.
    controls.show_progress(QStringLiteral("发券进度："), 100);
    append_log(QStringLiteral("本次发券已完成！"), true);
}

} // namespace

void SendCycle(MainWindow& window, const QString& mode)
{
    const OperationControls controls(window);
    // Set to 0 before the checks, so every early return leaves the countdown at 0; only a cycle
    // that reaches its end sets it again.
    set_timer_period(controls.countdown, 0);
    if (!session_state.logged_in) {
        show_login_required();
        return;
    }
    if (controls.coupons->topLevelItemCount() == 0) {
        show_message(QStringLiteral("请先创建优惠券！"), QStringLiteral("请创建优惠券"),
                     MessageIcon::Error);
        return;
    }
    // Taken before the first wait, so that a stop during any later wait shows up as a difference.
    const int generation = stop_generation;

    controls.countdown_text->setText(QStringLiteral("自动发券倒计时：等待发券完成"));
    success_count = 0;
    controls.visitor_count->setText(QStringLiteral("访客数：0"));
    controls.success_count->setText(QStringLiteral("成功数：0"));
    controls.show_running(true);
    append_log(stamped_log_text(QStringLiteral("：正在刷新旺旺列表...")));
    // Old entries would count as fetched in the progress and be sent to again.
    clear_visitor_list();
    controls.show_progress(QStringLiteral("刷新进度："), 0);
    controls.visitors->clear();

    visitor_total = shop_client.fetch_visitor_count(&page_count);
    controls.visitor_count->setText(QStringLiteral("访客数：") + QString::number(visitor_total));

    if (mode == QStringLiteral("翻页"))
        fetch_page_by_page(controls);
    else if (!fetch_pooled(controls, generation))
        return;
    controls.show_progress(QStringLiteral("刷新进度："), 100);
    append_log(QStringLiteral("本次刷新已完成！"), true);

    send_to_visitors(controls);

    // A pause made during the cycle is respected: the countdown then stays at 0.
    set_timer_period(controls.countdown, controls.paused() ? 0 : 1000);
}

void end_running_cycles()
{
    // Any change is enough, since cycles test for inequality. The plain int relies on this being
    // called on the thread that runs the cycles, from a handler inside their waits.
    ++stop_generation;
}
