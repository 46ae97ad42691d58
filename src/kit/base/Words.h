#pragma once
// The word table: every text shown to users, looked up by key in the
// compiled-in "words.json", plus the one way numbers and quantities are
// written. Nothing here ever fails; a missing word shows as its key path.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <initializer_list>
#include <vector>

namespace bc::Words {

// Placeholder name (without braces) to the text that replaces it.
using Fill = std::map<std::string, std::string>;

// The parsed top-level object of "words.json" (empty when the file is missing
// or not a JSON object). Loaded once, on first use, by one thread.
const nlohmann::json& all();

// A key path: one key ("not_counted"), or several ({"units", "metre"}).
struct Path {
  Path() = default;
  Path(const char* key) : keys{key} {}
  Path(const std::string& key) : keys{key} {}
  Path(std::string_view key) : keys{std::string(key)} {}
  Path(std::initializer_list<std::string> keys) : keys(keys) {}
  Path(std::vector<std::string> keys) : keys(std::move(keys)) {}
  std::vector<std::string> keys;
};

// The text at a key path with every "{name}" of fill replaced; the keys
// joined by "." when the path does not end at a text.
std::string t(const Path& path, const Fill& fill = {});

// A top-level group whose members are all texts; empty otherwise.
std::map<std::string, std::string> group(const std::string& key);

// Whole numbers below 1e15 without decimals ("3", "-12", "0" for minus zero);
// every other finite number in the shortest digits that read back, written
// out without an exponent ("2.5", "0.00001", "1000000000000000").
std::string number(double v);

// A quantity for display: "not counted" when absent, otherwise the number,
// the unit's display text unless the unit is "piece", and the "about" prefix.
std::string qtyText(std::optional<double> qty, bool about, const std::string& unit);

// For tests: forget the loaded table, so the next lookup reads "words.json"
// again (after Data::replace). Not for use while other threads look up.
void reload();

} // namespace bc::Words
