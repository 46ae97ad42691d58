// Reading vendor documents: the three known layouts and table documents.
// Nothing here touches a store, so the fuzz target links only this file and
// the base helpers.

#include "kit/buy/Docs.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "kit/base/Number.h"
#include "kit/base/Table.h"
#include "kit/base/Text.h"
#include "kit/buy/BuyInternal.h"

namespace bc::Docs {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A number a pattern has already cut out: plain decimals only.
std::optional<double> plainNumber(std::string_view text) { return Number::readDouble(text); }

// An amount that may hold grouping commas ("1,000.10").
std::optional<double> amount(std::string_view text) {
  std::string plain(text);
  std::erase(plain, ',');
  return Number::readDouble(plain);
}

// Whether a line holds a blank: a tab or a Unicode space separator.
bool hasBlank(std::string_view text) {
  for (char32_t c : Text::codePoints(text))
    if (c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR) return true;
  return false;
}

// A table cell as a number: currency signs dropped, then read as a typed
// quantity (an approximate mark is ignored); absent when it does not read.
std::optional<double> cellNumber(const std::string& cell) {
  std::string plain = Text::replaceAll(Text::replaceAll(Text::replaceAll(cell, "$", ""), "£", ""), "€", "");
  try {
    return Table::readNumber(plain).first;
  } catch (const Table::NotANumber&) {
    return std::nullopt;
  }
}

// The readers on text already made valid UTF-8, so that match offsets and
// cuts fall on character boundaries.

std::vector<DocLine> digikeyOf(const std::string& text) {
  std::vector<DocLine> out;
  auto items = dkItem().all(text);
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& g = items[i].groups;
    // An item number that does not read as a 64-bit integer (digits of
    // another script, or too many of them) names no line: the item is left out.
    auto row = Number::readInteger(g[1]);
    if (!row) continue;
    size_t end = i + 1 < items.size() ? items[i + 1].start : text.size();
    std::string_view block = std::string_view(text).substr(items[i].start, end - items[i].start);
    DocLine line;
    line.row = *row;
    line.vendorPN = g[5];
    line.qty = plainNumber(g[3]);
    if (auto m = dkMfg().groups(block)) line.mpn = (*m)[1];
    if (auto d = dkDesc().groups(block)) line.name = Text::trimSpaces((*d)[1]);
    if (auto p = dkPrice().groups(block)) line.price = plainNumber((*p)[1]);
    out.push_back(std::move(line));
  }
  return out;
}

std::vector<DocLine> taydaOf(const std::vector<std::string>& lines) {
  std::vector<DocLine> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("SKU:") == std::string::npos) continue;  // no need to ask the expression
    auto sku = taydaSKU().groups(lines[i]);
    if (!sku) continue;
    DocLine line;
    line.row = int64_t(out.size()) + 1;
    line.vendorPN = (*sku)[1];
    for (size_t j = i; j-- > 0;) {
      std::string above = Text::trimSpaces(lines[j]);
      if (!above.empty()) {
        line.name = std::move(above);
        break;
      }
    }
    // Only the first of the two lines below that is not blank is asked.
    for (size_t j = i + 1; j < lines.size() && j <= i + 2; ++j) {
      if (Text::trimSpaces(lines[j]).empty()) continue;
      if (auto q = qtyAmount().groups(lines[j])) {
        line.qty = plainNumber((*q)[1]);
        // An amount that does not convert gives no price, never a price of 0.
        if (line.qty && *line.qty > 0)
          if (auto a = amount((*q)[2])) line.price = BuyInternal::roundTo(*a / *line.qty, 4);
      }
      break;
    }
    out.push_back(std::move(line));
  }
  return out;
}

std::vector<DocLine> invoiceOf(const std::string& text) {
  std::vector<DocLine> out;
  auto head = invoiceHead().all(text);
  if (head.empty()) return out;
  size_t after = head.front().start + head.front().groups[0].size();
  std::vector<std::string> pending;
  for (const std::string& raw : lines(std::string_view(text).substr(after))) {
    std::string line = Text::trimSpaces(raw);
    if (line.empty()) continue;
    std::string lower = Text::lower(line);
    if (startsWith(lower, "subtotal") || startsWith(lower, "grand total")) break;
    auto g = priceQty().groups(line);
    if (!g) {
      pending.push_back(std::move(line));
      continue;
    }
    // A part number broken over lines has no blank in its pieces: they are
    // put together again; the description is what follows them.
    size_t skuLines = 0;
    while (skuLines < pending.size() && !hasBlank(pending[skuLines])) ++skuLines;
    DocLine item;
    item.row = int64_t(out.size()) + 1;
    for (size_t k = 0; k < skuLines; ++k) item.vendorPN += pending[k];
    item.name = Text::join(std::vector<std::string>(pending.begin() + long(skuLines), pending.end()), " ");
    item.qty = plainNumber((*g)[2]);
    item.price = amount((*g)[1]);
    out.push_back(std::move(item));
    pending.clear();
  }
  return out;
}

} // namespace

// ---- Expressions ------------------------------------------------------------------

// Each is made on first use; a function-local static is made once even when
// several threads ask at the same time.
//
// A document is pasted or chosen by anyone, so every expression reads any
// text in time linear in its length, and reads what the plain form shown
// above each reads:
// - a line's own leading blanks are white space but no line break
//   ([^\S and the breaks]), so a try at every line start no longer runs on
//   over all the empty lines that follow;
// - where tries from many starting points would run over the same
//   characters, a start sure to end as an earlier one did is cut short;
// - a class that repeats is in brackets ([\s], [\d], [^\s]) and repeats
//   greedily: ICU steps through such a run keeping one place to come back
//   to, where for \s+, \d+, {4,} or a possessive run it keeps one per
//   character and, past some 100,000 of them, gives up as if nothing
//   matched. For the same reason the lazy runs repeat one character at a
//   time.
// ICU's line breaks (where ^ and $ match under (?m), and what . does not
// take) are \n, \x0B, \f, \r, \x85, \x2028 and \x2029; \s is those and the
// blanks.

const Pattern& dkItem() {
  // (?m)^\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+PART:\s*(\S+). The groups are the
  // same; the whole match begins at the item's own line, not at the first of
  // the empty lines before it (so those lines end the item before instead).
  static const Pattern p(
      R"((?m)^[^\S\n\x{0B}\f\r\x{85}\x{2028}\x{2029}]*([\d]+)[\s]+([\d]+)[\s]+([\d]+)[\s]+([\d]+)[\s]+PART:[\s]*([^\s]+))");
  return p;
}
const Pattern& dkMfg() {
  // MFG\s*:\s*[^\n/]*?/\s*(\S+), where "on the same line" means up to the
  // next line break of any kind, not only a line feed, so a carriage return
  // or a page break ends the line too. Group 1 is the same. The blanks after
  // the colon are all taken at once (giving some back leads to the same
  // slash), and a later "MFG" and colon before the slash ends the try: the
  // try from that later MFG reaches the same slash, so the whole match
  // begins at the last MFG before the slash rather than the first.
  static const Pattern p(
      R"(MFG[\s]*:[\s]*(?![\s])(?:(?!MFG[\s]*:)[^\n\x{0B}\f\r\x{85}\x{2028}\x{2029}/])*?/[\s]*([^\s]+))");
  return p;
}
const Pattern& dkDesc() {
  // (?m)DESC:\s*(.+?)(?=\s+TARIFF\b|\s+MFG\s*:|\s+\d+\.\d{4,}\s|\s*$), the
  // same match. The look ahead can only hold before white space or at the
  // end, which is asked first. Inside a run of blanks it ends as it does at
  // the run's first blank, so it is asked there only; past the run, where
  // all that is left is line breaks, it holds as \s*$ does.
  static const Pattern p(
      R"((?m)DESC:[\s]*(.+?)(?=[\s]|\z)(?=(?<![^\S\n\x{0B}\f\r\x{85}\x{2028}\x{2029}])(?:[\s]+(?:TARIFF\b|MFG[\s]*:|[\d]+\.[\d]{4}[\d]*[\s])|[\s]*$)|[\n\x{0B}\f\r\x{85}\x{2028}\x{2029}]*\z))");
  return p;
}
const Pattern& dkPrice() {
  // (\d+\.\d{4,})\s+(\d+\.\d{2})\b, the same match: it can only begin where
  // a run of digits begins, so it is not tried again inside one.
  static const Pattern p(R"((?<![\d])([\d]+\.[\d]{4}[\d]*)[\s]+([\d]+\.[\d]{2})\b)");
  return p;
}
const Pattern& taydaSKU() {
  // ^\s*SKU:\s*(\S+)\s*$
  static const Pattern p(R"(^[\s]*SKU:[\s]*([^\s]+)[\s]*$)");
  return p;
}
const Pattern& qtyAmount() {
  // ^\s*(\d+)\s+\$?([\d,]+\.\d+)\s*$
  static const Pattern p(R"(^[\s]*([\d]+)[\s]+\$?([\d,]+\.[\d]+)[\s]*$)");
  return p;
}
const Pattern& invoiceHead() {
  // (?m)^\s*SKU\s+Name\s+Price\s+Qty\s*$; it ends where that does, and
  // begins at the head's own line (see dkItem).
  static const Pattern p(R"((?m)^[^\S\n\x{0B}\f\r\x{85}\x{2028}\x{2029}]*SKU[\s]+Name[\s]+Price[\s]+Qty[\s]*$)");
  return p;
}
const Pattern& priceQty() {
  // ^\s*\$?([\d,]+\.\d+)\s+(\d+)\s*$
  static const Pattern p(R"(^[\s]*\$?([\d,]+\.[\d]+)[\s]+([\d]+)[\s]*$)");
  return p;
}

std::optional<std::vector<std::string>> groups(const Pattern& pattern, std::string_view text) {
  return pattern.groups(text);
}

// ---- Recognising ------------------------------------------------------------------

std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0, i = 0;
  auto cut = [&](size_t breakLength) {
    out.emplace_back(text.substr(start, i - start));
    i += breakLength;
    start = i;
  };
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      cut(i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1);
    } else if (c == '\n' || c == '\v' || c == '\f') {
      cut(1);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      cut(2);  // NEL
    } else if (c == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      cut(3);  // line and paragraph separators
    } else {
      ++i;
    }
  }
  out.emplace_back(text.substr(start));
  return out;
}

std::pair<std::string, std::vector<DocLine>> recognize(std::string_view input) {
  if (input.size() > largestText) throw TooLarge();
  const std::string text = Text::validUTF8(input);
  // Each expression is asked only where the text holds a word it needs:
  // asking costs more than looking for the word, on every line of a long text.
  auto holds = [](std::string_view in, std::string_view word) { return in.find(word) != std::string_view::npos; };
  if (holds(text, "PART:") && dkItem().groups(text)) return {"digikey_ack", digikeyOf(text)};
  const std::vector<std::string> split = lines(text);
  auto any = [&](const Pattern& p, std::string_view word) {
    return std::any_of(split.begin(), split.end(),
                       [&](const std::string& l) { return holds(l, word) && p.groups(l).has_value(); });
  };
  if (any(taydaSKU(), "SKU:") && any(qtyAmount(), ".")) return {"tayda_email", taydaOf(split)};
  if (holds(text, "Qty") && invoiceHead().groups(text)) return {"invoice_sku", invoiceOf(text)};
  return {"table", {}};
}

std::vector<DocLine> digikey(std::string_view text) { return digikeyOf(Text::validUTF8(text)); }
std::vector<DocLine> tayda(std::string_view text) { return taydaOf(lines(Text::validUTF8(text))); }
std::vector<DocLine> invoice(std::string_view text) { return invoiceOf(Text::validUTF8(text)); }

// ---- Tables -------------------------------------------------------------------------

std::map<std::string, std::string> guessColumns(const std::vector<std::string>& headers,
                                                const std::map<std::string, std::string>& fields) {
  std::optional<std::string> shipped;
  for (const std::string& h : headers)
    if (Table::squash(h).find("shipped") != std::string::npos) {
      shipped = h;
      break;
    }
  std::map<std::string, std::string> guess = Table::guessColumns(headers, fields);
  std::map<std::string, std::string> out;
  for (const std::string& h : headers) {
    const std::string& target = guess[h];
    bool role = std::find(targets.begin(), targets.end(), target) != targets.end();
    // Only the shipped quantity counts when a document has one.
    if (!role || (shipped && target == "qty" && h != *shipped))
      out[h] = "skip";
    else
      out[h] = target;
  }
  if (shipped) out[*shipped] = "qty";
  return out;
}

std::vector<DocLine> read(const std::vector<std::vector<std::string>>& rows,
                          const std::map<std::string, std::string>& mapping) {
  std::vector<DocLine> out;
  if (rows.size() < 2) return out;
  const std::vector<std::string>& header = rows.front();
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    DocLine line;
    line.row = int64_t(r) + 1;
    for (size_t c = 0; c < header.size() && c < row.size(); ++c) {
      auto role = mapping.find(header[c]);
      if (role == mapping.end()) continue;
      std::string cell = Text::trimSpaces(row[c]);
      if (role->second == "vendor_pn") {
        line.vendorPN = std::move(cell);
      } else if (role->second == "mpn") {
        line.mpn = std::move(cell);
      } else if (role->second == "name") {
        line.name = std::move(cell);
      } else if (role->second == "qty") {
        line.qty = cellNumber(cell);
      } else if (role->second == "price") {
        line.price = cellNumber(cell);
      }
    }
    if (!line.vendorPN.empty() || !line.mpn.empty() || !line.name.empty()) out.push_back(std::move(line));
  }
  return out;
}

} // namespace bc::Docs
