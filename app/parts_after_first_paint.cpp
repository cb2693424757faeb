#include "app/parts_after_first_paint.h"

#include "app/program_wiring.h"
#include "app/run_resumption.h"

PartsAfterFirstPaint::PartsAfterFirstPaint(MainWindow& window, ShopRun& run, SessionState& session,
                                           const ShopSettings& settings, RunLog& log)
    // Created hidden; it starts loading the seller page at once.
    : m_login_session(window, session, browser_storage_directory(), settings, log),
      m_outside_window(window, run, session, m_notices)
{
    wire_login_session(run, m_login_session, log);
    wire_login_notices(m_outside_window, m_login_session.keeper());
    resume_run_if_asked(run, m_login_session.keeper());
}
