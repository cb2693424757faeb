/*
 * Gives the fallback text only when no account is set, not when it is empty.
 */
#include "session/shop_account.h"

#include "shop/session_state.h"
#include "ui/text_bridge.h"

QString shop_account_text(const SessionState& session)
{
    return session.account ? to_qstring(*session.account) : QStringLiteral("未登陆账号");
}
