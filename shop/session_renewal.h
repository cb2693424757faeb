#pragma once

#include "engine/task.h"

// What the program can do when the marketplace no longer accepts the session: renew it without
// the seller (the login browser's profile may still hold a long-lived login), or, when that
// fails, give it up and tell the seller. The login keeps it; a send cycle that finds its requests
// refused asks it.
class SessionRenewal
{
  public:
    virtual ~SessionRenewal() = default;

    // Tries to take up a fresh session from the browser's profile, returning to the window's event
    // loop while it waits; ends true when a new session is held.
    virtual Task<bool> renew() = 0;
    // The session is lost: the program stops using it and tells the seller, once per loss.
    virtual void give_up() = 0;
};
