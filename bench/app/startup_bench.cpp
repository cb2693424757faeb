// How long the program takes from its start to its main window on the screen: the time from
// starting the built program until the X server maps its main window (a window of the program's
// process whose title holds 青禾助手). Each run starts with fresh settings, history and browser
// profile in a temporary home, pointed at a simulated marketplace (as the program tests start it),
// and ends the program with SIGTERM once its window is mapped. Needs an X display (xvfb-run -a).
// Prints each run and the min / median / max beside the goal; exits 1 when a run goes wrong or the
// median misses the goal.
//
//     startup_bench [--runs N]

#include "simulator/simulated_marketplace.h"
#include "tests/app/probed_program.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGoalSeconds = 0.3;
constexpr std::chrono::seconds kPatience{30};
const QByteArray kWindowTitle = "青禾助手";

struct FreeDeleter
{
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// Watches the X server for windows that it maps on the screen.
class MapWatcher final
{
  public:
    MapWatcher() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Without a window manager every top-level window is a child of the root.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_utf8_string = atom("UTF8_STRING");
        m_net_wm_name = atom("_NET_WM_NAME");
        m_net_wm_pid = atom("_NET_WM_PID");
        xcb_flush(m_connection);
    }
    ~MapWatcher() { xcb_disconnect(m_connection); }
    MapWatcher(const MapWatcher&) = delete;
    MapWatcher& operator=(const MapWatcher&) = delete;

    bool connected() const { return xcb_connection_has_error(m_connection) == 0; }

    // Waits until a window of process `pid` whose title holds the program's name is mapped; the
    // moment its map reached this watcher, or nothing when none came within `deadline`.
    std::optional<Clock::time_point> wait_for_main_window(qint64 pid, Clock::time_point deadline)
    {
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const Clock::time_point seen = Clock::now();
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window =
                    mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
                std::free(event);
                if (mapped && is_main_window_of(window, pid))
                    return seen;
            }
            if (xcb_connection_has_error(m_connection))
                return std::nullopt;
            pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&descriptor, 1, 50);
        }
        return std::nullopt;
    }

  private:
    xcb_atom_t atom(const char* name)
    {
        const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 1024), nullptr));
        if (!reply)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    bool is_main_window_of(xcb_window_t window, qint64 pid)
    {
        const QByteArray pid_value = property(window, m_net_wm_pid, XCB_ATOM_CARDINAL);
        uint32_t window_pid = 0;
        if (pid_value.size() != sizeof window_pid)
            return false;
        std::memcpy(&window_pid, pid_value.constData(), sizeof window_pid);
        return window_pid == pid &&
               property(window, m_net_wm_name, m_utf8_string).contains(kWindowTitle);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_utf8_string = 0;
    xcb_atom_t m_net_wm_name = 0;
    xcb_atom_t m_net_wm_pid = 0;
};

// One start: the seconds from starting the program to its main window mapped, or nothing when the
// window never came or the program did not end cleanly once asked to.
std::optional<double> measure_start(MapWatcher& watcher, const SimulatedMarketplace& marketplace)
{
    ProbedProgram program(marketplace, QStringLiteral(QINGHE_PROGRAM));
    const Clock::time_point started = Clock::now();
    if (!program.start({}))
        return std::nullopt;
    const std::optional<Clock::time_point> mapped =
        watcher.wait_for_main_window(program.process().processId(), started + kPatience);
    const bool ended =
        program.send_signal(SIGTERM) &&
        program.wait_for_end(static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(kPatience).count()));
    if (!mapped || !ended || program.process().exitStatus() != QProcess::NormalExit ||
        program.process().exitCode() != 0)
        return std::nullopt;
    return std::chrono::duration<double>(*mapped - started).count();
}

QByteArray load_average()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("unknown");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int runs = 10;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    MapWatcher watcher;
    if (!watcher.connected()) {
        std::printf("no X display: run under xvfb-run -a\n");
        return 1;
    }
    const SimulatedMarketplace marketplace;
    std::printf("load average before: %s\n", load_average().constData());
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        const std::optional<double> start = measure_start(watcher, marketplace);
        if (!start) {
            std::printf("  run %d: the window never came or the program did not end cleanly\n",
                        run + 1);
            return 1;
        }
        std::printf("  run %d: %.3f s\n", run + 1, *start);
        seconds.push_back(*start);
    }
    std::sort(seconds.begin(), seconds.end());
    const std::size_t middle = seconds.size() / 2;
    const double median =
        seconds.size() % 2 == 1 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
    std::printf("start to window mapped: min %.3f s, median %.3f s, max %.3f s over %d runs "
                "(goal: median at most %.1f s); load average after: %s\n",
                seconds.front(), median, seconds.back(), runs, kGoalSeconds,
                load_average().constData());
    return median <= kGoalSeconds ? 0 : 1;
}
