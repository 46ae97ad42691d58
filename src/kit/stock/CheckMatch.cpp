// Matching list lines to stored parts, and checking a list against the stock.

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>

#include "kit/stock/Check.h"
#include "kit/base/Pattern.h"
#include "kit/stock/Kits.h"
#include "kit/base/ByteOrder.h"
#include "kit/base/IdIndex.h"
#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "kit/store/Store.h"
#include "kit/base/Table.h"
#include "kit/base/Text.h"
#include "kit/base/TextBuffer.h"

namespace bc::Check {
namespace {

using Table::squash;

using Texts = TextBuffer;

// The lower-cased and the squashed form of a text, in one pass over it
// when it is ASCII; any other text through Text::lower and Table::squash.
std::pair<Texts::Piece, Texts::Piece> addForms(Texts& texts, std::string_view s) {
  thread_local std::string lowered, squashed;
  lowered.resize(s.size());
  squashed.resize(s.size());
  size_t n = 0;
  unsigned char any = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    any |= static_cast<unsigned char>(c);
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    lowered[i] = c;
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) squashed[n++] = c;
  }
  if (any & 0x80) return {texts.add(Text::lower(s)), texts.add(squash(s))};
  return {texts.add(lowered), texts.add(std::string_view(squashed).substr(0, n))};
}

// Squashed text to the parts that carry it, in candidate order: each key's
// first and last part, and for every part the next one of the same key. An
// open-addressed table, so that no key costs an allocation of its own.
class Lookup {
public:
  explicit Lookup(size_t keys = 0) {
    size_t capacity = 16;
    while (capacity < 2 * keys) capacity *= 2;
    slots_.assign(capacity, Slot{});
  }
  void add(std::string_view key, uint32_t part) {
    if (next_.size() <= part) next_.resize(part + 1, kEnd);
    Slot& s = slotOf(key);
    if (s.first == kEnd) {
      s.key = key;
      s.first = s.last = part;
      if (++used_ * 2 > slots_.size()) grow();
    } else {
      next_[s.last] = part;
      s.last = part;
    }
  }
  void findAll(std::string_view key, std::vector<size_t>& out) const {
    const Slot& s = const_cast<Lookup*>(this)->slotOf(key);
    for (uint32_t i = s.first; i != kEnd; i = next_[i]) out.push_back(i);
  }

private:
  static constexpr uint32_t kEnd = ~uint32_t(0);
  struct Slot {
    std::string_view key;
    uint32_t first = kEnd, last = kEnd;
  };
  Slot& slotOf(std::string_view key) {
    size_t mask = slots_.size() - 1;
    for (size_t i = std::hash<std::string_view>()(key) & mask;; i = (i + 1) & mask)
      if (slots_[i].first == kEnd || slots_[i].key == key) return slots_[i];
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.first != kEnd) slotOf(s.key) = s;
  }
  std::vector<Slot> slots_;
  std::vector<uint32_t> next_;
  size_t used_ = 0;
};

// The live parts read once, in candidate order (stable by lower-cased
// name), with lookups by squashed part number and name. Packs, nicknames,
// parsed values and normalised packages are read or worked out at their
// first use only, each value and package text once, so one matcher serves
// a whole check.
class Matcher {
public:
  explicit Matcher(Store& store) : store_(store) {
    struct Read {
      int64_t id;
      Texts::Piece name, value, package, lowered, squashedName, squashedMpn;
    };
    std::vector<Read> read;
    store.db->each("SELECT id, name, mpn, value, package FROM parts WHERE gone = 0", {}, [&](const SQLCursor& r) {
      std::string_view name = r.text(1);
      Read p;
      p.id = r.int_(0).value_or(0);
      p.name = texts_.add(name);
      p.value = texts_.add(r.text(3));
      p.package = texts_.add(r.text(4));
      std::tie(p.lowered, p.squashedName) = addForms(texts_, name);
      p.squashedMpn = addForms(texts_, r.text(2)).second;
      read.push_back(p);
    });

    // Stable by lower-cased name: ties by the order read.
    std::vector<std::string_view> lowered;
    lowered.reserve(read.size());
    for (const Read& r : read) lowered.push_back(texts_[r.lowered]);
    std::vector<uint32_t> order(read.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    ByteOrder(lowered).sort(order);

    parts_.reserve(read.size());
    byMpn_ = Lookup(read.size());
    byName_ = Lookup(read.size());
    std::vector<int64_t> ids;
    ids.reserve(read.size());
    for (uint32_t k : order) {
      const Read& r = read[k];
      parts_.push_back({r.id, r.name, r.value, r.package, r.squashedName});
      ids.push_back(r.id);
      uint32_t i = uint32_t(parts_.size() - 1);
      if (r.squashedMpn.second > 0) byMpn_.add(texts_[r.squashedMpn], i);
      if (r.squashedName.second > 0) byName_.add(texts_[r.squashedName], i);
    }
    indexOf_ = IdIndex(ids);
  }

  Match match(const Line& line) {
    std::vector<std::string> keys;
    for (const std::string* text : {&line.mpn, &line.name, &line.value})
      if (std::string k = squash(*text); !k.empty()) keys.push_back(std::move(k));

    // Stage 1: a manufacturer part number, also when the list wrote it as name or value.
    {
      std::vector<size_t> found;
      for (const auto& key : keys) byMpn_.findAll(key, found);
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
      byName_.findAll(name, found);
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
    if (!std::is_sorted(order.begin(), order.end())) std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    return Match{parts_[order.front()].id, sure || order.size() == 1 ? how : "guess", names(order)};
  }

  std::vector<std::string> names(const std::vector<size_t>& order) const {
    std::vector<std::string> out;
    out.reserve(order.size());
    for (size_t i : order) out.emplace_back(texts_[parts_[i].name]);
    return out;
  }

  // The live parts among ids, in candidate order.
  std::vector<size_t> partsOf(const std::vector<int64_t>& ids) const {
    std::vector<size_t> out;
    for (int64_t id : ids)
      if (auto at = indexOf_.find(id)) out.push_back(*at);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  void readPacks() {
    if (packsRead_) return;
    store_.db->each("SELECT part, vendor_pn FROM packs WHERE gone = 0", {}, [&](const SQLCursor& r) {
      if (auto part = r.int_(0)) packs_[squash(r.text(1))].push_back(*part);
    });
    packsRead_ = true;
  }

  void readNicknames() {
    if (nicknamesRead_) return;
    store_.db->each("SELECT part, squashed FROM nicknames WHERE gone = 0", {}, [&](const SQLCursor& r) {
      if (auto part = r.int_(0)) nicknames_[std::string(r.text(1))].push_back(*part);
    });
    nicknamesRead_ = true;
  }

  // The distinct value texts that read (without a hint), by their numbers,
  // each with its parts in candidate order; each text is read once.
  void readValues() {
    if (valuesRead_) return;
    std::unordered_map<std::string_view, size_t> slot;  // text to its place in values_, or npos
    for (size_t i = 0; i < parts_.size(); ++i) {
      std::string_view text = texts_[parts_[i].value];
      auto [at, added] = slot.try_emplace(text, std::string::npos);
      if (added) {
        if (auto v = value(text, std::nullopt)) {
          at->second = values_.size();
          values_.push_back({v->value, kindID(v->kind), {}});
        }
      }
      if (at->second != std::string::npos) values_[at->second].parts.push_back(i);
    }
    std::sort(values_.begin(), values_.end(), [](const Values& a, const Values& b) {
      return a.number < b.number || (a.number == b.number && a.parts.front() < b.parts.front());
    });
    valuesRead_ = true;
  }

  // Kinds by a number of their own: 0 for no kind.
  uint32_t kindID(const std::optional<std::string>& kind) {
    if (!kind) return 0;
    auto it = std::find(kinds_.begin(), kinds_.end(), *kind);
    if (it == kinds_.end()) it = kinds_.insert(kinds_.end(), *kind);
    return uint32_t(it - kinds_.begin()) + 1;
  }

  // The parts whose value is the same as v (Check::sameValue), in candidate order.
  std::vector<size_t> sameValued(const ReadValue& v) {
    readValues();
    uint32_t kind = kindID(v.kind);
    // Numbers within 1e-6 of the larger lie inside this slightly wider range;
    // each is then decided as sameValue decides.
    double lo = v.value * (1 - 2e-6), hi = v.value * (1 + 3e-6);
    auto first = std::lower_bound(values_.begin(), values_.end(), lo,
                                  [](const Values& p, double x) { return p.number < x; });
    std::vector<size_t> out;
    size_t lists = 0;
    for (auto it = first; it != values_.end() && it->number <= hi; ++it) {
      if (it->kind != 0 && kind != 0 && it->kind != kind) continue;
      if (std::fabs(it->number - v.value) <= 1e-6 * std::max(std::fabs(it->number), std::fabs(v.value))) {
        out.insert(out.end(), it->parts.begin(), it->parts.end());
        ++lists;
      }
    }
    if (lists > 1) std::sort(out.begin(), out.end());
    return out;
  }

  // The normalised package of a part; each package text worked out once.
  const std::string& packageOf(size_t i) {
    std::string_view text = texts_[parts_[i].package];
    auto [at, added] = packages_.try_emplace(text);
    if (added) at->second = package(text);
    return at->second;
  }

  // The parts whose squashed name contains key, in candidate order.
  std::vector<size_t> namesContaining(const std::string& key) {
    if (starts_.empty()) {
      // One text of all names, each ended by a line feed (no squashed name holds one).
      for (const auto& c : parts_) {
        starts_.push_back(haystack_.size());
        haystack_ += texts_[c.squashedName];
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

  // One live part as the matcher sees it.
  struct Candidate {
    int64_t id;
    Texts::Piece name, value, package, squashedName;
  };
  // One value text that reads: its number and kind, and its parts.
  struct Values {
    double number;
    uint32_t kind;
    std::vector<size_t> parts;  // ascending
  };

  Store& store_;
  Texts texts_;  // no text is added once the parts are read
  std::vector<Candidate> parts_;
  IdIndex indexOf_;  // a live part's place in candidate order
  Lookup byMpn_, byName_;
  bool packsRead_ = false, nicknamesRead_ = false, valuesRead_ = false;
  std::unordered_map<std::string, std::vector<int64_t>> packs_, nicknames_;
  std::vector<std::string> kinds_;
  std::vector<Values> values_;
  std::unordered_map<std::string_view, std::string> packages_;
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

} // namespace bc::Check
