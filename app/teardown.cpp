#include "app/teardown.h"

#include "session/login_browser_window.h"
#include "session/login_session.h"
#include "shop/session_state.h"
#include "ui/program_end.h"

#include <QCoreApplication>

namespace {

LoginSession* teardown_login_session = nullptr;
SessionState* teardown_session = nullptr;

} // namespace

void set_teardown_parts(LoginSession* login_session, SessionState* session)
{
    teardown_login_session = login_session;
    teardown_session = session;
}

void run_teardown()
{
    // The browser's own threads write the cookies; no worker of ours reads the browser.
    if (teardown_login_session)
        teardown_login_session->login_window().shut_down_browser();
    // Pool records and the pool table stay: detached workers may still look at them until the
    // process is gone. A late page task holds the visitors it writes into.
    if (teardown_session) {
        teardown_session->session_token.clear();
        teardown_session->set_cookie_header({});
    }
}

void end_program_after_teardown()
{
    run_teardown();
    end_process();
}

void end_program_through_main()
{
    run_teardown();
    QCoreApplication::exit(0);
}
