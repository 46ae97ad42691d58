// Component values, reference kinds and packages.

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "kit/stock/Check.h"
#include "kit/base/Pattern.h"
#include "kit/base/Data.h"
#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "kit/base/SQLite.h"
#include "kit/base/Text.h"

namespace bc::Check {

// ---- Values

namespace {

// A number that overflowed with its prefix reads as nothing: an infinite
// value would be "the same" as every finite one.
std::optional<ReadValue> readValue(std::optional<std::string> kind, double number) {
  if (!std::isfinite(number)) return std::nullopt;
  return ReadValue{std::move(kind), number};
}

// The letter stands where the decimal point would be, so "4k7" splits into 4, k and 7. Digits are
// required on both sides; "4k" is left to plainPattern().
const Pattern& rkmPattern() {
  static const Pattern p("^([0-9]+)([pnumkKMGR])([0-9]+)$");
  return p;
}

const Pattern& plainPattern() {
  static const Pattern p("^([0-9]+(?:\\.[0-9]+)?)(meg|[pnumkKMG])?(ohms|ohm|\u03A9|[rRfFhH])?$");
  return p;
}

// With no end anchor, a list such as "R1, R2" is read by its first reference alone.
const Pattern& refPattern() {
  static const Pattern p("^\\s*([A-Za-z]+)[0-9]");
  return p;
}

} // namespace


// Case matters: "m" is 1e-3 and "M" is 1e6. Each prefix the two value patterns accept, "R" aside,
// needs an entry here, because value() looks them up with at(), which throws on a missing key.
const std::map<std::string, double>& prefix() {
  static const std::map<std::string, double> table = {{"p", 1e-12}, {"n", 1e-9}, {"u", 1e-6}, {"m", 1e-3}, {"k", 1e3},
                                                      {"K", 1e3},   {"M", 1e6},  {"G", 1e9},  {"meg", 1e6}};
  return table;
}

// Tries three forms in turn: a letter as decimal point, a three-digit capacitor code, then a plain
// number with optional prefix and unit. The hint supplies the kind when the text names none; a
// unit in the text overrides it.
std::optional<ReadValue> value(std::string_view text, const std::optional<std::string>& hint) {
  std::string s = Text::trimSpaces(text);
  // The micro sign and the Greek letter mu are different code points that look alike; both become
  // "u", the only micro prefix the patterns know.
  s = Text::replaceAll(s, "\u00B5", "u");
  s = Text::replaceAll(s, "\u03BC", "u");
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  // Every form begins with an ASCII digit; the rest need no pattern.
  if (s.empty() || s[0] < '0' || s[0] > '9') return std::nullopt;

  if (auto g = rkmPattern().groups(s)) {
    // "4k7" is rebuilt as "4.7" and multiplied by 1e3, giving 4700.
    auto number = Number::readDouble((*g)[1] + "." + (*g)[3]);
    if (!number) return std::nullopt;
    const std::string& letter = (*g)[2];
    if (letter == "R") return ReadValue{"ohm", *number};
    return readValue(hint, *number * prefix().at(letter));
  }

  // This must come before the plain form, which would read "104" as 104 farads. Here it is 10
  // followed by 4 zeros in picofarads, or 1e-7 farad; likewise "100" is 10 pF, not 100.
  if (hint && *hint == "farad" && s.size() == 3 && Text::isASCIIDigits(s)) {
    double d = double((s[0] - '0') * 10 + (s[1] - '0'));
    double scale = 1;
    for (int e = s[2] - '0'; e > 0; --e) scale *= 10;
    return ReadValue{std::string("farad"), d * scale * 1e-12};
  }

  auto g = plainPattern().groups(s);
  if (!g) return std::nullopt;
  auto number = Number::readDouble((*g)[1]);
  if (!number) return std::nullopt;
  std::optional<std::string> kind = hint;
  // Only the unit is lower-cased, which also turns the capital omega into the small one tested
  // below. The prefix keeps its case, since "m" and "M" differ.
  std::string unit = Text::lower((*g)[3]);
  if (unit == "ohm" || unit == "ohms" || unit == "\u03C9" || unit == "r")
    kind = "ohm";
  else if (unit == "f")
    kind = "farad";
  else if (unit == "h")
    kind = "henry";
  double multiplier = (*g)[2].empty() ? 1.0 : prefix().at((*g)[2]);
  return readValue(kind, *number * multiplier);
}

bool sameValue(const std::optional<ReadValue>& a, const std::optional<ReadValue>& b) {
  if (!a || !b) return false;
  if (a->kind && b->kind && *a->kind != *b->kind) return false;
  return std::fabs(a->value - b->value) <= 1e-6 * std::max(std::fabs(a->value), std::fabs(b->value));
}

// The whole run of letters before the first digit must be R, C or L in either case, so "c3" gives
// "farad" but "RN1" gives nothing.
std::optional<std::string> refKind(std::string_view refs) {
  auto g = refPattern().groups(refs);
  if (!g) return std::nullopt;
  std::string letters = (*g)[1];
  for (char& c : letters)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (letters == "R") return "ohm";
  if (letters == "C") return "farad";
  if (letters == "L") return "henry";
  return std::nullopt;
}

// ---- Packages

namespace {

// "packages.json" read and its patterns compiled, once.
struct Vocabulary {
  std::vector<std::string> families;  // longest first, then by code points
  std::vector<std::string> chips;     // file order
  // Maps a family as matched in upper-cased text to the name package() returns for it.
  std::map<std::string, std::string> same;
  std::unique_ptr<Pattern> familyRE, familyFull, chipRE;  // absent for an empty list
  std::optional<std::string> problem;
};

// One element that is not a string rejects the whole list, rather than leaving it shorter.
std::optional<std::vector<std::string>> textList(const Json::json& j) {
  if (!j.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& e : j) {
    if (!e.is_string()) return std::nullopt;
    out.push_back(e.get<std::string>());
  }
  return out;
}

// No families, chips, synonyms or patterns: the family and chip steps are skipped.
std::shared_ptr<const Vocabulary> emptied(std::shared_ptr<Vocabulary> v) {
  auto empty = std::make_shared<Vocabulary>();
  empty->problem = std::move(v->problem);
  return empty;
}

std::shared_ptr<const Vocabulary> loadVocabulary() {
  auto v = std::make_shared<Vocabulary>();
  auto text = Data::file("packages.json");
  std::optional<Json::json> j = text ? Json::parse(*text) : std::nullopt;
  if (!text) {
    v->problem = "packages.json is missing";
  } else if (!j || !j->is_object()) {
    v->problem = "packages.json is not a JSON object";
  } else {
    std::vector<std::string> bad;
    auto families = j->contains("families") ? textList((*j)["families"]) : std::nullopt;
    auto chips = j->contains("chips") ? textList((*j)["chips"]) : std::nullopt;
    if (families) v->families = *families; else bad.push_back("families");
    if (chips) v->chips = *chips; else bad.push_back("chips");
    bool sameOK = j->contains("same") && (*j)["same"].is_object();
    // Every synonym is checked before the first is copied, so one bad value marks the whole table
    // unusable.
    if (sameOK)
      for (const auto& [from, to] : (*j)["same"].items()) sameOK = sameOK && to.is_string();
    if (sameOK)
      for (const auto& [from, to] : (*j)["same"].items()) v->same[from] = to.get<std::string>();
    else
      bad.push_back("same");
    if (!bad.empty()) v->problem = "packages.json lacks a usable \"" + Text::join(bad, "\", \"") + "\"";
  }

  // A file that cannot be used whole is not used at all.
  if (v->problem) return emptied(std::move(v));

  // Lengths count characters (a letter with a combining mark is one).
  auto length = [](const std::string& s) { return Text::graphemeCount(s); };
  std::stable_sort(v->families.begin(), v->families.end(), [&](const std::string& a, const std::string& b) {
    size_t la = length(a), lb = length(b);
    if (la != lb) return la > lb;
    return Text::codePoints(a) < Text::codePoints(b);
  });
  // Sorted as a copy, so that v->chips keeps its file order.
  std::vector<std::string> chipOrder = v->chips;
  std::stable_sort(chipOrder.begin(), chipOrder.end(),
                   [&](const std::string& a, const std::string& b) { return length(a) > length(b); });

  // An empty alternation would match bare digits, so an empty list has no pattern.
  try {
    if (!v->families.empty()) {
      // Entries are joined unescaped and act as pattern text. A capturing group inside one would
      // shift the number out of group 2, where package() reads it.
      std::string alternatives = Text::join(v->families, "|");
      // The hyphen lies outside both groups, so "SOT-23" and "SOT23" give the same family and
      // number. The lookbehind keeps a family from matching in the middle of a longer run of
      // capitals.
      v->familyRE = std::make_unique<Pattern>("(?<![A-Z])(" + alternatives + ")-?([0-9]+)");
      v->familyFull = std::make_unique<Pattern>("^(" + alternatives + ")-?([0-9]+)$");
    }
    if (!chipOrder.empty())
      v->chipRE = std::make_unique<Pattern>("(?<![0-9])(" + Text::join(chipOrder, "|") + ")(?![0-9])");
  } catch (const SQLError&) {
    v->problem = "packages.json holds an entry that is no valid pattern";
    return emptied(std::move(v));
  }
  return v;
}

std::mutex vocabularyLock;
std::shared_ptr<const Vocabulary> loadedVocabulary;

// The lock is held through the load, so simultaneous first callers read the file once. Callers
// keep their own shared pointer, which stays valid if reloadPackages() runs meanwhile.
std::shared_ptr<const Vocabulary> vocabulary() {
  std::lock_guard guard(vocabularyLock);
  if (!loadedVocabulary) loadedVocabulary = loadVocabulary();
  return loadedVocabulary;
}

} // namespace

std::optional<std::string> packagesProblem() { return vocabulary()->problem; }

// Nothing is read here; the next call that needs the vocabulary loads it. A failed load is kept
// too, so a repaired file is noticed only after this call.
void reloadPackages() {
  std::lock_guard guard(vocabularyLock);
  loadedVocabulary.reset();
}

// Reduces a package name to a short comparable form: family plus number if one is found, else a
// chip size, else just the letters and digits. With SOIC as a listed family and no synonym,
// "Lib:SOIC-8_Wide" becomes "SOIC8".
std::string package(std::string_view text) {
  auto v = vocabulary();
  std::string s = Text::upper(text);
  // Whatever precedes the first colon is dropped, so a family name in that prefix cannot match.
  if (auto colon = s.find(':'); colon != std::string::npos) s.erase(0, colon + 1);
  if (v->familyRE) {
    if (auto g = v->familyRE->groups(s)) {
      auto same = v->same.find((*g)[1]);
      return (same != v->same.end() ? same->second : (*g)[1]) + (*g)[2];
    }
  }
  if (v->chipRE) {
    if (auto g = v->chipRE->groups(s)) return (*g)[1];
  }
  std::u32string kept;
  for (char32_t c : Text::codePoints(s))
    if (Text::isLetterOrNumeric(c)) kept.push_back(c);
  return Text::fromCodePoints(kept);
}

// Stricter than package(), which finds a family or chip anywhere in the text: here the whole word
// must be one, and no colon prefix is removed. With an empty vocabulary nothing is a package.
bool isPackage(std::string_view word) {
  auto v = vocabulary();
  std::string s = Text::upper(word);
  if (std::find(v->chips.begin(), v->chips.end(), s) != v->chips.end()) return true;
  if (!v->familyFull) return false;
  // The family and its number make up the whole word, not all but a final line terminator.
  auto g = v->familyFull->groups(s);
  return g && (*g)[0] == s;
}

} // namespace bc::Check
