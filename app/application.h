#pragma once

// Starts the program: platform services, skin, the parts of the program, main window and the login
// browser, then runs the window thread's message loop. Returns the exit code.
int run_application(int argc, char** argv);
