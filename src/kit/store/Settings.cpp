/*
 * Turns the shipped appearance data into checked values and uses them to normalise the user's
 * style. The first StyleData accessor called makes appearance() load and check the whole data
 * file; later calls return references into that one constant object. Style's constructor filters
 * its inputs through those lists and parseHex, and decode() goes through the same constructor, so
 * stored and fresh styles obey the same rules. The Store members at the end are independent of
 * this: they query the mappings and meta tables, where a prefix in the key tells the kinds of
 * remembered item apart.
 */
#include "kit/store/Settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kit/base/Data.h"
#include "kit/base/SQLite.h"
#include "kit/store/Store.h"
#include "kit/base/Text.h"

namespace bc {

// ---- Appearance data ----------------------------------------------------------

namespace {

// Filled once by readAppearance and constant afterwards. The colours in it have passed parseHex,
// so they are already in the "#RRGGBB" upper-case form and can be compared as texts.
struct Appearance {
  std::string brass;
  std::vector<std::string> screens;
  std::vector<std::pair<std::string, std::string>> swatches;
  std::map<std::string, std::string> sectionDefaults;
  std::vector<std::string> modes;
  std::vector<std::string> appearances;
};

// The shipped file is part of the program: going on with made-up values
// would hide the fault, so the process stops and says what is wrong.
[[noreturn]] void broken(const std::string& what) {
  std::string message = "settings.json: " + what + "\n";
  std::fputs(message.c_str(), stderr);
  std::abort();
}

// The result refers into top, so it must not outlive the parsed document. Since broken() does not
// return, the iterator is valid when it is dereferenced.
const Json::json& member(const Json::json& top, const char* key) {
  auto it = top.find(key);
  if (it == top.end()) broken(std::string("\"") + key + "\" is missing");
  return *it;
}

// A value that is not a string leaves text absent, so it ends in the same message as a string that
// does not parse.
std::string colour(const Json::json& value, const std::string& where) {
  std::optional<std::string> text;
  if (value.is_string()) text = StyleData::parseHex(value.get<std::string>());
  if (!text) broken(where + " is not a colour text");
  return *text;
}

std::vector<std::string> texts(const Json::json& top, const char* key) {
  const Json::json& value = member(top, key);
  if (!value.is_array()) broken(std::string("\"") + key + "\" is not an array of texts");
  std::vector<std::string> result;
  for (const auto& item : value) {
    if (!item.is_string()) broken(std::string("\"") + key + "\" holds a value that is not a text");
    result.push_back(item.get<std::string>());
  }
  return result;
}

// Runs inside the initialiser of the static in appearance(). Nothing called from here may use
// brass(), screens() or the other accessors, as that would enter the same initialisation again.
// parseHex is usable because it needs no appearance data.
Appearance readAppearance() {
  auto text = Data::file("settings.json");
  if (!text) broken("the file is missing");
  auto parsed = Json::parse(*text);
  if (!parsed || !parsed->is_object()) broken("the file is not a JSON object");
  const Json::json& top = *parsed;

  Appearance a;
  a.brass = colour(member(top, "brass"), "\"brass\"");

  a.screens = texts(top, "screens");
  // Style::color divides by the number of screens in "rainbow" mode and uses the first one for
  // unknown names, so the list needs at least one entry.
  if (a.screens.empty()) broken("\"screens\" is empty");

  const Json::json& swatches = member(top, "swatches");
  if (!swatches.is_array()) broken("\"swatches\" is not an array");
  for (const auto& swatch : swatches) {
    // The order of the tests matters: the size is known to be at least 2 before an element is
    // indexed. Elements after the second are ignored.
    if (!swatch.is_array() || swatch.size() < 2 || !swatch[0].is_string())
      broken("\"swatches\" holds an entry that is not a label and a colour");
    a.swatches.emplace_back(swatch[0].get<std::string>(), colour(swatch[1], "a colour of \"swatches\""));
  }

  const Json::json& sections = member(top, "sections");
  if (!sections.is_object()) broken("\"sections\" is not an object");
  for (const auto& [screen, value] : sections.items())
    a.sectionDefaults[screen] = colour(value, "\"sections\" of \"" + screen + "\"");

  a.modes = texts(top, "modes");
  a.appearances = texts(top, "appearances");
  return a;
}

const Appearance& appearance() {
  // A function-local static is initialised exactly once, also when the first
  // calls come from several threads.
  static const Appearance a = readAppearance();
  return a;
}

bool listed(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

} // namespace

namespace StyleData {

const std::string& brass() { return appearance().brass; }
const std::vector<std::string>& screens() { return appearance().screens; }
const std::vector<std::pair<std::string, std::string>>& swatches() { return appearance().swatches; }
const std::map<std::string, std::string>& sectionDefaults() { return appearance().sectionDefaults; }
const std::vector<std::string>& modes() { return appearance().modes; }
const std::vector<std::string>& appearances() { return appearance().appearances; }

// Blanks are trimmed before a single "#" is removed, so "# a1b2c3" and "##a1b2c3" still have seven
// characters and are refused, as is the short form "#abc". An absent text becomes an empty view
// and fails the same length test.
std::optional<std::string> parseHex(const std::optional<std::string>& text) {
  std::string_view s = text ? std::string_view(*text) : std::string_view();
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  if (s.size() != 6 || !std::all_of(s.begin(), s.end(), isHexDigit)) return std::nullopt;
  std::string result = "#";
  for (char c : s) result += (c >= 'a' && c <= 'f') ? char(c - 'a' + 'A') : c;
  return result;
}

std::string hsb(double hue, double saturation, double brightness) {
  // A hue that is negative or not finite has no colour; take red rather than
  // run into an undefined conversion.
  if (!std::isfinite(hue) || hue < 0) hue = 0;
  double s = saturation, v = brightness;
  // Splits the colour circle into six sectors: i is the sector and f the position within it. For
  // hue 0.25, saturation 0.62 and brightness 0.86, x is 1.5, so i = 1 and f = 0.5; q is 0.5934 and
  // p is 0.3268, which gives bytes 151, 219 and 83, or "#97DB53".
  double x = hue * 6;
  double i = std::trunc(x);
  double f = x - i;
  double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r, g, b;
  // The remainder is taken before the integer conversion, so hues above 1 wrap round: hue 1 gives
  // i = 6, remainder 0, the same red sector as hue 0. Sector 5 is the default case.
  switch (int64_t(std::fmod(i, 6.0))) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  static const char digits[] = "0123456789ABCDEF";
  std::string result = "#";
  for (double component : {r, g, b}) {
    // std::round rounds halves away from zero; the clamp keeps bad inputs in one byte.
    long byte = std::lround(std::clamp(std::round(component * 255), 0.0, 255.0));
    result += digits[byte / 16];
    result += digits[byte % 16];
  }
  return result;
}

// With screens A, B, C and the order C, X, C, A, the first loop keeps C, A and the second appends
// B. A screen added to the shipped data therefore appears at the end of an order saved earlier.
std::vector<std::string> cleanOrder(const std::optional<std::vector<std::string>>& order) {
  const auto& all = screens();
  std::vector<std::string> kept;
  if (order) {
    for (const auto& name : *order)
      if (listed(all, name) && !listed(kept, name)) kept.push_back(name);
  }
  for (const auto& name : all)
    if (!listed(kept, name)) kept.push_back(name);
  return kept;
}

} // namespace StyleData

// ---- Style ----------------------------------------------------------------------

Style::Style() : Style(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt) {}

// The parameters hide the members of the same names, so the members are written through this->.
Style::Style(const std::optional<std::string>& mode, const std::optional<std::string>& single,
             const std::optional<std::map<std::string, std::string>>& sections,
             const std::optional<std::vector<std::string>>& order, const std::optional<std::string>& appearance) {
  this->mode = mode && listed(StyleData::modes(), *mode) ? *mode : "single";
  this->single = StyleData::parseHex(single).value_or(StyleData::brass());
  if (sections) {
    for (const auto& [screen, colourText] : *sections) {
      // A bad entry is dropped by itself and the rest are kept; color() then falls back to the
      // default for that screen.
      if (!listed(StyleData::screens(), screen)) continue;
      if (auto c = StyleData::parseHex(colourText)) this->sections[screen] = *c;
    }
  }
  this->order = StyleData::cleanOrder(order);
  this->appearance = appearance && listed(StyleData::appearances(), *appearance) ? *appearance : "system";
}

// Checks only JSON types; names and colours are left to the constructor. So a number among the
// sections discards the whole map, while a text that is no colour discards just its own entry.
Style Style::decode(const Json::json& value) {
  if (!value.is_object()) throw SQLError("A style must be a JSON object");
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  // A map or list holding any value that is not a text counts as absent as a whole.
  std::optional<std::map<std::string, std::string>> sections;
  if (auto it = value.find("sections"); it != value.end() && it->is_object()) {
    sections.emplace();
    for (const auto& [screen, colourText] : it->items()) {
      if (!colourText.is_string()) {
        sections.reset();
        break;
      }
      (*sections)[screen] = colourText.get<std::string>();
    }
  }
  std::optional<std::vector<std::string>> order;
  if (auto it = value.find("order"); it != value.end() && it->is_array()) {
    order.emplace();
    for (const auto& name : *it) {
      if (!name.is_string()) {
        order.reset();
        break;
      }
      order->push_back(name.get<std::string>());
    }
  }
  return Style(text("mode"), text("single"), sections, order, text("appearance"));
}

// A style left as the constructor made it comes back equal from decode(), because normalising its
// values again changes nothing.
Json::json Style::encode() const {
  Json::json j = Json::json::object();
  j["mode"] = mode;
  j["single"] = single;
  j["sections"] = Json::json(sections);
  j["order"] = Json::json(order);
  j["appearance"] = appearance;
  return j;
}

std::string Style::color(const std::string& screen) const {
  if (mode == "single") return single;
  if (mode == "rainbow") {
    // The hue follows the shipped order, not the user's, so rearranging screens does not recolour
    // them. With four screens the second gets hue 1/4, and the last gets 3/4, short of wrapping
    // back to the first one's red.
    const auto& all = StyleData::screens();
    size_t i = size_t(std::find(all.begin(), all.end(), screen) - all.begin());
    if (i == all.size()) i = 0;
    return StyleData::hsb(double(i) / double(all.size()), 0.62, 0.86);
  }
  // Modes other than "single" and "rainbow" look for the user's colour first, then the shipped
  // default, then the fallback.
  if (auto it = sections.find(screen); it != sections.end()) return it->second;
  const auto& defaults = StyleData::sectionDefaults();
  if (auto it = defaults.find(screen); it != defaults.end()) return it->second;
  return StyleData::brass();
}

std::string Style::accent() const { return mode == "single" ? single : StyleData::brass(); }

// ---- Remembered mappings ----------------------------------------------------------

std::optional<std::map<std::string, std::string>> Store::savedMapping(const std::string& source) {
  auto rows = db->query("SELECT columns FROM mappings WHERE source = ?", {source});
  if (rows.empty()) return std::nullopt;
  auto parsed = Json::parse(rows.front()["columns"].textView());
  if (!parsed) throw SQLError("The remembered mapping of " + source + " is not JSON");
  if (!parsed->is_object()) return std::nullopt;
  std::map<std::string, std::string> mapping;
  for (const auto& [header, target] : parsed->items()) {
    // One target that is not a text makes the whole mapping absent, so a caller does not receive
    // part of one.
    if (!target.is_string()) return std::nullopt;
    mapping[header] = target.get<std::string>();
  }
  return mapping;
}

std::map<std::string, std::vector<std::string>> Store::remembered() {
  // The three kinds are entered up front, so callers find each key even when nothing is
  // remembered.
  std::map<std::string, std::vector<std::string>> result = {{"import", {}}, {"check", {}}, {"doc", {}}};
  for (const auto& row : db->query("SELECT source FROM mappings ORDER BY source")) {
    std::string source = row["source"].string();
    // Removes the six characters of "check:", so "check:parts.csv" is listed as "parts.csv"; the
    // "doc:" keys below lose four in the same way.
    if (source.starts_with("check:"))
      result["check"].push_back(source.substr(6));
    else
      result["import"].push_back(std::move(source));
  }
  for (const auto& row : db->query("SELECT key FROM meta WHERE key LIKE 'doc:%' ORDER BY key"))
    result["doc"].push_back(row["key"].string().substr(4));
  return result;
}

// Takes names as remembered() lists them and puts the prefix back. Any kind other than "doc" and
// "check" is treated as an import source. No history record is written.
void Store::forget(const std::string& kind, const std::string& name) {
  if (kind == "doc")
    db->query("DELETE FROM meta WHERE key = ?", {"doc:" + name});
  else if (kind == "check")
    db->query("DELETE FROM mappings WHERE source = ?", {"check:" + name});
  else
    db->query("DELETE FROM mappings WHERE source = ?", {name});
}

} // namespace bc
