// Matching list lines and checking a list as the engine worked it out before it was made faster, kept
// word for word to check that the faster code gives the same results.

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "kit/base/Table.h"
#include "kit/base/Text.h"
#include "kit/stock/Kits.h"
#include "reference/Reference.h"

namespace bc::reference {

using namespace Check;

namespace {

using Table::squash;

// One live part as the matcher sees it: its row of the parts query and the
// matching forms of its name and part number.
struct Candidate {
  int64_t id = 0;
  size_t row = 0;
  std::string squashedName, squashedMpn;
};

// Squashed text to part, sorted by text and then candidate order.
using Lookup = std::vector<std::pair<std::string_view, size_t>>;

void findAll(const Lookup& lookup, std::string_view key, std::vector<size_t>& out) {
  auto it = std::lower_bound(lookup.begin(), lookup.end(), key,
                             [](const auto& entry, std::string_view k) { return entry.first < k; });
  for (; it != lookup.end() && it->first == key; ++it) out.push_back(it->second);
}

// The live parts read once, in candidate order (stable by lower-cased
// name), with lookups by squashed part number and name. Packs, nicknames,
// parsed values and normalised packages are read or worked out at their
// first use only, so one matcher serves a whole check.
class Matcher {
public:
  explicit Matcher(Store& store)
      : store_(store), rows_(store.db->query("SELECT id, name, mpn, value, package FROM parts WHERE gone = 0")) {
    auto order = reference::orderByLoweredName(rows_.size(), [&](size_t i) { return rows_[i]["name"].textView(); });

    parts_.reserve(rows_.size());
    indexOf_.reserve(rows_.size());
    for (size_t i : order) {
      const SQLRow& r = rows_[i];
      parts_.push_back({r["id"].int_().value_or(0), i, squash(r["name"].textView()), squash(r["mpn"].textView())});
    }
    for (size_t i = 0; i < parts_.size(); ++i) {
      const Candidate& c = parts_[i];
      indexOf_.emplace(c.id, i);
      if (!c.squashedMpn.empty()) byMpn_.emplace_back(c.squashedMpn, i);
      if (!c.squashedName.empty()) byName_.emplace_back(c.squashedName, i);
    }
    std::sort(byMpn_.begin(), byMpn_.end());
    std::sort(byName_.begin(), byName_.end());
  }

  Match match(const Line& line) {
    std::vector<std::string> keys;
    for (const std::string* text : {&line.mpn, &line.name, &line.value})
      if (std::string k = squash(*text); !k.empty()) keys.push_back(std::move(k));

    // Stage 1: a manufacturer part number, also when the list wrote it as name or value.
    {
      std::vector<size_t> found;
      for (const auto& key : keys) findAll(byMpn_, key, found);
      if (auto m = pick(found, "mpn", true)) return *m;
    }

    // Stage 2: the vendor's part number of a live pack.
    if (std::string vendorPN = squash(line.vendorPN); !vendorPN.empty()) {
      readPacks();
      auto it = packs_.find(vendorPN);
      if (auto m = pick(it != packs_.end() ? partsOf(it->second) : std::vector<size_t>{}, "vendor_pn", true)) return *m;
    }

    // Stage 3: a nickname kept earlier.
    if (auto lineKeys = Check::lineKeys(line); !lineKeys.empty()) {
      readNicknames();
      std::vector<int64_t> ids;
      for (const auto& key : lineKeys)
        if (auto it = nicknames_.find(key); it != nicknames_.end())
          ids.insert(ids.end(), it->second.begin(), it->second.end());
      if (auto m = pick(partsOf(ids), "nickname", true)) return *m;
    }

    std::optional<ReadValue> lineValue;
    if (!line.value.empty()) lineValue = value(line.value, refKind(line.refs));
    std::string linePackage = package(line.package);

    // Stage 4: the same value in the same package.
    if (lineValue && !linePackage.empty()) {
      std::vector<size_t> found;
      for (size_t i : sameValued(*lineValue))
        if (packageOf(i) == linePackage) found.push_back(i);
      if (auto m = pick(found, "value", false)) return *m;
    }

    // Stage 5: the same name.
    if (std::string name = squash(line.name); !name.empty()) {
      std::vector<size_t> found;
      findAll(byName_, name, found);
      if (auto m = pick(found, "name", false)) return *m;
    }

    // Fallback: the same value in any package, else names containing the text.
    std::vector<size_t> guesses;
    if (lineValue) guesses = sameValued(*lineValue);
    if (guesses.empty()) {
      std::string key = squash(line.name.empty() ? line.value : line.name);
      // Three characters, counted as a reader sees them (a letter with its vowel sign is one).
      if (key.size() >= 3 && (Text::isASCII(key) ? key.size() : Text::graphemeCount(key)) >= 3)
        guesses = namesContaining(key);
    }
    if (guesses.empty()) return Match{std::nullopt, "none", {}};
    return Match{parts_[guesses.front()].id, "guess", names(guesses)};
  }

private:
  // The stage's decision: the first candidate; a sure stage keeps its word,
  // an unsure one says "guess" when it found more than one.
  std::optional<Match> pick(const std::vector<size_t>& found, const char* how, bool sure) const {
    if (found.empty()) return std::nullopt;
    std::vector<size_t> order = found;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    return Match{parts_[order.front()].id, sure || order.size() == 1 ? how : "guess", names(order)};
  }

  // A text column of a candidate's row (the empty text when it is no text).
  std::string_view text(size_t i, const char* column) const { return rows_[parts_[i].row][column].textView(); }

  std::vector<std::string> names(const std::vector<size_t>& order) const {
    std::vector<std::string> out;
    out.reserve(order.size());
    for (size_t i : order) out.emplace_back(text(i, "name"));
    return out;
  }

  // The live parts among ids, in candidate order.
  std::vector<size_t> partsOf(const std::vector<int64_t>& ids) const {
    std::vector<size_t> out;
    for (int64_t id : ids)
      if (auto it = indexOf_.find(id); it != indexOf_.end()) out.push_back(it->second);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  void readPacks() {
    if (packsRead_) return;
    for (const auto& r : store_.db->query("SELECT part, vendor_pn FROM packs WHERE gone = 0"))
      if (auto part = r["part"].int_()) packs_[squash(r["vendor_pn"].textView())].push_back(*part);
    packsRead_ = true;
  }

  void readNicknames() {
    if (nicknamesRead_) return;
    for (const auto& r : store_.db->query("SELECT part, squashed FROM nicknames WHERE gone = 0"))
      if (auto part = r["part"].int_()) nicknames_[r["squashed"].string()].push_back(*part);
    nicknamesRead_ = true;
  }

  // Every part whose value reads (without a hint), sorted by its number.
  void readValues() {
    if (valuesRead_) return;
    for (size_t i = 0; i < parts_.size(); ++i)
      if (auto v = value(text(i, "value"), std::nullopt)) values_.push_back({v->value, i, std::move(v->kind)});
    std::sort(values_.begin(), values_.end(), [](const PartValue& a, const PartValue& b) {
      return a.number < b.number || (a.number == b.number && a.index < b.index);
    });
    valuesRead_ = true;
  }

  // The parts whose value is the same as v, in candidate order.
  std::vector<size_t> sameValued(const ReadValue& v) {
    readValues();
    // Numbers within 1e-6 of the larger lie inside this slightly wider range;
    // sameValue decides for each.
    double lo = v.value * (1 - 2e-6), hi = v.value * (1 + 3e-6);
    auto first = std::lower_bound(values_.begin(), values_.end(), lo,
                                  [](const PartValue& p, double x) { return p.number < x; });
    std::vector<size_t> out;
    for (auto it = first; it != values_.end() && it->number <= hi; ++it)
      if (sameValue(ReadValue{it->kind, it->number}, v)) out.push_back(it->index);
    std::sort(out.begin(), out.end());
    return out;
  }

  const std::string& packageOf(size_t i) {
    if (packages_.empty()) packages_.resize(parts_.size());
    if (!packages_[i]) packages_[i] = package(text(i, "package"));
    return *packages_[i];
  }

  // The parts whose squashed name contains key, in candidate order.
  std::vector<size_t> namesContaining(const std::string& key) {
    if (starts_.empty()) {
      // One text of all names, each ended by a line feed (no squashed name holds one).
      for (const auto& c : parts_) {
        starts_.push_back(haystack_.size());
        haystack_ += c.squashedName;
        haystack_ += '\n';
      }
      starts_.push_back(haystack_.size());
    }
    std::vector<size_t> out;
    std::string_view all(haystack_);
    for (size_t at = all.find(key); at != std::string_view::npos;) {
      size_t i = size_t(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin()) - 1;
      out.push_back(i);
      at = all.find(key, starts_[i + 1]);
    }
    return out;
  }

  struct PartValue {
    double number;
    size_t index;
    std::optional<std::string> kind;
  };

  Store& store_;
  std::vector<SQLRow> rows_;
  std::vector<Candidate> parts_;
  std::unordered_map<int64_t, size_t> indexOf_;
  Lookup byMpn_, byName_;
  bool packsRead_ = false, nicknamesRead_ = false, valuesRead_ = false;
  std::unordered_map<std::string, std::vector<int64_t>> packs_, nicknames_;
  std::vector<PartValue> values_;
  std::vector<std::optional<std::string>> packages_;
  std::string haystack_;
  std::vector<size_t> starts_;
};

// What the check reads of one part, once per run.
struct Stock {
  std::optional<double> onHand;
  bool about = false;
  double held = 0;  // what held builds reserve
};

// Quantities within this of each other count as equal, as when taking stock.
constexpr double tolerance = 1e-9;

std::string doNotFitNote(int64_t row) { return "Row " + Number::integer(row) + ": marked do not fit, left out."; }

} // namespace

Match match(Store& store, const Line& line) { return Matcher(store).match(line); }

CheckOutcome run(Store& store, const std::vector<Line>& lines, double boards,
                 const std::map<int64_t, int64_t>& picked) {
  // First pass: which lines are fitted, what they need and which part each
  // means. The parts are read once for all lines, not once per line.
  CheckOutcome outcome;
  std::optional<Matcher> matcher;  // made at the first line that needs it
  std::vector<int64_t> wanted;
  for (const Line& line : lines) {
    std::string dnp = squash(line.dnp);
    if (!(dnp.empty() || dnp == "no" || dnp == "n" || dnp == "0" || dnp == "false")) {
      outcome.notes.push_back(doNotFitNote(line.row));
      continue;
    }

    double perBoard;
    if (line.qty) {
      perBoard = *line.qty;
    } else {
      int64_t refs = 0;
      bool inRef = false;
      for (char32_t c : Text::codePoints(line.refs)) {
        bool separator = c == U',' || c == U';' || Text::isBlank(c);
        if (!separator && !inRef) ++refs;
        inRef = !separator;
      }
      perBoard = double(std::max<int64_t>(refs, 1));
    }

    CheckResult result;
    result.row = line.row;
    result.label = label(line);
    result.package = line.package;
    result.need = perBoard * boards;
    result.line = line;
    if (auto it = picked.find(line.row); it != picked.end()) {
      result.part = it->second;
      result.how = "picked";
    } else {
      if (!matcher) matcher.emplace(store);
      Match m = matcher->match(line);
      result.part = m.part;
      result.how = std::move(m.how);
      result.candidates = std::move(m.candidates);
    }
    if (result.part) wanted.push_back(*result.part);
    outcome.results.push_back(std::move(result));
  }

  // The rows and on-hand sums of those parts, each in one statement.
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::unordered_map<int64_t, std::pair<std::string, std::string>> partRows;  // name, unit
  if (!wanted.empty()) {
    auto rows = store.db->query("SELECT id, name, unit FROM parts WHERE id IN (SELECT value FROM json_each(?))",
                                {Json::idList(wanted)});
    for (const auto& r : rows)
      if (auto id = r["id"].int_()) partRows.emplace(*id, std::make_pair(r["name"].string(), r["unit"].string()));
  }
  std::unordered_map<int64_t, Stock> stocks;
  auto sums = store.onHandOf(wanted);
  for (int64_t part : wanted) {
    Stock s;
    if (auto it = sums.find(part); it != sums.end()) std::tie(s.onHand, s.about) = it->second;
    if (s.onHand) s.held = Kits::held(store, part);
    stocks.emplace(part, s);
  }
  // Substitutes not on the list are read when first needed.
  auto stockOf = [&](int64_t part) -> const Stock& {
    if (auto it = stocks.find(part); it != stocks.end()) return it->second;
    Stock s;
    std::tie(s.onHand, s.about) = store.onHand(part);
    if (s.onHand) s.held = Kits::held(store, part);
    return stocks.emplace(part, s).first->second;
  };

  // Second pass, in list order: what is available after held builds and
  // the earlier lines, and a substitute that covers a shortfall.
  std::unordered_map<int64_t, double> taken;  // need of earlier lines by part
  auto takenOf = [&](int64_t part) {
    auto it = taken.find(part);
    return it == taken.end() ? 0.0 : it->second;
  };
  for (CheckResult& result : outcome.results) {
    if (!result.part) {
      result.short_ = result.need;
    } else {
      int64_t part = *result.part;
      auto known = partRows.find(part);
      if (known == partRows.end()) throw SQLError("No part " + Number::integer(part));
      result.partName = known->second.first;
      result.unit = known->second.second;

      const Stock& stock = stockOf(part);
      result.about = stock.about;
      if (!stock.onHand) {
        result.status = "count";
      } else {
        result.have = *stock.onHand - stock.held;
        double available = *result.have - takenOf(part);
        if (available >= result.need - tolerance) {
          result.status = "have";
        } else {
          result.status = available > tolerance ? "short" : "buy";
          result.short_ = result.need - std::max(available, 0.0);
          // A substitute covers only with what is really free: less what held
          // builds reserve and what earlier lines of this list took.
          for (const auto& sub : store.substitutes(part)) {
            const Stock& subStock = stockOf(sub.id);
            if (!subStock.onHand) continue;
            double free = *subStock.onHand - subStock.held - takenOf(sub.id);
            if (free >= result.short_ - tolerance) {
              result.use = sub.name;
              break;
            }
          }
        }
      }
      taken[part] += result.need;
    }
    outcome.summary["lines"] += 1;
    outcome.summary[result.status] += 1;
  }
  return outcome;
}

} // namespace bc::reference
