#pragma once

#include <QDate>
#include <QString>

// The shop whose year of sending the history benchmark writes: each cycle the service lists the
// shop's recent visitors, a share of whom are new since the cycle before.
struct YearShop
{
    int recent_visitors = 1000;
    int cycles_per_day = 48; // every 30 minutes
    int days = 365;
    int new_per_cycle = 50; // 5 % of the list
    // One visitor in this many may never get the coupon (不可发券).
    int not_eligible_one_in = 10;
};

// What writing the year took.
struct YearWritten
{
    qint64 rows = 0; // visitor rows of every cycle, as the send cycle shows them
    qint64 sends = 0;
    double seconds = 0;
};

// Writes into the history file at `path` the year of `shop` that ends with `last_day`, as the
// program would: the program's clock moved on to each cycle, each cycle's visitor rows written in
// the writer's batches through the store, and the days past the default history kept removed once
// a day. A new visitor gets a send that succeeds; a visitor seen before shows 已发券 without one,
// and one who may not get the coupon shows 不可发券. The clock is left on the year's last cycle.
YearWritten write_simulated_year(const QString& path, QDate last_day, const YearShop& shop);
