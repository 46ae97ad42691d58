#pragma once
// Labels: the stocks they are printed on (presets shipped in
// "label-stocks.json" and stocks measured by users), the layouts that say
// what a part or place label shows, the label items of chosen parts and
// places, and the pages of drawing operations that the PDF writer renders.
//
// Stock lengths are inches; pages and their operations are points (72 per
// inch) from the page's top-left corner, y downwards; nudges are millimetres
// as (right, down).

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kit/store/Store.h"

namespace bc {

// ---- Stocks -------------------------------------------------------------------

// One label stock: a sheet with a grid of labels, or a roll of single labels.
struct LabelStock {
  std::string id;    // a preset's id, "own-" + a number, or empty before it is saved
  std::string name;
  std::string kind;  // "roll"; anything else is a sheet
  std::optional<double> pageW, pageH;
  std::optional<double> labelW, labelH;
  std::optional<int64_t> cols, rows;
  std::optional<double> top, left;
  std::optional<double> gapX, gapY;
  std::optional<int64_t> count;  // labels per sheet as a preset states it
  std::string source;            // a preset's note on its measurements
  std::string layoutSource;      // a preset's note on its layout
  bool operator==(const LabelStock&) const = default;
};

// One thing wrong with a stock: a key of the word group "stock_problems"
// with the fills of its text.
struct StockProblem {
  std::string key;
  std::map<std::string, std::string> fill;
  bool operator==(const StockProblem&) const = default;
};

// ---- Layouts and items ----------------------------------------------------------

// What a label of one kind shows: line keys in printing order, and "qr" for a code.
struct LabelLayout {
  std::vector<std::string> lines;
  std::string code;
  bool operator==(const LabelLayout&) const = default;

  // The stored form: {"code":...,"lines":[...]}, compact, "/" as "\/".
  std::string encode() const;
  // A stored text back; absent unless it is an object with a text "code"
  // and a "lines" array of texts.
  static std::optional<LabelLayout> decode(const std::string& text);
};

// The content of one label: its non-empty lines and its QR payload, if any.
struct LabelItem {
  std::vector<std::string> lines;
  std::optional<std::string> code;
  // The lines that are a place's path, by their index in lines: the place
  // names, root first. A path too long for its label keeps the place's own
  // name rather than its parents' (see labelOps).
  std::map<size_t, std::vector<std::string>> paths = {};
  bool operator==(const LabelItem&) const = default;
};

// ---- Pages ---------------------------------------------------------------------

// One line of text whose baseline starts at (x, y).
struct LabelText {
  double x = 0, y = 0, size = 0;
  std::string text;
  bool bold = false;
  bool operator==(const LabelText&) const = default;
};

// A filled rectangle with its top-left corner at (x, y).
struct LabelBox {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const LabelBox&) const = default;
};

// A straight line stroked width points wide.
struct LabelLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 0;
  bool operator==(const LabelLine&) const = default;
};

using LabelOp = std::variant<LabelText, LabelBox, LabelLine>;

// One page of drawing operations, w × h points.
struct LabelPage {
  double w = 0, h = 0;
  std::vector<LabelOp> ops;
  bool operator==(const LabelPage&) const = default;
};

// A printer nudge in millimetres: (right, down).
using Nudge = std::pair<double, double>;

// A label's place on the page, in points: x, y, w, h.
using LabelCell = std::array<double, 4>;

namespace Labels {

// ---- Stocks ---------------------------------------------------------------------

// The presets in file order, then the store's own live stocks by lower-cased
// name; a saved row with a preset's id replaces that preset's measurements.
std::vector<LabelStock> stocks(Store& store);
// The first stock of stocks() with that id.
std::optional<LabelStock> stock(Store& store, const std::string& id);
// The presets of "label-stocks.json", in file order; presets that do not read
// (a missing text, an unknown page) are left out.
std::vector<LabelStock> presets();
// The parsed "label-stocks.json" (an empty object when it is missing or not
// JSON), read once.
const nlohmann::json& file();
// For tests: read "label-stocks.json" again at the next use (after Data::replace).
void reloadFile();

// Every measurement the stock's kind needs is present and usable.
bool ready(const LabelStock& stock);
// What is wrong with the stock, in a fixed order: "missing" (a needed
// measurement is absent), "invalid" once per needed measurement that cannot
// be drawn (fills "field", "name", "value"), and for a usable sheet "count"
// (fills "got", "count"), "wide" and "tall".
std::vector<StockProblem> problems(const LabelStock& stock);
// The text of a problem from the word group "stock_problems".
std::string problemText(const StockProblem& problem);

// Stores the stock's name, kind and ten measurements under its id (a new
// "own-" id when it has none), with its history record; returns the id.
std::string saveStock(Store& store, const LabelStock& stock);
// "own-" + the smallest number not used by any row, gone rows included.
std::string newStockID(Store& store);

// Millimetres to inches and back; any other unit leaves the length as it is.
std::optional<double> toInches(std::optional<double> length, const std::string& unit);
std::optional<double> fromInches(std::optional<double> length, const std::string& unit);
// One value of the presets file as a number, or as an integer (truncated
// toward zero; absent when it does not fit 64 bits); absent for anything else.
std::optional<double> dbl(const nlohmann::json& value);
std::optional<int64_t> int_(const nlohmann::json& value);

// ---- Layouts and items ---------------------------------------------------------------

// The default layout of each kind ("parts", "places").
const std::map<std::string, LabelLayout>& defaults();
// The stored layout of a kind, else its default (a kind without one is
// labelled like places).
LabelLayout layout(Store& store, const std::string& what);
// Stores the layout of a kind in meta "labels:" + kind (no history).
void setLayout(Store& store, const std::string& what, const LabelLayout& layout);
// One item per id, in order: part labels for "parts", place labels for any
// other kind. Throws for a part id that has no row.
std::vector<LabelItem> items(Store& store, const std::string& what, const std::vector<int64_t>& ids,
                             const LabelLayout& layout);

// ---- Pages ---------------------------------------------------------------------------

// The points per millimetre.
inline constexpr double mm = 2.834645669291339;
// At most this many copies of each item, and labels in all, per call.
inline constexpr int64_t maxCopies = 1000;
inline constexpr int64_t maxLabels = 100000;
// A nudge larger than this (millimetres either way) is refused.
inline constexpr double maxNudge = 1000;

// The cells of a stock in reading order; none for a stock that is not ready.
std::vector<LabelCell> cells(const LabelStock& stock);
// The page size in points, unrounded (the label's for a roll).
std::pair<double, double> pageSize(const LabelStock& stock);
// The pages of the items, each copies times (at least once), from cell start
// of the first page. Throws SQLError for a stock that is not ready, a nudge
// that is not a finite number within maxNudge, more than maxCopies copies or
// more than maxLabels labels, and QR::TooLong for a code past 62 bytes.
std::vector<LabelPage> draw(const LabelStock& stock, const std::vector<LabelItem>& items, int64_t copies,
                            int64_t start, Nudge nudge);
// The operations of one label in the cell (x, y, w, h), moved by (dx, dy) points.
// A line longer than the label's character budget is cut at its end with "…";
// a place path instead becomes its first name, " › … › " and as many of its
// last names as fit, else its last name alone, cut at its end. The font size
// follows the whole lines either way.
std::vector<LabelOp> labelOps(const LabelItem& item, double x, double y, double w, double h, double dx, double dy);
// The printer test page: every cell outlined, and for a sheet millimetre
// rulers at the first label and the wrapped instruction text; for any other
// kind the stock's name. Throws SQLError as draw does for the stock and nudge.
LabelPage testPage(const LabelStock& stock, const std::string& text, Nudge nudge);

// The text cut to the characters that fit width at size, "…" marking a cut.
std::string fit(const std::string& text, double width, double size);
// Words (split at blanks) filled greedily into lines of at most limit characters.
std::vector<std::string> wrap(const std::string& text, int64_t limit);
// Rounded half up to hundredths; cut down to hundredths.
double r2(double v);
double down2(double v);

} // namespace Labels
} // namespace bc
