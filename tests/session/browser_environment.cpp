#include "session/browser_rendering.h"
#include "session/browser_switches.h"

#include <cstdlib>
#include <unistd.h>

namespace {

// The browser tests need the X server that xvfb-run gives them (the offscreen platform of the
// widget tests draws no web pages), no GPU, and no Chromium sandbox when CI runs them as root,
// where the sandbox cannot start; and the browser drawn and started as the program does it. Set
// before main() creates the application.
struct BrowserEnvironment
{
    BrowserEnvironment()
    {
        if (std::getenv("DISPLAY") != nullptr)
            setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
        if (geteuid() == 0)
            setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        use_software_browser_rendering();
        use_program_browser_switches();
    }
};

const BrowserEnvironment browser_environment;

} // namespace
