/*
 * Turns the outcome of an HTTP exchange with the marketplace into one kind of failure and gives
 * the words for it. exchange_failure translates a transport error through kind_of and keeps the
 * technical text in the detail, while failure_text later picks the seller's sentence by the kind
 * alone. An empty optional means that there is a reply to read.
 */
#include "shop/shop_failure.h"

#include "shop/http_transfer.h"
#include "shop/logged_out_reply.h"

namespace {

struct FailureCaption
{
    ShopFailureKind kind;
    const char* text; // UTF-8
};

// The seller's words for each kind; an error status adds its number.
constexpr FailureCaption kFailureCaptions[] = {
    {ShopFailureKind::unreachable, "无法连接到服务器"},
    {ShopFailureKind::timed_out, "服务器没有及时应答"},
    {ShopFailureKind::transfer_broken, "连接中断，回复不完整"},
    {ShopFailureKind::too_many_redirects, "服务器转向次数过多"},
    {ShopFailureKind::reply_too_large, "服务器回复过大"},
    {ShopFailureKind::http_status, "服务器返回错误，状态码"},
    {ShopFailureKind::unexpected_reply, "服务器回复的内容无法识别"},
    {ShopFailureKind::logged_out, "服务器要求重新登陆"},
    {ShopFailureKind::stopped, "已停止，未等回复"},
    {ShopFailureKind::local_error, "本机出错，请求未能发出"},
};

ShopFailureKind kind_of(HttpFailure failure)
{
    switch (failure) {
    case HttpFailure::unreachable:
        return ShopFailureKind::unreachable;
    case HttpFailure::timed_out:
        return ShopFailureKind::timed_out;
    case HttpFailure::too_large:
        return ShopFailureKind::reply_too_large;
    case HttpFailure::too_many_redirects:
        return ShopFailureKind::too_many_redirects;
    case HttpFailure::aborted:
        return ShopFailureKind::stopped;
    case HttpFailure::local:
        return ShopFailureKind::local_error;
    // A value without a kind of its own ends as transfer_broken, so the caller gets a kind in
    // every case; exchange_failure asks only after failed() is true.
    case HttpFailure::none:
    case HttpFailure::broken:
        break;
    }
    return ShopFailureKind::transfer_broken;
}

} // namespace

bool ShopFailure::no_reply() const
{
    switch (kind) {
    case ShopFailureKind::unreachable:
    case ShopFailureKind::timed_out:
    case ShopFailureKind::transfer_broken:
    case ShopFailureKind::too_many_redirects:
    case ShopFailureKind::reply_too_large:
    case ShopFailureKind::local_error:
        return true;
    case ShopFailureKind::http_status:
    case ShopFailureKind::unexpected_reply:
    case ShopFailureKind::logged_out:
    case ShopFailureKind::stopped:
        break;
    }
    return false;
}

std::string failure_text(const ShopFailure& failure)
{
    std::string text;
    // A kind without a row in the table gives an empty text, so a new kind needs a row too.
    for (const FailureCaption& caption : kFailureCaptions) {
        if (caption.kind == failure.kind)
            text = caption.text;
    }
    if (failure.kind == ShopFailureKind::http_status)
        text += std::to_string(failure.status);
    return text;
}

std::optional<ShopFailure> exchange_failure(const HttpResult& result)
{
    // Asked before the transport error and the status, so a login answer is reported as logged_out
    // even when one of the later checks would match as well.
    if (reply_means_logged_out(result))
        return ShopFailure{ShopFailureKind::logged_out, result.status,
                           "the marketplace asked for a login"};
    if (result.failed()) {
        std::string detail = result.error;
        // An error text "timeout" with status 200 becomes "timeout (HTTP 200)"; a status of 0 adds
        // nothing.
        if (result.status > 0)
            detail += " (HTTP " + std::to_string(result.status) + ")";
        return ShopFailure{kind_of(result.failure), result.status, std::move(detail)};
    }
    // Without a transport error, 399 still passes as a reply and 400 is the first failure.
    if (result.status >= 400)
        return ShopFailure{ShopFailureKind::http_status, result.status,
                           "HTTP " + std::to_string(result.status)};
    return std::nullopt;
}
