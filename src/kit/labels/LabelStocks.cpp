/*
 * Gathers the label stocks a user can choose from and judges whether each can be drawn. Presets
 * come from a JSON file; stocks() lays the saved table rows over them by id and appends the rows
 * that match no preset. needed() turns a stock into the measurements its kind requires, and
 * ready() and problems() both test that list with usable(), so they agree on what is absent or out
 * of range. Lengths are inches throughout; toInches() and fromInches() convert at the edges.
 */
#include <algorithm>
#include <cmath>

#include "kit/base/Data.h"
#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/base/Words.h"
#include "kit/labels/Labels.h"

namespace bc::Labels {
namespace {

using nlohmann::json;

// A file that is absent, unparsable or not an object at its top becomes an empty object, so
// readers can call find on the result without a check, and presets() then gives an empty list.
json readFile() {
  auto text = Data::file("label-stocks.json");
  if (!text) return json::object();
  auto parsed = Json::parse(*text);
  if (!parsed || !parsed->is_object()) return json::object();
  return std::move(*parsed);
}

// Parsed once, for the whole run.
Data::Loaded<json>& loaded() {
  static Data::Loaded<json> parsed(readFile);
  return parsed;
}

// A text member, or absent when it is missing or not a text.
std::optional<std::string> textOf(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A missing key and a value that is not a number both come back absent, so the preset stays in the
// list and problems() reports the gap.
std::optional<double> numberOf(const json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? std::nullopt : dbl(*it);
}

std::optional<int64_t> integerOf(const json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? std::nullopt : int_(*it);
}

// One preset, or absent when it lacks its page, id, name or kind.
std::optional<LabelStock> preset(const json& pages, const json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto page = textOf(entry, "page");
  auto id = textOf(entry, "id");
  auto name = textOf(entry, "name");
  auto kind = textOf(entry, "kind");
  if (!page || !id || !name || !kind) return std::nullopt;
  // The entry's page is a key into the shared table of pages, whose value holds width and then
  // height.
  auto size = pages.find(*page);
  if (size == pages.end() || !size->is_array() || size->size() < 2) return std::nullopt;
  auto pageW = dbl((*size)[0]);
  auto pageH = dbl((*size)[1]);
  if (!pageW || !pageH) return std::nullopt;

  LabelStock s;
  s.id = *id;
  s.name = *name;
  s.kind = *kind;
  s.pageW = pageW;
  s.pageH = pageH;
  s.labelW = numberOf(entry, "label_w");
  s.labelH = numberOf(entry, "label_h");
  s.cols = integerOf(entry, "cols");
  s.rows = integerOf(entry, "rows");
  s.top = numberOf(entry, "top");
  s.left = numberOf(entry, "left");
  s.gapX = numberOf(entry, "gap_x");
  s.gapY = numberOf(entry, "gap_y");
  // Only the file supplies a count. layOver() leaves it alone, so after a saved row changes the
  // grid, problems() compares the new grid with the preset's count.
  s.count = integerOf(entry, "count");
  s.source = textOf(entry, "source").value_or("");
  s.layoutSource = textOf(entry, "layout_source").value_or("");
  return s;
}

// A saved row's measurements over a stock: numbers replace, anything else
// (text, blob, NULL) leaves the stock's value. Name and kind stay.
void layOver(LabelStock& s, const SQLRow& row) {
  // NULL in a column cannot clear a preset's value. For a stock with no preset the field was empty
  // to begin with, so it stays absent and counts as missing.
  auto length = [&](const char* column, std::optional<double>& field) {
    const SQLValue& v = row[column];
    if (v.kind() == SQLValue::Kind::real || v.kind() == SQLValue::Kind::int_) field = v.double_();
  };
  auto whole = [&](const char* column, std::optional<int64_t>& field) {
    const SQLValue& v = row[column];
    if (v.kind() == SQLValue::Kind::real || v.kind() == SQLValue::Kind::int_) field = v.int_();
  };
  length("page_w", s.pageW);
  length("page_h", s.pageH);
  length("label_w", s.labelW);
  length("label_h", s.labelH);
  whole("cols", s.cols);
  whole("rows", s.rows);
  length("top", s.top);
  length("left", s.left);
  length("gap_x", s.gapX);
  length("gap_y", s.gapY);
}

// The measurements a kind needs, with the column names the problems use.
struct Measure {
  const char* field;
  // When false, length is 0 and whole is empty, so this must be tested before usable(), which
  // dereferences whole for a grid measure.
  bool present;
  double length;  // a size or offset, inches
  std::optional<int64_t> whole;  // a number of columns or rows
  // Selects the rule in usable(): a size must be above 0, while an offset may be 0.
  enum { size, grid, offset } sort;
};

// Every kind other than "roll" is measured as a sheet. A roll needs only its label size, because
// its page is the label itself.
std::vector<Measure> needed(const LabelStock& s) {
  auto length = [](const char* field, std::optional<double> v, auto sort) {
    return Measure{field, v.has_value(), v.value_or(0), std::nullopt, sort};
  };
  auto grid = [](const char* field, std::optional<int64_t> v) {
    return Measure{field, v.has_value(), 0, v, Measure::grid};
  };
  if (s.kind == "roll") return {length("label_w", s.labelW, Measure::size), length("label_h", s.labelH, Measure::size)};
  return {length("page_w", s.pageW, Measure::size),  length("page_h", s.pageH, Measure::size),
          length("label_w", s.labelW, Measure::size), length("label_h", s.labelH, Measure::size),
          grid("cols", s.cols),                       grid("rows", s.rows),
          length("top", s.top, Measure::offset),      length("left", s.left, Measure::offset),
          length("gap_x", s.gapX, Measure::offset),   length("gap_y", s.gapY, Measure::offset)};
}

// Lengths past 200 inches (14,400 points, the largest page a PDF reader
// need draw) and grids past 100 × 100 labels are no real stock; zero and
// negative sizes and counts, negative offsets and values that are not
// numbers cannot be drawn.
constexpr double maxLength = 200;
constexpr int64_t maxGrid = 100;

bool usable(const Measure& m) {
  switch (m.sort) {
    case Measure::size: return std::isfinite(m.length) && m.length > 0 && m.length <= maxLength;
    case Measure::grid: return *m.whole >= 1 && *m.whole <= maxGrid;
    case Measure::offset: return std::isfinite(m.length) && m.length >= 0 && m.length <= maxLength;
  }
  return false;
}

std::string valueText(const Measure& m) { return m.whole ? Number::integer(*m.whole) : Words::number(m.length); }

} // namespace

const nlohmann::json& file() { return loaded().get(); }

void reloadFile() { loaded().reset(); }

std::optional<double> dbl(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

// Floats are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. The library counts unsigned values
// as integers too, so they are set apart here and checked against the signed maximum before the
// cast.
std::optional<int64_t> int_(const nlohmann::json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned()) {
    uint64_t u = value.get<uint64_t>();
    if (u > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (value.is_number_float()) {
    // The test is written as a negation so that NaN, which fails both comparisons, is refused. The
    // upper bound is strict because 2^63 is exactly a double yet one more than int64_t can hold.
    double d = std::trunc(value.get<double>());
    // Only doubles inside the 64-bit range convert; anything else has no integer.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

std::vector<LabelStock> presets() {
  const json& f = file();
  auto pages = f.find("pages");
  auto list = f.find("stocks");
  if (pages == f.end() || !pages->is_object() || list == f.end() || !list->is_array()) return {};
  std::vector<LabelStock> out;
  for (const auto& entry : *list)
    if (auto s = preset(*pages, entry)) out.push_back(std::move(*s));
  return out;
}

// Rows marked gone are not read, so a preset whose row is gone shows the file's values again, and
// a gone stock without a preset disappears.
std::vector<LabelStock> stocks(Store& store) {
  auto rows = store.db->query("SELECT * FROM label_stocks WHERE gone = 0");
  // These point into rows, which must stay unchanged while they are in use. A null entry is a row
  // already claimed by a preset.
  std::vector<const SQLRow*> left;
  left.reserve(rows.size());
  for (const auto& r : rows) left.push_back(&r);
  auto take = [&](const std::string& id) -> const SQLRow* {
    for (auto& r : left) {
      // Here r refers to the slot itself, so clearing it removes the row from the later pass; the
      // pointer is copied out first.
      if (r && (*r)["id"].textView() == id) {
        const SQLRow* found = r;
        r = nullptr;
        return found;
      }
    }
    return nullptr;
  };

  std::vector<LabelStock> out = presets();
  for (auto& s : out)
    if (const SQLRow* r = take(s.id)) layOver(s, *r);

  std::vector<std::pair<std::string, LabelStock>> own;
  for (const SQLRow* r : left) {
    if (!r) continue;
    LabelStock s;
    s.id = (*r)["id"].string();
    s.name = (*r)["name"].string();
    s.kind = (*r)["kind"].string();
    layOver(s, *r);
    // The sort key is complete before s is emptied, since the move takes place inside
    // emplace_back, after its arguments are evaluated.
    own.emplace_back(Text::nfc(Text::lower(s.name)), std::move(s));
  }
  std::stable_sort(own.begin(), own.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& o : own) out.push_back(std::move(o.second));
  return out;
}

std::optional<LabelStock> stock(Store& store, const std::string& id) {
  for (auto& s : stocks(store))
    if (s.id == id) return std::move(s);
  return std::nullopt;
}

// True means every measurement the kind needs is present and in range, which lets cells()
// dereference them. It does not test whether the labels fit the page; problems() does that.
bool ready(const LabelStock& stock) {
  for (const auto& m : needed(stock))
    if (!m.present || !usable(m)) return false;
  return true;
}

// Whenever ready() is false this list is not empty, and drawing relies on that when it takes the
// first entry. Several absent values give a single "missing", while each bad value gets its own
// "invalid".
std::vector<StockProblem> problems(const LabelStock& s) {
  std::vector<StockProblem> out;
  auto measures = needed(s);
  bool missing = false;
  for (const auto& m : measures) missing = missing || !m.present;
  if (missing) out.push_back({"missing", {}});
  for (const auto& m : measures) {
    if (!m.present || usable(m)) continue;
    out.push_back({"invalid",
                   {{"field", m.field},
                    {"name", Words::t({"stock_values", m.field})},
                    {"value", valueText(m)}}});
  }
  // The fit checks below dereference every sheet measurement, so they run only once all are known
  // to be present and usable.
  if (!out.empty() || s.kind == "roll") return out;

  // A usable sheet: at most 100 × 100 labels, so nothing here can overflow.
  const int64_t got = *s.cols * *s.rows;
  // A count of 0 is treated like no count. With 3 columns and 10 rows, a count of 30 passes and 24
  // is reported.
  if (s.count && *s.count != 0 && *s.count != got)
    out.push_back({"count", {{"got", Number::integer(got)}, {"count", Number::integer(*s.count)}}});
  const double cols = double(*s.cols), rows = double(*s.rows);
  // There is one gap fewer than there are columns. Three labels of 2.625 with gaps of 0.125 and a
  // left offset of 0.1875 reach 0.25 + 7.875 + 0.1875 = 8.3125, which fits a page of 8.5. The
  // 0.005 inch of slack lets rounded measurements pass.
  if ((cols - 1) * *s.gapX + cols * *s.labelW + *s.left > *s.pageW + 0.005) out.push_back({"wide", {}});
  if ((rows - 1) * *s.gapY + rows * *s.labelH + *s.top > *s.pageH + 0.005) out.push_back({"tall", {}});
  return out;
}

std::string problemText(const StockProblem& problem) { return Words::t({"stock_problems", problem.key}, problem.fill); }

// Gives the lowest free number: with own-1 and own-3 taken, the result is own-2. Gone rows are
// read as well, because saving under one of their ids would overwrite that row.
std::string newStockID(Store& store) {
  auto rows = store.db->query("SELECT id FROM label_stocks");
  std::vector<std::string> ids;
  ids.reserve(rows.size());
  for (const auto& r : rows) ids.push_back(r["id"].string());
  std::sort(ids.begin(), ids.end());
  for (int64_t n = 1;; ++n) {
    std::string id = "own-" + Number::integer(n);
    if (!std::binary_search(ids.begin(), ids.end(), id)) return id;
  }
}

// An empty id creates a stock, and a known id replaces its row and brings it back if it was gone.
// The row is read before and after the write so the log holds both states, and the commit comes
// last to cover the write and its log entry. Measurements are not checked here.
std::string saveStock(Store& store, const LabelStock& s) {
  StoreOperation op(store);
  const std::string id = s.id.empty() ? newStockID(store) : s.id;
  auto before = store.row("label_stocks", "id = ?", {id});
  store.db->query("INSERT INTO label_stocks (id, name, kind, page_w, page_h, label_w, label_h, cols, rows, top, left, "
                  "gap_x, gap_y) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT (id) DO UPDATE SET "
                  "name = excluded.name, kind = excluded.kind, page_w = excluded.page_w, page_h = excluded.page_h, "
                  "label_w = excluded.label_w, label_h = excluded.label_h, cols = excluded.cols, "
                  "rows = excluded.rows, top = excluded.top, left = excluded.left, gap_x = excluded.gap_x, "
                  "gap_y = excluded.gap_y, gone = 0",
                  {id, s.name, s.kind, s.pageW, s.pageH, s.labelW, s.labelH, s.cols, s.rows, s.top, s.left, s.gapX,
                   s.gapY});
  auto after = store.row("label_stocks", "id = ?", {id});
  store.log(before ? "change" : "add", "label_stocks", {{"id", id}}, before, after);
  op.commit();
  return id;
}

// Any unit other than "mm" is taken as inches and passes unchanged; 50.8 mm becomes 2.
std::optional<double> toInches(std::optional<double> length, const std::string& unit) {
  if (!length || unit != "mm") return length;
  return *length / 25.4;
}

std::optional<double> fromInches(std::optional<double> length, const std::string& unit) {
  if (!length || unit != "mm") return length;
  return *length * 25.4;
}

} // namespace bc::Labels
