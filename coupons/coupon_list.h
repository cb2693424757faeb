#pragma once

#include "shop/shop_client.h"

#include <QObject>
#include <QString>
#include <vector>

// The shop's live coupons as the last refresh listed them, and the coupon the seller chose to
// send, by its id. The coupon table shows it; a send cycle reads the chosen coupon from here.
class CouponList final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CouponList)

  public:
    explicit CouponList(QObject* parent = nullptr) : QObject(parent) {}

    const std::vector<CouponRecord>& coupons() const { return m_coupons; }
    bool empty() const { return m_coupons.empty(); }
    // Takes a new list; the chosen coupon stays chosen while the shop still has it.
    void set_coupons(std::vector<CouponRecord> coupons);

    // The chosen coupon's id; empty while none is chosen.
    const QString& selected_id() const { return m_selected_id; }
    // The chosen coupon, or null while none is chosen.
    const CouponRecord* selected() const;
    void select(const QString& id);
    // Chooses the first coupon when none is chosen, as a sending phase does before its first send.
    void select_first_if_none();

  signals:
    void coupons_changed();
    void selection_changed();

  private:
    std::vector<CouponRecord> m_coupons;
    QString m_selected_id;
};

// How the history and the visitor rows name a coupon: its name and its condition.
QString coupon_text(const CouponRecord& coupon);
