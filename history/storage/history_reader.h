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
// records, by its account, or every shop's, those recorded without an account among them, when
// there is none.
struct HistoryFilter
{
    QDate from;
    QDate to;
    std::optional<SendOutcome> outcome;
    std::optional<QString> shop_account = std::nullopt;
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

// The columns select_records returns, in order, with their captions.
// A record where nothing was sent stands for every time that visitor showed it that day: how many
// times, and when last.
inline const QStringList kRecordCaptions = {
    QStringLiteral("时间"),        QStringLiteral("店铺账号"), QStringLiteral("优惠券id"),
    QStringLiteral("优惠券"),      QStringLiteral("访客账号"), QStringLiteral("访客城市"),
    QStringLiteral("发券结果"),    QStringLiteral("返回信息"), QStringLiteral("次数"),
    QStringLiteral("最后出现时间")};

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

    // The records `filter` selects, newest first; already executed. An outcome reads as the
    // caption the file holds, even one this program does not know. A forward-only query keeps no
    // rows it has passed, for reading a large history through once.
    QSqlQuery records(const HistoryFilter& filter, bool forward_only) const;
    // One entry per day of the `days` days that end with `last_day`, oldest first, of every shop
    // or of the shop with `shop_account`; days without records count zero.
    QList<DailyCount> daily_counts(QDate last_day, int days,
                                   const std::optional<QString>& shop_account = std::nullopt) const;
    // The shop accounts that have records, in order; records made without an account name none.
    QStringList shop_accounts() const;
    // The records of `day` in the shop logged in as `shop_account` whose send succeeded, among
    // those with an id below `before_id`; 0 when the file cannot be read. An outcome this program
    // does not know is no success.
    int successes_on(QDate day, const QString& shop_account, qint64 before_id) const;

  private:
    QString m_connection_name;
    bool m_open = false;
};
