#include "kit/base/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kit/base/Text.h"

namespace bc::Json {

std::string compact(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string compactEscapingSlashes(const json& value) {
  // A "/" can only stand inside a string in JSON text, so replacing every one is safe.
  return Text::replaceAll(compact(value), "/", "\\/");
}

std::string pretty(const json& value) { return value.dump(2, ' ', false, json::error_handler_t::replace); }

std::optional<json> parse(std::string_view text) {
  json j = json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::string idList(const std::vector<int64_t>& ids) {
  std::string list = "[";
  for (int64_t id : ids) {
    if (list.size() > 1) list += ',';
    appendInteger(list, id);
  }
  return list + "]";
}

json image(const SQLRow& row) {
  json j = json::object();
  for (size_t i = 0; i < row.size(); ++i) {
    const SQLValue& v = row.value(i);
    switch (v.kind()) {
      case SQLValue::Kind::int_: j[row.name(i)] = *v.int_(); break;
      case SQLValue::Kind::real: {
        double d = *v.double_();
        // Not-finite reals have no JSON number; write them as null.
        j[row.name(i)] = std::isfinite(d) ? json(d) : json(nullptr);
        break;
      }
      case SQLValue::Kind::text: j[row.name(i)] = v.string(); break;
      default: j[row.name(i)] = nullptr; break;
    }
  }
  return j;
}

namespace {

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF):
// exactly what the library's writer copies through unchanged.
bool strictUTF8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (size_t(end - p) <= n) return false;
    if (p[1] < lo || p[1] > hi) return false;
    for (size_t i = 2; i <= n; ++i)
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    p += n + 1;
  }
  return true;
}

} // namespace

namespace {

// Whether any of the eight bytes of w is below 0x20, at 0x80 or above, a
// quote or a backslash: the bytes a JSON text cannot hold as they are.
// (Each test sets a byte's top bit exactly for the bytes it looks for,
// with no carry between bytes once bytes of 0x80 and above are set apart.)
bool anyNotPlain(uint64_t w) {
  constexpr uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
  const uint64_t low7 = w & ~high;
  auto equalTo = [&](uint8_t c) { return (((low7 ^ (ones * c)) | high) - ones) ^ high; };
  uint64_t below20 = ((low7 | high) - ones * 0x20) ^ high;
  return ((w | below20 | equalTo('"') | equalTo('\\')) & high) != 0;
}

} // namespace

bool appendPlain(std::string& out, std::string_view s) {
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (anyNotPlain(w)) return false;
  }
  for (; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return false;
  }
  out += '"';
  out.append(s);
  out += '"';
  return true;
}

void appendString(std::string& out, std::string_view s) {
  // Most texts are plain ASCII that needs no escape: copied as they are.
  if (appendPlain(out, s)) return;
  if (!strictUTF8(s)) {
    // Invalid bytes are replaced the library's own way.
    out += compact(json(std::string(s)));
    return;
  }
  static const char hex[] = "0123456789abcdef";
  out += '"';
  size_t plain = 0;  // start of the run not yet copied
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + plain, i - plain);
    plain = i + 1;
    out += '\\';
    switch (c) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '\b': out += 'b'; break;
      case '\t': out += 't'; break;
      case '\n': out += 'n'; break;
      case '\f': out += 'f'; break;
      case '\r': out += 'r'; break;
      default:
        out += "u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
        break;
    }
  }
  out.append(s.data() + plain, s.size() - plain);
  out += '"';
}

void appendNumber(std::string& out, double v) {
  // A whole number below 10^15 is written by the library as its digits and
  // ".0" (its shortest digits are those of the integer, and its layout puts
  // up to 15 of them before the point), which is written here without the
  // library; every other number is written by the library itself.
  if (v == std::trunc(v) && std::fabs(v) < 1e15) {
    if (std::signbit(v)) out += '-';
    appendInteger(out, int64_t(std::fabs(v)));
    out += ".0";
    return;
  }
  out += json(v).dump();
}

void appendInteger(std::string& out, int64_t v) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  out.append(buffer, end);
}

std::string compactImage(const SQLRow& row) {
  // Columns in ascending byte order of their names; of equal names the later
  // column wins, as it does when the object is built.
  const size_t n = row.size();
  size_t fixed[32];
  std::vector<size_t> grown;
  size_t* order = fixed;
  if (n > 32) {
    grown.resize(n);
    order = grown.data();
  }
  for (size_t i = 0; i < n; ++i) order[i] = i;
  bool sorted = true;
  for (size_t i = 1; i < n && sorted; ++i) sorted = row.name(i - 1) < row.name(i);
  if (!sorted) std::stable_sort(order, order + n, [&](size_t a, size_t b) { return row.name(a) < row.name(b); });

  std::string out;
  out.reserve(64 + 24 * n);
  out += '{';
  bool first = true;
  for (size_t k = 0; k < n; ++k) {
    size_t i = order[k];
    if (k + 1 < n && row.name(order[k + 1]) == row.name(i)) continue;
    if (!first) out += ',';
    first = false;
    appendString(out, row.name(i));
    out += ':';
    const SQLValue& v = row.value(i);
    switch (v.kind()) {
      case SQLValue::Kind::int_: appendInteger(out, *v.int_()); break;
      case SQLValue::Kind::real: {
        double d = *v.double_();
        if (!std::isfinite(d))
          out += "null";
        else
          appendNumber(out, d);
        break;
      }
      case SQLValue::Kind::text: appendString(out, v.textView()); break;
      default: out += "null"; break;
    }
  }
  out += '}';
  return out;
}

} // namespace bc::Json
