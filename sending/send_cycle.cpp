#include "sending/send_cycle.h"

#include "coupons/coupon_refresher.h"
#include "engine/local_clock.h"
#include "engine/pump_wait.h"
#include "engine/thread_pool.h"
#include "engine/window_events.h"
#include "history/storage/record_time.h"
#include "history/storage/send_history.h"
#include "history/storage/send_record.h"
#include "rules/daily_budget.h"
#include "rules/rule_settings.h"
#include "rules/send_rules.h"
#include "sending/collected_visitors.h"
#include "sending/operation_controls.h"
#include "sending/page_task_target.h"
#include "sending/run_notices.h"
#include "session/shop_account.h"
#include "shop/session_renewal.h"
#include "shop/session_state.h"
#include "shop/shop_client.h"
#include "text/local_search.h"
#include "ui/failure_reason.h"
#include "ui/message_box.h"
#include "ui/number_text.h"
#include "ui/report_columns.h"
#include "ui/run_log.h"
#include "ui/text_bridge.h"

#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace {

constexpr int kPostSpacingMs = 500;
constexpr int kPoolWaitMs = 10000;
// How often a held cycle looks whether it was resumed; clicks are handled all the while.
constexpr int kHoldCheckMs = 50;

// Destroys the cycle's pool however the fetch ends, so that a stop never leaves its threads; pages
// that have not started by then ask for nothing.
class PoolOwner
{
  public:
    PoolOwner(RunState& run, PageTaskTarget*& published, PageTaskTarget& target)
        : m_run(run), m_handle(run.current_pool), m_published(published), m_target(target)
    {
        m_published = &m_target;
    }
    ~PoolOwner()
    {
        m_published = nullptr;
        m_target.close();
        pool_destroy(m_handle, 0, kPoolWaitMs);
        if (m_run.current_pool == m_handle)
            m_run.current_pool = 0;
    }
    // Ends the pool once every page posted to it has been fetched, also pages that a pause holds
    // at its gate: dropped, their visitors would miss the cycle.
    void finish() const { pool_destroy(m_handle, 1, kPoolWaitMs); }
    PoolOwner(const PoolOwner&) = delete;
    PoolOwner& operator=(const PoolOwner&) = delete;

  private:
    RunState& m_run;
    int m_handle;
    PageTaskTarget*& m_published;
    PageTaskTarget& m_target;
};

// Marks a request of the cycle that awaits its reply on the window thread.
class RequestInFlight
{
  public:
    explicit RequestInFlight(RunState& run) : m_run(run) { m_run.request_in_flight = true; }
    ~RequestInFlight() { m_run.request_in_flight = false; }
    RequestInFlight(const RequestInFlight&) = delete;
    RequestInFlight& operator=(const RequestInFlight&) = delete;

  private:
    RunState& m_run;
};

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
    return {row->text(kCouponId),
            row->text(kCouponName) + QLatin1Char(' ') + row->text(kCouponCondition)};
}

// The sending outcome of one eligible visitor: the text shown and the service's reply message.
struct SendOutcome
{
    QString shown;
    QString reply;
};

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

// Whether the budget is used up; the first time it is in a phase, the log says so.
bool budget_used_up(DailyBudget& budget, bool& logged)
{
    if (!budget.used_up())
        return false;
    if (!logged)
        append_log(QStringLiteral("今日已成功发券%1张，达到每日上限，其余访客不再发券；")
                       .arg(budget.sent()));
    logged = true;
    return true;
}

} // namespace

SendCycle::SendCycle(const ShopClient& shop, const SessionState& session, SendHistory& history,
                     RunState& run, const OperationControls& controls)
    : m_shop(shop), m_session(session), m_history(history), m_run(run), m_controls(controls)
{}

void SendCycle::start(FetchMode mode, StartedBy by)
{
    if (m_run.cycle_running) {
        // Never nested inside the running cycle: it starts once that one has returned.
        set_timer_period(m_controls.countdown, 0);
        m_run.pending_start = mode;
        return;
    }
    m_run.cycle_running = true;
    FetchMode next = mode;
    for (;;) {
        run_cycle(next, by, false);
        // A start kept for later is the program's, not a click the seller waits on.
        by = StartedBy::program;
        // A pause clicked during the cycle's last request leaves the run paused, not pausing.
        settle_pause();
        if (!m_run.pending_start)
            break;
        next = *std::exchange(m_run.pending_start, std::nullopt);
    }
    m_run.cycle_running = false;
}

void SendCycle::end_running_cycles()
{
    ++m_run.stops;
    m_run.pending_start.reset();
    if (m_page_target)
        m_page_target->close();
}

void SendCycle::show_running()
{
    m_run.apply(RunEvent::start);
    m_controls.show_state(m_run);
}

void SendCycle::settle_pause() const
{
    if (m_run.apply(RunEvent::pause_settled))
        m_controls.show_state(m_run);
}

bool SendCycle::hold_while_paused(const StopTicket& ticket) const
{
    settle_pause();
    while (m_run.held() && !ticket.stopped())
        pump_wait(kHoldCheckMs);
    return !ticket.stopped();
}

void SendCycle::show_fetch_progress(const CollectedVisitors& visitors) const
{
    const auto fetched = static_cast<double>(visitors.size());
    // Without a visitor count there is no percentage to show yet.
    const double percent =
        m_counts.visitor_total > 0 ? fetched * 100.0 / m_counts.visitor_total : 0.0;
    m_controls.show_progress(QStringLiteral("刷新进度："), percent);
}

bool SendCycle::fetch_page_by_page(CollectedVisitors& visitors, const StopTicket& ticket)
{
    for (int page = 1; page <= m_counts.page_count; ++page) {
        if (!hold_while_paused(ticket))
            return false;
        const int found = [&] {
            const RequestInFlight request(m_run);
            return fetch_page_into(m_shop, page, visitors);
        }();
        if (ticket.stopped())
            return false;
        show_fetch_progress(visitors);
        if (found < PAGE_SIZE)
            break;
    }
    return true;
}

bool SendCycle::fetch_pooled(const std::shared_ptr<CollectedVisitors>& visitors,
                             const StopTicket& ticket)
{
    const int pages = m_counts.page_count;
    m_counts.fetch_parallelism = pages < 1 ? pages : 1;
    // The target outlives the pool, so that no task of it looks for a target that is gone.
    PageTaskTarget target(m_shop, visitors);
    m_run.current_pool = pool_create(m_shop.window_events(), {}, m_counts.fetch_parallelism);
    const PoolOwner pool(m_run, m_page_target, target);
    m_shop.window_events().process_events();
    if (ticket.stopped())
        return false;

    int page = 1;
    while (m_counts.fetch_parallelism != 0) {
        // A paused fetch posts nothing: the page posted last waits at the pool's closed gate.
        if (!hold_while_paused(ticket))
            return false;
        if (pool_executing(m_run.current_pool) < m_counts.fetch_parallelism) {
            pool_post(m_run.current_pool, target.page_task(page));
            pump_wait(kPostSpacingMs);
            ++page;
            if (ticket.stopped())
                return false;
            if (page > pages)
                break;
        } else {
            m_shop.window_events().process_events();
            pump_wait(kPostSpacingMs);
            if (ticket.stopped())
                return false;
            show_fetch_progress(*visitors);
        }
    }

    for (;;) {
        m_shop.window_events().process_events();
        // Ending the pool now would open its gate to the pages a pause holds.
        if (!hold_while_paused(ticket))
            return false;
        if (pool_executing(m_run.current_pool) < 1)
            break;
        m_shop.window_events().process_events();
        pump_wait(kPostSpacingMs);
        m_shop.window_events().process_events();
    }
    pool.finish();
    return !ticket.stopped();
}

bool SendCycle::send_to_visitors(CollectedVisitors& collected, const SendRules& rules,
                                 const StopTicket& ticket)
{
    static const std::string not_eligible = "0";
    static const std::string already_sent = "2";
    static const std::string success_word = to_local(QStringLiteral("成功"));

    const std::vector<VisitorRecord> visitors = collected.take();
    m_counts.visitor_total = static_cast<int>(visitors.size());
    QTreeWidget* coupons = m_controls.coupons;
    if (coupons->selectedItems().isEmpty() && coupons->topLevelItemCount() > 0)
        coupons->setCurrentItem(coupons->topLevelItem(0));
    append_log(stamped_log_text(QStringLiteral("：正在发送优惠券...")));
    DailyBudget budget(m_history, rules.daily_limit);
    bool budget_logged = false;

    // Rows where nothing is sent handle no events of their own: the window gets its turn at least
    // this often all the same.
    constexpr std::chrono::milliseconds kEventInterval{10};
    auto events_handled = std::chrono::steady_clock::now();
    for (int i = 1; i <= m_counts.visitor_total; ++i) {
        if (std::chrono::steady_clock::now() - events_handled >= kEventInterval) {
            m_shop.window_events().process_events();
            events_handled = std::chrono::steady_clock::now();
            if (ticket.stopped())
                return false;
        }
        if (!hold_while_paused(ticket))
            return false;
        const VisitorRecord& visitor = visitors[static_cast<std::size_t>(i - 1)];
        auto* row = new QTreeWidgetItem(m_controls.visitors);
        row->setText(kVisitorNumber, QString::number(i));
        row->setText(kVisitorUv, to_qstring(visitor.uv));
        row->setText(kVisitorCity, to_qstring(visitor.locationName));
        row->setText(kVisitorTime, to_qstring(visitor.time_text));
        const SelectedCoupon coupon = selected_coupon(coupons);
        SendOutcome outcome;
        bool sent = false;
        bool refused = false;
        if (visitor.cstatus == not_eligible) {
            outcome.shown = kOutcomeNotEligible;
        } else if (visitor.cstatus == already_sent) {
            outcome.shown = kOutcomeAlreadySent;
        } else if (!rules.targets(to_qstring(visitor.locationName), to_qstring(visitor.refType),
                                  to_qstring(visitor.cnt))) {
            outcome.shown = kOutcomeOffRules;
        } else if (const bool told = budget_logged; budget_used_up(budget, budget_logged)) {
            outcome.shown = kOutcomeOverBudget;
            if (!told && m_notices)
                m_notices->budget_reached();
        } else {
            // The send handles window events: the row is looked up again after it. A stop meanwhile
            // lets it run to its reply, which is shown and recorded like any other.
            const ShopResult<std::string> reply = [&] {
                const RequestInFlight request(m_run);
                return m_shop.send_coupon(to_local(coupon.id), visitor.uv);
            }();
            sent = true;
            if (reply && contains_local(*reply, success_word)) {
                ++m_counts.success_count;
                m_controls.success_count->setText(QStringLiteral("成功数：") +
                                                  QString::number(m_counts.success_count));
                outcome = {kOutcomeSucceeded, to_qstring(*reply)};
                budget.count_success();
            } else if (reply) {
                outcome = {kOutcomeAlreadySent, to_qstring(*reply)};
            } else {
                // No reply the service meant is a failure, not a visitor who already has the
                // coupon; the history keeps why.
                refused = reply.failure().logged_out();
                outcome = {kOutcomeFailed, failure_reason(reply.failure())};
            }
            if (m_notices)
                m_notices->send_done(outcome.shown == kOutcomeFailed);
        }
        if (QTreeWidgetItem* shown = m_controls.visitors->topLevelItem(i - 1))
            shown->setText(kVisitorOutcome, outcome.shown);
        m_history.record({record_time_now(), shop_account_text(m_session), coupon.id, coupon.text,
                          to_qstring(visitor.uv), to_qstring(visitor.locationName), outcome.shown,
                          sent, outcome.reply});
        if (ticket.stopped())
            return false;
        m_controls.show_progress(QStringLiteral("发券进度："), i * 100.0 / m_counts.visitor_total);
        // A send refused for its session goes on only on a fresh one.
        if (refused && !renew_refused_session()) {
            append_log(QStringLiteral("登陆已失效，本次发券中止！"), true);
            return true;
        }
    }
    m_controls.show_progress(QStringLiteral("发券进度："), 100);
    append_log(QStringLiteral("本次发券已完成！"), true);
    return true;
}

void SendCycle::ask_for_coupons(FetchMode mode)
{
    m_controls.countdown_text->setText(QStringLiteral("自动发券倒计时：正在刷新优惠券"));
    // The refresh handles window events, or follows one that runs already: a stop or a pause
    // meanwhile has the last word.
    m_controls.refresher->refresh([this, mode, ticket = StopTicket(m_run)](CouponRefresh) {
        if (ticket.stopped() || m_run.phase != RunPhase::running)
            return;
        if (m_controls.coupons->topLevelItemCount() > 0) {
            start(mode, StartedBy::program);
            return;
        }
        append_log(stamped_log_text(QStringLiteral("：店铺没有可用优惠券，本次不发券")), true);
        m_controls.resume_countdown(m_run);
    });
}

bool SendCycle::renew_refused_session()
{
    if (m_renewal && m_renewal->renew())
        return true;
    if (m_renewal)
        m_renewal->give_up();
    return false;
}

void SendCycle::run_cycle(FetchMode mode, StartedBy by, bool renewed)
{
    set_timer_period(m_controls.countdown, 0);
    if (!m_session.logged_in) {
        if (by == StartedBy::seller) {
            show_login_required();
            return;
        }
        // The run goes on while the login is lost: nothing is sent, the countdown brings the next
        // cycle, and a new login lets it send again.
        append_log(stamped_log_text(QStringLiteral("：登陆已失效，本次不发券，请重新登陆")), true);
        m_controls.resume_countdown(m_run);
        return;
    }
    if (m_controls.coupons->topLevelItemCount() == 0) {
        if (by == StartedBy::seller) {
            show_message(QStringLiteral("请先创建优惠券！"), QStringLiteral("请创建优惠券"),
                         MessageIcon::Error);
            return;
        }
        ask_for_coupons(mode);
        return;
    }
    const StopTicket ticket(m_run);
    const std::optional<SendRules> rules = rules_for_this_cycle();
    if (!rules) {
        // Skipped, not ended: the run goes on and the countdown brings the next cycle.
        show_running();
        m_controls.resume_countdown(m_run);
        return;
    }

    m_controls.countdown_text->setText(QStringLiteral("自动发券倒计时：等待发券完成"));
    m_counts.success_count = 0;
    m_controls.visitor_count->setText(QStringLiteral("访客数：0"));
    m_controls.success_count->setText(QStringLiteral("成功数：0"));
    show_running();
    append_log(stamped_log_text(QStringLiteral("：正在刷新旺旺列表...")));
    const auto visitors = std::make_shared<CollectedVisitors>();
    m_controls.show_progress(QStringLiteral("刷新进度："), 0);
    m_controls.visitors->clear();

    const ShopResult<VisitorCount> counted = [&] {
        const RequestInFlight request(m_run);
        return m_shop.fetch_visitor_count();
    }();
    if (ticket.stopped())
        return;
    m_counts.visitor_total = counted ? counted->total : 0;
    m_controls.visitor_count->setText(QStringLiteral("访客数：") +
                                      QString::number(m_counts.visitor_total));
    if (m_notices)
        m_notices->count_done(!counted && counted.failure().no_reply());
    if (!counted) {
        // Not a shop without visitors: nothing was learnt, so this cycle fetches and sends nothing.
        append_log(
            QStringLiteral("访客列表获取失败！（%1）").arg(failure_reason(counted.failure())),
            true);
        // Refused for its session, the cycle runs again once on a fresh one.
        if (counted.failure().logged_out() && !renewed && renew_refused_session()) {
            if (!ticket.stopped())
                run_cycle(mode, by, true);
            return;
        }
        m_controls.resume_countdown(m_run);
        return;
    }
    m_counts.page_count = counted->page_count;
    if (counted->bounded)
        append_log(
            QStringLiteral("访客数超过上限，只刷新前%1位访客；").arg(m_counts.visitor_total));

    const bool fetched = mode == FetchMode::page_by_page ? fetch_page_by_page(*visitors, ticket)
                                                         : fetch_pooled(visitors, ticket);
    if (!fetched || ticket.stopped())
        return;
    m_controls.show_progress(QStringLiteral("刷新进度："), 100);
    append_log(QStringLiteral("本次刷新已完成！"), true);

    if (!send_to_visitors(*visitors, *rules, ticket))
        return;

    m_controls.resume_countdown(m_run);
}
