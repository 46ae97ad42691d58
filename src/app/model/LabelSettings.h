#pragma once
// "labels.json" in the settings folder: what belongs to the printer rather
// than to a store. The labels screen and the labels settings tab both change
// it; each edit below reads the file, applies its one change and writes it,
// so one view never erases what the other saved meanwhile.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/base/Json.h"

namespace bc::app {

struct LabelSettings {
  // The printer in use, as typed; it only serves to key the nudges.
  std::string printer = defaultPrinter;
  // Printer nudge per printer name + "|" + stock id: millimetres right, down.
  std::map<std::string, std::vector<double>> nudge;
  // The label stock chosen by default.
  std::optional<std::string> stock;
  bool operator==(const LabelSettings&) const = default;

  static constexpr const char* defaultPrinter = "My printer";
  static constexpr const char* defaultStock = "avery-6467";

  // folder() of UISettings + "/labels.json".
  static std::string file();
  // The file's settings, or the defaults as a whole when it does not read.
  static LabelSettings load();
  // Writes the whole record; an unreadable file is copied aside first.
  // Failures are ignored.
  void save() const;

  static std::optional<LabelSettings> decode(std::string_view text);
  Json::json encode() const;

  // The nudge key: printer, "|", stock id, without escaping.
  static std::string key(const std::string& printer, const std::string& stock);
  // The nudge of this printer on a stock; {0, 0} without an entry of two numbers.
  std::array<double, 2> nudgeFor(const std::string& stock) const;
  // stock, else the default stock.
  std::string stockOrDefault() const;

  // One change each, on the file as it is now; they return what was written.
  static LabelSettings setPrinter(const std::string& printer);
  // Not-finite numbers are refused: the file is left as it is.
  static LabelSettings setNudge(const std::string& printer, const std::string& stock, double right, double down);
  static LabelSettings removeNudge(const std::string& key);
  static LabelSettings setStock(const std::optional<std::string>& stock);
};

} // namespace bc::app
