#include "simulator/command_line.h"
#include "simulator/demo_shop.h"
#include "simulator/sim_accounts.h"
#include "simulator/sim_names.h"
#include "simulator/sim_pages.h"
#include "simulator/simulated_marketplace.h"
#include "text/url_coding.h"

#include <httplib.h>
#include <set>

// The marketplace's side of logins: the seller page, the login form and page, the logout, the
// session events and how the service answers a call without a live session.

namespace {

const char* const kTokenCookie = "_tb_token_";
// The expiry in the past makes a browser drop the cookie. Path=/ has to match the path the cookie
// was set with, or the browser would keep the original.
const std::string kDeletedCookieTail = "=deleted; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT";

// The value of cookie `name` in a request's cookie header; empty when missing.
std::string cookie_value(const httplib::Request& request, const std::string& name)
{
    const std::string header = request.get_header_value("cookie");
    std::size_t at = 0;
    // In "a=1; _tb_token_=x" the first item ends at 3 and the search goes on at 4, where the
    // item's leading blank is cut before the names are compared. The last item has no semicolon,
    // so its end is the header's size.
    while (at < header.size()) {
        const auto end = std::min(header.find(';', at), header.size());
        std::string item = header.substr(at, end - at);
        item.erase(0, item.find_first_not_of(' '));
        // The "=" is part of the comparison, so a cookie whose name only begins with `name` does
        // not match.
        if (item.compare(0, name.size() + 1, name + "=") == 0)
            return item.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

// Persistent, as the marketplace's own session cookies are: a login outlives a restart of the
// browser.
void set_token_cookie(httplib::Response& response, const std::string& token)
{
    // 86400 seconds are one day; after that the browser drops the token by itself.
    response.set_header("Set-Cookie", std::string(kTokenCookie) + "=" + token +
                                          "; Path=/; Max-Age=86400; HttpOnly");
}

void delete_cookie(httplib::Response& response, const std::string& name)
{
    response.set_header("Set-Cookie", name + kDeletedCookieTail + "; HttpOnly");
}

// The account of the shop that `number` counts (1 first) among `accounts`; nothing when it counts
// none.
std::optional<std::string> numbered_account(const std::vector<std::string>& accounts,
                                            const std::string& number)
{
    const auto count = whole_number_option(number.c_str());
    // Zero has to be refused before 1 is subtracted, or the index would wrap around. With two
    // accounts "2" gives the second, while "0" and "3" give nothing.
    if (!count || *count < 1 || static_cast<std::size_t>(*count) > accounts.size())
        return std::nullopt;
    return accounts[static_cast<std::size_t>(*count) - 1];
}

// A control request: the value its `parameter` names, applied to every shop or, with "shop=N", to
// the shop numbered N.
template <typename Value, typename Apply>
void apply_control(const httplib::Request& request, httplib::Response& response,
                   const std::vector<std::string>& accounts, const SimNames<Value>& names,
                   const char* parameter, Apply apply)
{
    const auto value = sim_value_named(names, request.get_param_value(parameter));
    if (!value) {
        response.status = 400;
        response.set_content(std::string("unknown ") + parameter + "\n", "text/plain");
        return;
    }
    if (!request.has_param("shop")) {
        apply(*value, std::nullopt);
    } else if (const auto account = numbered_account(accounts, request.get_param_value("shop"))) {
        apply(*value, account);
    } else {
        response.status = 400;
        response.set_content("unknown shop\n", "text/plain");
        return;
    }
    response.set_content("ok\n", "text/plain");
}

} // namespace

// Issues a token without the /login route, so the switch that refuses logins has no say here. The
// result is written as a client's cookie header, both cookies in one text. No long-lived login
// comes with it, so the seller page cannot renew this session once it has ended.
std::string SimulatedMarketplace::issue_session_token(const std::string& account)
{
    const std::string full_account = sim_full_account(account);
    return std::string(kTokenCookie) + "=" + m_sessions.issue_token(full_account) +
           "; sn=" + url_encode(full_account, true);
}

// A refused token still leads to its shop, since account_of answers for it too; a missing or
// unknown one gives the empty account.
SimShop& SimulatedMarketplace::shop_of(const httplib::Request& request)
{
    return shop(m_sessions.account_of(cookie_value(request, kTokenCookie)));
}

std::optional<std::string> SimulatedMarketplace::shop_name_of(const httplib::Request& request) const
{
    const std::string account = m_sessions.account_of(cookie_value(request, kTokenCookie));
    if (account.empty())
        return std::nullopt;
    // Taken only after m_sessions has answered, so its lock and this one are not held together.
    std::lock_guard guard(m_shops_lock);
    return served_shop_name(account);
}

SimAccountFilter SimulatedMarketplace::logins_to(const std::string& account) const
{
    // The shops' names are copied: the sessions call the filter under their own lock.
    std::lock_guard guard(m_shops_lock);
    std::set<std::string> held;
    for (const auto& entry : m_shops)
        held.insert(entry.first);
    // The filter owns everything it compares, so it can run later, under the sessions' lock,
    // without taking m_shops_lock. front() needs at least one shop account.
    return [held = std::move(held), first = sim_shop_name(m_shop_accounts.front()),
            target = served_shop_name(account)](const std::string& login_account) {
        const std::string name = sim_shop_name(login_account);
        // A login to a shop that is not held counts as one to the first account's shop. With shops
        // A and B held and A first, a login to C passes the filter for A and fails the one for B.
        return (held.count(name) != 0 ? name : first) == target;
    };
}

std::optional<std::chrono::steady_clock::time_point>
SimulatedMarketplace::first_login(const std::string& account) const
{
    // Logging out or ending the session does not reset this time, as m_sessions keeps it by
    // account and not by token.
    return m_sessions.first_login(logins_to(account));
}

std::string SimulatedMarketplace::login_page_url() const
{
    return "http://localhost:" + std::to_string(m_port) + "/login.htm";
}

void SimulatedMarketplace::apply_session_event(SimSessionEvent event)
{
    apply_session_event_to(event, sim_every_account);
}

void SimulatedMarketplace::apply_session_event(SimSessionEvent event, const std::string& account)
{
    apply_session_event_to(event, logins_to(account));
}

void SimulatedMarketplace::apply_session_event_to(SimSessionEvent event,
                                                  const SimAccountFilter& which)
{
    switch (event) {
    case SimSessionEvent::end:
        // Dropping the long-lived logins as well forces a new login through the form.
        m_sessions.end(which, true);
        return;
    case SimSessionEvent::refuse:
        m_sessions.refuse(which);
        return;
    case SimSessionEvent::renew:
        // The long-lived logins stay, so a browser's next visit to the seller page gets a fresh
        // token without a login.
        m_sessions.end(which, false);
        return;
    case SimSessionEvent::accept:
        m_sessions.accept(which);
        return;
    }
}

// Returns true when it has written the answer, and the caller must then add nothing; false means
// that the token is live and the response is untouched. The three failures look different to a
// client: 403 without a token, a redirect for a refused one, and the login form for an unknown
// one.
bool SimulatedMarketplace::refuse_without_session(const httplib::Request& request,
                                                  httplib::Response& response)
{
    const std::string token = cookie_value(request, kTokenCookie);
    if (token.empty()) {
        response.status = 403;
        response.set_content(session_error_page(), kHtml);
        return true;
    }
    switch (m_sessions.token_state(token)) {
    case SimTokenState::live:
        return false;
    case SimTokenState::refused:
        // The address of the call is encoded so that its own "?" and "&" stay inside the one
        // redirect_url parameter.
        response.set_redirect(login_page_url() +
                                  "?redirect_url=" + url_encode(base_url() + request.target, true),
                              302);
        return true;
    case SimTokenState::unknown:
        // No status is set, so the library sends its default of 200; a client has to tell from the
        // page itself that its call was not served.
        response.set_content(seller_admin_page({}), kHtml);
        return true;
    }
    // Only a value outside the enumeration gets here; it counts as answered, so the call is not
    // served.
    return true;
}

void SimulatedMarketplace::serve_seller_page(const httplib::Request& request,
                                             httplib::Response& response)
{
    const std::string token = cookie_value(request, kTokenCookie);
    const SimTokenState state = m_sessions.token_state(token);
    if (state == SimTokenState::live) {
        response.set_content(seller_admin_page(sim_shop_name(m_sessions.account_of(token))), kHtml);
        return;
    }
    if (state == SimTokenState::refused) {
        response.set_content(seller_admin_page({}), kHtml);
        return;
    }
    const std::string renewed_account =
        m_sessions.account_of_long_login(cookie_value(request, kSimLongLoginCookie));
    if (!renewed_account.empty()) {
        bool by_script = false;
        {
            std::lock_guard guard(m_lock);
            by_script = m_renewal_by_script;
        }
        if (by_script) {
            response.set_content(seller_admin_page(sim_shop_name(renewed_account), {},
                                                   kSimSessionRenewalPath),
                                 kHtml);
            return;
        }
        set_token_cookie(response, m_sessions.issue_token(renewed_account));
        response.set_content(seller_admin_page(sim_shop_name(renewed_account)), kHtml);
        return;
    }
    if (!token.empty())
        delete_cookie(response, kTokenCookie);
    response.set_content(seller_admin_page({}), kHtml);
}

void SimulatedMarketplace::serve_login_pages()
{
    m_server->Get("/seller_admin.htm",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      if (!begin_request(request, response))
                          return;
                      if (const auto fault = path_fault(request.path))
                          apply_fault(*fault, seller_admin_page({}), response);
                      else
                          serve_seller_page(request, response);
                  });
    m_server->Get("/login.htm",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      if (begin_request(request, response))
                          response.set_content(seller_admin_page({}), kHtml);
                  });
    m_server->Post("/login", [this](const httplib::Request& request, httplib::Response& response) {
        if (!begin_request(request, response))
            return;
        const std::string account = request.get_param_value("account");
        if (account.empty() || request.get_param_value("password").empty()) {
            response.set_content(seller_admin_page({}, "请输入账户名和密码"), kHtml);
            return;
        }
        {
            std::lock_guard guard(m_lock);
            if (m_logins_refused) {
                response.set_content(seller_admin_page({}, "登录暂不可用"), kHtml);
                return;
            }
        }
        const std::string full_account = sim_full_account(account);
        set_token_cookie(response, m_sessions.issue_token(full_account));
        response.set_header("Set-Cookie",
                            "sn=" + url_encode(full_account, true) + "; Path=/; Max-Age=86400");
        response.set_header("Set-Cookie", std::string(kSimLongLoginCookie) + "=" +
                                              m_sessions.issue_long_login(full_account) +
                                              "; Path=/; Max-Age=2592000; HttpOnly");
        response.set_redirect("/seller_admin.htm", 303);
    });
    // What the seller page's script asks for when it renews a session from the long-lived login.
    m_server->Get(kSimSessionRenewalPath,
                  [this](const httplib::Request& request, httplib::Response& response) {
                      if (!begin_request(request, response))
                          return;
                      const std::string account = m_sessions.account_of_long_login(
                          cookie_value(request, kSimLongLoginCookie));
                      if (!account.empty())
                          set_token_cookie(response, m_sessions.issue_token(account));
                      response.set_content("{}", "application/json");
                  });
    m_server->Get("/logout", [this](const httplib::Request& request, httplib::Response& response) {
        if (!begin_request(request, response))
            return;
        m_sessions.revoke_token(cookie_value(request, kTokenCookie));
        m_sessions.revoke_long_login(cookie_value(request, kSimLongLoginCookie));
        delete_cookie(response, kTokenCookie);
        delete_cookie(response, kSimLongLoginCookie);
        response.set_redirect("/seller_admin.htm", 303);
    });
}

void SimulatedMarketplace::serve_session_control()
{
    // Before routing: the server library refuses a POST that carries no Content-Length (what
    // `curl -X POST` sends) before any route sees it, and the control reads only its query.
    m_server->set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/sim/grants" && request.method == "GET") {
                response.set_content(grants_text(), "text/plain");
                return httplib::Server::HandlerResponse::Handled;
            }
            if (request.path != "/sim/session" && request.path != "/sim/fault" &&
                request.path != "/sim/visitors")
                return httplib::Server::HandlerResponse::Unhandled;
            if (request.method != "POST")
                response.status = 405;
            else if (request.path == "/sim/session")
                control_session(request, response);
            else if (request.path == "/sim/fault")
                control_fault(request, response);
            else
                control_visitors(request, response);
            return httplib::Server::HandlerResponse::Handled;
        });
}

void SimulatedMarketplace::control_session(const httplib::Request& request,
                                           httplib::Response& response)
{
    apply_control(request, response, shop_accounts(), sim_session_event_names(), "event",
                  [this](SimSessionEvent event, const std::optional<std::string>& account) {
                      if (account)
                          apply_session_event(event, *account);
                      else
                          apply_session_event(event);
                  });
}

void SimulatedMarketplace::control_visitors(const httplib::Request& request,
                                            httplib::Response& response)
{
    const auto count = whole_number_option(request.get_param_value("count").c_str());
    if (!count || *count < 1 || *count > 1000) {
        response.status = 400;
        response.set_content("unknown count\n", "text/plain");
        return;
    }
    std::vector<std::string> accounts = shop_accounts();
    if (request.has_param("shop")) {
        const auto account = numbered_account(accounts, request.get_param_value("shop"));
        if (!account) {
            response.status = 400;
            response.set_content("unknown shop\n", "text/plain");
            return;
        }
        accounts = {*account};
    }
    for (const std::string& account : accounts)
        add_demo_visitors(shop(account), static_cast<int>(*count));
    response.set_content("ok\n", "text/plain");
}

std::string SimulatedMarketplace::grants_text()
{
    std::string text;
    int number = 0;
    for (const std::string& account : shop_accounts())
        text += "shop " + std::to_string(++number) + " " + account + " " +
                std::to_string(shop(account).grants().size()) + "\n";
    return text;
}

void SimulatedMarketplace::control_fault(const httplib::Request& request,
                                         httplib::Response& response)
{
    apply_control(request, response, shop_accounts(), sim_fault_names(), "name",
                  [this](SimFault fault, const std::optional<std::string>& account) {
                      if (account)
                          set_fault(*account, fault);
                      else
                          set_fault(fault);
                  });
}
