#pragma once

#include "history/storage/send_outcome.h"

#include <QString>

// One visitor row of the sending phase as the history keeps it. Holds nothing of the session:
// no cookie ever reaches the history.
struct SendRecord
{
    // Local time, "yyyy-MM-dd HH:mm:ss".
    QString time;
    // The shop's own key (ShopScope::record_key), which stays the shop's whatever it is logged in
    // as or named.
    QString shop;
    // The account the shop was logged in as.
    QString shop_account;
    QString coupon_id;
    QString coupon_text;
    QString visitor_uv;
    QString city;
    // Stored as its caption.
    SendOutcome outcome = SendOutcome::not_eligible;
    // Whether a send request went out for this visitor. A sent record with an outcome other than
    // under_way completes the shop's latest record of the same visitor and coupon that is still
    // under way, from the day before it on, when there is one.
    bool sent = false;
    QString reply;

    bool operator==(const SendRecord&) const = default;
};
