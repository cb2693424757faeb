#include "tests/support/marketplace_session.h"

#include "shop/http_transfer.h"
#include "shop/session_state.h"
#include "shop/shop_settings.h"
#include "text/url_coding.h"

#include <atomic>
#include <unistd.h>

namespace {

std::filesystem::path fresh_directory()
{
    static std::atomic<int> counter{0};
    auto directory = std::filesystem::temp_directory_path() /
                     ("qinghe-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory / "program");
    return directory;
}

void reset_state()
{
    set_shop_settings({});
    set_http_timeouts({});
}

} // namespace

MarketplaceSession::MarketplaceSession()
    : m_directory(fresh_directory()), m_marketplace(std::make_unique<SimulatedMarketplace>())
{
    http_global_init();
    ShopSettings settings;
    settings.traffic_service_base = m_marketplace->base_url();
    settings.seller_admin_url = m_marketplace->base_url() + "/seller_admin.htm";
    settings.cookie_domain = "127.0.0.1";
    settings.program_directory = (m_directory / "program").string();
    settings.user_data_directory = (m_directory / "user-data").string();
    set_shop_settings(settings);
    // Short enough that a stalled transfer fails within a test, long enough for a loaded machine.
    set_http_timeouts({2000, 1});

    m_cookie = m_marketplace->issue_session_token();
    m_session_state.set_cookie_header(m_cookie);
    const auto token_start = m_cookie.find('=') + 1;
    m_session_state.session_token = m_cookie.substr(token_start, m_cookie.find(';') - token_start);
    m_session_state.logged_in = 1;
}

MarketplaceSession::~MarketplaceSession()
{
    reset_state();
    m_marketplace.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
}

std::string MarketplaceSession::as_recorded(const std::string& header_value)
{
    return url_decode(header_value);
}
