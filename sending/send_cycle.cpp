#include "sending/send_cycle.h"

#include "coupons/coupon_list.h"
#include "coupons/coupon_refresher.h"
#include "engine/local_clock.h"
#include "engine/thread_pool.h"
#include "engine/window_awaits.h"
#include "history/storage/record_time.h"
#include "history/storage/send_history.h"
#include "history/storage/send_record.h"
#include "rules/daily_budget.h"
#include "rules/rule_settings.h"
#include "rules/send_rules.h"
#include "sending/collected_visitors.h"
#include "sending/countdown.h"
#include "sending/exchange_in_flight.h"
#include "sending/visitor_decision.h"
#include "sending/visitor_fetch.h"
#include "session/shop_account.h"
#include "shop/session_renewal.h"
#include "shop/session_state.h"
#include "shop/shop_client.h"
#include "text/local_search.h"
#include "ui/failure_reason.h"
#include "ui/text_bridge.h"

#include <QHash>
#include <chrono>
#include <string>
#include <utility>

namespace {

// How often a held cycle looks whether it was resumed; clicks are handled all the while.
constexpr int kHoldCheckMs = 50;

// The reply of a sent coupon as the row and the history keep it.
struct SendReply
{
    SendOutcome outcome;
    QString reply;
    // The marketplace refused the session the send went out with.
    bool refused = false;
};

SendReply read_send_reply(const ShopResult<std::string>& reply)
{
    static const std::string success_word = to_local(QStringLiteral("成功"));
    if (reply && contains_local(*reply, success_word))
        return {SendOutcome::succeeded, to_qstring(*reply)};
    if (reply)
        return {SendOutcome::already_sent, to_qstring(*reply)};
    // No reply the service meant is a failure, not a visitor who already has the coupon; the
    // history keeps why.
    return {SendOutcome::failed, failure_reason(reply.failure()), reply.failure().logged_out()};
}

} // namespace

SendCycle::SendCycle(const ShopClient& shop, const SessionState& session, SendHistory& history,
                     const ShopScope& scope, RunState& run, Countdown& countdown,
                     CouponList& coupons, CouponRefresher& refresher, QObject* parent)
    : QObject(parent), m_shop(shop), m_session(session), m_history(history), m_scope(scope),
      m_run(run), m_countdown(countdown), m_coupons(coupons), m_refresher(refresher)
{}

SendCycle::~SendCycle()
{
    // A read in flight ends at once; whatever else is in flight is waited out as the running
    // cycle's task is destroyed, and the cycle does not go on.
    if (!m_cycles.done())
        m_shop.abort_exchanges();
    m_cycles.reset();
    m_run.cycle_running = false;
    m_run.sending = false;
    m_run.pending_start.reset();
}

void SendCycle::start(FetchMode mode)
{
    if (m_run.cycle_running) {
        // Never beside the running cycle: it starts once that one has ended.
        m_countdown.disarm();
        m_run.pending_start = mode;
        return;
    }
    m_run.cycle_running = true;
    m_cycles = run_cycles(mode);
    m_cycles.start();
}

Task<> SendCycle::run_cycles(FetchMode mode)
{
    FetchMode next = mode;
    for (;;) {
        co_await run_cycle(next, false);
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
    if (m_fetch)
        m_fetch->close();
}

void SendCycle::apply(RunEvent event)
{
    if (m_run.apply(event))
        emit phase_changed();
}

void SendCycle::settle_pause()
{
    if (!m_run.request_in_flight && pool_executing(m_run.current_pool) == 0)
        apply(RunEvent::pause_settled);
}

Task<bool> SendCycle::hold_while_paused(StopTicket ticket)
{
    settle_pause();
    while (m_run.held() && !ticket.stopped()) {
        co_await wait_on_window_thread(kHoldCheckMs);
        settle_pause();
    }
    co_return !ticket.stopped();
}

void SendCycle::log(const QString& text, bool end_line)
{
    emit logged({text, end_line, false});
}

Task<std::optional<SendRules>> SendCycle::rules_for_this_cycle()
{
    // Read off the window thread: the settings store's lock may be held meanwhile by another
    // shop's run mark, which is synced to disk.
    auto read = [scope = m_scope] { return read_rule_texts(scope); };
    const RuleTexts texts = co_await off_window_thread(std::move(read));
    const ParsedRules parsed = parse_send_rules(texts);
    if (!parsed.sound()) {
        log(stamped_log_text(
                QStringLiteral("：发券规则有误（%1），本次不发券。").arg(parsed.problem)),
            true);
        co_return std::nullopt;
    }
    const LocalDateTime now = local_now();
    if (!parsed.rules.sends_at(now.hour, now.minute)) {
        log(stamped_log_text(QStringLiteral("：不在发券时段（%1），本次不发券。")
                                 .arg(parsed.rules.hours->text())),
            true);
        co_return std::nullopt;
    }
    co_return parsed.rules;
}

Task<bool> SendCycle::fetch_visitors(FetchMode mode, std::shared_ptr<CollectedVisitors> visitors,
                                     StopTicket ticket)
{
    const auto show_progress = [this](std::size_t fetched) {
        // Without a visitor count there is no percentage to show yet.
        const double percent = m_counts.visitor_total > 0
                                   ? static_cast<double>(fetched) * 100.0 / m_counts.visitor_total
                                   : 0.0;
        emit progress({ProgressStage::fetch, percent});
    };
    VisitorFetch fetch(
        m_shop, m_run, [this](StopTicket held) { return hold_while_paused(held); }, show_progress);
    m_fetch = &fetch;
    bool fetched = false;
    if (mode == FetchMode::page_by_page)
        fetched = co_await fetch.page_by_page(m_counts.page_count, visitors, ticket);
    else
        fetched = co_await fetch.pooled(m_counts.page_count, visitors, ticket);
    m_fetch = nullptr;
    if (mode == FetchMode::pooled)
        m_counts.fetch_parallelism = fetch.parallelism();
    co_return fetched;
}

Task<bool> SendCycle::send_to_visitors(std::shared_ptr<CollectedVisitors> collected,
                                       SendRules rules, StopTicket ticket)
{
    const std::vector<VisitorRecord> visitors = collected->take();
    m_counts.visitor_total = static_cast<int>(visitors.size());
    m_coupons.select_first_if_none();
    // Every row of the cycle is the shop's, under its own key, with the account the cycle began
    // with: a login lost meanwhile changes neither.
    const QString shop = m_scope.record_key();
    const QString account = shop_account_text(m_session);
    settle_earlier_sends(visitors);
    log(stamped_log_text(QStringLiteral("：正在发送优惠券...")));
    DailyBudget budget(m_history, shop, rules.daily_limit);
    if (m_tally)
        budget.count_in(*m_tally);
    bool budget_told = false;

    // Rows where nothing is sent handle no events of their own: the window gets its turn once
    // this much time has gone into them, well within a frame, since a row and the turn itself
    // still follow before the window has handled its events.
    constexpr std::chrono::milliseconds kEventTurnBudget{3};
    auto events_handled = std::chrono::steady_clock::now();
    for (int i = 1; i <= m_counts.visitor_total; ++i) {
        if (std::chrono::steady_clock::now() - events_handled >= kEventTurnBudget) {
            co_await next_window_turn();
            events_handled = std::chrono::steady_clock::now();
            if (ticket.stopped())
                co_return false;
        }
        if (!co_await hold_while_paused(ticket))
            co_return false;
        const VisitorRecord& visitor = visitors[static_cast<std::size_t>(i - 1)];
        emit row_added({i, to_qstring(visitor.uv), to_qstring(visitor.locationName),
                        to_qstring(visitor.time_text), std::nullopt});
        // Read for each row: the seller may choose another coupon while the cycle sends.
        const CouponRecord* chosen = m_coupons.selected();
        const QString coupon_id = chosen ? to_qstring(chosen->id) : QString();
        const QString coupon_name = chosen ? coupon_text(*chosen) : QString();
        SendRecord row{QString(),
                       shop,
                       account,
                       coupon_id,
                       coupon_name,
                       to_qstring(visitor.uv),
                       to_qstring(visitor.locationName),
                       SendOutcome::under_way,
                       false,
                       QString()};
        SendReply done{};
        bool unchecked = false;
        const bool budget_used_up = budget.used_up();
        if (const std::optional<SendOutcome> without_send =
                outcome_without_send(visitor, rules, budget_used_up)) {
            done.outcome = *without_send;
            if (done.outcome == SendOutcome::over_budget && !std::exchange(budget_told, true)) {
                log(QStringLiteral("今日已成功发券%1张，达到每日上限，其余访客不再发券；")
                        .arg(budget.sent()));
                emit budget_reached();
            }
        } else if (!co_await budget.reserve()) {
            // The limit cannot be checked: no count of the day's sends holds this one.
            done = {SendOutcome::over_budget, QStringLiteral("今日发券数无法核对")};
            unchecked = true;
        } else if (ticket.stopped()) {
            // Stopped while the send was being counted: it does not go.
            co_await budget.settle(false);
            co_return false;
        } else {
            // The send is on disk as under way before its request leaves, so that a crash
            // meanwhile leaves its record for the next start to settle. A file that refuses it
            // (a full disk) keeps it in memory and the send goes out as ever: the budget counts it
            // in memory. A stop meanwhile lets the send run to its reply, which is shown and
            // recorded like any other.
            row.time = record_time_now();
            row.sent = true;
            m_history.record(row);
            auto send = [&history = m_history, &shop_client = m_shop, id = to_local(coupon_id),
                         uv = visitor.uv] {
                history.flush();
                return shop_client.send_coupon(id, uv);
            };
            const ShopResult<std::string> reply =
                co_await exchange_in_flight(m_run, std::move(send));
            done = read_send_reply(reply);
            co_await budget.settle(done.outcome == SendOutcome::succeeded);
            emit send_done(done.outcome == SendOutcome::failed);
        }
        emit row_done(i - 1, done.outcome);
        row.time = record_time_now();
        row.outcome = done.outcome;
        row.reply = done.reply;
        m_history.record(row);
        // Once recorded, so that the day's count in the history holds it too.
        if (done.outcome == SendOutcome::succeeded)
            emit successes_counted(++m_counts.success_count);
        if (unchecked) {
            log(QStringLiteral("已设每日上限，但发券记录不可用，今日发券数也无法记下，"
                               "无法核对是否超出上限，本次不再发券！"),
                true);
            co_return true;
        }
        if (ticket.stopped())
            co_return false;
        emit progress({ProgressStage::send, i * 100.0 / m_counts.visitor_total});
        // A send refused for its session goes on only on a fresh one. (g++ 12 miscompiles a
        // co_await in the right operand of && or ||: each stands alone here.)
        if (done.refused) {
            const bool renewed = co_await renew_refused_session();
            if (!renewed) {
                log(QStringLiteral("登陆已失效，本次发券中止！"), true);
                co_return true;
            }
        }
    }
    emit progress({ProgressStage::send, 100});
    log(QStringLiteral("本次发券已完成！"), true);
    co_return true;
}

void SendCycle::settle_earlier_sends(const std::vector<VisitorRecord>& visitors)
{
    // The marketplace's word on each visitor tells whether a send an earlier run left without its
    // reply reached it: cstatus "2" with that coupon.
    QHash<QString, QString> served;
    for (const VisitorRecord& visitor : visitors)
        if (visitor.cstatus == "2")
            served.insert(to_qstring(visitor.uv), to_qstring(visitor.couponId));
    const SettledSends settled = m_history.settle_earlier_sends(
        m_scope.record_key(), [&served](const QString& uv, const QString& coupon_id) {
            const auto found = served.constFind(uv);
            return found != served.constEnd() && (found->isEmpty() || *found == coupon_id);
        });
    // In the shop's own log, so that the line names its shop while there are several.
    if (settled.succeeded > 0)
        log(stamped_log_text(
                QStringLiteral("：重启前发出的优惠券已确认发放成功（%1张），计入当天的发券数。")
                    .arg(settled.succeeded)),
            true);
    if (settled.failed > 0)
        log(stamped_log_text(
                QStringLiteral("：重启前发出的优惠券有 %1 张未能确认发放，记为发券失败。")
                    .arg(settled.failed)),
            true);
}

void SendCycle::ask_for_coupons(FetchMode mode)
{
    m_countdown.show(CountdownShown::refreshing_coupons);
    // The window's event loop, other shops' cycles and every click go on while the list is asked
    // for, or while a refresh that runs already brings it: a stop or a pause meanwhile has the
    // last word.
    m_refresher.refresh([this, mode, ticket = StopTicket(m_run)](CouponRefresh outcome) {
        if (ticket.stopped() || m_run.phase != RunPhase::running)
            return;
        if (!m_coupons.empty()) {
            start(mode);
            return;
        }
        // A due cycle that could not reach the service for its list counts as one that could not
        // reach it for its visitors: a run resumed while the network is down is told of too.
        emit count_done(outcome == CouponRefresh::unreachable);
        log(stamped_log_text(QStringLiteral("：店铺没有可用优惠券，本次不发券")), true);
        m_countdown.resume(m_run.phase);
    });
}

Task<bool> SendCycle::renew_refused_session()
{
    if (!m_renewal)
        co_return false;
    const bool renewed = co_await m_renewal->renew();
    if (!renewed)
        m_renewal->give_up();
    co_return renewed;
}

Task<> SendCycle::run_cycle(FetchMode mode, bool renewed)
{
    m_countdown.disarm();
    if (!m_session.logged_in) {
        // The run goes on while the login is lost: nothing is sent, the countdown brings the next
        // cycle, and a new login lets it send again.
        log(stamped_log_text(QStringLiteral("：登陆已失效，本次不发券，请重新登陆")), true);
        m_countdown.resume(m_run.phase);
        co_return;
    }
    if (m_coupons.empty()) {
        ask_for_coupons(mode);
        co_return;
    }
    const StopTicket ticket(m_run);
    const std::optional<SendRules> rules = co_await rules_for_this_cycle();
    if (ticket.stopped())
        co_return;
    if (!rules) {
        // Skipped, not ended: the run goes on and the countdown brings the next cycle.
        apply(RunEvent::start);
        m_countdown.resume(m_run.phase);
        co_return;
    }

    m_countdown.show(CountdownShown::awaiting_cycle);
    m_counts.success_count = 0;
    m_counts.visitor_total = 0;
    emit began();
    apply(RunEvent::start);
    log(stamped_log_text(QStringLiteral("：正在刷新旺旺列表...")));
    const auto visitors = std::make_shared<CollectedVisitors>();

    auto count = [&shop = m_shop] { return shop.fetch_visitor_count(); };
    const ShopResult<VisitorCount> counted = co_await exchange_in_flight(m_run, std::move(count));
    if (ticket.stopped())
        co_return;
    m_counts.visitor_total = counted ? counted->total : 0;
    emit visitor_total_known(m_counts.visitor_total);
    emit count_done(!counted && counted.failure().no_reply());
    if (!counted) {
        // Not a shop without visitors: nothing was learnt, so this cycle fetches and sends nothing.
        log(QStringLiteral("访客列表获取失败！（%1）").arg(failure_reason(counted.failure())),
            true);
        // Refused for its session, the cycle runs again once on a fresh one.
        if (counted.failure().logged_out() && !renewed) {
            const bool fresh_session = co_await renew_refused_session();
            if (fresh_session) {
                if (!ticket.stopped())
                    co_await run_cycle(mode, true);
                co_return;
            }
        }
        m_countdown.resume(m_run.phase);
        co_return;
    }
    m_counts.page_count = counted->page_count;
    if (counted->bounded)
        log(QStringLiteral("访客数超过上限，只刷新前%1位访客；").arg(m_counts.visitor_total));

    if (!co_await fetch_visitors(mode, visitors, ticket) || ticket.stopped())
        co_return;
    emit progress({ProgressStage::fetch, 100});
    log(QStringLiteral("本次刷新已完成！"), true);

    m_run.sending = true;
    const bool sent = co_await send_to_visitors(visitors, *rules, ticket);
    m_run.sending = false;
    if (!sent)
        co_return;

    m_countdown.resume(m_run.phase);
}
