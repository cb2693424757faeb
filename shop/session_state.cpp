/*
 * Copies the cookie text out or replaces it, both under one shared lock.
 */
#include "shop/session_state.h"

std::string SessionState::cookie_header() const
{
    std::lock_guard guard(m_cookie_lock);
    return m_cookie_header;
}

void SessionState::set_cookie_header(std::string text)
{
    std::lock_guard guard(m_cookie_lock);
    m_cookie_header = std::move(text);
}
