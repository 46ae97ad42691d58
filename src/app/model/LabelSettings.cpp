/*
 * Converts the label settings record to and from JSON and keeps it on disk through SettingsFile. A
 * text is accepted or refused as a whole by decode, so one bad entry costs the entire record. The
 * setters are static and start from load(), not from a record the caller holds; a caller must
 * replace its own copy with the one returned.
 */
#include "app/model/LabelSettings.h"

#include <cmath>
#include <filesystem>

#include "app/model/SettingsFile.h"
#include "app/model/UISettings.h"

namespace bc::app {

namespace fs = std::filesystem;
using json = Json::json;

std::string LabelSettings::file() { return (fs::path(UISettings::folder()) / "labels.json").string(); }

std::optional<LabelSettings> LabelSettings::decode(std::string_view text) {
  auto parsed = Json::parse(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json& top = *parsed;
  auto printer = top.find("printer");
  auto nudge = top.find("nudge");
  if (printer == top.end() || !printer->is_string()) return std::nullopt;
  if (nudge == top.end() || !nudge->is_object()) return std::nullopt;
  LabelSettings s;
  s.printer = printer->get<std::string>();
  // The length of an array is not checked: one or three numbers still decode, and nudgeFor reads
  // such an entry as {0, 0}.
  for (const auto& [key, value] : nudge->items()) {
    if (!value.is_array()) return std::nullopt;
    std::vector<double> numbers;
    for (const auto& n : value) {
      if (!n.is_number()) return std::nullopt;
      numbers.push_back(n.get<double>());
    }
    s.nudge[key] = std::move(numbers);
  }
  // A missing stock and a null one both mean no choice; any other non-string refuses the text.
  if (auto stock = top.find("stock"); stock != top.end() && !stock->is_null()) {
    if (!stock->is_string()) return std::nullopt;
    s.stock = stock->get<std::string>();
  }
  return s;
}

json LabelSettings::encode() const {
  json j = json::object();
  j["printer"] = printer;
  j["nudge"] = json::object();
  for (const auto& [key, numbers] : nudge) j["nudge"][key] = json(numbers);
  if (stock) j["stock"] = *stock;
  return j;
}

LabelSettings LabelSettings::load() { return SettingsFile::load<LabelSettings>(file()); }

void LabelSettings::save() const {
  // No keys in here: an ordinary file.
  SettingsFile::save(file(), *this, std::nullopt);
}

// "My printer" and "avery-6467" give "My printer|avery-6467". Saved nudges are found only by this
// exact text.
std::string LabelSettings::key(const std::string& printer, const std::string& stock) { return printer + "|" + stock; }

std::array<double, 2> LabelSettings::nudgeFor(const std::string& stock) const {
  auto it = nudge.find(key(printer, stock));
  if (it == nudge.end() || it->second.size() != 2) return {0, 0};
  return {it->second[0], it->second[1]};
}

std::string LabelSettings::stockOrDefault() const { return stock.value_or(defaultStock); }

// Nudges stay under the old name, so typing that name again brings them back.
LabelSettings LabelSettings::setPrinter(const std::string& printer) {
  LabelSettings s = load();
  s.printer = printer;
  s.save();
  return s;
}

LabelSettings LabelSettings::setNudge(const std::string& printer, const std::string& stock, double right,
                                      double down) {
  LabelSettings s = load();
  // JSON has no number for NaN or infinity, and decode refuses non-numbers.
  if (!std::isfinite(right) || !std::isfinite(down)) return s;
  s.nudge[key(printer, stock)] = {right, down};
  s.save();
  return s;
}

LabelSettings LabelSettings::removeNudge(const std::string& key) {
  LabelSettings s = load();
  s.nudge.erase(key);
  s.save();
  return s;
}

// Passing nullopt clears the choice, and stockOrDefault then gives defaultStock.
LabelSettings LabelSettings::setStock(const std::optional<std::string>& stock) {
  LabelSettings s = load();
  s.stock = stock;
  s.save();
  return s;
}

} // namespace bc::app
