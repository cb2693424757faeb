#include "app/program_ending.h"

#include "coupons/create_coupon_window.h"
#include "history/history_recorder.h"
#include "sending/shop_run.h"
#include "session/login_browser_window.h"
#include "session/login_session.h"
#include "shop/session_state.h"
#include "ui/program_end.h"
#include "ui/run_log.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <algorithm>
#include <thread>

namespace {

// How often a waiting step looks whether it is done.
constexpr int kStepCheckMs = 10;
// Beyond a send's own limit: its reply handled, shown and recorded.
constexpr std::chrono::seconds kSendGrace{5};
// A history that cannot write within this long is left as it is; its file stays whole.
constexpr std::chrono::seconds kHistoryLimit{10};
// Every box and window of ours that waits on the seller closes as if cancelled: the handler
// beneath a box, or a cycle, goes on, and nothing holds the ending.
void close_open_boxes()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible())
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->done(QDialog::Rejected);
        else if (qobject_cast<CreateCouponWindow*>(widget))
            widget->close();
    }
}

} // namespace

ProgramEnding::ProgramEnding(HistoryRecorder& history, std::chrono::milliseconds exchange_limit,
                             RunLog& log, QObject* parent)
    : QObject(parent), m_history(history), m_exchange_limit(exchange_limit), m_log(log),
      m_step_timer(new QTimer(this))
{
    connect(m_step_timer, &QTimer::timeout, this, &ProgramEnding::check_step);
}

ProgramEnding::ProgramEnding(ShopRun& run, HistoryRecorder& history, SessionState& session,
                             std::chrono::milliseconds exchange_limit, RunLog& log, QObject* parent)
    : ProgramEnding(history, exchange_limit, log, parent)
{
    add_shop(run, session);
}

void ProgramEnding::add_shop(ShopRun& run, SessionState& session)
{
    m_shops.push_back({&run, &session});
}

void ProgramEnding::remove_shop(const ShopRun& run)
{
    std::erase_if(m_shops, [&run](const Shop& shop) { return shop.run == &run; });
}

void ProgramEnding::attach_login_session(const ShopRun& run, LoginSession* login_session)
{
    for (Shop& shop : m_shops)
        if (shop.run == &run)
            shop.login_session = login_session;
}

bool ProgramEnding::cycle_running() const
{
    return std::any_of(m_shops.begin(), m_shops.end(),
                       [](const Shop& shop) { return shop.run->state().cycle_running; });
}

bool ProgramEnding::send_in_flight() const
{
    return std::any_of(m_shops.begin(), m_shops.end(), [](const Shop& shop) {
        const RunState& state = shop.run->state();
        return state.cycle_running && state.sending && state.request_in_flight;
    });
}

void ProgramEnding::request()
{
    switch (m_step) {
    case Step::running:
        break;
    case Step::awaiting_send:
        // Asked again: the seller does not want to wait for the reply.
        m_log.append(stamped_log_text(QStringLiteral("：不再等待回复，立即退出软件。")), true);
        write_history();
        return;
    case Step::writing_history:
        return;
    }
    for (const Shop& shop : m_shops)
        shop.run->stop_for_ending();
    close_open_boxes();
    if (!cycle_running()) {
        write_history();
        return;
    }
    // The cycle returns once the send's reply is shown and recorded; the window answers meanwhile.
    // A read it awaits is abandoned at once, a renewal ends within its own bound: the log tells
    // only of a send.
    m_step = Step::awaiting_send;
    m_step_deadline = std::chrono::steady_clock::now() + m_exchange_limit + kSendGrace;
    tell_send_awaited();
    m_step_timer->start(kStepCheckMs);
}

void ProgramEnding::tell_send_awaited()
{
    if (m_send_told || !send_in_flight())
        return;
    m_send_told = true;
    m_log.append(stamped_log_text(QStringLiteral("：正在退出软件，等待发出中的优惠券的回复……")),
                 true);
}

void ProgramEnding::write_history()
{
    m_step = Step::writing_history;
    m_step_deadline = std::chrono::steady_clock::now() + kHistoryLimit;
    // Off the window thread, so that the window answers while the disk works. Detached: should the
    // disk never answer, the process ends past it once the limit is up.
    m_history_written = std::make_shared<std::atomic<bool>>(false);
    std::thread([&history = m_history, written = m_history_written] {
        history.close();
        written->store(true);
    }).detach();
    m_step_timer->start(kStepCheckMs);
}

void ProgramEnding::check_step()
{
    // A box opened by a handler that went on after the ending began closes too.
    close_open_boxes();
    const bool time_up = std::chrono::steady_clock::now() >= m_step_deadline;
    if (m_step == Step::awaiting_send) {
        if (!cycle_running() || time_up)
            write_history();
        else
            tell_send_awaited();
        return;
    }
    if (m_history_written->load() || time_up) {
        m_step_timer->stop();
        end();
    }
}

void ProgramEnding::end()
{
    for (const Shop& shop : m_shops) {
        // The browser writes its cookies as its profile ends, so a login just made is kept.
        if (shop.login_session)
            shop.login_session->login_window().shut_down_browser();
        // Worker threads may still read the session until the process is gone: emptied, not
        // freed.
        shop.session->session_token.clear();
        shop.session->set_cookie_header({});
    }
    end_process();
}
