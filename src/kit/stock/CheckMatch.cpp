// Matching list lines to stored parts, and checking a list against the stock.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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

// Each ASCII byte as it squashes: a letter lower-cased, a digit kept,
// anything else dropped (0).
constexpr std::array<char, 128> kSquashed = [] {
  std::array<char, 128> table{};
  for (int c = '0'; c <= '9'; ++c) table[size_t(c)] = char(c);
  for (int c = 'a'; c <= 'z'; ++c) table[size_t(c)] = table[size_t(c - 'a' + 'A')] = char(c);
  return table;
}();

// The squashed form of a text, added to texts without a text of its own:
// an ASCII text in one pass without a branch per byte, any other through
// Table::squash. ascii, when given, tells which it was.
Texts::Piece addSquashed(Texts& texts, std::string_view s, bool* ascii = nullptr) {
  thread_local std::string squashed;
  squashed.resize(s.size());
  size_t n = 0;
  unsigned char any = 0;
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    any |= u;
    char q = kSquashed[u & 0x7f];
    squashed[n] = q;
    n += q != 0;
  }
  if (ascii) *ascii = !(any & 0x80);
  if (any & 0x80) return texts.add(squash(s));
  return texts.add(std::string_view(squashed).substr(0, n));
}

uint64_t hashOf(std::string_view key) { return std::hash<std::string_view>()(key); }

// Texts (pieces of one buffer) to the values that carry them, each key's
// values in the order they were added. Keys come with their hashes, are
// listed as they are added and ordered by hash once, with a stable radix
// sort: no key costs an allocation of its own or a step into a large table,
// and a key's text is read only when its hash agrees.
class Lookup {
public:
  explicit Lookup(const Texts& texts, size_t keys = 0) : texts_(&texts) {
    entries_.reserve(keys);
    byHash_.reserve(keys);
  }
  void add(Texts::Piece key, uint64_t hash, int64_t value) {
    byHash_.push_back(uint64_t(uint32_t(hash)) << 32 | entries_.size());
    entries_.push_back({key, value});
  }
  // Orders the keys added; lookups come after. The list is in the order
  // added (its low half), so a sort by the hash (its high half) that keeps
  // the order of equal ones leaves a key's values in that order.
  void freeze() {
    std::vector<uint64_t> other(byHash_.size());
    for (int shift = 32; shift < 64; shift += 8) {
      size_t count[257] = {};
      for (uint64_t v : byHash_) ++count[((v >> shift) & 0xff) + 1];
      if (count[((byHash_.empty() ? 0 : byHash_[0] >> shift) & 0xff) + 1] == byHash_.size()) continue;
      for (size_t b = 1; b < 257; ++b) count[b] += count[b - 1];
      for (uint64_t v : byHash_) other[count[(v >> shift) & 0xff]++] = v;
      byHash_.swap(other);
    }
  }
  template <typename Visit>
  void each(std::string_view key, Visit visit) const {
    const uint64_t hash = uint64_t(uint32_t(hashOf(key))) << 32;
    for (auto it = std::lower_bound(byHash_.begin(), byHash_.end(), hash);
         it != byHash_.end() && (*it >> 32) == (hash >> 32); ++it) {
      const Entry& e = entries_[uint32_t(*it)];
      if ((*texts_)[e.key] == key) visit(e.value);
    }
  }

private:
  struct Entry {
    Texts::Piece key;
    int64_t value;
  };
  const Texts* texts_;
  std::vector<Entry> entries_;   // in the order added
  std::vector<uint64_t> byHash_;  // hash (high half) and entry (low half)
};

// The live parts read once, with lookups by squashed part number and name,
// and their candidate order (stable by lower-cased name). Everything is
// kept in the order the rows were read, which is the order the buffers
// were filled in, and worked out in that order: a part's place in candidate
// order is its rank, and only the candidates a stage finds are put in that
// order. Packs, nicknames, parsed values and normalised packages are read
// or worked out at their first use only, each value and package text once,
// so one matcher serves a whole check.
class Matcher {
public:
  Matcher(const Matcher&) = delete;  // its lookups point at its own texts
  Matcher& operator=(const Matcher&) = delete;
  explicit Matcher(Store& store)
      : store_(store), byMpn_(texts_, 0), byName_(texts_, 0), packs_(keys_, 0), nicknames_(keys_, 0) {
    // What the names sort as: an ASCII name as it is (the ordering folds
    // its letters), any other lower-cased. Views into the buffers, whose
    // texts never move.
    Texts names, lowered;  // the names as read, and those beyond ASCII lower-cased
    std::vector<std::string_view> sortedAs;
    std::vector<std::string_view> nameViews;
    std::vector<int64_t> ids;
    store.db->each("SELECT id, name, mpn, value, package, unit FROM parts WHERE gone = 0", {},
                   [&](const SQLCursor& r) {
                     const uint32_t i = uint32_t(parts_.size());
                     std::string_view name = r.text(1);
                     Part p;
                     p.id = r.int_(0).value_or(0);
                     ids.push_back(p.id);
                     nameViews.push_back(names[names.add(name)]);
                     p.value = details_.add(r.text(3));
                     p.package = details_.add(r.text(4));
                     p.unit = texts_.add(r.text(5));
                     bool ascii = true;
                     p.squashedName = addSquashed(texts_, name, &ascii);
                     sortedAs.push_back(ascii ? nameViews.back() : lowered[lowered.add(Text::lower(name))]);
                     // Keyed while the texts are at hand.
                     if (p.squashedName.second > 0) byName_.add(p.squashedName, hashOf(texts_[p.squashedName]), i);
                     Texts::Piece mpn = addSquashed(texts_, r.text(2));
                     if (mpn.second > 0) byMpn_.add(mpn, hashOf(texts_[mpn]), i);
                     parts_.push_back(p);
                   });
    const size_t n = parts_.size();
    byMpn_.freeze();
    byName_.freeze();
    indexOf_ = IdIndex(ids);

    // Stable by lower-cased name: ties by the order read.
    order_.resize(n);
    for (uint32_t i = 0; i < n; ++i) order_[i] = i;
    ByteOrder(sortedAs, true).sort(order_);
    rank_.resize(n);
    for (uint32_t k = 0; k < n; ++k) rank_[order_[k]] = k;
    // The names once more, in candidate order: a stage's candidates mostly
    // lie side by side in it (parts of one value and package sort together),
    // so copying their names reads one stretch of memory.
    rankedNames_.reserve(n);
    for (uint32_t k = 0; k < n; ++k) rankedNames_.push_back(sorted_.add(nameViews[order_[k]]));
  }

  Match match(const Line& line) {
    std::vector<std::string> keys;
    for (const std::string* text : {&line.mpn, &line.name, &line.value})
      if (std::string k = squash(*text); !k.empty()) keys.push_back(std::move(k));

    // Stage 1: a manufacturer part number, also when the list wrote it as name or value.
    {
      std::vector<uint32_t> found;
      for (const auto& key : keys) byMpn_.each(key, [&](int64_t i) { found.push_back(rank_[size_t(i)]); });
      if (auto m = pick(found, "mpn", true)) return std::move(*m);
    }

    // Stage 2: the vendor's part number of a live pack.
    if (std::string vendorPN = squash(line.vendorPN); !vendorPN.empty()) {
      readPacks();
      std::vector<uint32_t> found;
      packs_.each(vendorPN, [&](int64_t id) { addLive(id, found); });
      if (auto m = pick(found, "vendor_pn", true)) return std::move(*m);
    }

    // Stage 3: a nickname kept earlier.
    if (auto lineKeys = Check::lineKeys(line); !lineKeys.empty()) {
      readNicknames();
      std::vector<uint32_t> found;
      for (const auto& key : lineKeys) nicknames_.each(key, [&](int64_t id) { addLive(id, found); });
      if (auto m = pick(found, "nickname", true)) return std::move(*m);
    }

    std::optional<ReadValue> lineValue;
    if (!line.value.empty()) lineValue = value(line.value, refKind(line.refs));
    std::string linePackage = package(line.package);

    // Stage 4: the same value in the same package.
    if (lineValue && !linePackage.empty()) {
      std::vector<uint32_t> found;
      const uint32_t wanted = packageNumber(linePackage);
      for (uint32_t k : sameValued(*lineValue))
        if (packageNumberOf(k) == wanted) found.push_back(k);
      if (auto m = pick(found, "value", false)) return std::move(*m);
    }

    // Stage 5: the same name.
    if (std::string name = squash(line.name); !name.empty()) {
      std::vector<uint32_t> found;
      byName_.each(name, [&](int64_t i) { found.push_back(rank_[size_t(i)]); });
      if (auto m = pick(found, "name", false)) return std::move(*m);
    }

    // Fallback: the same value in any package, else names containing the text.
    std::vector<uint32_t> guesses;
    if (lineValue) guesses = sameValued(*lineValue);
    if (guesses.empty()) {
      std::string key = squash(line.name.empty() ? line.value : line.name);
      // Three characters, counted as a reader sees them (a letter with its vowel sign is one).
      if (key.size() >= 3 && (Text::isASCII(key) ? key.size() : Text::graphemeCount(key)) >= 3)
        guesses = namesContaining(key);
    }
    if (guesses.empty()) return Match{std::nullopt, "none", {}};
    return Match{parts_[order_[guesses.front()]].id, "guess", names(guesses)};
  }

  // The name and unit of a live part, when it is one.
  std::optional<std::pair<std::string, std::string>> nameAndUnit(int64_t id) const {
    auto at = indexOf_.find(id);
    if (!at) return std::nullopt;
    const Part& p = parts_[*at];
    return std::make_pair(std::string(sorted_[rankedNames_[rank_[*at]]]), std::string(texts_[p.unit]));
  }

private:
  // The stage's decision: the first candidate; a sure stage keeps its word,
  // an unsure one says "guess" when it found more than one. Candidates are
  // ranks, in any order and maybe twice.
  std::optional<Match> pick(std::vector<uint32_t>& found, const char* how, bool sure) const {
    if (found.empty()) return std::nullopt;
    if (!std::is_sorted(found.begin(), found.end())) std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return Match{parts_[order_[found.front()]].id, sure || found.size() == 1 ? how : "guess", names(found)};
  }

  std::vector<std::string> names(const std::vector<uint32_t>& ranks) const {
    std::vector<std::string> out;
    out.reserve(ranks.size());
    for (uint32_t k : ranks) out.emplace_back(sorted_[rankedNames_[k]]);
    return out;
  }

  // The rank of a part id's live part, when it is one.
  void addLive(int64_t id, std::vector<uint32_t>& found) const {
    if (auto at = indexOf_.find(id)) found.push_back(rank_[*at]);
  }

  void readPacks() {
    if (packsRead_) return;
    packs_ = Lookup(keys_, parts_.size());
    store_.db->each("SELECT part, vendor_pn FROM packs WHERE gone = 0", {}, [&](const SQLCursor& r) {
      auto part = r.int_(0);
      if (!part) return;
      Texts::Piece key = addSquashed(keys_, r.text(1));
      // An empty number is never looked up: a line without one skips the stage.
      if (key.second > 0) packs_.add(key, hashOf(keys_[key]), *part);
    });
    packs_.freeze();
    packsRead_ = true;
  }

  void readNicknames() {
    if (nicknamesRead_) return;
    nicknames_ = Lookup(keys_);
    store_.db->each("SELECT part, squashed FROM nicknames WHERE gone = 0", {}, [&](const SQLCursor& r) {
      auto part = r.int_(0);
      std::string_view text = r.text(1);
      if (!part || text.empty()) return;  // lines look up no empty key
      nicknames_.add(keys_.add(text), hashOf(text), *part);
    });
    nicknames_.freeze();
    nicknamesRead_ = true;
  }

  // The distinct value texts that read (without a hint), by their numbers,
  // each with its parts' ranks in candidate order; each text is read once.
  void readValues() {
    if (valuesRead_) return;
    std::unordered_map<std::string_view, size_t> slot;  // text to its place in values_, or npos
    for (size_t i = 0; i < parts_.size(); ++i) {
      std::string_view text = details_[parts_[i].value];
      auto [at, added] = slot.try_emplace(text, std::string::npos);
      if (added) {
        if (auto v = value(text, std::nullopt)) {
          at->second = values_.size();
          values_.push_back({v->value, kindID(v->kind), {}});
        }
      }
      if (at->second != std::string::npos) values_[at->second].parts.push_back(rank_[i]);
    }
    for (Values& v : values_) std::sort(v.parts.begin(), v.parts.end());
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

  // The ranks of the parts whose value is the same as v (Check::sameValue), in candidate order.
  std::vector<uint32_t> sameValued(const ReadValue& v) {
    readValues();
    uint32_t kind = kindID(v.kind);
    // Numbers within 1e-6 of the larger lie inside this slightly wider range;
    // each is then decided as sameValue decides.
    double lo = v.value * (1 - 2e-6), hi = v.value * (1 + 3e-6);
    auto first = std::lower_bound(values_.begin(), values_.end(), lo,
                                  [](const Values& p, double x) { return p.number < x; });
    std::vector<uint32_t> out;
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

  // Normalised packages by a number of their own.
  uint32_t packageNumber(const std::string& normalised) {
    return normalisedNumbers_.try_emplace(normalised, uint32_t(normalisedNumbers_.size())).first->second;
  }

  // The number of a part's normalised package, by the part's rank. Each
  // part's package text is numbered at the first use (one pass in the order
  // read), and each text normalised when a part of it is first asked about.
  uint32_t packageNumberOf(uint32_t rank) {
    if (textOfRank_.empty()) {
      std::unordered_map<std::string_view, uint32_t> numbers;
      std::vector<uint32_t> textOf(parts_.size());
      for (size_t i = 0; i < parts_.size(); ++i) {
        auto [at, added] = numbers.try_emplace(details_[parts_[i].package], uint32_t(packageTexts_.size()));
        if (added) packageTexts_.push_back(at->first);
        textOf[i] = at->second;
      }
      textOfRank_.resize(parts_.size());
      for (size_t k = 0; k < parts_.size(); ++k) textOfRank_[k] = textOf[order_[k]];
      normalisedOf_.assign(packageTexts_.size(), kNotYet);
    }
    uint32_t& n = normalisedOf_[textOfRank_[rank]];
    if (n == kNotYet) n = packageNumber(package(packageTexts_[textOfRank_[rank]]));
    return n;
  }

  // The ranks of the parts whose squashed name contains key, in candidate order.
  std::vector<uint32_t> namesContaining(const std::string& key) {
    if (starts_.empty()) {
      // One text of all names, each ended by a line feed (no squashed name holds one).
      for (const Part& p : parts_) {
        starts_.push_back(haystack_.size());
        haystack_ += texts_[p.squashedName];
        haystack_ += '\n';
      }
      starts_.push_back(haystack_.size());
    }
    std::vector<uint32_t> out;
    const char* all = haystack_.data();
    const char* end = all + haystack_.size();
    for (const void* at = memmem(all, haystack_.size(), key.data(), key.size()); at;) {
      size_t offset = size_t(static_cast<const char*>(at) - all);
      size_t i = size_t(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
      out.push_back(rank_[i]);
      const char* next = all + starts_[i + 1];
      at = memmem(next, size_t(end - next), key.data(), key.size());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // One live part as the matcher sees it, in the order read.
  struct Part {
    int64_t id;
    Texts::Piece value, package, unit, squashedName;
  };
  // One value text that reads: its number and kind, and its parts' ranks.
  struct Values {
    double number;
    uint32_t kind;
    std::vector<uint32_t> parts;  // ascending
  };
  static constexpr uint32_t kNotYet = ~uint32_t(0);

  Store& store_;
  // Units and squashed forms, added while the parts are read; apart from
  // them the values and packages, which are read again each in one pass.
  Texts texts_;
  Texts details_;
  Texts keys_;     // the keys of packs and nicknames
  Texts sorted_;   // the names in candidate order
  std::vector<Texts::Piece> rankedNames_;
  std::vector<Part> parts_;
  std::vector<uint32_t> order_;  // rank to place as read
  std::vector<uint32_t> rank_;   // place as read to rank
  IdIndex indexOf_;              // a live part's place as read
  Lookup byMpn_, byName_;        // squashed texts to places as read
  Lookup packs_, nicknames_;     // squashed texts to part ids
  bool packsRead_ = false, nicknamesRead_ = false, valuesRead_ = false;
  std::vector<std::string> kinds_;
  std::vector<Values> values_;
  std::vector<std::string_view> packageTexts_;  // distinct, by number
  std::vector<uint32_t> textOfRank_;            // a part's package text, by rank
  std::vector<uint32_t> normalisedOf_;          // a package text's normalised number
  std::unordered_map<std::string, uint32_t> normalisedNumbers_;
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

  // The names and units of those parts: the live ones as the matcher read
  // them, the others (picked, or gone) in one statement. Their on-hand sums
  // in one statement too.
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::unordered_map<int64_t, std::pair<std::string, std::string>> partRows;  // name, unit
  partRows.reserve(wanted.size());
  std::vector<int64_t> unread;
  for (int64_t part : wanted) {
    if (auto known = matcher ? matcher->nameAndUnit(part) : std::nullopt)
      partRows.emplace(part, std::move(*known));
    else
      unread.push_back(part);
  }
  if (!unread.empty()) {
    auto rows = store.db->query("SELECT id, name, unit FROM parts WHERE id IN (SELECT value FROM json_each(?))",
                                {Json::idList(unread)});
    for (const auto& r : rows)
      if (auto id = r["id"].int_()) partRows.emplace(*id, std::make_pair(r["name"].string(), r["unit"].string()));
  }
  // Without a held build nothing is reserved: no part needs its own sum of them.
  bool anyHeld = false;
  store.db->each("SELECT 1 FROM builds WHERE status = 'held' LIMIT 1", {}, [&](const SQLCursor&) { anyHeld = true; });
  auto heldOf = [&](int64_t part) { return anyHeld ? Kits::held(store, part) : 0.0; };
  std::unordered_map<int64_t, Stock> stocks;
  auto sums = store.onHandOf(wanted);
  for (int64_t part : wanted) {
    Stock s;
    if (auto it = sums.find(part); it != sums.end()) std::tie(s.onHand, s.about) = it->second;
    if (s.onHand) s.held = heldOf(part);
    stocks.emplace(part, s);
  }
  // Substitutes not on the list are read when first needed.
  auto stockOf = [&](int64_t part) -> const Stock& {
    if (auto it = stocks.find(part); it != stocks.end()) return it->second;
    Stock s;
    std::tie(s.onHand, s.about) = store.onHand(part);
    if (s.onHand) s.held = heldOf(part);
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
