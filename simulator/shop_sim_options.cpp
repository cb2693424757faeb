#include "simulator/shop_sim_options.h"

#include "simulator/command_line.h"
#include "simulator/sim_accounts.h"
#include "simulator/sim_names.h"

#include <algorithm>
#include <utility>

namespace {

template <typename Value> std::string joined(const SimNames<Value>& names)
{
    std::string text;
    // The separator goes before every name but the first, which finds the text still empty.
    for (const auto& entry : names)
        text += (text.empty() ? "" : ", ") + entry.first;
    return text;
}

// The parts of a text between its colons.
std::vector<std::string> colon_parts(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (std::size_t colon = text.find(':'); colon != std::string::npos;
         at = colon + 1, colon = text.find(':', at))
        parts.push_back(text.substr(at, colon - at));
    // The rest after the last colon is a part even when empty, so there is at least one: "a:b:"
    // gives "a", "b" and "", and a text without a colon gives itself. Callers may therefore read
    // the first part before they check the count.
    parts.push_back(text.substr(at));
    return parts;
}

// A shop's number as --shops counts them: 1 or more.
std::optional<int> shop_number(const std::string& text)
{
    const auto number = whole_number_option(text.c_str());
    // Refuses 0 as well as text that is no number, since shops are counted from 1.
    if (!number || *number < 1)
        return std::nullopt;
    return number;
}

// "N:VALUE", N a shop's number; nothing when the text is not of that form.
std::optional<std::pair<int, std::string>> shop_and_value(const std::string& text)
{
    const auto parts = colon_parts(text);
    const auto shop = shop_number(parts.front());
    // "2:500" gives shop 2 and "500"; "2", "0:500" and "2:5:0" give nothing. The value stays text
    // here, because one caller reads it as a fault name and the other as milliseconds.
    if (parts.size() != 2 || !shop)
        return std::nullopt;
    return std::pair{*shop, parts[1]};
}

// "NAME:SECONDS" or "NAME:SECONDS:N"; nothing when any part is not valid.
std::optional<ScheduledSessionEvent> scheduled_session_event(const std::string& text)
{
    const auto parts = colon_parts(text);
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    const auto event = sim_value_named(sim_session_event_names(), parts[0]);
    const auto seconds = whole_number_option(parts[1].c_str());
    // An empty shop can mean that none was given or that the third part is bad; the count of parts
    // in the next check tells the two apart. "end-session:30" concerns all logins,
    // "end-session:30:2" those of shop 2, and "end-session:30:0" is refused.
    const auto shop = parts.size() == 3 ? shop_number(parts[2]) : std::nullopt;
    if (!event || !seconds || (parts.size() == 3 && !shop))
        return std::nullopt;
    return ScheduledSessionEvent{*event, std::chrono::seconds(*seconds), shop};
}

// Whether every shop that the options name is one of those served.
bool names_served_shops_only(const SimOptions& options)
{
    std::vector<int> named;
    for (const auto& given : options.shop_latencies)
        named.push_back(given.shop);
    for (const auto& given : options.shop_faults)
        named.push_back(given.shop);
    // An event without a shop counts as shop 1, which is served in any case, so it cannot fail the
    // check.
    for (const auto& scheduled : options.session_events)
        named.push_back(scheduled.shop.value_or(1));
    // Only the upper end needs a check, as shop_number has refused anything below 1. With --shops
    // 3, shop 3 passes and shop 4 fails.
    return std::all_of(named.begin(), named.end(),
                       [&options](int shop) { return shop <= options.shops; });
}

// Reads the option that takes `value` into `options`; false when it is unknown or the value is
// not valid for it.
bool read_valued_option(const std::string& option, const char* value, SimOptions& options)
{
    if (option == "--fault") {
        // A repeated --fault replaces the earlier one, while the options for single shops add an
        // entry each time.
        const auto fault = sim_value_named(sim_fault_names(), value);
        if (fault)
            options.fault = *fault;
        return fault.has_value();
    }
    if (option == "--shop-fault") {
        const auto given = shop_and_value(value);
        // A malformed pair skips the lookup and leaves the fault empty, so both kinds of error end
        // in the same false.
        const auto fault = given ? sim_value_named(sim_fault_names(), given->second) : std::nullopt;
        if (fault)
            options.shop_faults.push_back({given->first, *fault});
        return fault.has_value();
    }
    if (option == "--shop-latency") {
        const auto given = shop_and_value(value);
        const auto latency = given ? whole_number_option(given->second.c_str()) : std::nullopt;
        if (latency)
            options.shop_latencies.push_back({given->first, std::chrono::milliseconds(*latency)});
        return latency.has_value();
    }
    if (option == "--shape") {
        const auto shape = sim_value_named(sim_reply_form_names(), value);
        // The name stands for a member of SimReplyForm, and the flag it points to is switched on;
        // further --shape options add to the earlier ones.
        if (shape)
            options.form.*(*shape) = true;
        return shape.has_value();
    }
    if (option == "--session-event") {
        const auto scheduled = scheduled_session_event(value);
        if (scheduled)
            options.session_events.push_back(*scheduled);
        return scheduled.has_value();
    }
    // Has to come before the number is read, because an address would be refused there. The text
    // is taken as it stands.
    if (option == "--redirect-to") {
        options.redirect_base = value;
        return true;
    }
    // The options left all take a whole number, so it is read once for them. An unknown option
    // ends in false here or at the end of the chain.
    const auto number = whole_number_option(value);
    if (!number)
        return false;
    // "--shops 0" matches no branch, as its condition includes the number, and so falls through to
    // the final false.
    if (option == "--port")
        options.port = *number;
    else if (option == "--shops" && *number > 0)
        options.shops = *number;
    else if (option == "--latency")
        options.latency = std::chrono::milliseconds(*number);
    else if (option == "--trickle-interval")
        options.trickle_interval = std::chrono::milliseconds(*number);
    else
        return false;
    return true;
}

} // namespace

std::optional<SimOptions> parse_shop_sim_options(int argc, char** argv)
{
    SimOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help")
            options.help = true;
        else if (option == "--demo")
            options.demo = true;
        else if (option == "--refuse-logins")
            options.refuse_logins = true;
        else if (option == "--renew-by-script")
            options.renew_by_script = true;
        else if (i + 1 >= argc || !read_valued_option(option, argv[++i], options))
            return std::nullopt;
    }
    if (!names_served_shops_only(options))
        return std::nullopt;
    return options;
}

void print_shop_sim_usage(std::FILE* out, const char* program)
{
    std::fprintf(
        out,
        "usage: %s [--help] [--port N] [--shops N] [--demo] [--latency MS]\n"
        "          [--fault NAME] [--shop-latency N:MS]... [--shop-fault N:NAME]...\n"
        "          [--trickle-interval MS] [--shape NAME]... [--redirect-to URL]\n"
        "          [--refuse-logins] [--renew-by-script] [--session-event NAME:SECONDS[:N]]...\n"
        "  --port N              listen on 127.0.0.1:N (0, the default, picks a free "
        "port)\n"
        "  --shops N             serve N shops (1), each logged in to by its own name:\n"
        "                        %s, %s, ...\n"
        "                        (shop N below is the Nth of them)\n"
        "  --demo                fill each shop with the demo coupons and visitors\n"
        "  --latency MS          wait MS milliseconds before answering each request\n"
        "  --fault NAME          answer every service call with a fault: %s\n"
        "  --shop-latency N:MS   wait MS milliseconds instead before answering each request\n"
        "                        made with a login to shop N (repeatable)\n"
        "  --shop-fault N:NAME   answer shop N's service calls with this fault instead\n"
        "                        (repeatable); none answers them as usual\n"
        "  --trickle-interval MS pause between the bytes of a trickling body (1000)\n"
        "  --shape NAME          write the replies in this shape (repeatable): %s\n"
        "  --redirect-to URL     redirect every service call to URL followed by its "
        "path;\n"
        "                        this server's own address makes a redirect loop\n"
        "  --refuse-logins       answer the login form without a session; logins kept\n"
        "                        by a browser still work\n"
        "  --renew-by-script     the seller page renews a session only through its own\n"
        "                        script, which a client that runs no script never does\n"
        "  --session-event NAME:SECONDS[:N]\n"
        "                        SECONDS after the first login, do this to the logins "
        "made\n"
        "                        so far (repeatable); with N, to shop N's logins only,\n"
        "                        SECONDS after that shop's first login: %s\n"
        "While it runs, the same events are applied at once by\n"
        "  curl -X POST 'http://127.0.0.1:PORT/sim/session?event=NAME'\n"
        "and to shop N's logins only by\n"
        "  curl -X POST 'http://127.0.0.1:PORT/sim/session?event=NAME&shop=N'\n"
        "  end-session     the session ends: the seller page deletes the token cookie and\n"
        "                  asks for a login, service calls get the login page\n"
        "  refuse-session  service calls are redirected to the login page on another "
        "host\n"
        "                  while the cookie remains\n"
        "  renew-session   the session ends, but the seller page renews it from the\n"
        "                  browser's long-lived login cookie\n"
        "  normal          refused sessions are accepted again\n"
        "and a fault (as --fault names them; none ends it) from the next service call on by\n"
        "  curl -X POST 'http://127.0.0.1:PORT/sim/fault?name=NAME[&shop=N]'\n"
        "N new visitors (of every coupon status, as --demo's) come by\n"
        "  curl -X POST 'http://127.0.0.1:PORT/sim/visitors?count=N[&shop=N]'\n"
        "and each shop's coupons granted so far are listed by\n"
        "  curl 'http://127.0.0.1:PORT/sim/grants'\n",
        program, sim_numbered_account(1).c_str(), sim_numbered_account(2).c_str(),
        joined(sim_fault_names()).c_str(), joined(sim_reply_form_names()).c_str(),
        joined(sim_session_event_names()).c_str());
}
