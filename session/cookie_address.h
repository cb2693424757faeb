#pragma once

#include <string>

// How a cookie's domain and path meet an address, by the rules browsers follow: shared by the jar
// that sends cookies and the Set-Cookie reading that stores them.

// What of an address decides which cookies it gets.
struct CookieAddress
{
    bool secure = false;    // https
    std::string host;       // lower case, without the port
    std::string path = "/"; // without query and fragment
};

CookieAddress cookie_address_of(const std::string& url);

std::string lower_case(std::string text);

bool is_ip_address(const std::string& host);

// A domain with a leading "." reaches that domain and its subdomains (never a bare address); one
// without reaches that host alone.
bool domain_matches(const std::string& cookie_domain, const std::string& host);

bool path_matches(const std::string& cookie_path, const std::string& request_path);
