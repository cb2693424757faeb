#pragma once

#include "history/storage/send_outcome.h"

#include <QString>

// One visitor row of the sending phase as the history keeps it. Holds nothing of the session:
// no cookie ever reaches the history.
struct SendRecord
{
    // Local time, "yyyy-MM-dd HH:mm:ss".
    QString time;
    QString shop_account;
    QString coupon_id;
    QString coupon_text;
    QString visitor_uv;
    QString city;
    // Stored as its caption.
    SendOutcome outcome = SendOutcome::not_eligible;
    // Whether a send request went out for this visitor.
    bool sent = false;
    QString reply;

    bool operator==(const SendRecord&) const = default;
};
