#pragma once

#include <QString>

class MainWindow;

// One pass of the automatic sending: fetch the shop's recent visitors, then send the coupon
// selected in the coupon table to every visitor who may still get one. The mode "翻页" fetches
// the pages one after another on the window thread; any other mode fetches them on a worker
// pool while the window keeps handling events. One cycle runs at a time: a call that arrives while
// a cycle runs (from a handler run inside it) starts its cycle once the running one has returned,
// and several such calls start one cycle.
void SendCycle(MainWindow& window, const QString& mode);

// Ends every cycle that is running at its next step: it starts no further request, sends nothing
// more and leaves the countdown alone; a start that waits for it is dropped. The stop control
// calls this once it has destroyed the pool.
void end_running_cycles();
