#pragma once
// The appearance style: the user's colour mode, single colour, colours per
// screen, screen order and light or dark appearance, normalised against the
// appearance data shipped in "settings.json" (StyleData). Touches no store;
// the application keeps the five values in its own settings file.
//
// The remembered column mappings (Store::savedMapping, remembered, forget)
// are Store members declared in Store.h and defined in Settings.cpp.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/base/Json.h"

namespace bc {

namespace StyleData {

// Each value is read from "settings.json" once, at the first use of any of
// them. A missing or malformed file is a fault of the shipped program: the
// process stops with a message naming the file and the key.

// The fallback colour.
const std::string& brass();
// The screens of the application in their default order.
const std::vector<std::string>& screens();
// The colour swatches offered: (label, colour text).
const std::vector<std::pair<std::string, std::string>>& swatches();
// The default colour of each screen.
const std::map<std::string, std::string>& sectionDefaults();
// The colour modes offered ("single", "rainbow", and per-screen modes).
const std::vector<std::string>& modes();
// The appearances offered ("system", "light", "dark").
const std::vector<std::string>& appearances();

// "#" and six upper-case hex digits from a text such as " a1b2c3 " or
// "#A1B2C3"; absent when the text is not a colour.
std::optional<std::string> parseHex(const std::optional<std::string>& text);
// The colour text of a hue, saturation and brightness, each 0 to 1.
std::string hsb(double hue, double saturation, double brightness);
// The given screen names that are known, each once, followed by the
// missing ones in their default order.
std::vector<std::string> cleanOrder(const std::optional<std::vector<std::string>>& order);

} // namespace StyleData

struct Style {
  std::string mode;
  std::string single;
  std::map<std::string, std::string> sections;
  std::vector<std::string> order;
  std::string appearance;

  // The style of five absent values: mode "single", the fallback colour,
  // no own screen colours, the default order and the system appearance.
  Style();
  // A normalised style: unknown modes, appearances and screens and colours
  // that do not parse are replaced or dropped.
  Style(const std::optional<std::string>& mode, const std::optional<std::string>& single,
        const std::optional<std::map<std::string, std::string>>& sections,
        const std::optional<std::vector<std::string>>& order, const std::optional<std::string>& appearance);

  // Reads the encoded form; a missing key or a value of another type counts
  // as absent. Throws SQLError only when the value is not an object.
  static Style decode(const Json::json& value);
  // The encoded form: "mode", "single", "sections", "order", "appearance".
  Json::json encode() const;

  // The colour of one screen in this style.
  std::string color(const std::string& screen) const;
  // The accent colour: the single colour in mode "single", else the fallback.
  std::string accent() const;

  bool operator==(const Style&) const = default;
};

} // namespace bc
