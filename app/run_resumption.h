#pragma once

class RunControls;
class SessionKeeper;

// A run that was on when the program ended starts again by itself when the seller asked for it:
// the login check runs at once and, once the kept login is captured, the run starts.
void resume_run_if_asked(RunControls& run_controls, SessionKeeper& keeper);
