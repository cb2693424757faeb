#pragma once

#include <QString>
#include <string>
#include <vector>

class SimulatedMarketplace;

// What an ended program left behind, next to what the marketplace received.

inline constexpr const char* kSendPath = "/rest/coupon-toolkit/sendlive";
inline constexpr const char* kVisitorPath = "/rest/uvinfo";

// Waits until the marketplace has received a request for `path`; false when none came in time.
bool wait_for_request_to(const SimulatedMarketplace& marketplace, const std::string& path,
                         int patience_ms);

// The visitors the marketplace received a send for, sorted.
std::vector<std::string> sent_visitors(const SimulatedMarketplace& marketplace);

// What a history file holds, read the way any SQLite reader would after the program is gone.
struct KeptHistory
{
    QString integrity;                      // "ok" for a whole file
    std::vector<std::string> sent_visitors; // of the records of a send that went out, sorted
};

KeptHistory read_kept_history(const QString& path);
