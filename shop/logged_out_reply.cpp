/*
 * Tells a refused session from an ordinary reply by the exchange's final host, then its status and
 * first significant body byte.
 */
#include "shop/logged_out_reply.h"

#include "shop/http_transfer.h"

#include <string_view>

namespace {

bool status_of_a_page_served_instead(long status)
{
    return (status >= 200 && status < 300) || status == 401 || status == 403;
}

bool begins_as_markup(std::string_view body)
{
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    // A body shorter than the mark is safe here: substr clamps, and the comparison fails.
    if (body.substr(0, byte_order_mark.size()) == byte_order_mark)
        body.remove_prefix(byte_order_mark.size());
    const auto first = body.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && body[first] == '<';
}

} // namespace

bool reply_means_logged_out(const HttpResult& result)
{
    // Comes before the failed() test, which would otherwise hide a failed exchange on another
    // host.
    if (result.ended_on_other_host)
        return true;
    return !result.failed() && status_of_a_page_served_instead(result.status) &&
           begins_as_markup(result.body);
}
