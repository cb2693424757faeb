/*
 * Keeps the coupon table and the coupon list in step in both directions. The list owns the coupons
 * and the selected id; its signals redraw the rows or move the highlight, and a row picked in the
 * table goes back to the list as an id. Signals of the table are blocked while code changes it, so
 * only the seller's own choice reaches the list.
 */
#include "coupons/coupon_table_view.h"

#include "coupons/coupon_list.h"
#include "ui/report_columns.h"
#include "ui/text_bridge.h"

#include <QSignalBlocker>
#include <QTreeWidget>

CouponTableView::CouponTableView(QTreeWidget* table, CouponList& coupons)
    : QObject(table), m_table(table), m_coupons(coupons)
{
    connect(&coupons, &CouponList::coupons_changed, this, &CouponTableView::show_coupons);
    connect(&coupons, &CouponList::selection_changed, this, &CouponTableView::show_selection);
    connect(table, &QTreeWidget::itemSelectionChanged, this, &CouponTableView::seller_selected);
    // The list may already hold coupons, and no signal would announce those.
    show_coupons();
}

void CouponTableView::show_coupons()
{
    {
        // Refilling the rows is no choice of the seller's.
        const QSignalBlocker quiet(m_table);
        m_table->clear();
        int row_number = 0;
        for (const CouponRecord& coupon : m_coupons.coupons()) {
            auto* row = new QTreeWidgetItem(m_table);
            row->setText(kCouponNumber, QString::number(++row_number));
            row->setText(kCouponName, to_qstring(coupon.name));
            row->setText(kCouponCondition, to_qstring(coupon.condition));
            row->setText(kCouponValidity, to_qstring(coupon.validity));
            row->setText(kCouponLeft, to_qstring(coupon.left_num));
            row->setText(kCouponId, to_qstring(coupon.id));
        }
    }
    // Clearing the table dropped its highlight, so it is set again from the id that the list still
    // holds.
    show_selection();
}

void CouponTableView::show_selection()
{
    const QSignalBlocker quiet(m_table);
    const QString& id = m_coupons.selected_id();
    for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_table->topLevelItem(i);
        // Without the test for an empty id, a row whose id is empty would match when nothing is
        // selected.
        if (!id.isEmpty() && row->text(kCouponId) == id) {
            m_table->setCurrentItem(row);
            return;
        }
    }
    m_table->clearSelection();
}

void CouponTableView::seller_selected()
{
    const auto selected = m_table->selectedItems();
    // No selected row becomes an empty id, which show_selection in turn shows as no highlight.
    m_coupons.select(selected.isEmpty() ? QString() : selected.first()->text(kCouponId));
}
