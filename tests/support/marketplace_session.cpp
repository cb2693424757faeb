/*
 * Sets up what a marketplace test needs: a directory of its own, a running simulated marketplace,
 * and a client whose settings point at both. The constructor then puts a freshly issued login into
 * the session state, so the client starts out logged in.
 */
#include "tests/support/marketplace_session.h"

#include "shop/session_state.h"
#include "shop/shop_settings.h"
#include "text/url_coding.h"

#include <atomic>
#include <unistd.h>

namespace {

std::filesystem::path fresh_directory()
{
    static std::atomic<int> counter{0};
    // The process id separates test programs running side by side, the counter the sessions within
    // one. Leftovers under a reused id are removed first.
    auto directory = std::filesystem::temp_directory_path() /
                     ("qinghe-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory / "program");
    return directory;
}

ShopSettings settings_for(const SimulatedMarketplace& marketplace,
                          const std::filesystem::path& directory)
{
    ShopSettings settings;
    settings.traffic_service_base = marketplace.base_url();
    settings.seller_admin_url = marketplace.base_url() + "/seller_admin.htm";
    settings.cookie_domain = "127.0.0.1";
    settings.program_directory = (directory / "program").string();
    settings.user_data_directory = (directory / "user-data").string();
    return settings;
}

} // namespace

MarketplaceSession::MarketplaceSession(WindowEvents& events, HttpTimeouts timeouts)
    : m_directory(fresh_directory()), m_marketplace(std::make_unique<SimulatedMarketplace>()),
      m_client(m_session_state, settings_for(*m_marketplace, m_directory), events, timeouts)
{
    http_global_init();
    m_cookie = m_marketplace->issue_session_token();
    m_session_state.set_cookie_header(m_cookie);
    // For "t=abc; x=1" the start is 2 and the length 5 - 2 = 3, which gives "abc".
    const auto token_start = m_cookie.find('=') + 1;
    m_session_state.session_token = m_cookie.substr(token_start, m_cookie.find(';') - token_start);
    m_session_state.logged_in = 1;
}

MarketplaceSession::~MarketplaceSession()
{
    m_marketplace.reset();
    // With the error code, a failed removal does not throw, which would end the program inside a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
}

std::string MarketplaceSession::as_recorded(const std::string& header_value)
{
    return url_decode(header_value);
}
