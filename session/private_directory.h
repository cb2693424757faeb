#pragma once

#include <QString>

// Makes `path` and the folders above it that are missing, and leaves `path` to its owner alone
// (0700); false when it could not be made.
bool make_private_directory(const QString& path);
