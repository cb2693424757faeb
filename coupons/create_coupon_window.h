#pragma once

#include <QWidget>
#include <span>

class QTreeWidget;
class ShopClient;

// The window in which the seller describes a new coupon: name, denomination, threshold, quantity
// and validity. A successful creation refreshes the coupon table and leaves the window open.
class CreateCouponWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateCouponWindow)

  public:
    CreateCouponWindow(QTreeWidget* coupon_table, const ShopClient& shop,
                       QWidget* parent = nullptr);

    void create_clicked();
    void threshold_changed();

  private:
    // The value of the checked radio button of a group named "单选框_" + value + unit.
    QString checked_value(std::span<const QString> values, const QString& unit) const;

    QTreeWidget* m_coupon_table;
    const ShopClient& m_shop;
};
