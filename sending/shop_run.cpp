#include "sending/shop_run.h"

#include "engine/thread_pool.h"
#include "engine/window_awaits.h"
#include "history/storage/send_history.h"
#include "rules/daily_budget.h"
#include "shop/session_state.h"
#include "shop/shop_client.h"
#include "ui/run_log.h"
#include "ui/run_resumption_settings.h"
#include "ui/send_frequency.h"
#include "ui/settings_store.h"

#include <optional>
#include <utility>

ShopRun::ShopRun(const ShopClient& shop, SendHistory& history, ShopScope scope, QObject* parent)
    : QObject(parent), m_shop(shop), m_history(history), m_scope(std::move(scope)),
      m_frequency_text(read_frequency_setting(m_scope)), m_countdown(m_state, this),
      m_coupons(this), m_refresher(m_coupons, shop, this),
      m_cycle(shop, shop.session(), history, m_scope, m_state, m_countdown, m_coupons, m_refresher,
              this)
{
    m_state.frequency_minutes =
        frequency_minutes(m_frequency_text).value_or(kShortestFrequencyMinutes);
    connect(&m_countdown, &Countdown::ticked, this, &ShopRun::countdown_tick);
    // Queued: the cycle starts from the window's own loop, not inside the refresh that ended.
    connect(&m_refresher, &CouponRefresher::refreshed, this, &ShopRun::start_after_refresh,
            Qt::QueuedConnection);
    connect(&m_refresher, &CouponRefresher::logged, this, &ShopRun::logged);
    connect_cycle();
}

ShopRun::~ShopRun() = default;

void ShopRun::connect_cycle()
{
    connect(&m_cycle, &SendCycle::phase_changed, this, &ShopRun::phase_changed);
    connect(&m_cycle, &SendCycle::logged, this, &ShopRun::logged);
    connect(&m_cycle, &SendCycle::began, this, [this] {
        m_rows.clear();
        m_visitor_total = 0;
        m_success_count = 0;
        emit rows_cleared();
        emit counts_changed();
        show_progress({ProgressStage::fetch, 0});
    });
    connect(&m_cycle, &SendCycle::visitor_total_known, this, [this](int total) {
        m_visitor_total = total;
        emit counts_changed();
    });
    connect(&m_cycle, &SendCycle::progress, this, &ShopRun::show_progress);
    connect(&m_cycle, &SendCycle::row_added, this, [this](const VisitorRow& row) {
        m_rows.push_back(row);
        emit row_added(static_cast<int>(m_rows.size()) - 1);
    });
    connect(&m_cycle, &SendCycle::row_done, this, [this](int index, SendOutcome outcome) {
        m_rows[static_cast<std::size_t>(index)].outcome = outcome;
        emit row_changed(index);
    });
    connect(&m_cycle, &SendCycle::successes_counted, this, [this](int successes) {
        m_success_count = successes;
        emit counts_changed();
        emit successes_today_changed();
    });
}

bool ShopRun::busy() const
{
    return cycle_underway() || !run_mark_written() || m_refresher.refreshing();
}

int ShopRun::successes_today() const
{
    // As the day's budget counts them: the program's own record holds what an unusable history
    // lost.
    DailyBudget counted(m_history, m_scope.record_key(), 0);
    if (DayTally* tally = m_cycle.day_tally())
        counted.count_in(*tally);
    return counted.sent();
}

void ShopRun::show_progress(CycleProgress progress)
{
    m_progress = progress;
    emit progress_changed();
}

bool ShopRun::may_start_now(StartedBy by)
{
    if (m_ending || m_starting || m_state.phase != RunPhase::idle)
        return false;
    // The coupon list is being refilled: the start comes once it holds the shop's coupons.
    m_state.start_after_refresh = m_refresher.refreshing();
    m_by_program = by == StartedBy::program;
    return !m_state.start_after_refresh;
}

bool ShopRun::refuse_start(StartedBy by)
{
    std::optional<StartRefusal> refusal;
    if (!m_shop.session().logged_in)
        refusal = StartRefusal::login_required;
    else if (m_coupons.empty())
        refusal = StartRefusal::no_coupons;
    if (!refusal)
        return false;
    m_countdown.disarm();
    if (by == StartedBy::seller) {
        emit start_refused(*refusal);
        return true;
    }
    const QString why = *refusal == StartRefusal::login_required
                            ? QStringLiteral("：未登陆淘宝账号，未开始发券")
                            : QStringLiteral("：店铺没有可用优惠券，未开始发券");
    emit logged({stamped_log_text(why), true, false});
    return true;
}

void ShopRun::auto_send(StartedBy by)
{
    if (!m_start.done() || !may_start_now(by))
        return;
    // The program marks only a run it starts; the seller's click is marked as the seller's wish
    // even when it is refused, and a stop clears it.
    if (by == StartedBy::program && refuse_start(by))
        return;
    m_starting = true;
    m_start = start_once_marked(by);
    m_start.start();
}

void ShopRun::resume_run()
{
    m_resumption_awaited = false;
    if (m_ending || m_starting || m_state.phase != RunPhase::idle)
        return;
    // Its mark is kept from the last start: the seller did not stop it.
    m_by_program = true;
    apply(RunEvent::start);
    m_cycle.start(FetchMode::pooled);
}

Task<> ShopRun::start_once_marked(StartedBy by)
{
    const StopTicket ticket(m_state);
    mark_run_was_on(true);
    co_await m_mark_writer;
    m_starting = false;
    // The window answered while the mark was written: a stop or a refresh it handled has the last
    // word.
    if (ticket.stopped() || !may_start_now(by))
        co_return;
    if (refuse_start(by)) {
        if (by == StartedBy::program)
            mark_run_was_on(false);
        co_return;
    }
    m_cycle.start(FetchMode::pooled);
}

void ShopRun::mark_run_was_on(bool on)
{
    m_run_mark = on;
    if (!m_mark_writer.done())
        return;
    m_mark_writer = write_run_marks();
    m_mark_writer.start();
}

Task<> ShopRun::write_run_marks()
{
    for (bool written = !m_run_mark; written != m_run_mark;) {
        written = m_run_mark;
        auto write = [this, written] {
            write_run_was_on(m_scope, written);
            return written;
        };
        co_await off_window_thread(std::move(write));
    }
}

void ShopRun::start_after_refresh()
{
    if (std::exchange(m_state.start_after_refresh, false))
        auto_send(m_by_program ? StartedBy::program : StartedBy::seller);
}

void ShopRun::countdown_tick()
{
    if (m_ending)
        return;
    // An empty coupon list does not hold the countdown: the cycle it starts asks for the list.
    if (m_countdown.tick() == 0) {
        m_countdown.restart();
        m_cycle.start(FetchMode::pooled);
    }
}

void ShopRun::frequency_edited(const QString& text)
{
    m_countdown.restart();
    // An emptied box or a "0" on the way to "0.5" stays as typed, and the countdown keeps the
    // frequency it had: a correction now would write into the text the seller is typing.
    if (const std::optional<double> minutes = frequency_minutes(text)) {
        m_state.frequency_minutes = *minutes;
        m_frequency_text = text;
        write_frequency_setting(m_scope, text);
    }
}

void ShopRun::frequency_finished(const QString& text)
{
    const QString finished = finished_frequency_text(text);
    m_frequency_text = finished;
    m_state.frequency_minutes = frequency_minutes(finished).value_or(kShortestFrequencyMinutes);
    write_frequency_setting(m_scope, finished);
    if (finished != text)
        emit frequency_text_changed();
}

void ShopRun::pause_or_resume()
{
    if (m_state.phase == RunPhase::running)
        pause();
    else
        resume();
}

void ShopRun::pause()
{
    if (!apply(RunEvent::pause))
        return;
    m_countdown.disarm();
    // No further page task starts, and the cycle itself holds before its next request. A page
    // task being fetched, or a request the cycle awaits, settles the pause once it is back, when
    // the cycle next looks.
    pool_pause(m_state.current_pool, 0);
    if (!m_state.request_in_flight && pool_executing(m_state.current_pool) == 0)
        apply(RunEvent::pause_settled);
}

void ShopRun::resume()
{
    if (!apply(RunEvent::resume))
        return;
    pool_resume(m_state.current_pool);
    // A cycle in progress arms the countdown when it ends.
    if (!m_state.cycle_running)
        m_countdown.resume(m_state.phase);
}

void ShopRun::stop()
{
    stop_run();
    // Stopped by the seller: a restart does not pick it up again.
    mark_run_was_on(false);
}

void ShopRun::stop_for_ending()
{
    m_ending = true;
    stop_run();
}

void ShopRun::stop_run()
{
    apply(RunEvent::stop);
    // Whatever the phase and whatever the pool is doing: the cycle sees its ticket at its next
    // step, asks for nothing more and destroys its pool as it returns; pages not yet fetched ask
    // for nothing.
    m_cycle.end_running_cycles();
    // The count and the pages in flight end at once; a coupon send in flight runs to its reply,
    // which its cycle records, while the window goes on.
    m_shop.abort_exchanges();
    emit stopped();
    show_progress({ProgressStage::send, 0});
    emit logged({QString(), false, true});
    m_countdown.disarm();
    m_countdown.restart();
    m_countdown.show(CountdownShown::stopped);
}

bool ShopRun::apply(RunEvent event)
{
    const bool moved = m_state.apply(event);
    if (moved)
        emit phase_changed();
    return moved;
}
