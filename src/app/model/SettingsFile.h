#pragma once
// What the application's own settings files ("ui.json", "labels.json") share:
// their written form, reading a whole file, and writing one so that a crash
// or a full disk never leaves a half-written file and a file that does not
// read is never silently replaced.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Json.h"

namespace bc::app::SettingsFile {

// Pretty printed with sorted keys: two spaces per level, every member on its
// own line as `"key" : value`, "/" written as "\/", empty objects and arrays
// as "{}" and "[]", a line break at the end. Whole doubles are written
// without decimals; a double that is not finite is written as null.
std::string text(const Json::json& value);

// The whole file, or absent when it cannot be read.
std::optional<std::string> read(const std::string& path);

// Makes the file's folder with its parents, then writes text as the file's
// whole contents with the given permissions (absent: those of any new file,
// 0666 less the umask), through a temporary file in the
// same folder and one rename; what killed writes of the file left there is
// swept first (Files::sweepLeftovers). When a file is already there and `reads` says
// its contents do not read (or it cannot be read at all), it is first copied
// aside (see keepAside) and nothing is written if that fails. Returns whether
// the file now holds text.
bool write(const std::string& path, const std::string& text, std::optional<std::filesystem::perms> permissions,
           const std::function<bool(std::string_view)>& reads);

// A settings record from its file: Record::decode of the whole text, or the
// record's defaults when the file is missing or does not read.
template <typename Record>
Record load(const std::string& path) {
  auto contents = read(path);
  if (!contents) return Record{};
  return Record::decode(*contents).value_or(Record{});
}

// Writes a record's encode() in the written form above; a present file that
// Record::decode refuses is copied aside first.
template <typename Record>
bool save(const std::string& path, const Record& record, std::optional<std::filesystem::perms> permissions) {
  return write(path, text(record.encode()), permissions,
               [](std::string_view contents) { return Record::decode(contents).has_value(); });
}

// Copies the file to the first free name of path + ".unreadable",
// ".unreadable-2", ".unreadable-3", ..., readable by its owner only (it may
// hold sharing keys). Returns the copy's path, or absent when copying failed.
std::optional<std::string> keepAside(const std::string& path);

} // namespace bc::app::SettingsFile
