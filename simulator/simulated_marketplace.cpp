/*
 * Runs an HTTP server on the loopback address that plays the marketplace for a client, with
 * switches to make it slow, faulty or forgetful of sessions. A call under /rest/ is recorded, held
 * back by the latency, and then meets in turn a redirect, a due session event, the session check
 * and the fault that shapes its reply. m_lock guards the requests and most switches, m_shops_lock
 * the table of shops, and m_conditions locks itself. Waits inside handlers go through
 * wait_unless_stopping, so that stop can cut them short.
 */
#include "simulator/simulated_marketplace.h"

#include "simulator/sim_accounts.h"
#include "simulator/sim_connection_threads.h"
#include "simulator/sim_pages.h"

#include <httplib.h>
#include <stdexcept>
#include <strings.h>

namespace {

constexpr std::size_t kHugeBodySize = 10 * 1024 * 1024;
const char* const kJson = "application/json;charset=UTF-8";

// Headers that the server library adds for its own use; they never came over the wire.
bool added_by_server(const std::string& name)
{
    for (const char* own : {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"}) {
        if (name == own)
            return true;
    }
    return false;
}

} // namespace

// Header names match whatever their case, and the first match wins. An absent header and one sent
// empty both give an empty text.
std::string RecordedRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    }
    return {};
}

// The first shop is added before anything is served, because served_shop_name falls back on it,
// and the handlers are registered before the server's thread starts. Port 0 takes any free port,
// which base_url then names.
SimulatedMarketplace::SimulatedMarketplace(int port) : m_server(std::make_unique<httplib::Server>())
{
    // The server library takes ownership of the queue returned here and deletes it.
    m_server->new_task_queue = [] { return new SimConnectionThreads; };
    add_shop(kSimFirstAccount);
    serve_login_pages();
    serve_session_control();
    // When begin_request returns false the response is already complete and must not be filled
    // again.
    const auto service = [this](const httplib::Request& request, httplib::Response& response) {
        if (begin_request(request, response))
            serve_service(request, response);
    };
    m_server->Get("/rest/.*", service);
    m_server->Post("/rest/.*", service);
    // The two calls report failure differently, one with a negative port and one with false; both
    // are brought to -1 for the single check below.
    if (port == 0)
        m_port = m_server->bind_to_any_port("127.0.0.1");
    else
        m_port = m_server->bind_to_port("127.0.0.1", port) ? port : -1;
    // Throwing has to come before the thread starts: the destructor does not run for a half-built
    // object, and destroying a running std::thread ends the program.
    if (m_port <= 0)
        throw std::runtime_error("the simulated marketplace cannot listen on its port");
    // The socket listens from here on, so requests made before the loop runs simply wait. The
    // server only honours a stop once its loop runs, hence the wait for it.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // The wait is bounded: after 5000 sleeps of at least a millisecond, some five seconds, the
    // constructor returns even if the loop is not running yet.
    for (int tries = 0; tries < 5000 && !m_server->is_running(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

SimulatedMarketplace::~SimulatedMarketplace()
{
    stop();
}

std::string SimulatedMarketplace::base_url() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

// May be called again, as the destructor does after an explicit stop; the join is then skipped.
void SimulatedMarketplace::stop()
{
    {
        // Setting the flag under the lock keeps a handler that is just about to wait from missing
        // the notification. The lock is released before the join because woken handlers need it
        // again to leave their wait.
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_stopping_changed.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

SimShop& SimulatedMarketplace::shop()
{
    return shop(kSimFirstAccount);
}

// The reference outlives the lock: shops are held by pointer, so adding another one does not move
// them.
SimShop& SimulatedMarketplace::shop(const std::string& account)
{
    std::lock_guard guard(m_shops_lock);
    return *m_shops.at(served_shop_name(account));
}

// The caller holds m_shops_lock. An account whose shop was never added is served by the first
// shop, so the name returned is always a key of m_shops.
std::string SimulatedMarketplace::served_shop_name(const std::string& account) const
{
    const std::string name = sim_shop_name(account);
    return m_shops.count(name) != 0 ? name : sim_shop_name(m_shop_accounts.front());
}

// Accounts with the same shop name share one shop: the second call returns the existing one and
// does not list its account.
SimShop& SimulatedMarketplace::add_shop(const std::string& account)
{
    std::lock_guard guard(m_shops_lock);
    auto& shop = m_shops[sim_shop_name(account)];
    // The lookup above leaves a null pointer under a new name, which marks the shop as still to be
    // made.
    if (!shop) {
        shop = std::make_unique<SimShop>();
        m_shop_accounts.push_back(account);
    }
    return *shop;
}

std::vector<std::string> SimulatedMarketplace::shop_accounts() const
{
    std::lock_guard guard(m_shops_lock);
    return m_shop_accounts;
}

std::vector<RecordedRequest> SimulatedMarketplace::requests() const
{
    std::lock_guard guard(m_lock);
    return m_requests;
}

void SimulatedMarketplace::clear_requests()
{
    std::lock_guard guard(m_lock);
    m_requests.clear();
}

// Counts the requests recorded since the last clear, including those already there, and returns
// false once the patience runs out. Stopping the server does not end this wait.
bool SimulatedMarketplace::wait_for_requests(std::size_t count,
                                             std::chrono::milliseconds patience) const
{
    std::unique_lock guard(m_lock);
    return m_request_recorded.wait_for(guard, patience,
                                       [this, count] { return m_requests.size() >= count; });
}

void SimulatedMarketplace::set_fault(SimFault fault, int calls_answered_first)
{
    m_conditions.set_fault(fault, calls_answered_first);
}

// The name is resolved first, so a fault set for an unknown account lands on the first shop.
void SimulatedMarketplace::set_fault(const std::string& account, SimFault fault,
                                     int calls_answered_first)
{
    std::lock_guard guard(m_shops_lock);
    m_conditions.set_fault(served_shop_name(account), fault, calls_answered_first);
}

void SimulatedMarketplace::set_path_fault(const std::string& path, SimFault fault)
{
    std::lock_guard guard(m_lock);
    // none removes the entry, which hands the path back to the fault of its shop; it does not
    // shield the path from that fault.
    if (fault == SimFault::none)
        m_path_faults.erase(path);
    else
        m_path_faults[path] = fault;
}

// Read when a stalled response is set up, so a change does not reach stalls already under way.
void SimulatedMarketplace::set_stall_duration(std::chrono::milliseconds duration)
{
    std::lock_guard guard(m_lock);
    m_stall_duration = duration;
}

void SimulatedMarketplace::set_logins_refused(bool refused)
{
    std::lock_guard guard(m_lock);
    m_logins_refused = refused;
}

void SimulatedMarketplace::set_renewal_by_script(bool by_script)
{
    std::lock_guard guard(m_lock);
    m_renewal_by_script = by_script;
}

void SimulatedMarketplace::set_latency(std::chrono::milliseconds latency)
{
    m_conditions.set_latency(latency);
}

void SimulatedMarketplace::set_latency(const std::string& account,
                                       std::chrono::milliseconds latency)
{
    std::lock_guard guard(m_shops_lock);
    m_conditions.set_latency(served_shop_name(account), latency);
}

void SimulatedMarketplace::set_trickle_interval(std::chrono::milliseconds interval)
{
    std::lock_guard guard(m_lock);
    m_trickle_interval = interval;
}

// A canned reply answers any method on its path, but the session check and the faults still apply
// to it.
void SimulatedMarketplace::set_canned_reply(const std::string& path, std::string body)
{
    std::lock_guard guard(m_lock);
    m_canned_replies[path] = std::move(body);
}

void SimulatedMarketplace::clear_canned_replies()
{
    std::lock_guard guard(m_lock);
    m_canned_replies.clear();
}

// Without a number of times the redirects go on until this is called again.
void SimulatedMarketplace::set_redirect_base(std::string base, std::optional<int> times)
{
    std::lock_guard guard(m_lock);
    m_redirect_base = std::move(base);
    m_redirects_left = times;
}

// Returns true when the whole duration has passed and false when the server is stopping, at once
// if it already was. The lock is free during the wait, so other handlers go on.
bool SimulatedMarketplace::wait_unless_stopping(std::chrono::milliseconds duration)
{
    std::unique_lock guard(m_lock);
    return !m_stopping_changed.wait_for(guard, duration, [this] { return m_stopping; });
}

void SimulatedMarketplace::record(const httplib::Request& request)
{
    RecordedRequest recorded{request.method, request.path, {}, {}, request.body};
    // The query is cut from the raw target, so it is kept as the client encoded it.
    const auto question = request.target.find('?');
    if (question != std::string::npos)
        recorded.query = request.target.substr(question + 1);
    for (const auto& [name, value] : request.headers) {
        if (!added_by_server(name))
            recorded.headers.emplace_back(name, value);
    }
    {
        std::lock_guard guard(m_lock);
        m_requests.push_back(std::move(recorded));
    }
    m_request_recorded.notify_all();
}

// Recording comes before the latency, so wait_for_requests sees a call that is still being held
// back. A stop during the latency answers 503.
bool SimulatedMarketplace::begin_request(const httplib::Request& request,
                                         httplib::Response& response)
{
    record(request);
    const std::chrono::milliseconds latency = m_conditions.latency(shop_name_of(request));
    if (latency.count() > 0 && !wait_unless_stopping(latency)) {
        response.status = 503;
        return false;
    }
    return true;
}

// With calls at 2, two calls still meet the old session and the third meets the event. Redirected
// calls do not count, and a new event replaces one still pending.
void SimulatedMarketplace::apply_session_event_after(SimSessionEvent event, int calls)
{
    std::lock_guard guard(m_lock);
    m_later_session_event = event;
    m_calls_before_session_event = calls;
}

void SimulatedMarketplace::serve_service(const httplib::Request& request,
                                         httplib::Response& response)
{
    std::string redirect_base;
    {
        std::lock_guard guard(m_lock);
        // The base is copied before the countdown so that the last redirect still happens: with 2
        // times, the first call leaves 1, the second leaves 0 and clears the base, and the third
        // is served.
        redirect_base = m_redirect_base;
        if (m_redirects_left && --*m_redirects_left <= 0)
            m_redirect_base.clear();
    }
    // Redirected calls return before the session check and use up none of the calls that a fault
    // lets through first.
    if (!redirect_base.empty()) {
        response.set_redirect(redirect_base + request.target, 302);
        return;
    }
    std::optional<SimSessionEvent> due;
    {
        std::lock_guard guard(m_lock);
        // The count only runs while an event is pending, and taking the event out under the lock
        // makes sure that one call alone applies it.
        if (m_later_session_event && m_calls_before_session_event-- == 0)
            due = std::exchange(m_later_session_event, std::nullopt);
    }
    // Applied ahead of the session check, so the call that triggers the event is the first to feel
    // it.
    if (due)
        apply_session_event(*due);
    if (refuse_without_session(request, response))
        return;
    // Asked even when the path has its own fault, so that the call still counts among those
    // answered first.
    SimFault fault = m_conditions.next_fault(shop_name_of(request));
    if (const auto on_path = path_fault(request.path))
        fault = *on_path;
    // The reply is made before the fault is applied, so a send whose answer is then cut or lost
    // has still handed out its coupon in the shop.
    apply_fault(fault, service_reply(request), response);
}

std::optional<SimFault> SimulatedMarketplace::path_fault(const std::string& path) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_path_faults.find(path);
    if (found == m_path_faults.end())
        return std::nullopt;
    return found->second;
}

std::string SimulatedMarketplace::service_reply(const httplib::Request& request)
{
    {
        // A canned reply never reaches the shop: a canned send grants nothing.
        std::lock_guard guard(m_lock);
        const auto canned = m_canned_replies.find(request.path);
        if (canned != m_canned_replies.end())
            return canned->second;
    }
    const std::string& path = request.path;
    SimShop& shop = shop_of(request);
    if (path == "/rest/coupon-toolkit/livecoupons" && request.method == "GET")
        return shop.coupons_reply();
    // A missing or non-numeric page becomes 0, which the shop answers with an empty list.
    if (path == "/rest/uvinfo" && request.method == "GET")
        return shop.visitor_page_reply(std::atoi(request.get_param_value("page").c_str()));
    if (path == "/rest/coupon-toolkit/sendlive" && request.method == "GET")
        return shop.send_reply(request.get_param_value("id"), request.get_param_value("uv"));
    if (path == "/rest/coupon-toolkit/add" && request.method == "POST")
        return shop.add_reply(request.body);
    if (path == "/rest/coupon-toolkit/cancellivecoupon" && request.method == "GET")
        return shop.cancel_reply(request.get_param_value("id"));
    // Unknown paths and wrong methods end here; the 404 stands only in the JSON, and no HTTP
    // status is set for it.
    return "{\"code\":404,\"success\":false,\"message\":\"not found\"}";
}

void SimulatedMarketplace::apply_fault(SimFault fault, std::string reply,
                                       httplib::Response& response)
{
    switch (fault) {
    case SimFault::none:
        response.set_content(reply, kJson);
        return;
    case SimFault::stalled_response: {
        std::chrono::milliseconds stall;
        {
            std::lock_guard guard(m_lock);
            stall = m_stall_duration;
        }
        // The headers promise a body of which no byte follows, and returning false drops the
        // connection after the stall. The extra byte keeps the promised length above zero for an
        // empty reply.
        response.set_content_provider(reply.size() + 1, kJson,
                                      [this, stall](std::size_t, std::size_t, httplib::DataSink&) {
                                          wait_unless_stopping(stall);
                                          return false;
                                      });
        return;
    }
    case SimFault::truncated_body: {
        const std::size_t full_size = reply.size();
        // Announces the full length but sends half: of 100 bytes the client gets 50 before the
        // connection closes. The cut counts bytes, so it may split a Chinese character.
        response.set_content_provider(full_size, kJson,
                                      [half = reply.substr(0, full_size / 2)](
                                          std::size_t, std::size_t, httplib::DataSink& sink) {
                                          sink.write(half.data(), half.size());
                                          return false;
                                      });
        return;
    }
    case SimFault::empty_body:
        response.set_content("", kJson);
        return;
    case SimFault::error_page:
        response.status = 500;
        response.set_content(server_error_page(), kHtml);
        return;
    case SimFault::nul_byte:
        // A reply of 100 bytes becomes 101 with the zero byte at index 50, and the announced
        // length includes it.
        reply.insert(reply.size() / 2, 1, '\0');
        response.set_content(reply, kJson);
        return;
    case SimFault::huge_body:
        response.set_content(std::string(kHugeBodySize, 'x'), kJson);
        return;
    case SimFault::trickling_body: {
        std::chrono::milliseconds interval;
        {
            std::lock_guard guard(m_lock);
            interval = m_trickle_interval;
        }
        // Taken before the reply is moved into the lambda, as the order in which the arguments
        // below are evaluated is not fixed.
        const std::size_t size = reply.size();
        response.set_content_provider(
            size, kJson,
            [this, interval, body = std::move(reply)](std::size_t offset, std::size_t,
                                                      httplib::DataSink& sink) {
                // The library calls again with the offset reached so far, and each call sends one
                // byte. No wait follows the last one, so 300 bytes at 10 ms take 299 waits, about
                // three seconds. A failed write or a stop ends the reply early.
                if (!sink.write(body.data() + offset, 1))
                    return false;
                return offset + 1 == body.size() || wait_unless_stopping(interval);
            });
        return;
    }
    }
}
