#pragma once

#include <string>

// One recent visitor of the shop, as read from a visitor page (local texts).
struct VisitorRecord
{
    std::string uv;
    std::string cstatus;
    std::string couponId;
    std::string locationName;
    std::string refType;
    std::string ip;
    std::string cnt;
    std::string time_text;
};

inline constexpr int PAGE_SIZE = 10;
