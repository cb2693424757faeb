#pragma once

#include <filesystem>
#include <string_view>

// Files that hold the seller's secrets: in a folder of the user's alone, replaced whole so that an
// ending at any moment leaves the old file or the new one. One file per system (POSIX, Windows).

// Makes `folder`, a folder of the program's own, the user's alone: created (with any missing folder
// above it) with access for the user only, tightened to that when it is looser. On Windows the
// user's own folders are private already and it only creates them. False when it cannot.
bool make_private_folder(const std::filesystem::path& folder);

// Replaces the file at `path` with `content`: written to "<path>.new" beside it (readable and
// writable by the user alone), synced to disk, renamed over `path`, and the folder's entry synced.
// One writer per file at a time. False when any step fails; the old file then stays as it was.
bool replace_file_durably(const std::filesystem::path& path, std::string_view content);

// The name of the file replace_file_durably writes first; a reader never takes it for the file.
std::filesystem::path pending_file_of(const std::filesystem::path& path);
