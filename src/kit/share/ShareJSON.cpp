#include "kit/share/ShareJSON.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "kit/base/Text.h"

namespace bc::Share {

namespace {

// Reads what it reads exactly as the general parser does, and gives up on
// everything else: the caller then asks the general parser.
class PlainReader {
public:
  explicit PlainReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool document(nlohmann::json& out) {
    space();
    if (!value(out, 0)) return false;
    space();
    return p_ == end_;
  }

private:
  static constexpr int kDepth = 64;

  void space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  bool word(std::string_view w) {
    if (size_t(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }

  bool value(nlohmann::json& out, int depth) {
    if (p_ == end_ || depth > kDepth) return false;
    switch (*p_) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't': out = true; return word("true");
      case 'f': out = false; return word("false");
      case 'n': out = nullptr; return word("null");
      default: return number(out);
    }
  }

  bool object(nlohmann::json& out, int depth) {
    ++p_;
    out = nlohmann::json::object();
    space();
    if (take('}')) return true;
    for (;;) {
      std::string key;
      if (p_ == end_ || *p_ != '"' || !string(key)) return false;
      space();
      if (!take(':')) return false;
      space();
      nlohmann::json item;
      if (!value(item, depth + 1)) return false;
      out[key] = std::move(item);  // of two members of one name the later counts, as with the parser
      space();
      if (take('}')) return true;
      if (!take(',')) return false;
      space();
    }
  }

  bool array(nlohmann::json& out, int depth) {
    ++p_;
    out = nlohmann::json::array();
    space();
    if (take(']')) return true;
    for (;;) {
      nlohmann::json item;
      if (!value(item, depth + 1)) return false;
      out.push_back(std::move(item));
      space();
      if (take(']')) return true;
      if (!take(',')) return false;
      space();
    }
  }

  // A string of plain characters and the short escapes; a \u escape, a
  // control character or UTF-8 that is not well formed is left to the parser.
  bool string(std::string& out) {
    ++p_;
    bool ascii = true;
    for (;;) {
      const char* run = p_;
      unsigned char c = 0;
      while (p_ < end_) {
        c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ascii = ascii && c < 0x80;
        ++p_;
      }
      out.append(run, size_t(p_ - run));
      if (p_ == end_ || c < 0x20) return false;
      ++p_;
      if (c == '"') break;
      if (p_ == end_) return false;
      switch (*p_++) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return false;
      }
    }
    return ascii || Text::isValidUTF8(out);
  }

  // A number of the strict form: "-"? ("0" | [1-9][0-9]*) ("." [0-9]+)?
  // ([eE] [+-]? [0-9]+)?. A whole number is an integer (unsigned when not
  // negative) as long as it fits one; beyond that the parser decides.
  bool number(nlohmann::json& out) {
    const char* start = p_;
    const bool negative = take('-');
    auto digits = [&] {
      const char* from = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ > from;
    };
    if (p_ < end_ && *p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    bool whole = true;
    if (take('.')) {
      whole = false;
      if (!digits()) return false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      whole = false;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
    }
    if (whole && negative) {
      int64_t v = 0;
      auto [at, ec] = std::from_chars(start, p_, v);
      if (ec != std::errc() || at != p_) return false;
      out = v;
    } else if (whole) {
      uint64_t v = 0;
      auto [at, ec] = std::from_chars(start, p_, v);
      if (ec != std::errc() || at != p_) return false;
      out = v;
    } else {
      double v = 0;
      auto [at, ec] = std::from_chars(start, p_, v);
      if (ec != std::errc() || at != p_) return false;
      out = v;
    }
    return true;
  }

  const char* p_;
  const char* end_;
};

} // namespace

nlohmann::json readJSON(std::string_view text) {
  nlohmann::json out;
  if (PlainReader(text).document(out)) return out;
  return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

} // namespace bc::Share
