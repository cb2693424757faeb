#pragma once

#include <QObject>

class CouponList;
class QTreeWidget;

// Shows the coupon list in the coupon table (the hidden column 5 holds each id) and hands the
// seller's choice of a row back to the list.
class CouponTableView final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CouponTableView)

  public:
    // The table owns the view; the list must outlive the table.
    CouponTableView(QTreeWidget* table, CouponList& coupons);

  private:
    void show_coupons();
    void show_selection();
    void seller_selected();

    QTreeWidget* m_table;
    CouponList& m_coupons;
};
