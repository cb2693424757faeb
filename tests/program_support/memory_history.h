#pragma once

#include "history/storage/send_history.h"
#include "history/storage/send_record.h"

#include <algorithm>
#include <vector>

// A history a run records into, kept in memory as the history file keeps it: a send's record
// under way takes its outcome once the send is recorded again with it. The day's budget is counted
// from it, of every shop and day.
class MemoryHistory final : public SendHistory
{
  public:
    void record(const SendRecord& record) override
    {
        if (record.sent && record.outcome != SendOutcome::under_way) {
            const auto under_way = std::find_if(rows.rbegin(), rows.rend(), [&](const auto& row) {
                return row.outcome == SendOutcome::under_way && row.shop == record.shop &&
                       row.visitor_uv == record.visitor_uv && row.coupon_id == record.coupon_id;
            });
            if (under_way != rows.rend()) {
                *under_way = record;
                return;
            }
        }
        rows.push_back(record);
    }
    void flush() override {}
    int successes_on(QDate /*day*/, const QString& /*shop*/) override
    {
        return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const auto& row) {
            return row.outcome == SendOutcome::succeeded;
        }));
    }
    // No earlier run left anything here.
    SettledSends settle_earlier_sends(
        const QString& /*shop*/,
        const std::function<bool(const QString&, const QString&)>& /*served*/) override
    {
        return {};
    }

    std::vector<SendRecord> rows;
};
