#include "kit/base/Table.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include "kit/base/Data.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "kit/base/Text.h"

namespace bc::Table {

NotANumber::NotANumber(std::string text) : text(std::move(text)) { message = "\"" + this->text + "\" is not a number"; }

const char* NotANumber::what() const noexcept { return message.c_str(); }

// ---- Import words ----------------------------------------------------------

namespace {

// The import words with the lookups built from them once: alias to the first
// canonical unit (in ascending order) that lists it, and alias to the targets
// that list it, in target order.
struct Loaded {
  ImportWords words;
  std::unordered_map<std::string, std::string> unitOf;
  std::unordered_map<std::string, std::vector<std::string_view>> targetsOf;
};

struct LoadedHolder {
  std::mutex lock;
  std::atomic<const Loaded*> current{nullptr};
  std::vector<std::unique_ptr<Loaded>> kept;  // so earlier references stay valid
};

LoadedHolder& holder() {
  static LoadedHolder h;
  return h;
}

// An object from names to lists of texts, or absent.
std::optional<std::map<std::string, std::vector<std::string>>> textLists(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& [key, list] : j.items()) {
    if (!list.is_array()) return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& item : list) {
      if (!item.is_string()) return std::nullopt;
      texts.push_back(item.get<std::string>());
    }
    out.emplace(key, std::move(texts));
  }
  return out;
}

ImportWords readImportWords() {
  auto name = dataURL("import-words", "json");
  if (!name) return {};
  auto text = Data::file(*name);
  if (!text) return {};
  auto parsed = Json::parse(*text);
  if (!parsed || !parsed->is_object()) return {};
  auto units = parsed->find("units");
  auto targets = parsed->find("targets");
  if (units == parsed->end() || targets == parsed->end()) return {};
  auto u = textLists(*units);
  auto t = textLists(*targets);
  if (!u || !t) return {};
  return ImportWords{std::move(*u), std::move(*t)};
}

const Loaded& loaded() {
  auto& h = holder();
  if (const Loaded* p = h.current.load(std::memory_order_acquire)) return *p;
  std::lock_guard guard(h.lock);
  if (const Loaded* p = h.current.load(std::memory_order_acquire)) return *p;
  auto l = std::make_unique<Loaded>();
  l->words = readImportWords();
  for (const auto& [unit, aliases] : l->words.units)
    for (const auto& alias : aliases) l->unitOf.emplace(alias, unit);
  for (std::string_view target : targetOrder) {
    auto it = l->words.targets.find(std::string(target));
    if (it == l->words.targets.end()) continue;
    for (const auto& alias : it->second) {
      auto& list = l->targetsOf[alias];
      if (list.empty() || list.back() != target) list.push_back(target);
    }
  }
  h.kept.push_back(std::move(l));
  h.current.store(h.kept.back().get(), std::memory_order_release);
  return *h.kept.back();
}

} // namespace

const ImportWords& words() { return loaded().words; }

void reloadWords() {
  auto& h = holder();
  std::lock_guard guard(h.lock);
  h.current.store(nullptr, std::memory_order_release);
}

// ---- Decoding ----------------------------------------------------------------

namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// Appends UTF-16 code units as UTF-8. A lead surrogate at the end of one
// chunk waits in lead for the next; unpaired surrogates become U+FFFD.
void appendUTF16(std::string& out, const UChar* units, size_t n, UChar& lead) {
  for (size_t i = 0; i < n; ++i) {
    UChar u = units[i];
    UChar32 c;
    if (lead) {
      if (U16_IS_TRAIL(u)) {
        c = U16_GET_SUPPLEMENTARY(lead, u);
        lead = 0;
        out += Text::fromCodePoint(char32_t(c));
        continue;
      }
      out += "\xEF\xBF\xBD";
      lead = 0;
    }
    if (U16_IS_LEAD(u)) {
      lead = u;
      continue;
    }
    c = U16_IS_TRAIL(u) ? 0xFFFD : u;
    if (c < 0x80)
      out += char(c);
    else
      out += Text::fromCodePoint(char32_t(c));
  }
}

// The bytes through one ICU converter, as UTF-8. With substitute, malformed
// input becomes U+FFFD; without, it makes the result absent.
std::optional<std::string> convert(std::string_view bytes, const char* name, bool substitute) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name, &status));
  if (U_FAILURE(status)) return std::nullopt;
  if (!substitute) {
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
  }
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  const char* source = bytes.data();
  const char* end = bytes.data() + bytes.size();
  UChar buffer[4096];
  UChar lead = 0;
  for (;;) {
    UChar* target = buffer;
    status = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, buffer + std::size(buffer), &source, end, nullptr, true, &status);
    appendUTF16(out, buffer, size_t(target - buffer), lead);
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(status)) return std::nullopt;
    break;
  }
  if (lead) out += "\xEF\xBF\xBD";
  return out;
}

std::string utf16(std::string_view bytes, bool littleEndian) {
  // Never fails: with substitution every malformed unit becomes U+FFFD, so
  // a damaged file still shows what it holds instead of nothing.
  auto text = convert(bytes, littleEndian ? "UTF-16LE" : "UTF-16BE", true);
  return text ? std::move(*text) : Text::validUTF8(bytes);
}

// UTF-16 without a byte order mark: UTF-16 of Latin text has a zero byte on
// the same side of at least every other byte pair and almost never one on
// the other side; the side gives the byte order. Text in an 8-bit encoding
// holds no zeros or a stray one, which must not make it UTF-16 (a file of
// ASCII in UTF-16 is valid UTF-8 as well, so this is asked first).
std::optional<bool> unmarkedUTF16(std::string_view bytes) {
  if (bytes.size() < 2 || bytes.find('\0') == std::string_view::npos) return std::nullopt;
  const size_t pairs = bytes.size() / 2;
  size_t first = 0, second = 0;  // zeros in the first and in the second byte of a pair
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    first += bytes[i] == '\0';
    second += bytes[i + 1] == '\0';
  }
  // Two zeros at least: in a few bytes of text one stray zero is half the pairs.
  auto fills = [&](size_t zeros) { return zeros >= 2 && zeros * 2 >= pairs; };
  auto rare = [&](size_t zeros) { return zeros * 16 <= pairs; };
  if (fills(second) && rare(first)) return true;   // little-endian: high bytes second
  if (fills(first) && rare(second)) return false;  // big-endian
  return std::nullopt;
}

// A zero byte (U+0000) ends a text where the store reads it; it becomes
// U+FFFD like any damaged byte, so names never lose their tails.
std::string withoutNUL(std::string text) {
  if (text.find('\0') == std::string::npos) return text;
  return Text::replaceAll(text, std::string_view("\0", 1), "\xEF\xBF\xBD");
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

} // namespace

std::optional<std::string> readText(const std::filesystem::path& path) {
  auto bytes = Files::read(path);
  if (!bytes) return std::nullopt;
  // A file that is UTF-8 already (the usual case) is kept as read, not copied.
  std::string_view view(*bytes);
  if (!startsWith(view, "\xEF\xBB\xBF") && !startsWith(view, "\xFF\xFE") && !startsWith(view, "\xFE\xFF") &&
      !unmarkedUTF16(view) && Text::isValidUTF8(view))
    return withoutNUL(std::move(*bytes));
  return decode(*bytes);
}

std::string decode(std::string_view bytes) {
  if (startsWith(bytes, "\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
  } else if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) {
    bool little = bytes[0] == '\xFF';
    return withoutNUL(utf16(bytes.substr(2), little));
  } else if (auto little = unmarkedUTF16(bytes)) {
    return withoutNUL(utf16(bytes, *little));
  }
  if (Text::isValidUTF8(bytes)) return withoutNUL(std::string(bytes));
  if (auto text = convert(bytes, "windows-1252", false)) return withoutNUL(std::move(*text));
  return withoutNUL(Text::validUTF8(bytes));
}

std::string decode(const std::vector<uint8_t>& bytes) {
  return decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// ---- Splitting ---------------------------------------------------------------

char delimiter(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (quoted)
      continue;
    else if (c == ',')
      ++commas;
    else if (c == ';')
      ++semicolons;
    else if (c == '\t')
      ++tabs;
  }
  if (tabs > commas && tabs > semicolons) return '\t';
  if (semicolons > commas) return ';';
  return ',';
}

namespace {

bool blankRow(const Row& row) {
  for (const auto& field : row)
    for (char c : field)
      if (c != ' ' && c != '\t') return false;
  return true;
}

} // namespace

Rows readCSV(std::string_view text) {
  if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  // CR LF and a lone CR both count as a line feed, inside quotes too. The
  // text is read in place rather than copied with its line ends rewritten;
  // its first line ends at the first CR or LF either way.
  const char delim = delimiter(text.substr(0, text.find_first_of("\r\n")));
  bool special[256] = {};
  for (char c : {'"', '\r', '\n', '\0', delim}) special[static_cast<unsigned char>(c)] = true;

  Rows table;
  table.reserve(size_t(std::count(text.begin(), text.end(), '\n')) + 1);  // a row a line, mostly
  Row row;
  std::string field;
  bool quoted = false;
  auto endRow = [&] {
    row.push_back(std::move(field));
    field.clear();
    if (!blankRow(row)) {
      size_t width = row.size();
      table.push_back(std::move(row));
      row.clear();
      row.reserve(width);
    } else {
      row.clear();
    }
  };
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Copy the run of ordinary characters in one piece.
    size_t start = i;
    if (quoted)
      while (i < n && text[i] != '"' && text[i] != '\r' && text[i] != '\0') ++i;
    else
      while (i < n && !special[static_cast<unsigned char>(text[i])]) ++i;
    field.append(text.data() + start, i - start);
    if (i == n) break;
    char c = text[i++];
    if (c == '\0') {
      field += "\xEF\xBF\xBD";  // as decode() replaces it
      continue;
    }
    bool lineEnd = c == '\r' || c == '\n';
    if (c == '\r' && i < n && text[i] == '\n') ++i;
    if (quoted) {
      if (lineEnd) {
        field += '\n';
      } else if (i < n && text[i] == '"') {
        field += '"';  // a doubled quote stands for one
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (lineEnd) {
      endRow();
    } else {
      row.push_back(std::move(field));
      field.clear();
    }
  }
  if (!field.empty() || !row.empty()) endRow();
  return table;
}

// ---- Numbers, names, units and paths -------------------------------------------

namespace {

// Blanks, tabs and line ends.
std::string_view trimLine(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  size_t a = 0, b = s.size();
  while (a < b && blank(s[a])) ++a;
  while (b > a && blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// White space as the regular expressions' \s takes it: the Unicode
// White_Space property, which besides blanks, tabs, line ends and the
// separators also holds the vertical tab and U+0085.
bool isSpace(UChar32 c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return u_isUWhiteSpace(c);
}

// The number of bytes of white space at the start of s.
size_t spaceLength(std::string_view s) {
  int32_t i = 0;
  const int32_t n = int32_t(std::min(s.size(), size_t(INT32_MAX)));
  auto p = reinterpret_cast<const uint8_t*>(s.data());
  while (i < n) {
    int32_t at = i;
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0 || !isSpace(c)) return size_t(at);
  }
  return size_t(i);
}

bool startsWithIgnoringCase(std::string_view s, std::string_view lowerWord) {
  return s.size() >= lowerWord.size() && Text::equalsIgnoringASCIICase(s.substr(0, lowerWord.size()), lowerWord);
}

// The length of an approximate-quantity prefix at the start of s, or 0:
// "~", or "about", "approx", "approx.", "ca", "ca." and white space.
size_t approximatePrefix(std::string_view s) {
  if (!s.empty() && s[0] == '~') return 1;
  struct Word {
    std::string_view word;
    bool dot;
  };
  for (Word w : {Word{"about", false}, Word{"approx", true}, Word{"ca", true}}) {
    if (!startsWithIgnoringCase(s, w.word)) continue;
    size_t at = w.word.size();
    if (w.dot && at < s.size() && s[at] == '.') ++at;
    size_t space = spaceLength(s.substr(at));
    if (space > 0) return at + space;
  }
  return 0;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// One to three digits, then one or more groups of a comma and three digits.
bool thousandsGrouped(std::string_view s) {
  size_t comma = s.find(',');
  if (comma == std::string_view::npos || comma == 0 || comma > 3) return false;
  for (size_t i = 0; i < comma; ++i)
    if (!digit(s[i])) return false;
  for (size_t i = comma; i < s.size(); i += 4) {
    if (s.size() - i < 4 || s[i] != ',' || !digit(s[i + 1]) || !digit(s[i + 2]) || !digit(s[i + 3])) return false;
  }
  return true;
}

// Digits, optionally a point and more digits.
bool plainDecimal(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && digit(s[i])) ++i;
  if (i == 0) return false;
  if (i == s.size()) return true;
  if (s[i] != '.') return false;
  size_t start = ++i;
  while (i < s.size() && digit(s[i])) ++i;
  return i > start && i == s.size();
}

} // namespace

std::pair<std::optional<double>, bool> readNumber(std::string_view input) {
  std::string_view s = trimLine(input);
  if (s.empty()) return {std::nullopt, false};
  bool about = false;
  if (size_t n = approximatePrefix(s)) {
    s = trimLine(s.substr(n));
    about = true;
  }
  std::string text(s);
  if (thousandsGrouped(s)) {
    std::erase(text, ',');
  } else if (std::count(s.begin(), s.end(), ',') == 1 && s.find('.') == std::string_view::npos) {
    text[s.find(',')] = '.';
  }
  // Only ASCII digits read as a number; other decimal digits (Arabic-Indic,
  // full width) are refused here as well.
  if (!plainDecimal(text)) throw NotANumber(std::string(input));
  auto value = Number::readDouble(text);
  if (!value) {
    // Out of range. Too small to tell from zero (nothing but zeros before
    // the point) reads as the nearest double, zero; too large for a double
    // has no finite value and is refused.
    if (text.find_first_not_of('0') != text.find('.')) throw NotANumber(std::string(input));
    value = 0.0;
  }
  return {*value, about};
}

std::string squash(std::string_view text) {
  std::string out;
  if (Text::isASCII(text)) {
    out.reserve(text.size());
    for (char c : text) {
      if (c >= 'A' && c <= 'Z')
        out += char(c - 'A' + 'a');
      else if ((c >= 'a' && c <= 'z') || digit(c))
        out += c;
    }
    return out;
  }
  // Composed first, so that "é" typed as e and a combining accent keeps its
  // accent like the precomposed letter does.
  for (char32_t c : Text::codePoints(Text::lower(Text::nfc(text))))
    if (Text::isLetterOrNumeric(c)) out += Text::fromCodePoint(c);
  return out;
}

std::optional<std::string> readUnit(std::string_view text) {
  std::string key = squash(text);
  if (key.empty()) return "piece";
  const auto& index = loaded().unitOf;
  auto it = index.find(key);
  if (it == index.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> readPath(std::string_view text) {
  std::string_view s = trimLine(text);
  std::vector<std::string> path;
  auto separatorAt = [&](size_t i) -> size_t {  // its length in bytes, or 0
    if (s[i] == '/' || s[i] == '>' || s[i] == '\\') return 1;
    if (s.substr(i, 3) == "\xE2\x80\xBA") return 3;  // ›
    return 0;
  };
  auto add = [&](std::string_view piece, bool beforeSeparator) {
    // White space before a separator goes with it.
    size_t end = piece.size();
    while (beforeSeparator) {
      size_t start = end;
      while (start > 0 && (static_cast<unsigned char>(piece[start - 1]) & 0xC0) == 0x80) --start;
      if (start == 0) break;
      --start;
      if (spaceLength(piece.substr(start, end - start)) != end - start) break;
      end = start;
    }
    if (end > 0) path.emplace_back(piece.substr(0, end));
  };
  size_t pieceStart = 0;
  for (size_t i = 0; i < s.size();) {
    size_t n = separatorAt(i);
    if (n == 0) {
      ++i;
      continue;
    }
    add(s.substr(pieceStart, i - pieceStart), true);
    i += n;
    i += spaceLength(s.substr(i));  // and so does white space after it
    pieceStart = i;
  }
  add(s.substr(pieceStart), false);
  return path;
}

std::map<std::string, std::string> guessColumns(const std::vector<std::string>& headers,
                                                const std::map<std::string, std::string>& fields) {
  std::map<std::string, std::string> fieldOf;  // squashed label to key
  for (const auto& [key, label] : fields) fieldOf.emplace(squash(label), key);
  const auto& targetsOf = loaded().targetsOf;
  std::set<std::string, std::less<>> given;
  std::map<std::string, std::string> out;
  for (const auto& header : headers) {
    std::string key = squash(header);
    std::string choice = "skip";
    if (auto it = targetsOf.find(key); it != targetsOf.end()) {
      for (std::string_view target : it->second)
        if (!given.contains(target)) {
          choice = std::string(target);
          break;
        }
    }
    if (choice == "skip") {
      if (auto it = fieldOf.find(key); it != fieldOf.end() && !given.contains("field:" + it->second))
        choice = "field:" + it->second;
    }
    if (choice != "skip") given.insert(choice);
    out[header] = choice;
  }
  return out;
}

// ---- Files -------------------------------------------------------------------

std::string safeFileName(std::string_view text) {
  std::string out;
  for (char32_t c : Text::codePoints(Text::trimBlanks(text))) {
    bool unsafe = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
                  u_hasBinaryProperty(UChar32(c), UCHAR_BIDI_CONTROL);
    switch (c) {
      case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        unsafe = true;
        break;
      default:
        break;
    }
    out += unsafe ? std::string("-") : Text::fromCodePoint(c);
  }
  // "", "." and ".." would name no file or the folder itself (or its parent).
  if (out.find_first_not_of('.') == std::string::npos) return "file";
  return out;
}

std::optional<std::string> dataURL(const std::string& name, const std::string& extension) {
  std::string file = name + "." + extension;
  if (!Data::file(file)) return std::nullopt;
  return file;
}

} // namespace bc::Table
