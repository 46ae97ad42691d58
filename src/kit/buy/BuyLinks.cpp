// Links out of the program: vendor search pages and carrier tracking pages,
// the whole-text pattern match they use, and today's local date.

#include <memory>

#include <unicode/regex.h>

#include "kit/base/Clock.h"
#include "kit/buy/Buy.h"
#include "kit/buy/BuyInternal.h"

namespace bc {

// An absent result means no vendor row, while a row without a template comes back with an empty
// search text; both end in an empty link. A by_words that yields no integer, such as NULL, differs
// from 0 and so counts as searching by words.
std::optional<BuyInternal::VendorSearch> BuyInternal::vendorSearch(Store& store, int64_t vendor) {
  auto rows = store.db->query("SELECT search, by_words FROM vendors WHERE id = ?", {vendor});
  if (rows.empty()) return std::nullopt;
  return VendorSearch{rows.front()["search"].string(),
                      rows.front()["by_words"].int_() != std::optional<int64_t>(0)};
}

std::string BuyInternal::linkFor(const VendorSearch& vendor, const std::string& name, const std::string& package,
                                 const std::string& mpn, const std::function<std::string()>& vendorPN) {
  if (vendor.search.empty()) return "";
  std::string term;
  if (vendor.byWords) {
    // The package is looked for anywhere in the name, ignoring case: "Resistor 0603" with package
    // "0603" stays as it is, while "LM358" with "SOIC-8" becomes "LM358 SOIC-8".
    if (package.empty() || Text::lower(name).find(Text::lower(package)) != std::string::npos)
      term = name;
    else
      term = name + " " + package;
  } else {
    std::string number = vendorPN();
    term = !number.empty() ? number : !mpn.empty() ? mpn : name;
  }
  // Only the term is encoded. The template goes out as stored, so one without "{q}" gives the same
  // link for every part.
  return Text::replaceAll(vendor.search, "{q}", Buy::encode(term));
}

namespace Buy {

std::string searchLink(Store& store, int64_t part, int64_t vendor, std::optional<int64_t> pack) {
  auto found = BuyInternal::vendorSearch(store, vendor);
  if (!found || found->search.empty()) return "";
  auto partRow = store.row("parts", "id = ?", {part});
  auto column = [&](const char* name) { return partRow ? (*partRow)[name].string() : std::string(); };
  // A given pack is read by its id alone, even when it is gone; without one, the vendor's live
  // pack with the lowest id counts. If that pack's number is empty, linkFor goes on to the mpn,
  // not to another pack.
  return BuyInternal::linkFor(*found, column("name"), column("package"), column("mpn"), [&] {
    auto packs = pack ? store.db->query("SELECT vendor_pn FROM packs WHERE id = ?", {*pack})
                      : store.db->query("SELECT vendor_pn FROM packs WHERE part = ? AND vendor = ? AND gone = 0 "
                                        "ORDER BY id",
                                        {part, vendor});
    return packs.empty() ? std::string() : packs.front()["vendor_pn"].string();
  });
}

std::string encode(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    // A plain char may be signed, and a byte from 0x80 up would then give a negative index into
    // hex. As unsigned, "é" (C3 A9) becomes "%C3%A9".
    auto b = static_cast<unsigned char>(c);
    bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                 b == '.' || b == '_' || b == '~';
    if (plain) {
      out += c;
    } else if (b == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 0xF];
    }
  }
  return out;
}

std::string trackingLink(std::string_view tracking) {
  std::u32string kept;
  for (char32_t c : Text::codePoints(tracking))
    if (!Text::isWhitespace(c)) kept += c;
  std::string number = Text::upper(Text::fromCodePoints(kept));

  struct Carrier {
    const char* pattern;
    const char* page;
  };
  static const Carrier carriers[] = {
      {"1Z[0-9A-Z]{16}", "https://www.ups.com/track?tracknum="},
      {"9[0-9]{15,25}|[A-Z]{2}[0-9]{9}US", "https://tools.usps.com/go/TrackConfirmAction?tLabels="},
      {"[0-9]{12}|[0-9]{15}", "https://www.fedex.com/fedextrack/?trknbr="},
  };
  // The first form that fits wins. Twelve digits starting with 9 go to FedEx, since the USPS form
  // needs at least 16. A number that fits holds only ASCII letters and digits, so it needs no
  // encoding.
  for (const Carrier& c : carriers)
    if (full(c.pattern, number)) return c.page + number;
  return "";
}

// The group keeps both anchors on every alternative: without it, "[0-9]{12}|[0-9]{15}" would
// accept 13 digits through its first half.
bool full(std::string_view pattern, std::string_view text) {
  // "\z" is the very end: ICU's "$" also matches before a final line break.
  std::string wrapped = "^(?:" + std::string(pattern) + ")\\z";
  UErrorCode status = U_ZERO_ERROR;
  UParseError where;
  auto u = [](std::string_view s) { return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size()))); };
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(u(wrapped), 0, where, status));
  if (U_FAILURE(status) || !compiled) return false;
  // The matcher refers to this string and to the compiled pattern without copying them, so both
  // are declared before it and outlive it.
  icu::UnicodeString subject = u(text);
  std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(subject, status));
  if (U_FAILURE(status) || !m) return false;
  bool found = m->find(status);
  return U_SUCCESS(status) && found;
}

std::string today() { return Clock::localDay(Clock::now()); }

} // namespace Buy
} // namespace bc
