/*
 * Hands on the wording of failure_text, read as UTF-8.
 */
#include "ui/failure_reason.h"

#include "shop/shop_failure.h"

QString failure_reason(const ShopFailure& failure)
{
    return QString::fromStdString(failure_text(failure));
}
