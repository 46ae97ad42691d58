#pragma once
// Parts lists: reading them from text or tables, reading component values and
// packages, matching list lines to stored parts, and checking a list against
// the stock for a number of boards.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bc {

class Store;

// One line of a parts list. Made from its row number; the readers fill the rest.
struct Line {
  int64_t row = 0;          // line number in the text (from 1), or table row (header 1, first data row 2)
  std::string refs;         // reference designators as written
  std::string name;
  std::string value;        // component value as written
  std::string package;      // package as written
  std::string mpn;          // manufacturer part number
  std::string vendorPN;     // vendor's part number
  std::string dnp;          // do-not-fit marker as written
  std::optional<double> qty;  // per board; absent: count the references

  Line() = default;
  explicit Line(int64_t row) : row(row) {}
  bool operator==(const Line&) const = default;
};

// A read component value: its kind ("ohm", "farad", "henry", the caller's
// hint, or absent) and its number in base units.
struct ReadValue {
  std::optional<std::string> kind;
  double value = 0;
  bool operator==(const ReadValue&) const = default;
};

// What the matcher found for one line: the chosen part, the word of the
// stage that decided, and the names of all that stage's candidates.
struct Match {
  std::optional<int64_t> part;
  std::string how;  // "mpn", "vendor_pn", "nickname", "value", "name", "guess" or "none"
  std::vector<std::string> candidates;
  bool operator==(const Match&) const = default;
};

// The result of the check for one fitted list line.
struct CheckResult {
  int64_t row = 0;
  std::string label;
  std::string package;  // as read, not normalised
  double need = 0;
  std::optional<int64_t> part;
  std::optional<std::string> partName;
  std::string unit = "piece";
  std::string how;
  std::vector<std::string> candidates;
  std::optional<double> have;  // on hand less what held builds reserve
  bool about = false;
  std::string status = "buy";  // "have", "short", "buy" or "count"
  double short_ = 0;           // quantity missing
  std::optional<std::string> use;  // a substitute that covers the shortfall
  Line line;
  bool operator==(const CheckResult&) const = default;
};

// The result of one check.
struct CheckOutcome {
  std::vector<CheckResult> results;
  std::vector<std::string> notes;
  std::map<std::string, int64_t> summary{{"lines", 0}, {"have", 0}, {"short", 0}, {"buy", 0}, {"count", 0}};
  bool operator==(const CheckOutcome&) const = default;
};

namespace Check {

// The column roles of a parts list.
inline constexpr std::array<std::string_view, 9> targets = {"name", "value",     "package", "qty", "mpn",
                                                            "vendor_pn", "reference", "dnp", "maker"};

// ---- Reading parts lists

// Free text, one part per line: a quantity (2x, x2), a value, a package and name words.
std::vector<Line> linesFromText(std::string_view text);
// Rows of a table (row 0 the header) through a mapping from header text to role.
std::vector<Line> linesFromTable(const std::vector<std::vector<std::string>>& rows,
                                 const std::map<std::string, std::string>& mapping);
// Whether pasted rows look like a table with a header naming the columns.
bool isTable(const std::vector<std::vector<std::string>>& rows, const std::map<std::string, std::string>& fields);
// Proposed roles for the headers; anything that is no list role becomes "skip".
std::map<std::string, std::string> guessColumns(const std::vector<std::string>& headers,
                                                const std::map<std::string, std::string>& fields);
// What a screen shows for the line: mpn, name, value or refs, the first that is set.
std::string label(const Line& line);
// The text offered as a nickname when the user keeps a choice (may be empty).
std::string nicknameText(const Line& line);
// The squashed keys the nickname stage looks up (used inside Check).
std::vector<std::string> lineKeys(const Line& line);
// Non-empty and only ASCII digits (used inside Check).
bool isDigits(std::string_view text);

// ---- Values and packages

// The value prefixes and their multipliers (case matters: m is milli, M mega).
const std::map<std::string, double>& prefix();
// Reads 4k7, 2R2, 100nF, 0.1µF, 4.7 kΩ, and with the hint "farad" the code 104.
std::optional<ReadValue> value(std::string_view text, const std::optional<std::string>& hint);
// Same kind (an absent kind agrees with any) and numbers within 1e-6 of the larger.
bool sameValue(const std::optional<ReadValue>& a, const std::optional<ReadValue>& b);
// The kind a reference designator implies: R ohm, C farad, L henry.
std::optional<std::string> refKind(std::string_view refs);
// The comparable form of a package: SOT-23, sot23 and Lib:SOT-23 all give SOT23.
std::string package(std::string_view text);
// Whether one word is a package: a chip code, or a family with its number.
bool isPackage(std::string_view word);
// What is wrong with "packages.json" when it could not be used whole (the
// vocabulary is then empty); absent when it is fine.
std::optional<std::string> packagesProblem();
// For tests: forget the package vocabulary so the next use reads the file again.
void reloadPackages();

// ---- Matching and the check

// The stored part a list line means, stage by stage from the surest evidence.
Match match(Store& store, const Line& line);
// Checks the lines against the stock for a number of boards; picked maps a
// line's row to the part the user chose for it.
CheckOutcome run(Store& store, const std::vector<Line>& lines, double boards,
                 const std::map<int64_t, int64_t>& picked);

} // namespace Check
} // namespace bc
