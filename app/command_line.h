#pragma once

#include <optional>

// What the command line asks of a start.
struct StartOptions
{
    // Hidden in the tray where the desktop has one, else minimized: how an autostart starts it.
    bool minimized = false;
};

// Answers --help and --version on the terminal before any window system is touched, so that they
// work without a display: returns the exit code then, nothing for a start.
std::optional<int> answer_command_line(int argc, char** argv);

// The options of this start, read once the application object took its own options (-platform,
// -style…) out of the arguments. Nothing, after a line on stderr, when an option is unknown.
std::optional<StartOptions> read_start_options();
