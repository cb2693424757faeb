#include "bench/session/browser_login.h"

#include "engine/heap_arenas.h"
#include "session/login_browser_window.h"
#include "tests/program_support/login_by_hand.h"

#include <QDeadlineTimer>
#include <QTest>

void start_browser_as_program_does()
{
    use_one_heap_arena();
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Runs the event loop between checks; a plain sleep would stall the page load.
        QTest::qWait(50);
    }
    return true;
}

bool submit_browser_login(LoginBrowserWindow& login_window, const QString& account)
{
    if (!wait_until([&] { return login_page_ready(login_window); }))
        return false;
    log_in_by_hand(login_window, account);
    return true;
}
