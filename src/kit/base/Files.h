#pragma once
// Whole files in and out: read at once, and written so that a reader never
// finds half a file, whatever happens while writing.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bc::Files {

// The file's bytes; absent when it cannot be opened or read.
std::optional<std::string> read(const std::filesystem::path& path);

// Writes the bytes into a new temporary file in the target's folder, flushes
// it to the disk and renames it over the target, which is replaced whole or
// not at all. Throws std::filesystem::filesystem_error naming the target.
void writeWhole(const std::filesystem::path& path, std::string_view bytes);

} // namespace bc::Files
