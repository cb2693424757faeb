/*
 * Keeps the visitors in one process-wide list, locked for the length of each call only.
 */
#include "shop/visitor_list.h"

std::vector<VisitorRecord> visitor_list;
std::mutex visitor_list_lock;

void append_visitor(const VisitorRecord& record)
{
    std::lock_guard guard(visitor_list_lock);
    visitor_list.push_back(record);
}

std::size_t visitor_list_size()
{
    std::lock_guard guard(visitor_list_lock);
    return visitor_list.size();
}

// Positions count from 1: with three records, 3 gives the last, while 0 and 4 give a blank record.
VisitorRecord visitor_at(std::size_t index)
{
    std::lock_guard guard(visitor_list_lock);
    if (index < 1 || index > visitor_list.size())
        return {};
    return visitor_list[index - 1];
}

void clear_visitor_list()
{
    std::lock_guard guard(visitor_list_lock);
    visitor_list.clear();
    visitor_list.shrink_to_fit();
}
