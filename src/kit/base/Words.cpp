#include "kit/base/Words.h"

#include <charconv>
#include <cmath>

#include "kit/base/Data.h"
#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "kit/base/Table.h"
#include "kit/base/Text.h"

namespace bc::Words {
namespace {

using nlohmann::json;

json load() {
  auto name = Table::dataURL("words", "json");
  if (!name) return json::object();
  auto text = Data::file(*name);
  if (!text) return json::object();
  auto parsed = Json::parse(*text);
  if (!parsed || !parsed->is_object()) return json::object();
  return std::move(*parsed);
}

// Loaded by the first caller, kept for the run.
Data::Loaded<json>& loaded() {
  static Data::Loaded<json> table(load);
  return table;
}

// Replaces every "{name}" that has a fill in one pass over the text, so a
// fill's own text is never searched again and the order of fills is moot.
std::string applyFill(const std::string& text, const Fill& fill) {
  if (fill.empty() || text.find('{') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('{', i);
    if (open == std::string::npos) break;
    out.append(text, i, open - i);
    size_t close = text.find('}', open + 1);
    if (close == std::string::npos) {
      i = open;
      break;
    }
    auto it = fill.find(text.substr(open + 1, close - open - 1));
    if (it != fill.end()) {
      out += it->second;
      i = close + 1;
    } else {
      // Not a placeholder we fill: keep the brace and look again after it,
      // so "{{n}" still fills the inner "{n}".
      out += '{';
      i = open + 1;
    }
  }
  out.append(text, i, std::string::npos);
  return out;
}

} // namespace

const json& all() { return loaded().get(); }

void reload() { loaded().reset(); }

std::string t(const Path& path, const Fill& fill) {
  const json* value = &all();
  for (const auto& key : path.keys) {
    if (value == nullptr || !value->is_object()) {
      value = nullptr;
      break;
    }
    auto it = value->find(key);
    value = it == value->end() ? nullptr : &*it;
  }
  std::string text;
  if (value != nullptr && value->is_string())
    text = value->get<std::string>();
  else
    text = Text::join(path.keys, ".");
  return applyFill(text, fill);
}

std::map<std::string, std::string> group(const std::string& key) {
  std::map<std::string, std::string> out;
  const json& table = all();
  auto it = table.find(key);
  if (it == table.end() || !it->is_object()) return out;
  for (const auto& [k, v] : it->items()) {
    if (!v.is_string()) return {};
    out.emplace(k, v.get<std::string>());
  }
  return out;
}

std::string number(double v) {
  if (std::isfinite(v) && std::fabs(v) < 1e15 && std::round(v) == v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, int64_t(v));  // minus zero becomes 0
    return std::string(buf, r.ptr);
  }
  // Digits in place, never an exponent: a quantity shown is typed back in
  // as it reads, and typed quantities have no exponent.
  return Number::positional(v);
}

std::string qtyText(std::optional<double> qty, bool about, const std::string& unit) {
  if (!qty) return t("not_counted");
  std::string text = number(*qty);
  if (unit != "piece") {
    // As group("units") would give it, without copying the group per call.
    const json& table = all();
    const json* shown = nullptr;
    auto units = table.find("units");
    if (units != table.end() && units->is_object()) {
      bool allTexts = true;
      for (const auto& entry : *units) allTexts = allTexts && entry.is_string();
      auto it = units->find(unit);
      if (allTexts && it != units->end()) shown = &*it;
    }
    text += ' ';
    text += shown ? shown->get_ref<const std::string&>() : unit;
  }
  if (about) text = t("about_prefix") + text;
  return text;
}

} // namespace bc::Words
