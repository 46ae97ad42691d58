/*
 * Turns SQL statements, their parameters and result rows into JSON text and back, and makes the
 * keys, session names and address lists that sharing a store needs. A request is written by
 * sqlRequest, and paramFromJSON reads its arguments back; an answer is written by sqlAnswer, and
 * RemoteDB reads its cells with rowValueFromJSON before handing the rows to dictRows or firstBlob.
 * Bytes travel as an object with a "b64" text in both directions, while infinite reals have a
 * coding in answers only. The same format is produced twice, as json values and directly as text,
 * so a change to one coding has to be made in the other and in the readers too.
 */
#include "kit/share/Share.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <variant>
#include <cerrno>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "kit/base/Number.h"
#include "kit/base/Text.h"

namespace bc::Share {

namespace {

// Fills the buffer from the kernel's secure random source; the random
// device (the same source behind another door) when that is refused.
void secureRandom(void* buffer, size_t size) {
  auto* p = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    // One call may deliver fewer bytes than asked, so the loop moves on by what arrived. A call
    // interrupted by a signal is simply repeated; any other error fills all the remaining bytes
    // from the random device, which ends the loop.
    ssize_t n = getrandom(p, size, 0);
    if (n > 0) {
      p += n;
      size -= size_t(n);
    } else if (n < 0 && errno != EINTR) {
      std::random_device device;
      for (; size > 0; --size) *p++ = static_cast<unsigned char>(device());
    }
  }
}

uint64_t random64() {
  uint64_t v = 0;
  secureRandom(&v, sizeof v);
  return v;
}

// An index below n without bias: the high half of a 128-bit product, drawing
// again while the low half falls below the rejection threshold.
uint64_t randomBelow(uint64_t n) {
  // The product spreads the 2^64 random values over n buckets, and its high half is the bucket
  // number, from 0 to n − 1.
  unsigned __int128 m = static_cast<unsigned __int128>(random64()) * n;
  uint64_t low = static_cast<uint64_t>(m);
  if (low < n) {
    // This is 2^64 mod n, written without needing a 65-bit number: for n = 10 it is 6, so the low
    // halves 0 to 5 are drawn again and each index keeps equally many random values. The threshold
    // is below n, so the division can be skipped whenever low is at least n.
    const uint64_t threshold = (0 - n) % n;
    while (low < threshold) {
      m = static_cast<unsigned __int128>(random64()) * n;
      low = static_cast<uint64_t>(m);
    }
  }
  return static_cast<uint64_t>(m >> 64);
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Looks into arrays and objects at every depth and stops at the first infinity or NaN. Empty
// containers and values that are not floating-point numbers count as finite.
bool allFinite(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::number_float: return std::isfinite(value.get<double>());
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
      for (const auto& item : value)
        if (!allFinite(item)) return false;
      return true;
    default: return true;
  }
}

} // namespace

std::string newKey() {
  // These 32 characters leave out I, O, 0 and 1, which are easily misread. Each one carries 5
  // bits, so the 16 characters of a key hold 80 random bits; with its three dashes a key is 19
  // characters long.
  static constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string key;
  for (int group = 0; group < 4; ++group) {
    if (group > 0) key += '-';
    for (int i = 0; i < 4; ++i) key += alphabet[randomBelow(alphabet.size())];
  }
  return key;
}

// The machine's IPv4 addresses as dotted text, in the order the system lists them. A failure to
// read the interfaces gives an empty list rather than an error.
std::vector<std::string> addresses() {
  std::vector<std::string> found;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0 || !list) return found;
  std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, freeifaddrs);
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // An interface can be listed without an address, so the pointer is tested before its family is
    // read.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    std::array<char, 1025> host{};
    // NI_NUMERICHOST asks for the digits of the address, so no name lookup takes place.
    if (getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host.data(), host.size(), nullptr, 0, NI_NUMERICHOST) != 0)
      continue;
    std::string text = Text::validUTF8(host.data());
    // Loopback addresses mean nothing to another machine, and an address that appears on two
    // entries is listed once.
    if (text.rfind("127.", 0) == 0 || std::find(found.begin(), found.end(), text) != found.end()) continue;
    found.push_back(std::move(text));
  }
  return found;
}

std::string newSession() {
  // A version 4 UUID; its text without the dashes, cut to 16 digits, is the
  // first eight bytes in lower-case hexadecimal.
  std::array<unsigned char, 16> uuid{};
  secureRandom(uuid.data(), uuid.size());
  // The version digit falls within the part that is kept: the 13th of the 16 digits is always 4,
  // which leaves 60 random bits in a session name.
  uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0F) | 0x40);
  uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3F) | 0x80);
  static constexpr char hex[] = "0123456789abcdef";
  std::string session;
  for (size_t i = 0; i < 8; ++i) {
    session += hex[uuid[i] >> 4];
    session += hex[uuid[i] & 0x0F];
  }
  return session;
}

// Pairs each row's values with the column names. Values beyond the last column are dropped, and a
// row shorter than the columns gets only the names it has values for.
std::vector<SQLRow> dictRows(const std::vector<std::string>& cols, const std::vector<std::vector<SQLValue>>& rows) {
  // Names made once for all rows that carry every column; a shorter row gets
  // names of its own.
  struct Names {
    std::shared_ptr<const std::vector<std::string>> names;
    std::vector<size_t> slots;
  };
  // Gives each of the first n columns the slot of its name, where a repeated name shares the slot
  // of its first appearance. Columns id, name, id make the names id, name and the slots 0, 1, 0.
  auto namesFor = [&](size_t n) {
    auto names = std::make_shared<std::vector<std::string>>();
    Names made;
    for (size_t i = 0; i < n; ++i) {
      size_t j = 0;
      while (j < names->size() && (*names)[j] != cols[i]) ++j;
      if (j == names->size()) names->push_back(cols[i]);
      made.slots.push_back(j);
    }
    made.names = std::move(names);
    return made;
  };
  const Names full = namesFor(cols.size());

  std::vector<SQLRow> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    const size_t n = std::min(cols.size(), row.size());
    Names own;
    // Rows of full width share one list of names through the shared pointer. The variable own is
    // declared outside the expression so that the reference stays valid for the rest of the pass.
    const Names& use = n == cols.size() ? full : (own = namesFor(n));
    std::vector<SQLValue> values(use.names->size());
    // With a repeated name the later column overwrites the earlier one: the row 1, "x", 2 under
    // id, name, id becomes id = 2, name = "x".
    for (size_t i = 0; i < n; ++i) values[use.slots[i]] = row[i];
    out.emplace_back(use.names, std::move(values));
  }
  return out;
}

std::optional<Bytes> firstBlob(const std::vector<std::vector<SQLValue>>& rows) {
  // Only a cell that is itself a blob counts; a null, a text or a number in the first cell gives
  // the same absent result as no rows at all.
  if (rows.empty() || rows.front().empty() || rows.front().front().kind() != SQLValue::Kind::blob) return std::nullopt;
  return rows.front().front().bytes();
}

nlohmann::json argToJSON(const SQLParam& param) {
  return std::visit(
      [](const auto& v) -> nlohmann::json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, bool>) {
          // Booleans are sent as the integers 1 and 0, the same values fromJSON gives for a JSON
          // boolean.
          return v ? 1 : 0;
        } else if constexpr (std::is_same_v<T, Bytes>) {
          return {{"b64", base64(v)}};
        } else {
          return v;
        }
      },
      param.value());
}

namespace {

// The coding of an infinite real in an answer: JSON has no number for it.
constexpr const char* kRealMember = "real";
constexpr std::string_view kInfinity = R"({"real":"inf"})", kMinusInfinity = R"({"real":"-inf"})";

} // namespace

// A NaN passes through here as a plain number; it is writeJSON that refuses it later.
nlohmann::json valueToJSON(const SQLValue& value) {
  switch (value.kind()) {
    case SQLValue::Kind::int_: return *value.int_();
    case SQLValue::Kind::real:
      if (std::isinf(*value.double_())) return {{kRealMember, *value.double_() > 0 ? "inf" : "-inf"}};
      return *value.double_();
    case SQLValue::Kind::text: return value.textView();
    case SQLValue::Kind::blob: return {{"b64", base64(value.bytes())}};
    default: return nullptr;
  }
}

// Reads every JSON value as some SQL value without failing: arrays, and objects without a "b64"
// text, become null. The object for an infinity also becomes null here, which is why answer cells
// go through rowValueFromJSON first.
SQLValue fromJSON(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::string: return SQLValue::text(value.get<std::string>());
    case Type::number_float: return SQLValue::real(value.get<double>());
    case Type::number_integer: return SQLValue::integer(value.get<int64_t>());
    // Above the signed range: the bits as they are, as a 64-bit reader takes them.
    case Type::number_unsigned: return SQLValue::integer(static_cast<int64_t>(value.get<uint64_t>()));
    case Type::boolean: return SQLValue::integer(value.get<bool>() ? 1 : 0);
    case Type::object: {
      auto it = value.find("b64");
      if (it == value.end() || !it->is_string()) return SQLValue();
      // Text that is not valid base64 gives an empty blob, not a null.
      return SQLValue::blob(fromBase64(it->get_ref<const std::string&>()).value_or(Bytes()));
    }
    default: return SQLValue();
  }
}

SQLValue rowValueFromJSON(const nlohmann::json& value) {
  // Only an object with this single member is taken as an infinity; anything else, including an
  // unknown text in "real", is left to fromJSON.
  if (value.is_object() && value.size() == 1) {
    auto it = value.find(kRealMember);
    if (it != value.end() && it->is_string()) {
      const auto& text = it->get_ref<const std::string&>();
      if (text == "inf") return SQLValue::real(std::numeric_limits<double>::infinity());
      if (text == "-inf") return SQLValue::real(-std::numeric_limits<double>::infinity());
    }
  }
  return fromJSON(value);
}

SQLParam toParam(const SQLValue& value) {
  switch (value.kind()) {
    case SQLValue::Kind::int_: return SQLParam(static_cast<long long>(*value.int_()));
    case SQLValue::Kind::real: return SQLParam(*value.double_());
    case SQLValue::Kind::text: return SQLParam(value.string());
    case SQLValue::Kind::blob: return SQLParam(value.bytes());
    default: return SQLParam();
  }
}

SQLParam paramFromJSON(const nlohmann::json& value) {
  if (value.is_object()) {
    // Blobs become parameters directly, without an SQLValue in between. Everything else takes the
    // route through fromJSON, so a boolean arrives as an integer and an array as null.
    auto it = value.find("b64");
    if (it != value.end() && it->is_string())
      return SQLParam(fromBase64(it->get_ref<const std::string&>()).value_or(Bytes()));
  }
  return toParam(fromJSON(value));
}

std::optional<std::string> writeJSON(const nlohmann::json& value) {
  // The JSON library would write a number that is not finite as null, changing the value silently,
  // so such a value is refused before dumping.
  if (!allFinite(value)) return std::nullopt;
  // With the replace handler, invalid UTF-8 comes out as replacement characters; the library's
  // default would throw instead.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The escape of one byte in a JSON string; empty for a byte written as it is.
std::string_view jsonEscape(unsigned char c, char (&buffer)[7]) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: break;
  }
  // Bytes from 0x80 up belong to UTF-8 sequences and pass unchanged, so the text must be valid
  // UTF-8 beforehand.
  if (c >= 0x20) return {};
  buffer[0] = '\\', buffer[1] = 'u', buffer[2] = '0', buffer[3] = '0';
  buffer[4] = kHex[c >> 4], buffer[5] = kHex[c & 15], buffer[6] = 0;
  return {buffer, 6};
}

// Counts what appendJSONString would write, starting with 2 for the quotes: a"b gives 2 + 1 + 2 +
// 1 = 6. Both rely on jsonEscape, which keeps the count and the text in step.
size_t jsonStringLength(std::string_view text) {
  size_t n = 2;
  char buffer[7];
  for (char c : text) {
    auto e = jsonEscape(static_cast<unsigned char>(c), buffer);
    n += e.empty() ? 1 : e.size();
  }
  return n;
}

void appendJSONString(std::string& out, std::string_view text) {
  out += '"';
  char buffer[7];
  size_t plain = 0;  // the start of the run of bytes written as they are
  for (size_t i = 0; i < text.size(); ++i) {
    auto e = jsonEscape(static_cast<unsigned char>(text[i]), buffer);
    if (e.empty()) continue;
    // Unescaped bytes are copied as whole runs: the run before this byte goes out, then the
    // escape, and the next run starts just after it.
    out.append(text.substr(plain, i - plain));
    out += e;
    plain = i + 1;
  }
  out.append(text.substr(plain));
  out += '"';
}

// A real as JSON: the shortest text that reads back as the same double,
// with a fraction when it has none, so that it reads back as a real.
std::string jsonReal(double v) {
  // The value must be finite, since infinities and NaN have no JSON number; the callers deal with
  // those first.
  std::string text = Number::shortest(v);
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

// Texts of the database are valid UTF-8 already; column names need not be.
std::string_view validText(std::string_view text, std::string& mended) {
  // The result points either at the text given or into mended, so both must outlive its use, and
  // using mended again for another text ends an earlier result.
  if (Text::isASCII(text) || Text::isValidUTF8(text)) return text;
  mended = Text::validUTF8(text);
  return mended;
}

const char* const kNotFinite = "The answer holds a number that is not finite and cannot be sent";

} // namespace

// The number of bytes sqlAnswer writes for this value, so the two must change together. It has no
// answer for NaN, which sqlAnswer rejects before asking.
size_t jsonLength(const SQLValue& value) {
  switch (value.kind()) {
    case SQLValue::Kind::int_: return Number::integer(*value.int_()).size();
    case SQLValue::Kind::real:
      if (std::isinf(*value.double_())) return *value.double_() > 0 ? kInfinity.size() : kMinusInfinity.size();
      return jsonReal(*value.double_()).size();
    case SQLValue::Kind::text: {
      std::string mended;
      return jsonStringLength(validText(value.textView(), mended));
    }
    // The frame takes 10 characters and each started group of three bytes takes 4: a blob of 5
    // bytes needs 10 + 8 = 18.
    case SQLValue::Kind::blob: return 10 + (value.bytes().size() + 2) / 3 * 4;  // {"b64":"..."}
    default: return 4;                                                           // null
  }
}

// The result is absent when a parameter is infinite or NaN. The arguments keep their order, and
// each is coded as argToJSON would code it.
std::optional<std::string> sqlRequest(const std::string& session, const std::string& sql, const SQLParams& params,
                                      bool script) {
  std::string out = R"({"session":)";
  std::string mended;
  // One mended buffer serves all texts because each view is copied into out before the next call
  // can overwrite it.
  appendJSONString(out, validText(session, mended));
  out += R"(,"sql":)";
  appendJSONString(out, validText(sql, mended));
  out += R"(,"args":[)";
  for (size_t i = 0; i < params.size(); ++i) {
    if (i > 0) out += ',';
    const bool written = std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            out += "null";
          } else if constexpr (std::is_same_v<T, bool>) {
            out += v ? '1' : '0';
          } else if constexpr (std::is_same_v<T, int64_t>) {
            out += Number::integer(v);
          } else if constexpr (std::is_same_v<T, double>) {
            // Infinities are refused here as well as NaN, because the argument coding has no form
            // for them.
            if (!std::isfinite(v)) return false;
            out += jsonReal(v);
          } else if constexpr (std::is_same_v<T, std::string>) {
            appendJSONString(out, validText(v, mended));
          } else {
            out += R"({"b64":")";
            appendBase64(out, v);
            out += R"("})";
          }
          return true;
        },
        params[i].value());
    if (!written) return std::nullopt;
  }
  out += script ? R"(],"script":true})" : R"(],"script":false})";
  return out;
}

std::string answerTooLarge(size_t limit) {
  return "The answer was not sent: on a shared store an answer may hold " + Number::integer(int64_t(limit >> 20)) +
         " MB at most";
}

std::string answerOverBudget(size_t budget) {
  // Budgets under one megabyte are given in KB so that they do not read as 0 MB: 524288 bytes give
  // 512 KB. Either way the amount is rounded down.
  const std::string amount = budget >= (size_t(1) << 20) ? Number::integer(int64_t(budget >> 20)) + " MB"
                                                         : Number::integer(int64_t(budget >> 10)) + " KB";
  return "The answer was not sent: its rows need more than the " + amount +
         " of memory the sharing host keeps for answers";
}

// Works in two passes, one that measures and checks and one that writes. An answer over the limit
// or holding a NaN throws SQLError in the first pass, while the rows are still intact; the second
// pass empties them.
std::string sqlAnswer(const std::vector<std::string>& cols, std::vector<std::vector<SQLValue>>&& rows,
                      std::optional<int64_t> lastID, size_t limit) {
  std::vector<std::string> names;
  names.reserve(cols.size());
  for (const auto& c : cols) {
    std::string mended;
    names.emplace_back(validText(c, mended));
  }
  const std::string last = lastID ? Number::integer(*lastID) : "null";

  // The exact length first, so the text is made once, at its size, and a
  // text too long is never made at all.
  // (A comma counted after every name, value and row: a few bytes to spare.)
  size_t length = std::string_view(R"({"cols":[],"rows":[],"lastid":})").size() + last.size();
  for (const auto& n : names) length += jsonStringLength(n) + 1;
  // The frame and names are checked before any row, so an answer without rows obeys the limit too.
  if (length > limit) throw SQLError(answerTooLarge(limit));
  for (const auto& row : rows) {
    length += 3;  // [ ] and a comma
    for (const auto& v : row) {
      if (v.kind() == SQLValue::Kind::real && std::isnan(*v.double_())) throw SQLError(kNotFinite);
      length += jsonLength(v) + 1;
    }
    // Checking after each row stops the measuring as soon as the limit is passed. One column "a",
    // one row holding 1 and no row id count 31 + 4 + 4 + 3 + 2 = 44 for a text of 41 characters,
    // so an answer within a few bytes of the limit may be refused.
    if (length > limit) throw SQLError(answerTooLarge(limit));
  }

  std::string out;
  // The counted length is never below the real one, so out does not have to grow and copy itself
  // while the rows are being written.
  out.reserve(length);
  out += R"({"cols":[)";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ',';
    appendJSONString(out, names[i]);
  }
  out += R"(],"rows":[)";
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) out += ',';
    out += '[';
    auto& row = rows[r];
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out += ',';
      SQLValue& v = row[i];
      switch (v.kind()) {
        case SQLValue::Kind::int_: out += Number::integer(*v.int_()); break;
        case SQLValue::Kind::real: {
          const double d = *v.double_();
          if (std::isinf(d))
            out += d > 0 ? kInfinity : kMinusInfinity;
          else
            out += jsonReal(d);
          break;
        }
        case SQLValue::Kind::text: {
          std::string mended;
          appendJSONString(out, validText(v.textView(), mended));
          break;
        }
        case SQLValue::Kind::blob:
          out += R"({"b64":")";
          appendBase64(out, v.bytes());
          out += R"("})";
          break;
        default: out += "null"; break;
      }
      v = SQLValue();  // written: its memory goes now, not with the whole answer
    }
    out += ']';
  }
  out += R"(],"lastid":)";
  out += last;
  out += '}';
  return out;
}

std::string base64(const Bytes& bytes) {
  std::string out;
  appendBase64(out, bytes);
  return out;
}

void appendBase64(std::string& out, const Bytes& bytes) {
  // Written into room made once: a receipt's bytes are many millions of quads.
  const size_t at = out.size();
  // Each started group of three bytes takes four characters, and the rest of the function fills
  // exactly this room through a raw pointer.
  out.resize(at + (bytes.size() + 2) / 3 * 4);
  char* o = out.data() + at;
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
    *o++ = kBase64[v >> 18];
    *o++ = kBase64[(v >> 12) & 63];
    *o++ = kBase64[(v >> 6) & 63];
    *o++ = kBase64[v & 63];
  }
  if (size_t rest = bytes.size() - i; rest > 0) {
    // One or two bytes are left, and the missing ones count as zero. The single byte 0x4D gives
    // the digits 19 and 16 and two padding signs: TQ==.
    const uint32_t v = uint32_t(bytes[i]) << 16 | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
    *o++ = kBase64[v >> 18];
    *o++ = kBase64[(v >> 12) & 63];
    *o++ = rest == 2 ? kBase64[(v >> 6) & 63] : '=';
    *o++ = '=';
  }
}

// Strict decoding: the length must be a multiple of four, and line breaks, blanks or characters
// outside the alphabet make the result absent. An empty text is valid and gives no bytes.
std::optional<Bytes> fromBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return Bytes();
  // The reverse table is built once from kBase64, so both directions share one alphabet. Any other
  // character, the padding sign included, maps to −1.
  static const auto digit = [] {
    std::array<int8_t, 256> t;
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kBase64[i])] = int8_t(i);
    return t;
  }();
  // Each padding sign stands for one byte less: TQ== has 2, so its 4 characters give 3 − 2 = 1
  // byte.
  const size_t pad = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  Bytes out(text.size() / 4 * 3 - pad);
  uint8_t* o = out.data();
  // The last quad is kept out of the fast loop because it alone may hold padding.
  const size_t last = text.size() - 4;
  for (size_t i = 0; i < last; i += 4) {
    const int a = digit[p[i]], b = digit[p[i + 1]], c = digit[p[i + 2]], d = digit[p[i + 3]];
    // A −1 has its sign bit set and keeps it through the OR, so one test covers all four
    // characters.
    if ((a | b | c | d) < 0) return std::nullopt;
    const uint32_t v = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
    *o++ = uint8_t(v >> 16);
    *o++ = uint8_t(v >> 8);
    *o++ = uint8_t(v);
  }
  // Padding only at the very end of the text.
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) {
    int d = digit[p[last + k]];
    if (d < 0) {
      // A padding sign is accepted only in the last pad places, so A=== and ==== are refused.
      if (p[last + k] != '=' || k < 4 - pad) return std::nullopt;
      d = 0;
    }
    v = v << 6 | uint32_t(d);
  }
  *o++ = uint8_t(v >> 16);
  // Padded places write nothing, which matches the size out was given.
  if (pad < 2) *o++ = uint8_t(v >> 8);
  if (pad < 1) *o++ = uint8_t(v);
  return out;
}

// Goes through the longer text to its end without an early exit, so the number of steps does not
// show where two keys first differ.
bool sameKey(std::string_view a, std::string_view b) {
  const size_t n = std::max(a.size(), b.size());
  // Unequal lengths count as a difference from the start; otherwise a key followed by zero bytes
  // would equal the key alone, as the shorter text is read as zeros past its end.
  unsigned diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= unsigned(x ^ y);
  }
  return diff == 0;
}

} // namespace bc::Share
