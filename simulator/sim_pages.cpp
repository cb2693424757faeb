#include "simulator/sim_pages.h"

namespace {

// Works in one pass, so the ampersand of a replacement just written is not escaped again. Single
// quotes stay as they are: the result fits element text and double-quoted attributes.
std::string html_escaped(const std::string& text)
{
    std::string escaped;
    // Going byte by byte leaves UTF-8 intact, since no byte of a multi-byte character equals one
    // of the four ASCII characters replaced here.
    for (const char c : text) {
        switch (c) {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string page(const std::string& title, const std::string& body)
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
           "</title>\n<style>\n"
           "body{margin:0;font-family:sans-serif;background:#f5f5f5}\n"
           "#page{position:relative;width:1300px;height:600px;background:#fff}\n"
           "#banner{position:absolute;left:0;top:0;width:1300px;height:60px;background:#ff5000;"
           "color:#fff;font-size:24px;line-height:60px;text-indent:30px}\n"
           "#login-box{position:absolute;left:720px;top:150px;width:330px;height:210px;"
           "border:1px solid #ddd;background:#fff}\n"
           "#login-box *{position:absolute;left:20px;margin:0;box-sizing:border-box}\n"
           "#login-account-label{top:26px}\n#login-password-label{top:82px}\n"
           ".login-field{width:280px;height:26px}\n"
           "#login-account{top:44px}\n#login-password{top:100px}\n"
           "#login-submit{top:150px;width:280px;height:34px;background:#ff5000;color:#fff;"
           "border:0;font-size:16px}\n"
           ".notice{top:4px;color:#c00}\n"
           "</style></head>\n<body><div id=\"page\"><div id=\"banner\">卖家中心</div>\n" +
           body + "</div></body></html>\n";
}

} // namespace

std::string seller_admin_page(const std::string& account, const std::string& notice,
                              const std::string& renewal_path)
{
    if (!account.empty()) {
        const std::string renewal =
            renewal_path.empty() ? ""
                                 : "<script>fetch('" + renewal_path +
                                       "', {credentials: 'same-origin'});</script>\n";
        return page("卖家中心",
                    "<div id=\"welcome\" style=\"position:absolute;left:720px;top:150px\">"
                    "欢迎您，<span id=\"account-name\">" +
                        html_escaped(account) +
                        "</span></div>\n<a id=\"logout\" href=\"/logout\" "
                        "style=\"position:absolute;left:720px;top:190px\">退出</a>\n" +
                        renewal);
    }
    const std::string shown_notice =
        notice.empty() ? "" : "<div class=\"notice\">" + html_escaped(notice) + "</div>\n";
    return page("卖家中心 - 登录",
                "<form id=\"login-box\" method=\"post\" action=\"/login\">\n" + shown_notice +
                    "<label for=\"login-account\" id=\"login-account-label\">账户名</label>"
                    "<input type=\"text\" class=\"login-field\" id=\"login-account\" "
                    "name=\"account\">\n"
                    "<label for=\"login-password\" id=\"login-password-label\">密码</label>"
                    "<input type=\"password\" class=\"login-field\" "
                    "id=\"login-password\" name=\"password\">\n"
                    "<button type=\"submit\" id=\"login-submit\">登录</button>\n</form>\n");
}

std::string session_error_page()
{
    return page("请登录", "<p id=\"error\" style=\"position:absolute;left:30px;top:100px\">"
                          "您的登录已失效，请重新登录。</p>\n");
}

std::string server_error_page()
{
    return page("系统繁忙", "<p id=\"error\" style=\"position:absolute;left:30px;top:100px\">"
                            "系统繁忙，请稍后再试。</p>\n");
}
