/*
 * Prepares the environment of a Qt WebEngine browser and fills in its login page from a bench. The
 * variables must be set before the QApplication exists, because Qt picks its platform plugin
 * there. Submitting builds on the polling wait, which lets the page go on loading while the caller
 * is held.
 */
#include "bench/session/browser_login.h"

#include "engine/heap_arenas.h"
#include "session/browser_rendering.h"
#include "session/browser_switches.h"
#include "session/login_browser_window.h"
#include "tests/qt_support/find_control.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdlib>
#include <unistd.h>

void start_browser_as_program_does()
{
    use_one_heap_arena();
    if (std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The final 0 keeps flags already set in the environment.
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    use_software_browser_rendering();
    use_program_browser_switches();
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
    if (!wait_until([&] { return login_window.is_complete(); }))
        return false;
    const QString script = QStringLiteral("document.getElementById('login-account').value = '%1';"
                                          "document.getElementById('login-password').value = 's';"
                                          "document.getElementById('login-box').submit();")
                               .arg(account);
    // Runs asynchronously: true means the script was handed over, not that the login succeeded.
    control<QWebEngineView>(login_window, "超文本浏览框1")->page()->runJavaScript(script);
    return true;
}
