#pragma once

class SessionKeeper;
class ShopRun;

// A run that was on when the program ended starts again by itself when the seller asked for it:
// the login check runs at once and, once the kept login is captured, the run is on: it keeps its
// countdown whatever its cycles find (a coupon list that does not come yet is asked for again at
// each due time) until the seller stops it.
void resume_run_if_asked(ShopRun& run, SessionKeeper& keeper);
