#pragma once

#include "sending/run_outside_window.h"
#include "tests/session/login_fixture.h"
#include "tests/ui/notification_service_stand_in.h"
#include "ui/freedesktop_notices.h"

#include <QString>
#include <cstddef>
#include <optional>
#include <string>

// Eligible visitors in each batch that add_visitor_batch brings.
constexpr std::size_t kEligiblePerBatch = 4;

// The whole program as start-up wires it, the tray and the desktop notices included, with its
// login browser, one coupon and a first batch of visitors: the marketplace then ends, refuses or
// renews the session while nobody is at the window.
class LostSessionFixture : public LoginSessionFixture
{
  protected:
    LostSessionFixture();
    ~LostSessionFixture() override;

    // Eight visitors never seen before, of whom four may be sent a coupon.
    void add_visitor_batch();
    // Logs in through the browser, chooses the coupon and starts a run, whose first cycle sends.
    void log_in_and_start_the_run();
    // Lets the program's countdown run to the next cycle, which it starts, and awaits its end.
    void next_cycle_comes_due();
    // Fires the keep-alive's timer once and awaits the end of what it started.
    void keep_alive_comes_due();
    // The seller presses the login button after the loss and logs in afresh in the browser.
    void log_in_again();

    std::size_t grants();
    std::size_t requests_to(const std::string& path);
    std::size_t visitor_requests() { return requests_to("/rest/uvinfo"); }
    // Desktop notices so far whose summary or body holds `text`.
    int notices_holding(const QString& text) const;
    // The run log since entry `from`.
    QString told_since(std::size_t from) const;

    NotificationServiceStandIn m_service;
    FreedesktopNotices m_notices;
    std::optional<RunOutsideWindow> m_outside;
    int m_visitors = 0;
};
