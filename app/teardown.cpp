#include "app/teardown.h"

#include "sending/run_state.h"
#include "shop/session_state.h"
#include "shop/visitor_list.h"
#include "ui/program_end.h"

void run_teardown()
{
    // Pool records and the pool table stay: detached workers may still look at them until the
    // process is gone. The visitor list is emptied under its lock, so a late page task that
    // still appends finds a valid list.
    clear_visitor_list();
    page_count.clear();
    session_state.session_token.clear();
    session_state.set_cookie_header({});
}

void end_program_after_teardown()
{
    run_teardown();
    end_process();
}
