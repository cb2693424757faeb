/*
 * Remembers the chosen coupon by id and looks it up on demand, so the choice survives a refresh
 * that replaces the whole list.
 */
#include "coupons/coupon_list.h"

#include "ui/text_bridge.h"

#include <algorithm>
#include <utility>

void CouponList::set_coupons(std::vector<CouponRecord> coupons)
{
    m_coupons = std::move(coupons);
    // Looks in the new list already. A choice dropped here emits no selection_changed, only the
    // coupons_changed below.
    if (!selected())
        m_selected_id.clear();
    emit coupons_changed();
}

const CouponRecord* CouponList::selected() const
{
    if (m_selected_id.isEmpty())
        return nullptr;
    const auto found = std::ranges::find_if(m_coupons, [this](const CouponRecord& coupon) {
        return to_qstring(coupon.id) == m_selected_id;
    });
    // Points into m_coupons, so it is valid only until the next set_coupons().
    return found == m_coupons.end() ? nullptr : &*found;
}

void CouponList::select(const QString& id)
{
    if (id == m_selected_id)
        return;
    m_selected_id = id;
    emit selection_changed();
}

void CouponList::select_first_if_none()
{
    if (m_selected_id.isEmpty() && !m_coupons.empty())
        select(to_qstring(m_coupons.front().id));
}

QString coupon_text(const CouponRecord& coupon)
{
    return to_qstring(coupon.name) + QLatin1Char(' ') + to_qstring(coupon.condition);
}
