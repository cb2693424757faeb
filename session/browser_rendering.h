#pragma once

// Draws the login browser in software, with no OpenGL in the program: a small login form needs
// no GPU, and an OpenGL driver (with the compiler some drivers bring) costs the idle program
// tens of megabytes. Call before the application object is made; a QT_XCB_GL_INTEGRATION that is
// already set is kept.
void use_software_browser_rendering();
