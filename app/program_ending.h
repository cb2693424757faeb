#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

class HistoryRecorder;
class LoginSession;
class RunLog;
class QTimer;
class ShopRun;
class SessionState;

// Ends the program in order, whichever way the seller or the system asks: every shop's run stops
// and starts nothing more; every box of ours that is open closes as if cancelled; a coupon send in
// flight runs to its reply, which is shown and recorded, while the window answers; the history
// writes every row handed to it and its thread ends; each login browser's profile is shut down; the
// sessions are emptied; then the process ends. Every wait is bounded, so the whole ending lasts at
// most the exchange limit and a few seconds. A second request while the ending waits for a send
// ends as soon as the history is written.
class ProgramEnding final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgramEnding)

  public:
    // The parts as start-up built them; they outlive the ending. `exchange_limit` is the longest
    // a send's exchange may last. The ending tells the seller in `log` what it waits for.
    ProgramEnding(HistoryRecorder& history, std::chrono::milliseconds exchange_limit, RunLog& log,
                  QObject* parent = nullptr);
    // The same for a program of one shop.
    ProgramEnding(ShopRun& run, HistoryRecorder& history, SessionState& session,
                  std::chrono::milliseconds exchange_limit, RunLog& log, QObject* parent = nullptr);

    // A shop to end with the program; its run and session must outlive the ending or be removed
    // first.
    void add_shop(ShopRun& run, SessionState& session);
    void remove_shop(const ShopRun& run);
    // The shop's login session, once start-up has built it after the window; it must outlive the
    // ending or be detached (null) first. Without one (a program whose browser never started) the
    // browser's step is left out for the shop.
    void attach_login_session(const ShopRun& run, LoginSession* login_session);
    // Whether the ending was asked for: what is not built yet need not be built any more.
    bool begun() const { return m_step != Step::running; }

    // Begins the ending, or hurries one that waits for a send. Returns once the run is stopped:
    // the waits go on from the event loop, so that it may be asked from inside any handler.
    void request();

  private:
    enum class Step
    {
        running,
        awaiting_send,
        writing_history,
    };

    void write_history();
    void end();
    // Moves on once the step's wait is over or its time is up, looking every few milliseconds.
    void check_step();

    struct Shop
    {
        ShopRun* run;
        SessionState* session;
        LoginSession* login_session = nullptr;
    };
    bool cycle_running() const;
    // A stopped cycle awaits the reply of a coupon send.
    bool send_in_flight() const;
    // The log says once that the ending waits for a send, when it does.
    void tell_send_awaited();

    std::vector<Shop> m_shops;
    HistoryRecorder& m_history;
    const std::chrono::milliseconds m_exchange_limit;
    RunLog& m_log;
    QTimer* m_step_timer;
    Step m_step = Step::running;
    std::chrono::steady_clock::time_point m_step_deadline;
    bool m_send_told = false;
    std::shared_ptr<std::atomic<bool>> m_history_written;
};
