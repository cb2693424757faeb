#pragma once

#include <QObject>

class QSocketNotifier;

// Brings the signals by which the system asks the program to end (SIGTERM from a logout or a
// service manager, SIGINT from a terminal, SIGHUP when the terminal or the session goes) into the
// window thread's event loop: the handler only writes a byte to a socket pair, and a socket
// notifier emits `received` from the loop. One object per process; on a platform without these
// signals it watches nothing.
class TerminationSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)

  public:
    explicit TerminationSignals(QObject* parent = nullptr);
    // Puts the signals' earlier handling back.
    ~TerminationSignals() override;

  signals:
    void received(int signal_number);

  private:
    void read_signal();

    QSocketNotifier* m_notifier = nullptr;
};
