#pragma once

// What the window and the tray show of a run, as plain values.
enum class TrayPhase
{
    stopped,
    running,
    paused,
};

struct RunDisplay
{
    TrayPhase phase = TrayPhase::stopped;
    bool login_lost = false;
    int seconds_to_next_cycle = -1; // -1: no countdown under way
    int successes_today = 0;
    // Running, with a pause asked for that waits for the work in flight: the pause control now
    // resumes.
    bool pausing = false;
};
