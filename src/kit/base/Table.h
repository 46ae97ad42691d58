#pragma once
// Turning what a user hands over as a file or pasted text into plain values:
// decoding file bytes, splitting delimited text into rows, reading typed
// quantities, units and place paths, the matching form of names, column
// guessing and safe file names. Nothing here touches a store.

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bc::Table {

// One row of a table: its fields, as read. Rows keep their own lengths.
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Thrown by readNumber for a quantity text that does not read as a number.
struct NotANumber : std::exception {
  explicit NotANumber(std::string text);
  const char* what() const noexcept override;
  std::string text;  // the input exactly as given, untrimmed
  std::string message;
};

// What a table column may hold, in the order column guessing tries them.
// A column may also map to "field:" + a custom field key, or to "skip".
inline constexpr std::array<std::string_view, 15> targetOrder = {
    "name", "maker", "mpn",       "value",     "package", "unit", "min",  "note",
    "place", "qty",  "vendor",    "vendor_pn", "reference", "dnp", "price"};

// The parsed "import-words.json": canonical unit name to its aliases, and
// target to its header aliases, all in squashed form.
struct ImportWords {
  std::map<std::string, std::vector<std::string>> units;
  std::map<std::string, std::vector<std::string>> targets;
  bool operator==(const ImportWords&) const = default;
};

// Loaded once, on first use, by one thread; empty parts when the file is
// missing or malformed.
const ImportWords& words();

// For tests: forget the loaded import words, so the next use reads the file
// again (after Data::replace). Not for use while other threads read.
void reloadWords();

// A whole file decoded to UTF-8 text; absent when it cannot be read.
std::optional<std::string> readText(const std::filesystem::path& path);

// File bytes to UTF-8 text: UTF-8 (with or without its mark), UTF-16 by its
// byte order mark or by its zero bytes, else Windows-1252. Zero bytes
// (U+0000) come out as U+FFFD, like damaged bytes. Never fails.
std::string decode(std::string_view bytes);
std::string decode(const std::vector<uint8_t>& bytes);

// The delimiter of a table text: ',', ';' or '\t', by counting the first line.
char delimiter(std::string_view text);

// Splits delimited text into rows of fields. Quotes may hold delimiters and
// line ends; rows of only empty or blank fields are dropped. A U+0000 in the
// text becomes U+FFFD, as decode() makes it.
Rows readCSV(std::string_view text);

// A typed quantity: its value (absent for empty text) and whether it was
// marked approximate ("~5", "ca. 5", "about 5"). Reads "1,234" and "1,5".
// Throws NotANumber for anything else.
std::pair<std::optional<double>, bool> readNumber(std::string_view text);

// The matching form of names and part numbers: lower case, letters and
// numeric characters only ("LM358-N" -> "lm358n").
std::string squash(std::string_view text);

// The canonical unit a text names ("piece" for empty text), or absent.
std::optional<std::string> readUnit(std::string_view text);

// A place path cut at "›", "/", ">" or "\": the names from the top level down.
std::vector<std::string> readPath(std::string_view text);

// Proposes a target for each header: a target name, "field:" + key, or
// "skip". fields maps custom field keys to their labels.
std::map<std::string, std::string> guessColumns(const std::vector<std::string>& headers,
                                                const std::map<std::string, std::string>& fields);

// A text usable as one file name inside a folder.
std::string safeFileName(std::string_view text);

// Where a read-only data file of the engine is: the name under which the
// compiled-in data holds it (for Data::file), or absent when there is none.
std::optional<std::string> dataURL(const std::string& name, const std::string& extension);

} // namespace bc::Table
