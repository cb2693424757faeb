#pragma once

#include "simulator/sim_fault.h"
#include "simulator/sim_service_conditions.h"
#include "simulator/sim_sessions.h"
#include "simulator/sim_shop.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// What the marketplace does, at one moment, to the logins made so far. A login made afterwards is
// accepted as usual.
enum class SimSessionEvent
{
    // Every session ends with its long-lived login: the seller page deletes the token cookie and
    // shows the login form, and the service answers calls with the login page (200, HTML).
    end,
    // The service refuses the sessions while their cookies remain: each call is redirected (302)
    // to the login page on the login host, and the seller page shows the login form.
    refuse,
    // Every session ends, but the seller page, loaded with the long-lived login cookie, sets a
    // fresh token cookie for the same account.
    renew,
    // Refused sessions are accepted again.
    accept,
};

// The account ("shop:sub-account") of the shop that every simulated marketplace starts with.
inline constexpr const char* kSimFirstAccount = "青禾小店:小青";

// The cookie that keeps a browser's login for a month, beside the session's token.
inline constexpr const char* kSimLongLoginCookie = "_tb_keep_";

// One request as the simulated marketplace received it.
struct RecordedRequest
{
    std::string method;
    std::string path;
    std::string query; // undecoded, without "?"
    // As the server library hands them over: names as sent, percent-escapes in values decoded.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the first header of that name (any case); empty when there is none.
    std::string header(const std::string& name) const;
};

// The marketplace's traffic-tool service and seller-admin page, served over HTTP on 127.0.0.1
// from a thread of its own, with shops held in memory. Every service call must carry the cookie
// "_tb_token_" of a login, and reads and changes the shop of that login's account only; an
// account of a shop the marketplace does not hold uses the first shop. "POST
// /sim/session?event=NAME" (NAME from sim_session_event_names) applies a session event while it
// runs, to every login or, with "&shop=N", to the logins of the shop numbered N (1 first, in the
// order shop_accounts lists them); "POST /sim/fault?name=NAME" (NAME from sim_fault_names) answers
// every later service call with that fault, or only the calls of the shop numbered N with
// "&shop=N" ("name=none" answers them as usual again); "POST /sim/visitors?count=N" gives every
// shop (or the one "&shop=N" numbers) N visitors it has not had, as the demo's; "GET /sim/grants"
// lists each shop's coupons granted so far. Such a request is not recorded. Each connection is
// served on a thread of its own, so a slow or stalled call holds no other. The destructor stops the
// server.
class SimulatedMarketplace final
{
  public:
    // Port 0 picks a free port. Throws std::runtime_error when the port cannot be bound.
    explicit SimulatedMarketplace(int port = 0);
    ~SimulatedMarketplace();
    SimulatedMarketplace(const SimulatedMarketplace&) = delete;
    SimulatedMarketplace& operator=(const SimulatedMarketplace&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>", the traffic_service_base that reaches it.
    std::string base_url() const;
    // Closes the port: later connections are refused.
    void stop();

    // The first shop, whose account is kSimFirstAccount; it is there from the start.
    SimShop& shop();
    // The shop of `account` ("shop" or "shop:sub-account"); the first shop when there is none.
    SimShop& shop(const std::string& account);
    // Adds the shop that `account` ("shop:sub-account") names, unless there is one already, and
    // returns it. Every sub-account of that shop reaches it.
    SimShop& add_shop(const std::string& account);
    // The account of each shop, in the order the shops were added: the first shop's first.
    std::vector<std::string> shop_accounts() const;
    SimSessions& sessions() { return m_sessions; }
    void apply_session_event(SimSessionEvent event);
    // The same, to the logins of the shop of `account` only (as shop(account) finds it).
    void apply_session_event(SimSessionEvent event, const std::string& account);
    // The same, once `calls` further service calls have been answered: just before the next one.
    void apply_session_event_after(SimSessionEvent event, int calls);
    // The login page that a refused call is redirected to: on "localhost", a host other than the
    // service's 127.0.0.1.
    std::string login_page_url() const;
    // When the first login to the shop of `account` was made, on the steady clock; nothing before.
    std::optional<std::chrono::steady_clock::time_point>
    first_login(const std::string& account) const;

    // A login made without the browser: the cookie text ("_tb_token_=...; sn=...") to send.
    // `account` is the "shop:sub-account" text that the "sn" cookie carries.
    std::string issue_session_token(const std::string& account = kSimFirstAccount);

    std::vector<RecordedRequest> requests() const;
    void clear_requests();
    // Waits until `count` requests have been received since the last clear_requests, or until
    // `patience` has passed; whether they have.
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds patience) const;

    // The next `calls_answered_first` service calls are still answered as usual, and every later
    // one meets `fault`: a fault that starts at a given call of a cycle, however fast it runs.
    void set_fault(SimFault fault, int calls_answered_first = 0);
    // The same for the calls of the shop of `account` only, whatever set_fault says for the
    // marketplace: its own `calls_answered_first` calls, then `fault`. SimFault::none answers
    // that shop as usual.
    void set_fault(const std::string& account, SimFault fault, int calls_answered_first = 0);
    // Every call to `path` (a service path, or the seller page's) meets `fault` instead, whatever
    // set_fault says; SimFault::none answers that path as usual again.
    void set_path_fault(const std::string& path, SimFault fault);
    // Waited before each request is answered.
    void set_latency(std::chrono::milliseconds latency);
    // Waited instead before each request made with a login to the shop of `account`.
    void set_latency(const std::string& account, std::chrono::milliseconds latency);
    // While set, the login form is answered with a notice and no session: only a login made
    // earlier still works.
    void set_logins_refused(bool refused);
    // While set, the seller page renews a session from the long-lived login only through its own
    // script, which asks for the fresh token: a client that runs no script gets none.
    void set_renewal_by_script(bool by_script);
    // How long a stalled response holds its connection before it closes; ten minutes unless set.
    void set_stall_duration(std::chrono::milliseconds duration);
    // The pause between the bytes of a trickling body; one second unless set.
    void set_trickle_interval(std::chrono::milliseconds interval);
    // Answers every service call to `path` with `body` (UTF-8, any bytes) instead of the shop's.
    void set_canned_reply(const std::string& path, std::string body);
    void clear_canned_replies();
    // Answers every service call with a 302 to `base` followed by the call's path and query: base
    // is another marketplace (another port), this one under another host name ("localhost"), or
    // this one's own base_url, which makes a redirect loop. The empty text ends the redirects; so
    // does the end of `times` redirects, when given.
    void set_redirect_base(std::string base, std::optional<int> times = std::nullopt);

  private:
    // Records the request and waits out the latency; false when the server stopped meanwhile.
    bool begin_request(const httplib::Request& request, httplib::Response& response);
    void serve_service(const httplib::Request& request, httplib::Response& response);
    std::string service_reply(const httplib::Request& request);
    // The shop of the request's login.
    SimShop& shop_of(const httplib::Request& request);
    // The name of the shop of the request's login; nothing without a login.
    std::optional<std::string> shop_name_of(const httplib::Request& request) const;
    // The name of the shop that serves `account`: its own, or the first one when the marketplace
    // holds no shop of that name. The caller holds m_shops_lock.
    std::string served_shop_name(const std::string& account) const;
    // The filter that the logins to the shop of `account` pass.
    SimAccountFilter logins_to(const std::string& account) const;
    void apply_session_event_to(SimSessionEvent event, const SimAccountFilter& which);
    // The answer to a call without a live session; false when the session is live.
    bool refuse_without_session(const httplib::Request& request, httplib::Response& response);
    void record(const httplib::Request& request);
    void apply_fault(SimFault fault, std::string reply, httplib::Response& response);
    // The fault set for every call to `path`, if any.
    std::optional<SimFault> path_fault(const std::string& path) const;
    void serve_login_pages();
    void serve_seller_page(const httplib::Request& request, httplib::Response& response);
    void serve_session_control();
    // Applies the session event that a control request names, to the shop it names if any.
    void control_session(const httplib::Request& request, httplib::Response& response);
    void control_fault(const httplib::Request& request, httplib::Response& response);
    void control_visitors(const httplib::Request& request, httplib::Response& response);
    // A line per shop, in the order shop_accounts lists them: "shop N ACCOUNT GRANTS".
    std::string grants_text();
    // Waits for `duration` or until the server stops; false when it stopped.
    bool wait_unless_stopping(std::chrono::milliseconds duration);

    // The shops by shop name, and each one's account in the order they were added. A shop, once
    // added, stays for the marketplace's life, so references to it remain valid.
    mutable std::mutex m_shops_lock;
    std::map<std::string, std::unique_ptr<SimShop>> m_shops;
    std::vector<std::string> m_shop_accounts;
    SimSessions m_sessions;
    SimServiceConditions m_conditions;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_lock;
    std::condition_variable m_stopping_changed;
    mutable std::condition_variable m_request_recorded;
    bool m_stopping = false;
    std::vector<RecordedRequest> m_requests;
    std::optional<SimSessionEvent> m_later_session_event;
    int m_calls_before_session_event = 0;
    std::chrono::milliseconds m_trickle_interval{1000};
    std::chrono::milliseconds m_stall_duration{std::chrono::minutes(10)};
    bool m_logins_refused = false;
    bool m_renewal_by_script = false;
    std::map<std::string, std::string> m_canned_replies;
    std::map<std::string, SimFault> m_path_faults;
    std::string m_redirect_base;
    std::optional<int> m_redirects_left;
};
