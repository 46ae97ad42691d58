#pragma once
// Whole files in and out, and the file operations that must survive a crash
// or a power cut: reading at once, writing so that a reader never finds half
// a file, syncing a file and the folder that names it, and moving a file into
// place without ever replacing one.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace bc::Files {

// The file's bytes; absent when it cannot be opened or read.
std::optional<std::string> read(const std::filesystem::path& path);

// Writes the bytes into a new temporary file in the target's folder, flushes
// it to the disk and renames it over the target, which is replaced whole or
// not at all; then syncs the folder. Leftovers of earlier writes of the
// target are swept first (sweepLeftovers, kind "tmp"). Throws
// std::filesystem::filesystem_error naming the target.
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

// ---- Temporary files and what killed writers leave ------------------------------
//
// A writer that makes a file whole beside its target writes it first under
//   "." + <the target's name> + "." + <process id> + "-" + <number> + "." + <kind>
// in the target's folder; a target name longer than 120 bytes is cut and
// given a hash of the whole, so the name stays short and still belongs to
// that one target. A writer killed on the way leaves the file behind, and
// the next write of the same target sweeps it away.

// The file name (no folder) of the temporary file number n of process pid.
std::string temporaryName(const std::filesystem::path& target, std::string_view kind, long pid, uint64_t n);

struct Temporary {
  int fd = -1;  // open for writing; the caller closes it
  std::filesystem::path path;
};

// A new temporary file for the target, made with O_EXCL and the permission
// bits mode (less the umask). Throws std::filesystem::filesystem_error
// naming the target.
Temporary makeTemporary(const std::filesystem::path& target, std::string_view kind, unsigned mode);

// Removes the temporary files of this kind that writers of the target left:
// those whose process no longer runs on this machine and that nobody has
// written for more than ten minutes (a folder shared with another machine
// may hold the live file of a process there). A name in `sides` after a
// temporary name (a database's "-journal") goes by the same rule. Nothing
// else is touched: other targets' and kinds' files and names of any other
// form stay. Never fails.
void sweepLeftovers(const std::filesystem::path& target, std::string_view kind,
                    std::initializer_list<std::string_view> sides = {}) noexcept;

} // namespace bc::Files
