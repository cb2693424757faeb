#pragma once

#include <string>

// The path of pipe_peer, which the build puts next to the test program.
std::string peer_program();
