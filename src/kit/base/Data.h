#pragma once
// The engine's read-only data files (schema scripts, word tables, presets),
// compiled into the library from src/kit/data at build time.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bc::Data {

// Every compiled-in file as (file name, contents).
const std::vector<std::pair<std::string_view, std::string_view>>& embedded();

// The contents of one file by its full name ("schema.sql"), or absent.
// A file replaced for a test wins over the compiled-in one.
std::optional<std::string> file(std::string_view name);

// For tests: stand in other contents for a file (absent = the file is missing).
// Callers that keep what they read in a cache must be reset separately.
void replace(std::string_view name, std::optional<std::string> contents);
// For tests: drop every replacement.
void restore();

} // namespace bc::Data
