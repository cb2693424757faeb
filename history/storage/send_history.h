#pragma once

#include <QDate>
#include <QString>

struct SendRecord;

// What the send cycle and the 发券规则 page need of the send history: keeping a row and counting a
// day's successful sends. Start-up passes the program's history; a test may pass its own.
class SendHistory
{
  public:
    virtual ~SendHistory() = default;

    // Keeps one row of the sending phase. Returns promptly and never throws: the cycle goes on
    // regardless.
    virtual void record(const SendRecord& record) = 0;
    // The successful sends of `day` in the shop logged in as `shop_account` that the history
    // counts: each shop's daily budget is its own.
    virtual int successes_on(QDate day, const QString& shop_account) = 0;
    // Whether that count holds the sends of earlier runs: not while the history file cannot be
    // used.
    virtual bool counts_earlier_runs() const { return true; }
};
