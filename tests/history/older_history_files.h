#pragma once

#include <QString>
#include <vector>

// The statements that make an empty history file as the program of schema `version` made it, for
// each version before this program's, its version number included.
std::vector<QString> older_history_file(int version);
