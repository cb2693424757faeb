#pragma once

#include "engine/window_events.h"
#include "shop/http_transfer.h"
#include "shop/session_state.h"
#include "shop/shop_client.h"
#include "simulator/simulated_marketplace.h"

#include <filesystem>
#include <memory>
#include <string>

// Short enough that a stalled transfer fails within a test, long enough for a loaded machine.
inline constexpr HttpTimeouts kTestHttpTimeouts{2000, 1};

// For the duration of a test: a simulated marketplace on 127.0.0.1, a shop client whose settings
// point at it (and at a private temporary directory for the error report), with the window events
// and the HTTP time-outs given (short ones by default), and a login held in the session state that
// the client reads. The destructor undoes all of it.
//
//     MarketplaceSession session;
//     session.marketplace().shop().add_coupon({...});
//     session.client().fetch_coupons();
//
// The cookie text is a secret like a real one: compare it, never print it.
class MarketplaceSession final
{
  public:
    // The events must outlive the session.
    explicit MarketplaceSession(WindowEvents& events = no_window_events(),
                                HttpTimeouts timeouts = kTestHttpTimeouts);
    ~MarketplaceSession();
    MarketplaceSession(const MarketplaceSession&) = delete;
    MarketplaceSession& operator=(const MarketplaceSession&) = delete;

    SimulatedMarketplace& marketplace() { return *m_marketplace; }
    SessionState& session_state() { return m_session_state; }
    const ShopClient& client() const { return m_client; }
    // The simulator's addresses and the private directories, as the client was given them.
    const ShopSettings& settings() const { return m_client.settings(); }
    // The cookie header the session state holds.
    const std::string& cookie() const { return m_cookie; }
    // How the marketplace's request records show a header text: percent-escapes decoded.
    static std::string as_recorded(const std::string& header_value);
    // Private directory of this session; the settings' program directory lies in it.
    const std::filesystem::path& directory() const { return m_directory; }

  private:
    std::filesystem::path m_directory;
    std::unique_ptr<SimulatedMarketplace> m_marketplace;
    std::string m_cookie;
    SessionState m_session_state;
    const ShopClient m_client;
};
