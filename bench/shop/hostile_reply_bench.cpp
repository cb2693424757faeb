// Times the shop client's whole path for hostile visitor replies of 5 MB: the simulated marketplace
// on loopback answers the visitor service with the reply, and the client reads it as a cycle does,
// for its count (fetch_visitor_count: the transfer, the count's parse of the UTF-8 body, and for a
// reply that yields none the rewritten text in the error report, converted to the local code page)
// and for its page (fetch_visitor_page: the transfer, the page's parse, the rewritten text).
// The forms: one character repeated around and inside the list, and deep nesting. Each read runs
// once to warm up and then seven times; one line per form and read with the minimum, median and
// maximum. Goal: a median under 100 ms for every form and read; exits 1 when one misses it.

#include "bench/shop/hostile_replies.h"
#include "tests/support/marketplace_session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;
constexpr double kGoalMs = 100.0;

// Each run's time of `read`, sorted.
std::vector<double> timed_runs(const std::function<void()>& read)
{
    read();
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) {
        const Clock::time_point start = Clock::now();
        read();
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs;
}

// Prints the line of one form and read; false when its median misses the goal.
bool report(const char* form, const char* read, const std::vector<double>& runs)
{
    const double median = runs[runs.size() / 2];
    const bool met = median < kGoalMs;
    std::printf("%-34s %-5s min %6.1f  median %6.1f  max %6.1f ms  (goal median < %.0f ms)%s\n",
                form, read, runs.front(), median, runs.back(), kGoalMs, met ? "" : " MISSED");
    std::fflush(stdout);
    return met;
}

} // namespace

int main()
{
    MarketplaceSession session;
    int missed = 0;
    for (int form = 0; form < kHostileReplyForms; ++form) {
        session.marketplace().set_canned_reply("/rest/uvinfo", hostile_reply(form));
        const char* name = hostile_reply_name(form);
        missed += report(name, "count",
                         timed_runs([&session] { (void)session.client().fetch_visitor_count(); }))
                      ? 0
                      : 1;
        missed += report(name, "page",
                         timed_runs([&session] { (void)session.client().fetch_visitor_page(1); }))
                      ? 0
                      : 1;
    }
    std::printf("%d of %d reads missed the goal\n", missed, 2 * kHostileReplyForms);
    return missed == 0 ? 0 : 1;
}
