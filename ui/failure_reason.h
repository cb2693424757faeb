#pragma once

#include <QString>

struct ShopFailure;

// Why a shop operation failed, in the seller's words, as the run log and the message boxes show
// it; the technical text stays in the error report.
QString failure_reason(const ShopFailure& failure);
