#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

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

// The visitors of the current send cycle; page tasks append to it from worker threads, so every
// access holds visitor_list_lock. Record i of the program's 1-based numbering is element i - 1.
extern std::vector<VisitorRecord> visitor_list;
extern std::mutex visitor_list_lock;

void append_visitor(const VisitorRecord& record);
std::size_t visitor_list_size();
// A copy of record `index` (from 1); an empty record when the index is out of range.
VisitorRecord visitor_at(std::size_t index);
void clear_visitor_list();
