#pragma once

#include <QWidget>
#include <span>

class CouponRefresher;
class ShopClient;

// The window in which the seller describes a new coupon: name, denomination, threshold, quantity
// and validity. A successful creation refreshes the coupon table and leaves the window open; a
// second click while the creation runs is refused.
class CreateCouponWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateCouponWindow)

  public:
    CreateCouponWindow(CouponRefresher& refresher, const ShopClient& shop,
                       QWidget* parent = nullptr);

    void create_clicked();
    void threshold_changed();

  private:
    // The value of the checked radio button of a group named "单选框_" + value + unit.
    QString checked_value(std::span<const QString> values, const QString& unit) const;

    CouponRefresher& m_refresher;
    const ShopClient& m_shop;
    bool m_creating = false;
};
