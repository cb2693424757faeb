/*
 * Ties the widgets of the operation page to one run in both directions. Clicks and edits are
 * passed to the run without deciding here whether they are allowed, and the run's signals lead
 * back to the show functions, which read the run afresh instead of taking values from the signal.
 * The constructor connects first and then paints the whole page once, so a page that last showed
 * another run is brought up to date. Rows of the visitor table are matched to the run's visitor
 * rows by position alone.
 */
#include "sending/operation_view.h"

#include "coupons/coupon_table_view.h"
#include "sending/shop_run.h"
#include "ui/message_box.h"
#include "ui/number_text.h"
#include "ui/operation_page.h"
#include "ui/report_columns.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

OperationView::OperationView(const OperationPage& page, ShopRun& run, QObject* parent)
    : QObject(parent), m_page(page), m_run(run)
{
    // Goes with this view, not with the table: the page may show another shop's run next.
    (new CouponTableView(page.coupons, run.coupons()))->setParent(this);

    // Each with this view as its context, so that none outlives it.
    connect(page.auto_send, &QPushButton::clicked, this, [this] { m_run.auto_send(); });
    connect(page.pause, &QPushButton::clicked, this, [this] { m_run.pause_or_resume(); });
    connect(page.stop, &QPushButton::clicked, this, [this] { m_run.stop(); });
    // Only the seller's edits count; the program's own writes to the box do not.
    connect(page.frequency, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_run.frequency_edited(text); });
    // This signal carries no text, so the box is read at the moment the edit ends.
    connect(page.frequency, &QLineEdit::editingFinished, this,
            [this] { m_run.frequency_finished(m_page.frequency->text()); });

    // Both signals lead to show_state because the refresh button depends on the phase and on the
    // refresher together.
    connect(&run, &ShopRun::phase_changed, this, &OperationView::show_state);
    connect(&run.refresher(), &CouponRefresher::refreshing_changed, this,
            &OperationView::show_state);
    // show_state switches the stop button on and off but never writes its caption, so the caption
    // is set here.
    connect(&run, &ShopRun::stopped, this,
            [this] { m_page.stop->setText(QStringLiteral("停止发券 ")); });
    // Any reason other than a required login gets the message asking for a coupon, so a further
    // StartRefusal value would need a branch of its own.
    connect(&run, &ShopRun::start_refused, this, [](StartRefusal reason) {
        if (reason == StartRefusal::login_required)
            show_login_required();
        else
            show_message(QStringLiteral("请先创建优惠券！"), QStringLiteral("请创建优惠券"),
                         MessageIcon::Error);
    });
    connect(&run.countdown(), &Countdown::changed, this, &OperationView::show_countdown);
    connect(&run, &ShopRun::progress_changed, this, &OperationView::show_progress);
    connect(&run, &ShopRun::counts_changed, this, &OperationView::show_counts);
    connect(&run, &ShopRun::rows_cleared, this, [this] { m_page.visitors->clear(); });
    connect(&run, &ShopRun::row_added, this, &OperationView::add_row);
    connect(&run, &ShopRun::row_changed, this, &OperationView::show_row_outcome);
    connect(&run, &ShopRun::frequency_text_changed, this,
            [this] { m_page.frequency->setText(m_run.frequency_text()); });

    // The signals tell only of later changes; what the run already holds has to be painted here.
    page.frequency->setText(run.frequency_text());
    show_state();
    show_countdown();
    show_progress();
    show_counts();
    // The table must be empty before the refill: a leftover row would shift the positions by which
    // show_row_outcome finds its item.
    page.visitors->clear();
    for (int i = 0; i < static_cast<int>(run.visitor_rows().size()); ++i) {
        // add_row leaves the outcome column blank, so a row that already has its outcome needs the
        // second call.
        add_row(i);
        show_row_outcome(i);
    }
}

void OperationView::show_state() const
{
    const RunPhase phase = m_run.phase();
    // Pausing and paused count as on too: a paused run keeps pause and stop clickable, and
    // auto-send and the coupon buttons stay off until the phase is idle.
    const bool running = phase != RunPhase::idle;
    m_page.auto_send->setEnabled(!running);
    m_page.pause->setEnabled(running);
    m_page.stop->setEnabled(running);
    m_page.refresh_coupons->setEnabled(!running && !m_run.refresher().refreshing());
    m_page.create_coupon->setEnabled(!running);
    m_page.delete_coupon->setEnabled(!running);
    switch (phase) {
    case RunPhase::idle:
    case RunPhase::running:
        m_page.pause->setText(QStringLiteral("暂停发券 "));
        break;
    case RunPhase::pausing:
        m_page.pause->setText(QStringLiteral("正在暂停 "));
        break;
    case RunPhase::paused:
        m_page.pause->setText(QStringLiteral("恢复发券 "));
        break;
    }
}

void OperationView::show_countdown() const
{
    const Countdown& countdown = m_run.countdown();
    switch (countdown.shown()) {
    case CountdownShown::stopped:
        m_page.countdown_text->setText(QStringLiteral("发券倒计时：停止"));
        break;
    case CountdownShown::seconds_left:
        m_page.countdown_text->setText(QStringLiteral("自动发券倒计时：") +
                                       QString::number(countdown.shown_seconds()) +
                                       QStringLiteral("秒"));
        break;
    case CountdownShown::awaiting_cycle:
        m_page.countdown_text->setText(QStringLiteral("自动发券倒计时：等待发券完成"));
        break;
    case CountdownShown::refreshing_coupons:
        m_page.countdown_text->setText(QStringLiteral("自动发券倒计时：正在刷新优惠券"));
        break;
    }
}

void OperationView::show_progress() const
{
    // Any stage other than fetch is captioned as sending.
    const CycleProgress& progress = m_run.progress();
    const QString caption = progress.stage == ProgressStage::fetch ? QStringLiteral("刷新进度：")
                                                                   : QStringLiteral("发券进度：");
    // The bar takes whole numbers: the cast turns 99.6 into 99, and the clamp keeps the result
    // within 0 to 100. The label gets the percentage unclamped.
    m_page.progress->setValue(std::clamp(static_cast<int>(progress.percent), 0, 100));
    m_page.progress_text->setText(caption + percent_text(progress.percent) + QStringLiteral("%"));
}

void OperationView::show_counts() const
{
    m_page.visitor_count->setText(QStringLiteral("访客数：") +
                                  QString::number(m_run.visitor_total()));
    m_page.success_count->setText(QStringLiteral("成功数：") +
                                  QString::number(m_run.success_count()));
}

void OperationView::add_row(int index) const
{
    const VisitorRow& row = m_run.visitor_rows()[static_cast<std::size_t>(index)];
    // Given the tree as parent, the item is appended at the end and owned by the tree. Rows must
    // therefore be added in index order, or later outcomes would land on the wrong visitor.
    auto* item = new QTreeWidgetItem(m_page.visitors);
    item->setText(kVisitorNumber, QString::number(row.number));
    item->setText(kVisitorUv, row.uv);
    item->setText(kVisitorCity, row.city);
    item->setText(kVisitorTime, row.time);
}

void OperationView::show_row_outcome(int index) const
{
    const VisitorRow& row = m_run.visitor_rows()[static_cast<std::size_t>(index)];
    // topLevelItem gives null for a position the table does not have, and a row without an outcome
    // yet keeps its column as it is. The index must still be valid for the run's own rows, which
    // are read first.
    if (QTreeWidgetItem* item = m_page.visitors->topLevelItem(index); item && row.outcome)
        item->setText(kVisitorOutcome, outcome_caption(*row.outcome));
}
