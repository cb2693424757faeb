#pragma once

#include <QString>

class MainWindow;

// One pass of the automatic sending: fetch the shop's recent visitors, then send the coupon
// selected in the coupon table to every visitor who may still get one. The mode "翻页" fetches
// the pages one after another on the window thread; any other mode fetches them on a worker
// pool while the window keeps handling events.
void SendCycle(MainWindow& window, const QString& mode);

// Ends every cycle that is running: it fetches no further page, sends nothing and leaves the
// countdown alone. The stop control calls this once it has destroyed the pool.
void end_running_cycles();
