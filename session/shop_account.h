#pragma once

#include <QString>

class SessionState;

// The shop account of the session as the status line and the send history show it: the captured
// login's account, or 未登陆账号 without one.
QString shop_account_text(const SessionState& session);
