/*
 * Turns part and place ids into the contents of labels: lines of text and an optional code string,
 * chosen by a layout's list of keys. A layout is read from the meta table as JSON, and a built-in
 * default steps in when nothing usable is stored. Building a label then walks the layout's keys in
 * order, looks up a text for each and leaves out the empty ones, so the printed lines can be fewer
 * than the keys. Lines that show a path also keep its separate names, filed under their line
 * number.
 */
#include <algorithm>
#include <unordered_set>

#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/labels/Labels.h"

namespace bc {

std::string LabelLayout::encode() const {
  Json::json j = Json::json::object();
  j["code"] = code;
  j["lines"] = lines;
  return Json::compactEscapingSlashes(j);
}

// Strict on purpose of the fallback: text that is not an object with a string "code" and an array
// "lines" gives nullopt, and layout() then uses the default. Other members are ignored.
std::optional<LabelLayout> LabelLayout::decode(const std::string& text) {
  auto j = Json::parse(text);
  if (!j || !j->is_object()) return std::nullopt;
  auto code = j->find("code");
  auto lines = j->find("lines");
  if (code == j->end() || !code->is_string() || lines == j->end() || !lines->is_array()) return std::nullopt;
  LabelLayout layout;
  layout.code = code->get<std::string>();
  for (const auto& line : *lines) {
    // One entry that is not a string rejects the whole layout instead of shortening it.
    if (!line.is_string()) return std::nullopt;
    layout.lines.push_back(line.get<std::string>());
  }
  return layout;
}

namespace Labels {
namespace {

// Place names joined the way every label shows a path.
std::string pathText(const std::vector<std::string>& path) { return Text::join(path, " \u203A "); }

LabelItem partItem(Store& store, int64_t id, const LabelLayout& layout) {
  const SQLRow row = store.part(id);
  const auto stock = store.stockFor(id);
  const auto fields = store.partFields(id);
  LabelItem item;
  for (const auto& key : layout.lines) {
    std::string text;
    if (key == "place") {
      if (!stock.empty()) {
        // A part stocked in several places shows the first one that stockFor lists.
        text = pathText(stock.front().path);
        // The size before the push is the index this line will get. With a name, an empty value
        // and a place, the path is filed under 1, not 2.
        if (!text.empty()) item.paths[item.lines.size()] = stock.front().path;
      }
    } else if (key.starts_with("field:")) {
      auto it = fields.find(key.substr(6));
      if (it != fields.end()) text = it->second;
    } else {
      text = row[key].string();
    }
    if (!text.empty()) item.lines.push_back(std::move(text));
  }
  // The letter keeps ids of the two tables apart: part 42 gives "BC1:P42", place 42 gives
  // "BC1:L42".
  item.code = "BC1:P" + Number::integer(id);
  return item;
}

// The names of the live parts stocked at a place (any quantity): exact
// duplicates once, by lower-cased name, joined by ", ".
std::string contents(Store& store, int64_t place) {
  auto rows = store.db->query("SELECT p.name FROM stock s JOIN parts p ON p.id = s.part WHERE s.place = ? AND p.gone = 0",
                              {place});
  std::vector<std::pair<std::string, std::string>> names;
  std::unordered_set<std::string> seen;
  for (const auto& r : rows) {
    std::string name = r["name"].string();
    // std::move is just a cast here; the string is taken inside emplace_back, after the sort key
    // has been made from it.
    if (seen.insert(name).second) names.emplace_back(Text::nfc(Text::lower(name)), std::move(name));
  }
  // "LED" and "Led" are both kept and have equal keys, so the stable sort leaves them in row
  // order.
  std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (auto& n : names) sorted.push_back(std::move(n.second));
  return Text::join(sorted, ", ");
}

LabelItem placeItem(Store& store, int64_t id, const LabelLayout& layout) {
  auto kindRows = store.db->query("SELECT kind FROM places WHERE id = ?", {id});
  const std::string kind = kindRows.empty() ? std::string() : kindRows.front()["kind"].string();
  LabelItem item;
  for (const auto& key : layout.lines) {
    std::string text;
    if (key == "place") {
      auto path = store.placePath(id);
      text = pathText(path);
      if (!text.empty()) item.paths[item.lines.size()] = std::move(path);
    } else if (key == "kind") {
      text = kind;
    } else if (key == "contents") {
      text = contents(store, id);
    }
    // A key this function does not know leaves the text empty, so it adds no line.
    if (!text.empty()) item.lines.push_back(std::move(text));
  }
  item.code = "BC1:L" + Number::integer(id);
  return item;
}

} // namespace

const std::map<std::string, LabelLayout>& defaults() {
  static const std::map<std::string, LabelLayout> table = {
      {"parts", {{"name", "value", "place"}, "qr"}},
      {"places", {{"place", "contents"}, "qr"}},
  };
  return table;
}

LabelLayout layout(Store& store, const std::string& what) {
  auto rows = store.db->query("SELECT value FROM meta WHERE key = ?", {"labels:" + what});
  if (!rows.empty() && rows.front()["value"].kind() == SQLValue::Kind::text)
    if (auto stored = LabelLayout::decode(rows.front()["value"].string())) return *stored;
  auto it = defaults().find(what);
  // An unknown kind gets the layout for places, in step with items(), which treats whatever is not
  // "parts" as a place.
  return it != defaults().end() ? it->second : defaults().at("places");
}

void setLayout(Store& store, const std::string& what, const LabelLayout& layout) {
  store.db->query("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                  {"labels:" + what, layout.encode()});
}

std::vector<LabelItem> items(Store& store, const std::string& what, const std::vector<int64_t>& ids,
                             const LabelLayout& layout) {
  std::vector<LabelItem> out;
  out.reserve(ids.size());
  for (int64_t id : ids) {
    LabelItem item = what == "parts" ? partItem(store, id, layout) : placeItem(store, id, layout);
    // The builders set a code regardless of the layout; it is dropped here unless the layout asks
    // for "qr".
    if (layout.code != "qr") item.code.reset();
    out.push_back(std::move(item));
  }
  return out;
}

} // namespace Labels
} // namespace bc
