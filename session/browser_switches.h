#pragma once

// Gives the login browser's Chromium the program's own switches, which keep the browser's helper
// processes few while the program waits with a login. A switch that QTWEBENGINE_CHROMIUM_FLAGS
// already names is left as the user set it. Call before the application object is made.
void use_program_browser_switches();
