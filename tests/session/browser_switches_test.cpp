/*
 * Runs use_program_browser_switches on several starting values of QTWEBENGINE_CHROMIUM_FLAGS and
 * checks the text it leaves there. The variable belongs to the whole test process, so the test
 * saves it first and puts it back at the end.
 */
#include "session/browser_switches.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <optional>

namespace {

struct SwitchCase
{
    // What the user set QTWEBENGINE_CHROMIUM_FLAGS to; nothing when unset.
    std::optional<QByteArray> given;
    QByteArray expected;
};

// A switch counts as named only as a whole word: --no-unsandboxed-zygote-x merely begins like it,
// so the switch is still added. Where it is already named, the text stays as given, odd spaces
// included.
const SwitchCase kCases[] = {
    {std::nullopt, "--no-unsandboxed-zygote"},
    {"", "--no-unsandboxed-zygote"},
    {"--disable-gpu", "--disable-gpu --no-unsandboxed-zygote"},
    {"--no-unsandboxed-zygote --disable-gpu", "--no-unsandboxed-zygote --disable-gpu"},
    {"  --disable-gpu   --no-unsandboxed-zygote ", "  --disable-gpu   --no-unsandboxed-zygote "},
    {"--no-unsandboxed-zygote-x", "--no-unsandboxed-zygote-x --no-unsandboxed-zygote"},
};

TEST(BrowserSwitchesTest, AddsTheProgramsSwitchesThatTheUserDidNotName)
{
    // An optional, because qgetenv gives an empty text for an unset variable as well as for an
    // empty one.
    const std::optional<QByteArray> before =
        qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")
            ? std::optional(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))
            : std::nullopt;
    for (const SwitchCase& c : kCases) {
        if (c.given)
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", *c.given);
        else
            qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        use_program_browser_switches();
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), c.expected)
            << "given " << c.given.value_or("(unset)").constData();
    }
    if (before)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", *before);
    else
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

} // namespace
