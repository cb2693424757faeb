#pragma once

#include <string>

// The marketplace's addresses and the places for the error report; start-up fills them from the
// settings store and gives them to the shop client and the login, tests point them at the
// simulated marketplace.
struct ShopSettings
{
    std::string traffic_service_base = "http://jianghu.taobao.com";
    std::string seller_admin_url = "http://mai.taobao.com/seller_admin.htm";
    std::string cookie_domain = "taobao.com";
    // The Chromium-family browser the login starts, when the seller names one; otherwise the
    // program looks for Edge, Chrome or chromium where they are installed.
    std::string login_browser;
    // The login browser's own User-Agent, sent with the seller page when the program loads it
    // itself; none is sent when it is empty.
    std::string browser_user_agent;
    std::string program_directory;   // where the error report goes first
    std::string user_data_directory; // where it goes when the program's directory is read-only
};
