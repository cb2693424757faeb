#pragma once

#include <QDate>
#include <QString>
#include <functional>

struct SendRecord;

// How the sends an earlier run left under way came out, once settled.
struct SettledSends
{
    // Confirmed by the marketplace: the visitor has the coupon.
    int succeeded = 0;
    // Not confirmed: settled as failed.
    int failed = 0;
};

// What the send cycle and the 发券规则 page need of the send history: keeping a row and counting a
// day's successful sends, by the shop's key (ShopScope::record_key). Start-up passes the program's
// history; a test may pass its own.
class SendHistory
{
  public:
    virtual ~SendHistory() = default;

    // Keeps one row of the sending phase. Returns promptly and never throws: the cycle goes on
    // regardless. A send is kept as under way before its request leaves, then recorded again with
    // its outcome (SendRecord::sent).
    virtual void record(const SendRecord& record) = 0;
    // Returns once every row kept so far is on disk, or the file refused it. It waits on the disk:
    // never on the window thread.
    virtual void flush() = 0;
    // The successful sends of `day` of the shop whose key is `shop` that the history counts: each
    // shop's daily budget is its own.
    virtual int successes_on(QDate day, const QString& shop) = 0;
    // Whether that count holds the sends of earlier runs: not while the history file cannot be
    // used.
    virtual bool counts_earlier_runs() const { return true; }
    // Settles the shop's sends that an earlier run left under way (it ended before their reply):
    // a send whose visitor `served` says has the coupon is a success of its own day, any other
    // failed. Memory only on the window thread; the records are written as any other row.
    virtual SettledSends settle_earlier_sends(
        const QString& shop,
        const std::function<bool(const QString& uv, const QString& coupon_id)>& served) = 0;
};
