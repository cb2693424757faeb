/*
 * Carries SIGTERM, SIGINT and SIGHUP from the signal handler to the event loop on Unix; elsewhere
 * the same class does nothing. The handler can reach only globals, so the socket pair and the
 * earlier actions are shared at file level, which is why one object at a time may exist. The
 * constructor makes the sockets and the notifier before it installs the handler, and the
 * destructor undoes this in the opposite order.
 */
#include "app/termination_signals.h"

#include <QSocketNotifier>

#if defined(Q_OS_UNIX)

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array kWatchedSignals{SIGTERM, SIGINT, SIGHUP};

// [0] is written by the handler, [1] read by the window thread.
int signal_sockets[2] = {-1, -1};
struct sigaction earlier_actions[kWatchedSignals.size()];

extern "C" void write_signal_byte(int signal_number)
{
    // Only what is safe inside a signal handler: one write, errno left as it was.
    const int saved_errno = errno;
    const char byte = static_cast<char>(signal_number);
    [[maybe_unused]] const ssize_t written = ::write(signal_sockets[0], &byte, 1);
    errno = saved_errno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // On failure m_notifier stays null, which tells the destructor that nothing was installed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_sockets) != 0)
        return;
    // A burst of signals never blocks the handler.
    ::fcntl(signal_sockets[0], F_SETFL, ::fcntl(signal_sockets[0], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(signal_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::read_signal);

    struct sigaction action = {};
    action.sa_handler = write_signal_byte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kWatchedSignals.size(); ++i)
        sigaction(kWatchedSignals[i], &action, &earlier_actions[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // The handlers go first: one running after the close would write to a closed descriptor.
    for (std::size_t i = 0; i < kWatchedSignals.size(); ++i)
        sigaction(kWatchedSignals[i], &earlier_actions[i], nullptr);
    delete m_notifier;
    ::close(signal_sockets[0]);
    ::close(signal_sockets[1]);
    signal_sockets[0] = signal_sockets[1] = -1;
}

void TerminationSignals::read_signal()
{
    char byte = 0;
    // One byte is one signal, 15 for SIGTERM; bytes still waiting make the notifier fire again.
    if (::read(signal_sockets[1], &byte, 1) == 1)
        emit received(static_cast<unsigned char>(byte));
}

#else

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::read_signal() {}

#endif
