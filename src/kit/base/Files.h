#pragma once
// Whole files in and out, and the file operations that must survive a crash
// or a power cut: reading at once, writing so that a reader never finds half
// a file, syncing a file and the folder that names it, and moving a file into
// place without ever replacing one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bc::Files {

// The file's bytes; absent when it cannot be opened or read.
std::optional<std::string> read(const std::filesystem::path& path);

// Writes the bytes into a new temporary file in the target's folder, flushes
// it to the disk and renames it over the target, which is replaced whole or
// not at all; then syncs the folder. Throws std::filesystem::filesystem_error
// naming the target.
void writeWhole(const std::filesystem::path& path, std::string_view bytes);

// Writes the file's data through to the disk; throws
// std::filesystem::filesystem_error when it cannot.
void syncFile(const std::filesystem::path& file);

// Writes the folder's entries through to the disk, so a file just moved in
// stays there. Errors are ignored (some file systems cannot sync a folder;
// the data itself is written by then).
void syncFolder(const std::filesystem::path& folder) noexcept;

// Moves from to to unless a file (or anything else) already has that name:
// true when moved, false when the name was taken. Never replaces anything,
// also where the file system refuses the rename's no-replace flag (a hard
// link and an unlink then). Throws std::filesystem::filesystem_error for
// any other failure.
bool moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace bc::Files
