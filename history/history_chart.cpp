/*
 * Draws daily counts as groups of three bars over a day axis and a count axis. The constructor
 * builds the chart once and gives it to the view; show_days then only exchanges the values, labels
 * and range, so it can be called again at will. The chart owns the series with its sets and both
 * axes, which keeps the member pointers valid as long as the view keeps this chart.
 */
#include "history/history_chart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFont>
#include <QGraphicsLayout>
#include <QValueAxis>
#include <algorithm>

HistoryChart::HistoryChart(QWidget* parent)
    : QChartView(parent), m_seen(new QBarSet(QStringLiteral("访客数"))),
      m_sent(new QBarSet(QStringLiteral("发券数"))),
      m_succeeded(new QBarSet(QStringLiteral("成功数"))), m_days(new QBarCategoryAxis),
      m_counts(new QValueAxis)
{
    m_seen->setColor(QColor(0x9c, 0xbf, 0xa9));
    m_sent->setColor(QColor(0x3f, 0x9a, 0x66));
    m_succeeded->setColor(QColor(0xe0, 0x8a, 0x2c));
    auto* series = new QBarSeries;
    series->append({m_seen, m_sent, m_succeeded});

    auto* chart = new QChart;
    chart->addSeries(series);
    chart->addAxis(m_days, Qt::AlignBottom);
    chart->addAxis(m_counts, Qt::AlignLeft);
    // An axis can be attached only after both it and the series are in the chart.
    series->attachAxis(m_days);
    series->attachAxis(m_counts);
    m_counts->setLabelFormat(QStringLiteral("%d"));
    QFont small = m_days->labelsFont();
    small.setPointSizeF(7);
    m_days->setLabelsFont(small);
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    // Drawn at once, not animated, so that a page opened over a large history shows its figures
    // straight away.
    chart->setAnimationOptions(QChart::NoAnimation);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
}

void HistoryChart::show_days(const QList<DailyCount>& days)
{
    QStringList labels;
    QList<qreal> seen;
    QList<qreal> sent;
    QList<qreal> succeeded;
    int highest = 0;
    for (const DailyCount& day : days) {
        // The day of the month alone: thirty dates in full do not fit under their bars.
        labels << QString::number(day.day.day());
        seen << day.seen;
        sent << day.sent;
        succeeded << day.succeeded;
        highest = std::max({highest, day.seen, day.sent, day.succeeded});
    }
    for (auto [set, values] :
         {std::pair{m_seen, &seen}, std::pair{m_sent, &sent}, std::pair{m_succeeded, &succeeded}}) {
        // append adds behind the values already there, so the bars of the previous call go first.
        set->remove(0, set->count());
        set->append(*values);
    }
    m_days->setCategories(labels);
    // At least 0 to 4, so that an empty list or a highest count of 1 still gives an axis with some
    // height; applyNiceNumbers then rounds the range to even ticks.
    m_counts->setRange(0, std::max(highest, 4));
    m_counts->applyNiceNumbers();
}
