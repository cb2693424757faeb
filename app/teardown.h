#pragma once

class LoginSession;
class SessionState;

// The login session whose browser the program's ending shuts down, and the session state it
// empties; start-up sets them, and null (the default) means there is none.
void set_teardown_parts(LoginSession* login_session, SessionState* session);

// What the program's ending does before the process ends: the login browser shut down, so that
// its cookies are on disk however soon after a login the seller exits, then the shared state
// that worker threads may still read emptied.
void run_teardown();

// The program's own ending: the teardown, then the process ends without static destructors.
[[noreturn]] void end_program_after_teardown();

// The ending for a test that watches the whole process under LeakSanitizer: the same teardown,
// then the window thread's message loop returns, so that main returns and the process ends as
// usual, with static destructors and the leak check at exit. Only for a run whose worker threads
// have all ended.
void end_program_through_main();
