#pragma once

class SessionKeeper;
class ShopRun;

// A run that was on when the program ended starts again by itself when the seller asked for it:
// the login check runs at once and, once the kept login is captured, the run starts.
void resume_run_if_asked(ShopRun& run, SessionKeeper& keeper);
