#pragma once

#include <optional>
#include <string>

struct HttpResult;

// Why a call to the marketplace's service came to nothing, as the seller is told it.
enum class ShopFailureKind
{
    unreachable,        // no connection to the service
    timed_out,          // the service did not answer in time
    transfer_broken,    // the connection broke before the reply was whole
    too_many_redirects, // the service sent the call from address to address
    reply_too_large,    // a reply far larger than any the service writes
    http_status,        // the service answered with an error status
    unexpected_reply,   // a reply that does not hold what the call asked for
    logged_out,         // the marketplace no longer accepts the session
    stopped,            // the seller stopped the run while the call waited
    local_error,        // the call could not be made on this machine
};

// One failure: its kind, the status of an error reply, and the technical text for the error
// report (ASCII).
struct ShopFailure
{
    ShopFailureKind kind = ShopFailureKind::unexpected_reply;
    long status = 0;
    std::string detail;

    bool logged_out() const { return kind == ShopFailureKind::logged_out; }
    // No reply came at all: the service could not be reached or did not answer whole.
    bool no_reply() const;
};

// The seller's words for a failure (UTF-8), e.g. "服务器返回错误，状态码500": the text that the
// run log and the message boxes show.
std::string failure_text(const ShopFailure& failure);

// Why an exchange brought no reply of the service: none came, an error status came, or the
// marketplace's login page came in its place. Nothing when it brought a reply to read.
std::optional<ShopFailure> exchange_failure(const HttpResult& result);
