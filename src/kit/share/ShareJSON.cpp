/*
 * Walks a JSON text once with a cursor that moves forward through it, checking the syntax as it
 * goes. A caller alternates enter() and member() or item() with one call that reads or skips a
 * value. value() builds nested values by mutual recursion with array() and object(), while skip()
 * checks the same grammar and keeps nothing. The methods share the cursor p_, the stack started_
 * and the first fault, and a fault moves the cursor to the end so that the loops above it stop.
 * readJSON() runs the whole sequence: one value, then end().
 */
#include "kit/share/ShareJSON.h"

#include <charconv>
#include <cmath>

#include "kit/base/Number.h"
#include "kit/base/Text.h"

namespace bc::Share {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Expects a code point up to 0x10FFFF that is no surrogate, which string() has made sure of before
// the call. Example: 0x20AC takes the three-byte branch and gives E2 82 AC.
void appendUTF8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

} // namespace

JSONReader::JSONReader(std::string_view text)
    : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {
  // A byte order mark at the start is skipped, as the parser skips it.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") p_ += 3;
}

// Returns false so that callers can fail and return in one statement. The first fault stands, so
// an outer method may report its own on top without hiding the cause. The position counts from
// begin_, a skipped byte order mark included.
bool JSONReader::fail(std::string what, const char* at) {
  if (fault_.empty()) fault_ = std::move(what) + " at byte " + Number::integer(int64_t(at - begin_));
  p_ = end_;
  return false;
}

void JSONReader::space() {
  while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
}

bool JSONReader::take(char c) {
  if (p_ == end_ || *p_ != c) return false;
  ++p_;
  return true;
}

JSONReader::Kind JSONReader::next() {
  space();
  // Only blanks are consumed here. The cursor stays on the value's first character, so next() can
  // be called again and the method that reads the value still finds it.
  if (failed() || p_ == end_) return Kind::bad;
  switch (*p_) {
    case '{': return Kind::object;
    case '[': return Kind::array;
    case '"': return Kind::string;
    case 't':
    case 'f':
    case 'n': return Kind::literal;
    default: return *p_ == '-' || isDigit(*p_) ? Kind::number : Kind::bad;
  }
}

bool JSONReader::enter() {
  Kind k = next();
  if (k != Kind::object && k != Kind::array) return fail("an object or array expected");
  ++p_;
  started_.push_back(false);
  return true;
}

// After true, exactly one value must be read or skipped before the next call, which expects a
// comma or the closing brace. False means either the end or a fault; failed() tells them apart.
bool JSONReader::member(std::string& name) {
  if (failed() || started_.empty()) return false;
  space();
  if (take('}')) {
    started_.pop_back();
    return false;
  }
  // The closing brace was tried before the comma, and after a comma a quote must follow, so
  // {"a":1,} is a fault.
  if (started_.back() && !take(',')) return fail("a character where \",\" or \"}\" should come");
  started_.back() = true;
  space();
  if (p_ == end_ || *p_ != '"') return fail("an object member without a name in quotes");
  if (!string(name)) return false;
  space();
  if (!take(':')) return fail("a member name without \":\" after it");
  return true;
}

bool JSONReader::item() {
  if (failed() || started_.empty()) return false;
  space();
  if (take(']')) {
    started_.pop_back();
    return false;
  }
  // In [1,] the comma is taken and true returned; the fault comes from the value read next, which
  // finds "]" where a value should start.
  if (started_.back() && !take(',')) return fail("a character where \",\" or \"]\" should come");
  started_.back() = true;
  return true;
}

bool JSONReader::hex4(uint32_t& out) {
  if (end_ - p_ < 4) return fail("a \\u escape without four hexadecimal digits");
  out = 0;
  for (int i = 0; i < 4; ++i, ++p_) {
    const char c = *p_;
    uint32_t d;
    if (isDigit(c))
      d = uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = uint32_t(c - 'A' + 10);
    else
      return fail("a \\u escape without four hexadecimal digits");
    // Each digit shifts the earlier ones up by four bits: "20AC" goes 2, 32, 522, 8364, which is
    // 0x20AC.
    out = out * 16 + d;
  }
  return true;
}

// Works run by run, a run being the bytes up to a quote, a backslash or a control character.
// Nothing is copied until the first escape. The view handed out lasts only as long as the text or,
// after an escape, as long as scratch stays unchanged.
bool JSONReader::string(std::string_view& out, std::string& scratch) {
  space();
  if (failed() || p_ == end_ || *p_ != '"') return fail("a string expected");
  const char* const quote = p_++;
  const char* const start = p_;
  bool escaped = false;
  scratch.clear();
  for (;;) {
    const char* run = p_;
    bool ascii = true;
    unsigned char c = 0;
    while (p_ < end_) {
      // As a signed char, a byte from 0x80 up would be negative and pass for a control character
      // below.
      c = static_cast<unsigned char>(*p_);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ascii = ascii && c < 0x80;
      ++p_;
    }
    // Must come before the tests of c: when the text runs out, c still holds the last byte of the
    // run and not one that ended it.
    if (p_ == end_) return fail("a string that does not end", quote);
    // Escapes give whole characters, so each run between them is whole too.
    if (!ascii && !Text::isValidUTF8(std::string_view(run, size_t(p_ - run))))
      return fail("bytes that are not UTF-8 in a string", quote);
    if (c < 0x20) return fail("a control character in a string", p_);
    if (escaped) scratch.append(run, size_t(p_ - run));
    if (c == '"') {
      out = escaped ? std::string_view(scratch) : std::string_view(start, size_t(p_ - start));
      ++p_;
      return true;
    }
    // A backslash.
    if (!escaped) {
      // The first escape copies all that came before it, this run included; later runs are
      // appended at the top of the loop.
      escaped = true;
      scratch.assign(start, size_t(p_ - start));
    }
    const char* const escape = p_++;
    if (p_ == end_) return fail("a string that does not end", quote);
    switch (*p_++) {
      case '"': scratch += '"'; break;
      case '\\': scratch += '\\'; break;
      case '/': scratch += '/'; break;
      case 'b': scratch += '\b'; break;
      case 'f': scratch += '\f'; break;
      case 'n': scratch += '\n'; break;
      case 'r': scratch += '\r'; break;
      case 't': scratch += '\t'; break;
      case 'u': {
        uint32_t cp = 0;
        if (!hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("a \\u escape of half a character (a lone low surrogate)", escape);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          uint32_t low = 0;
          if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
            return fail("a \\u escape of half a character (a high surrogate without its low one)", escape);
          p_ += 2;
          if (!hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF)
            return fail("a \\u escape of half a character (a high surrogate without its low one)", escape);
          // Each half brings ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUTF8(scratch, cp);
        break;
      }
      default: return fail("an escape that JSON does not have", escape);
    }
  }
}

bool JSONReader::string(std::string& out) {
  std::string scratch;
  std::string_view view;
  if (!string(view, scratch)) return false;
  // An escape adds at least one byte, so an empty scratch means the view lies in the text and has
  // to be copied.
  if (!scratch.empty() && view.data() == scratch.data())
    out = std::move(scratch);
  else
    out.assign(view);
  return true;
}

bool JSONReader::literal(nlohmann::json& out) {
  auto word = [&](std::string_view w) {
    // The length is compared first so that the view does not reach past the end of the text. What
    // follows the word is not looked at: in "truex" the "x" is left for the next call to reject.
    if (size_t(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  };
  if (word("true"))
    out = true;
  else if (word("false"))
    out = false;
  else if (word("null"))
    out = nullptr;
  else
    return fail("a word that is not true, false or null");
  return true;
}

// A number of the strict form: "-"? ("0" | [1-9][0-9]*) ("." [0-9]+)?
// ([eE] [+-]? [0-9]+)?. A whole number is an integer (unsigned when not
// negative) as long as it fits one, else a double, as with the parser; a
// number beyond the range of a double is no JSON value to it.
bool JSONReader::number(nlohmann::json& out) {
  const char* start = p_;
  const bool negative = take('-');
  auto digits = [&] {
    const char* from = p_;
    while (p_ < end_ && isDigit(*p_)) ++p_;
    return p_ > from;
  };
  const char* intStart = p_;
  // A leading 0 stands alone. In "01" the number ends after the 0, and the 1 is a fault for
  // whatever reads on.
  if (p_ < end_ && *p_ == '0') {
    ++p_;
  } else if (!digits()) {
    return fail("a \"-\" without digits after it", start);
  }
  const char* intEnd = p_;
  bool whole = true;
  if (take('.')) {
    whole = false;
    if (!digits()) return fail("a number without digits after its point", start);
  }
  const char* fracEnd = p_;
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    whole = false;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (!digits()) return fail("a number without digits in its exponent", start);
  }
  // A whole number that does not fit falls through to the double below: 18446744073709551615 stays
  // an unsigned integer, 18446744073709551616 does not. "-0" becomes the integer 0, while "-0.0"
  // keeps its sign as a double.
  if (whole && negative) {
    int64_t v = 0;
    auto [at, ec] = std::from_chars(start, p_, v);
    if (ec == std::errc() && at == p_) {
      out = v;
      return true;
    }
  } else if (whole) {
    uint64_t v = 0;
    auto [at, ec] = std::from_chars(start, p_, v);
    if (ec == std::errc() && at == p_) {
      out = v;
      return true;
    }
  }
  double v = 0;
  auto [at, ec] = std::from_chars(start, p_, v);
  if (ec == std::errc() && at == p_) {
    out = v;
    return true;
  }
  // Out of range: too large, or so small that it is zero. Which of the two
  // follows from where its first digit that is not 0 stands.
  int64_t magnitude = 0;  // the power of ten of the first such digit, plus one
  const char* first = intStart;
  while (first < intEnd && *first == '0') ++first;
  if (first < intEnd) {
    // For 1234.5e400 this is 4, and the exponent makes it 404: too large.
    magnitude = intEnd - first;
  } else {
    const char* f = intEnd + 1;
    while (f < fracEnd && *f == '0') ++f;
    // For 0.001e-400 two zeros follow the point, giving -2, and the exponent makes it -402: zero.
    magnitude = -(f - (intEnd + 1));
  }
  if (fracEnd < p_) {
    const char* e = fracEnd + 1;
    const bool minus = *e == '-';
    if (*e == '+' || *e == '-') ++e;
    int64_t exponent = 0;
    // Stopping at this bound keeps a very long exponent from overflowing the integer; only the
    // sign of the sum matters in the end.
    for (; e < p_ && exponent < 1'000'000'000; ++e) exponent = exponent * 10 + (*e - '0');
    magnitude += minus ? -exponent : exponent;
  }
  if (magnitude > 0) return fail("a number beyond the range of a double", start);
  out = negative ? -0.0 : 0.0;
  return true;
}

bool JSONReader::scalar(nlohmann::json& out) {
  switch (next()) {
    case Kind::number: return number(out);
    case Kind::literal: return literal(out);
    default: return fail(p_ == end_ ? "the end of the text where a value should come" : "a character no value starts with");
  }
}

bool JSONReader::value(nlohmann::json& out, const JSONBounds& bounds, size_t depth) {
  switch (next()) {
    case Kind::object:
    case Kind::array:
      // With a depth bound of 1, {"a":[1]} becomes {"a":null}. The skipped part is still checked,
      // so a fault inside it fails the whole read. The bound also limits how deep the recursion
      // goes.
      if (depth > bounds.depth) {
        out = nullptr;
        return skip();
      }
      return *p_ == '{' ? object(out, bounds, depth) : array(out, bounds, depth);
    case Kind::string: {
      std::string s;
      if (!string(s)) return false;
      out = std::move(s);
      return true;
    }
    default: return scalar(out);
  }
}

bool JSONReader::array(nlohmann::json& out, const JSONBounds& bounds, size_t depth) {
  if (!enter()) return false;
  out = nlohmann::json::array();
  for (size_t n = 0; item(); ++n) {
    // With a bound of 2, [1,2,3] gives [1,2]. The loop runs on to the closing bracket, since the
    // cursor has to end up behind the whole array.
    if (n >= bounds.items) {
      if (!skip()) return false;
      continue;
    }
    nlohmann::json v;
    if (!value(v, bounds, depth + 1)) return false;
    out.push_back(std::move(v));
  }
  return !failed();
}

bool JSONReader::object(nlohmann::json& out, const JSONBounds& bounds, size_t depth) {
  if (!enter()) return false;
  out = nlohmann::json::object();
  std::string name;
  // bounds.items limits arrays only; each member of an object is kept.
  while (member(name)) {
    nlohmann::json v;
    if (!value(v, bounds, depth + 1)) return false;
    out[name] = std::move(v);  // of two members of one name the later counts, as with the parser
  }
  return !failed();
}

// Reads past one value without building it: containers are followed on a
// stack of their closing characters, not by recursion, however deep they go.
bool JSONReader::skip() {
  // Kept apart from started_, so skipping a value inside an entered container leaves the state of
  // member() and item() alone.
  std::vector<char> open;
  std::string scratch;
  std::string_view view;
  auto memberName = [&] {
    space();
    if (p_ == end_ || *p_ != '"') return fail("an object member without a name in quotes");
    if (!string(view, scratch)) return false;
    space();
    if (!take(':')) return fail("a member name without \":\" after it");
    return true;
  };
  for (;;) {
    // One value starts here.
    switch (next()) {
      case Kind::object:
      case Kind::array: {
        const char close = *p_ == '{' ? '}' : ']';
        ++p_;
        space();
        // Only right after the opening can a container close without a value. After a comma the
        // outer loop demands one, so [1,] fails here too.
        if (take(close)) break;
        open.push_back(close);
        if (close == '}' && !memberName()) return false;
        continue;
      }
      case Kind::string:
        if (!string(view, scratch)) return false;
        scratch = std::string();
        break;
      default: {
        // The value is thrown away, but reading it applies the same checks, so a number beyond the
        // range of a double is a fault even when skipped.
        nlohmann::json v;
        if (!scalar(v)) return false;
        break;
      }
    }
    // A value ended: so may the containers around it, until one goes on.
    for (;;) {
      // Example: in [[1],2] the 1 ends, "]" closes the inner array, and the comma belongs to the
      // outer one, so the outer loop goes on to read 2.
      if (open.empty()) return true;
      space();
      if (take(open.back())) {
        open.pop_back();
        continue;
      }
      if (!take(',')) return fail(open.back() == '}' ? "a character where \",\" or \"}\" should come"
                                                     : "a character where \",\" or \"]\" should come");
      if (open.back() == '}' && !memberName()) return false;
      break;
    }
  }
}

bool JSONReader::end() {
  space();
  if (failed()) return false;
  // The parser takes a zero byte between tokens for the end of the text.
  if (p_ != end_ && *p_ != '\0') return fail("more text after the value");
  return true;
}

nlohmann::json readJSON(std::string_view text, const JSONBounds& bounds, std::string& fault) {
  JSONReader reader(text);
  nlohmann::json out;
  // A value built before a fault is dropped and a discarded one returned, so callers can test
  // is_discarded(). On success fault is left as it was.
  if (reader.value(out, bounds) && reader.end()) return out;
  fault = reader.fault();
  return nlohmann::json(nlohmann::json::value_t::discarded);
}

nlohmann::json readJSON(std::string_view text, const JSONBounds& bounds) {
  std::string fault;
  return readJSON(text, bounds, fault);
}

} // namespace bc::Share
