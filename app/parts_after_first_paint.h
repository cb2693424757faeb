#pragma once

#include "sending/run_outside_window.h"
#include "ui/freedesktop_notices.h"

class MainWindow;
class ShopRoster;

// The parts that the main window's first paint does not need, which start-up builds right after
// it: each shop's login browser with its session keeper, which opens the browser's profile and
// starts loading the seller page; the desktop notices; the tray and minimizing to it. A shop's run
// that was on when the program ended resumes once they are there.
class PartsAfterFirstPaint final
{
    Q_DISABLE_COPY_MOVE(PartsAfterFirstPaint)

  public:
    // Every part given must outlive this.
    PartsAfterFirstPaint(MainWindow& window, ShopRoster& shops);

    RunOutsideWindow& outside_window() { return m_outside_window; }

  private:
    FreedesktopNotices m_notices;
    RunOutsideWindow m_outside_window;
};
