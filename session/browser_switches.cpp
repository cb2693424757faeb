#include "session/browser_switches.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <algorithm>
#include <array>

namespace {

constexpr const char* kFlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";

// Each switch with what it saves, measured with bench/session/idle_memory_bench, logged in with
// the login window hidden. Tried and left out, as they saved nothing measurable there: no GPU
// (the browser draws in software already), low-end device mode, a renderer process limit, a
// capped script heap, background services off, an HTTP cache in memory.
constexpr std::array kProgramSwitches = {
    // Chromium keeps a second zygote for the helpers that would start without the renderer
    // sandbox; this program starts none (its GPU and network services run in its own process),
    // and such a helper would start without a zygote and set up its own sandbox. Saves a process:
    // 51 MB resident, 9 MB proportional.
    "--no-unsandboxed-zygote",
};

// A switch's name is what comes before its value, if it has one.
QByteArray switch_name(const QByteArray& chromium_switch)
{
    const qsizetype equals = chromium_switch.indexOf('=');
    return equals < 0 ? chromium_switch : chromium_switch.first(equals);
}

bool names_switch(const QByteArray& flags, const QByteArray& name)
{
    const QList<QByteArray> given = flags.simplified().split(' ');
    return std::any_of(given.begin(), given.end(),
                       [&name](const QByteArray& flag) { return switch_name(flag) == name; });
}

} // namespace

void use_program_browser_switches()
{
    QByteArray flags = qgetenv(kFlagsVariable);
    for (const char* chromium_switch : kProgramSwitches) {
        if (names_switch(flags, switch_name(chromium_switch)))
            continue;
        if (!flags.isEmpty())
            flags += ' ';
        flags += chromium_switch;
    }
    qputenv(kFlagsVariable, flags);
}
