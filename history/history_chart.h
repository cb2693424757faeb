#pragma once

#include "history/storage/history_reader.h"

#include <QChartView>
#include <QList>

class QBarCategoryAxis;
class QBarSet;
class QValueAxis;

// The daily bar chart of the history page: visitors seen, coupons sent and successes per day.
class HistoryChart final : public QChartView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryChart)

  public:
    explicit HistoryChart(QWidget* parent = nullptr);

    // Shows one group of bars per entry, oldest on the left.
    void show_days(const QList<DailyCount>& days);

  private:
    QBarSet* m_seen;
    QBarSet* m_sent;
    QBarSet* m_succeeded;
    QBarCategoryAxis* m_days;
    QValueAxis* m_counts;
};
