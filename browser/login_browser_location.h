#pragma once

#include <optional>
#include <string>
#include <vector>

// What the login button says when no Chromium-family browser can be found, with where to get one.
#ifdef _WIN32
inline constexpr const char* kNoLoginBrowserText =
    "未找到可用的浏览器（Edge 或 Chrome），无法打开登陆页面。请安装 Microsoft Edge"
    "（https://www.microsoft.com/edge）或 Google Chrome（https://www.google.cn/chrome）后再试。";
#else
inline constexpr const char* kNoLoginBrowserText =
    "未找到可用的浏览器（Edge 或 Chrome），无法打开登陆页面。请安装 Chromium（sudo apt install "
    "chromium）、Google Chrome 或 Microsoft Edge 后再试。";
#endif

// The seller's Chromium-family browser: `configured` (a setting, may be empty) when it is an
// absolute path of an executable file; otherwise the first found of the browser's usual names on
// the PATH and then its usual install places (Linux: chromium, Chrome and Edge under /snap/bin
// and /opt; Windows: Edge and Chrome as their App Paths entries and Program Files and the
// user's local application data hold them). Nothing when there is none.
std::optional<std::string> find_login_browser(const std::string& configured);

// The same search over `path_value` (a PATH: only its absolute folders count) and then
// `install_places` (whole paths of a browser).
std::optional<std::string> find_login_browser(const std::string& configured,
                                              const std::string& path_value,
                                              const std::vector<std::string>& install_places);
