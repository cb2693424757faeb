#include "sending/send_cycle.h"

#include "engine/local_clock.h"
#include "engine/process_events.h"
#include "engine/pump_wait.h"
#include "engine/thread_pool.h"
#include "history/record_time.h"
#include "history/send_record.h"
#include "history/send_recording.h"
#include "rules/daily_sends.h"
#include "rules/rule_settings.h"
#include "rules/send_rules.h"
#include "sending/operation_controls.h"
#include "sending/run_state.h"
#include "shop/session_state.h"
#include "shop/shop_client.h"
#include "shop/visitor_list.h"
#include "text/local_search.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/number_text.h"
#include "ui/run_log.h"
#include "ui/text_bridge.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <optional>
#include <utility>

namespace {

// Raised by end_running_cycles; a cycle that sees it change while it waits ends. Page tasks read
// it on the pool's threads.
std::atomic<int> stop_generation = 0;
// One cycle at a time: a start that arrives while one runs is kept here until it returns.
bool cycle_running = false;
std::optional<QString> pending_mode;

constexpr double kTolerance = 1e-7;
constexpr int kPostSpacingMs = 500;
constexpr int kPoolWaitMs = 10000;

// Whether the stop control has ended the cycle that took `generation` at its start. Checked after
// every call that handles window events, since the stop may have run inside it.
class StopWatch
{
  public:
    StopWatch() : m_generation(stop_generation) {}
    bool stopped() const { return stop_generation != m_generation; }

  private:
    int m_generation;
};

// Destroys the cycle's pool however the fetch ends, so that a stop never leaves its threads.
class PoolOwner
{
  public:
    explicit PoolOwner(int handle) : m_handle(handle) {}
    ~PoolOwner() { pool_destroy(m_handle, 0, kPoolWaitMs); }
    // Ends the pool once every page posted to it has been fetched, also pages that a pause holds
    // at its gate: dropped, their visitors would miss the cycle.
    void finish() const { pool_destroy(m_handle, 1, kPoolWaitMs); }
    PoolOwner(const PoolOwner&) = delete;
    PoolOwner& operator=(const PoolOwner&) = delete;

  private:
    int m_handle;
};

// `generation` is the stop generation of the cycle that posted the page: a page whose cycle was
// stopped before it ran asks for nothing.
void page_task(int page, int generation)
{
    if (stop_generation == generation)
        shop_client.fetch_visitor_page(page);
}

void show_fetch_progress(const OperationControls& controls)
{
    const auto fetched = static_cast<double>(visitor_list_size());
    // Without a visitor count there is no percentage to show yet.
    const double percent = visitor_total > 0 ? fetched * 100.0 / visitor_total : 0.0;
    controls.show_progress(QStringLiteral("刷新进度："), percent);
}

double page_count_value()
{
    return number_from_text(QString::fromStdString(page_count));
}

// Returns false when the cycle was stopped meanwhile.
bool fetch_page_by_page(const OperationControls& controls, const StopWatch& run)
{
    const int pages = static_cast<int>(page_count_value());
    for (int page = 1; page <= pages; ++page) {
        const int found = shop_client.fetch_visitor_page(page);
        if (run.stopped())
            return false;
        show_fetch_progress(controls);
        if (found < PAGE_SIZE)
            break;
    }
    return true;
}

// Returns false when the cycle was stopped meanwhile.
bool fetch_pooled(const OperationControls& controls, const StopWatch& run)
{
    const double pages = page_count_value();
    fetch_parallelism = 1;
    if (1 - pages > kTolerance)
        fetch_parallelism = static_cast<int>(pages);
    current_pool = pool_create({}, fetch_parallelism);
    const PoolOwner pool(current_pool);
    process_events();
    if (run.stopped())
        return false;

    int page = 1;
    while (fetch_parallelism != 0) {
        if (pool_executing(current_pool) < fetch_parallelism) {
            pool_post(current_pool, page_task, page, stop_generation);
            pump_wait(kPostSpacingMs);
            ++page;
            if (run.stopped())
                return false;
            if (page - pages > kTolerance)
                break;
        } else {
            process_events();
            pump_wait(kPostSpacingMs);
            if (run.stopped())
                return false;
            show_fetch_progress(controls);
        }
    }

    for (;;) {
        process_events();
        if (run.stopped())
            return false;
        if (pool_executing(current_pool) < 1)
            break;
        process_events();
        pump_wait(kPostSpacingMs);
        process_events();
    }
    pool.finish();
    return !run.stopped();
}

// The coupon the cycle sends: its id and the text of its row in the coupon table.
struct SelectedCoupon
{
    QString id;
    QString text;
};

SelectedCoupon selected_coupon(QTreeWidget* coupons)
{
    const auto selected = coupons->selectedItems();
    if (selected.isEmpty())
        return {};
    const QTreeWidgetItem* row = selected.first();
    return {row->text(5), row->text(1) + QLatin1Char(' ') + row->text(2)};
}

// The sending outcome of one eligible visitor: the text shown and the service's reply message.
struct SendOutcome
{
    QString shown;
    QString reply;
};

// The outcome of one eligible visitor, or nothing when the cycle was stopped during the send.
std::optional<SendOutcome> send_to(const OperationControls& controls, const QString& coupon_id,
                                   const VisitorRecord& visitor, const StopWatch& run)
{
    static const std::string success_word = to_local(QStringLiteral("成功"));
    std::string reply_text;
    const std::string message =
        shop_client.send_coupon(to_local(coupon_id), visitor.uv, nullptr, &reply_text);
    if (run.stopped())
        return std::nullopt;
    if (contains_local(message, success_word)) {
        ++success_count;
        controls.success_count->setText(QStringLiteral("成功数：") +
                                        QString::number(success_count));
        return SendOutcome{kOutcomeSucceeded, to_qstring(message)};
    }
    // No reply at all is a failure, not a visitor who already has the coupon.
    return SendOutcome{reply_text.empty() ? kOutcomeFailed : kOutcomeAlreadySent,
                       to_qstring(message)};
}

// The shop account as the status bar shows it.
QString shop_account(const MainWindow& window)
{
    static const QString prefix = QStringLiteral("登陆信息：");
    const auto* label = window.control<QLabel>("状态条1_登陆信息");
    const QString shown = label ? label->text() : QString();
    return shown.startsWith(prefix) ? shown.mid(prefix.size()) : shown;
}

// The rules of this cycle, or nothing when it sends nothing: its rules are not sound, or it came
// due outside the sending hours. The log says which.
std::optional<SendRules> rules_for_this_cycle()
{
    const ParsedRules parsed = parse_send_rules(read_rule_texts());
    if (!parsed.sound()) {
        append_log(stamped_log_text(
                       QStringLiteral("：发券规则有误（%1），本次不发券。").arg(parsed.problem)),
                   true);
        return std::nullopt;
    }
    const LocalDateTime now = local_now();
    if (!parsed.rules.sends_at(now.hour, now.minute)) {
        append_log(stamped_log_text(QStringLiteral("：不在发券时段（%1），本次不发券。")
                                        .arg(parsed.rules.hours->text())),
                   true);
        return std::nullopt;
    }
    return parsed.rules;
}

// Counts the day's successful sends against the rules' budget: those of the history when the
// phase starts, then this phase's own.
class DailyBudget
{
  public:
    explicit DailyBudget(int limit) : m_limit(limit), m_sent(limit > 0 ? sends_today() : 0) {}

    // Whether the budget is used up; the first time it is, the log says so.
    bool used_up()
    {
        if (m_limit == 0 || m_sent < m_limit)
            return false;
        if (!m_logged)
            append_log(
                QStringLiteral("今日已成功发券%1张，达到每日上限，其余访客不再发券；").arg(m_sent));
        m_logged = true;
        return true;
    }
    void count_success() { ++m_sent; }

  private:
    int m_limit;
    int m_sent;
    bool m_logged = false;
};

// Returns false when the cycle was stopped meanwhile.
bool send_to_visitors(const MainWindow& window, const OperationControls& controls,
                      const SendRules& rules, const StopWatch& run)
{
    static const std::string not_eligible = "0";
    static const std::string already_sent = "2";

    visitor_total = static_cast<int>(visitor_list_size());
    if (controls.coupons->selectedItems().isEmpty() && controls.coupons->topLevelItemCount() > 0)
        controls.coupons->setCurrentItem(controls.coupons->topLevelItem(0));
    append_log(stamped_log_text(QStringLiteral("：正在发送优惠券...")));
    DailyBudget budget(rules.daily_limit);

    for (int i = 1; i <= visitor_total; ++i) {
        const VisitorRecord visitor = visitor_at(static_cast<std::size_t>(i));
        auto* row = new QTreeWidgetItem(controls.visitors);
        row->setText(0, QString::number(i));
        row->setText(1, to_qstring(visitor.uv));
        row->setText(3, to_qstring(visitor.locationName));
        row->setText(4, to_qstring(visitor.time_text));
        const SelectedCoupon coupon = selected_coupon(controls.coupons);
        SendOutcome outcome;
        bool sent = false;
        if (visitor.cstatus == not_eligible) {
            outcome.shown = kOutcomeNotEligible;
        } else if (visitor.cstatus == already_sent) {
            outcome.shown = kOutcomeAlreadySent;
        } else if (!rules.targets(to_qstring(visitor.locationName), to_qstring(visitor.refType),
                                  to_qstring(visitor.cnt))) {
            outcome.shown = kOutcomeOffRules;
        } else if (budget.used_up()) {
            outcome.shown = kOutcomeOverBudget;
        } else {
            // The send handles window events: the row is looked up again after it.
            const auto reply = send_to(controls, coupon.id, visitor, run);
            if (!reply)
                return false;
            outcome = *reply;
            sent = true;
            if (outcome.shown == kOutcomeSucceeded)
                budget.count_success();
        }
        if (QTreeWidgetItem* shown = controls.visitors->topLevelItem(i - 1))
            shown->setText(2, outcome.shown);
        record_send({record_time_now(), shop_account(window), coupon.id, coupon.text,
                     to_qstring(visitor.uv), to_qstring(visitor.locationName), outcome.shown, sent,
                     outcome.reply});
        controls.show_progress(QStringLiteral("发券进度："), i * 100.0 / visitor_total);
    }
    controls.show_progress(QStringLiteral("发券进度："), 100);
    append_log(QStringLiteral("本次发券已完成！"), true);
    return true;
}

void run_cycle(MainWindow& window, const QString& mode)
{
    const OperationControls controls(window);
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
    const StopWatch run;
    const std::optional<SendRules> rules = rules_for_this_cycle();
    if (!rules) {
        // Skipped, not ended: the run goes on and the countdown brings the next cycle.
        controls.show_running(true);
        controls.resume_countdown();
        return;
    }

    controls.countdown_text->setText(QStringLiteral("自动发券倒计时：等待发券完成"));
    success_count = 0;
    controls.visitor_count->setText(QStringLiteral("访客数：0"));
    controls.success_count->setText(QStringLiteral("成功数：0"));
    controls.show_running(true);
    append_log(stamped_log_text(QStringLiteral("：正在刷新旺旺列表...")));
    clear_visitor_list();
    controls.show_progress(QStringLiteral("刷新进度："), 0);
    controls.visitors->clear();

    VisitorCountOutcome counted = VisitorCountOutcome::failed;
    visitor_total = shop_client.fetch_visitor_count(&page_count, nullptr, nullptr, &counted);
    if (run.stopped())
        return;
    controls.visitor_count->setText(QStringLiteral("访客数：") + QString::number(visitor_total));
    if (counted == VisitorCountOutcome::failed) {
        // Not a shop without visitors: nothing was learnt, so this cycle fetches and sends nothing.
        append_log(QStringLiteral("访客列表获取失败！"), true);
        controls.resume_countdown();
        return;
    }
    if (counted == VisitorCountOutcome::bounded)
        append_log(QStringLiteral("访客数超过上限，只刷新前%1位访客；").arg(visitor_total));

    const bool fetched = mode == QStringLiteral("翻页") ? fetch_page_by_page(controls, run)
                                                        : fetch_pooled(controls, run);
    if (!fetched || run.stopped())
        return;
    controls.show_progress(QStringLiteral("刷新进度："), 100);
    append_log(QStringLiteral("本次刷新已完成！"), true);

    if (!send_to_visitors(window, controls, *rules, run))
        return;

    controls.resume_countdown();
}

} // namespace

void SendCycle(MainWindow& window, const QString& mode)
{
    if (cycle_running) {
        // Never nested inside the running cycle: it starts once that one has returned.
        set_timer_period(OperationControls(window).countdown, 0);
        pending_mode = mode;
        return;
    }
    cycle_running = true;
    QString next = mode;
    for (;;) {
        run_cycle(window, next);
        if (!pending_mode)
            break;
        next = *std::exchange(pending_mode, std::nullopt);
    }
    cycle_running = false;
}

void end_running_cycles()
{
    ++stop_generation;
    pending_mode.reset();
}
