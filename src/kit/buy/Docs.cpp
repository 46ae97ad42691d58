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

const Pattern& dkItem() {
  static const Pattern p(R"((?m)^\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+PART:\s*(\S+))");
  return p;
}
const Pattern& dkMfg() {
  // "On the same line": the slash is looked for up to the next line break of
  // any kind, not only a line feed, so a carriage return or a page break
  // ends the line too.
  static const Pattern p(R"(MFG\s*:\s*[^\n\r\x{0B}\x{0C}\x{85}\x{2028}\x{2029}/]*?/\s*(\S+))");
  return p;
}
const Pattern& dkDesc() {
  static const Pattern p(R"((?m)DESC:\s*(.+?)(?=\s+TARIFF\b|\s+MFG\s*:|\s+\d+\.\d{4,}\s|\s*$))");
  return p;
}
const Pattern& dkPrice() {
  static const Pattern p(R"((\d+\.\d{4,})\s+(\d+\.\d{2})\b)");
  return p;
}
const Pattern& taydaSKU() {
  static const Pattern p(R"(^\s*SKU:\s*(\S+)\s*$)");
  return p;
}
const Pattern& qtyAmount() {
  static const Pattern p(R"(^\s*(\d+)\s+\$?([\d,]+\.\d+)\s*$)");
  return p;
}
const Pattern& invoiceHead() {
  static const Pattern p(R"((?m)^\s*SKU\s+Name\s+Price\s+Qty\s*$)");
  return p;
}
const Pattern& priceQty() {
  static const Pattern p(R"(^\s*\$?([\d,]+\.\d+)\s+(\d+)\s*$)");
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
  const std::string text = Text::validUTF8(input);
  if (dkItem().groups(text) && text.find("PART:") != std::string::npos) return {"digikey_ack", digikeyOf(text)};
  const std::vector<std::string> split = lines(text);
  auto any = [&](const Pattern& p) {
    return std::any_of(split.begin(), split.end(), [&](const std::string& l) { return p.groups(l).has_value(); });
  };
  if (any(taydaSKU()) && any(qtyAmount())) return {"tayda_email", taydaOf(split)};
  if (invoiceHead().groups(text)) return {"invoice_sku", invoiceOf(text)};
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
