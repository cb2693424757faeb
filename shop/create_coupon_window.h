#pragma once

#include <QWidget>

class QTreeWidget;

// The window in which the seller describes a new coupon: name, denomination, threshold, quantity
// and validity. A successful creation refreshes the coupon table and leaves the window open.
class CreateCouponWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateCouponWindow)

  public:
    explicit CreateCouponWindow(QTreeWidget* coupon_table, QWidget* parent = nullptr);

    void create_clicked();
    void threshold_changed();

  private:
    QString checked_value(const char* const names[], const QString values[], int count) const;

    QTreeWidget* m_coupon_table;
};
