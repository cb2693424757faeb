#pragma once

#include "history/storage/send_outcome.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

class QSqlQuery;

// Which records the page shows and exports: a date range (both days included); one outcome, or
// every outcome, those a newer program stored among them, when there is none; and one shop's
// records, by its key (ShopScope::record_key), or every shop's when there is none.
struct HistoryFilter
{
    QDate from;
    QDate to;
    std::optional<SendOutcome> outcome;
    std::optional<QString> shop = std::nullopt;
};

// The chart's figures for one day: distinct visitors seen, coupons sent, sends that succeeded.
struct DailyCount
{
    QDate day;
    int seen = 0;
    int sent = 0;
    int succeeded = 0;

    bool operator==(const DailyCount&) const = default;
};

// The columns records() returns, in order, with their captions; the shop's key follows them.
// A record where nothing was sent stands for every time that visitor showed it that day: how many
// times, and when last.
inline const QStringList kRecordCaptions = {
    QStringLiteral("时间"),        QStringLiteral("店铺账号"), QStringLiteral("优惠券id"),
    QStringLiteral("优惠券"),      QStringLiteral("访客账号"), QStringLiteral("访客城市"),
    QStringLiteral("发券结果"),    QStringLiteral("返回信息"), QStringLiteral("次数"),
    QStringLiteral("最后出现时间")};

inline constexpr int kRecordShopColumn = 10;

// A read-only connection to the history file, on the thread that makes it; it cannot change the
// file, and it reads while the recorder writes.
class HistoryReader final
{
  public:
    HistoryReader(const QString& path, const QString& connection_name);
    ~HistoryReader();
    HistoryReader(const HistoryReader&) = delete;
    HistoryReader& operator=(const HistoryReader&) = delete;

    bool is_open() const { return m_open; }
    QSqlDatabase database() const;

    // The records `filter` selects, newest first; already executed. After the columns of
    // kRecordCaptions comes the record's shop key (column kRecordShopColumn). An outcome reads as
    // the caption the file holds, even one this program does not know. A forward-only query keeps
    // no rows it has passed, for reading a large history through once.
    QSqlQuery records(const HistoryFilter& filter, bool forward_only) const;
    // One entry per day of the `days` days that end with `last_day`, oldest first, of every shop
    // or of the shop whose key is `shop`; days without records count zero.
    QList<DailyCount> daily_counts(QDate last_day, int days,
                                   const std::optional<QString>& shop = std::nullopt) const;
    // The keys of the shops that have records, in order.
    QStringList shops() const;
    // The records of `day` of the shop whose key is `shop` whose send succeeded or may have (a
    // send left under way counts against the day's limit until it is settled), among those with
    // an id below `before_id`; 0 when the file cannot be read. An outcome this program does not
    // know is no success.
    int successes_on(QDate day, const QString& shop, qint64 before_id) const;

  private:
    QString m_connection_name;
    bool m_open = false;
};
