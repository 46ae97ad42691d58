// Feeds arbitrary bytes of one connection through the sharing server's
// request reading: gathered in pieces of a size the input picks and at once
// (which must agree), then the head's lines and the JSON body with every
// argument coded back for the wire, and the statement as a failure's text.
// The wire's JSON reader and the body's fields must read as the general JSON
// parser reads, within their bounds: arrays and objects nested deeper than
// they reach stand as null, arrays keep their first values, and a body keeps
// its first arguments; what the parser refuses, they refuse with a fault.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/base/Text.h"
#include "kit/share/Share.h"
#include "kit/share/ShareJSON.h"
#include "kit/share/ShareRequest.h"

namespace {

// The same value of the same kinds all through.
bool sameValue(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.is_discarded() || b.is_discarded()) return a.is_discarded() && b.is_discarded();
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_object()) {
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!b.contains(it.key()) || !sameValue(it.value(), b.at(it.key()))) return false;
    return true;
  }
  if (a.is_array()) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!sameValue(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

// The parser's value cut to the bounds.
nlohmann::json bounded(const nlohmann::json& v, const bc::Share::JSONBounds& bounds, size_t depth = 1) {
  if (v.is_structured() && depth > bounds.depth) return nullptr;
  if (v.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (size_t i = 0; i < v.size() && i < bounds.items; ++i) out.push_back(bounded(v[i], bounds, depth + 1));
    return out;
  }
  if (v.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = bounded(it.value(), bounds, depth + 1);
    return out;
  }
  return v;
}

// Reads the text as the wire's reader does within the bounds, and as the
// parser does: the two must agree, on faults too.
void compareReaders(std::string_view text, const nlohmann::json& parsed, const bc::Share::JSONBounds& bounds) {
  std::string fault;
  const nlohmann::json read = bc::Share::readJSON(text, bounds, fault);
  if (!sameValue(read, bounded(parsed, bounds))) std::abort();
  if (read.is_discarded() != !fault.empty()) std::abort();
}

// The body's fields as the parser's value gives them, with the first
// maxArgs arguments.
bc::ShareBody fieldsOf(const nlohmann::json& json, size_t maxArgs) {
  using namespace bc;
  ShareBody body;
  if (!json.is_object()) return body;
  if (auto it = json.find("session"); it != json.end() && it->is_string()) body.session = it->get<std::string>();
  if (auto it = json.find("ok"); it != json.end() && it->is_boolean()) body.ok = it->get<bool>();
  if (auto it = json.find("args"); it != json.end() && it->is_array())
    for (size_t i = 0; i < it->size() && i < maxArgs; ++i) body.args.push_back(Share::paramFromJSON((*it)[i]));
  if (auto it = json.find("sql"); it != json.end() && it->is_string()) body.sql = it->get<std::string>();
  if (auto it = json.find("script"); it != json.end() && it->is_boolean()) body.script = it->get<bool>();
  return body;
}

bool sameFields(const bc::ShareBody& a, const bc::ShareBody& b) {
  if (a.session != b.session || a.ok != b.ok || a.sql != b.sql || a.script != b.script) return false;
  if (a.args.size() != b.args.size()) return false;
  for (size_t i = 0; i < a.args.size(); ++i)
    if (!(a.args[i].value() == b.args[i].value())) return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bc;
  using State = ShareRequestReader::State;
  if (size == 0) return 0;
  const size_t piece = data[0] % 97 + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  ShareRequestReader pieces(512, 2048), whole(512, 2048);
  for (size_t i = 0; i < bytes.size() && pieces.state() == State::more; i += piece) pieces.add(bytes.substr(i, piece));
  whole.add(bytes);
  if (pieces.state() != whole.state() || pieces.head() != whole.head()) std::abort();
  if (pieces.state() == State::complete && pieces.body() != whole.body()) std::abort();

  // The wire's JSON reader reads any text as the general parser does, within
  // its bounds: the ones it has unless told, and ones short texts reach.
  const nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  compareReaders(bytes, parsed, {});
  compareReaders(bytes, parsed, {3, 2});
  // A body's fields too, with few arguments kept so that the bound is reached.
  const ShareBody fields = ShareBody::parse(bytes, 3);
  if (!sameFields(fields, fieldsOf(parsed, 3))) std::abort();
  if (fields.fault.empty() != (bytes.empty() || !parsed.is_discarded())) std::abort();

  if (!pieces.hasHead()) return 0;
  ShareRequest request = ShareRequest::parse(pieces.head());
  if (!Text::isValidUTF8(request.method) || !Text::isValidUTF8(request.path)) std::abort();
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || name.find(':') != std::string::npos) std::abort();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (!value.empty() && (blank(value.front()) || blank(value.back()))) std::abort();
  }
  if (contentLength(pieces.head()) < 0) std::abort();
  if (pieces.state() != State::complete) return 0;

  ShareBody body = ShareBody::parse(pieces.body());
  for (const auto& arg : body.args) {
    auto text = Share::writeJSON(Share::argToJSON(arg));
    // Values read from JSON are always finite, so they can always go back.
    if (!text) std::abort();
  }
  // A statement's failure goes back with its text cut short, never broken:
  // the start of the text in whole characters, and "…" when cut.
  auto sent = nlohmann::json::parse(ShareReply::error(400, body.sql).body, nullptr, false);
  if (!sent.is_object() || !sent["error"].is_string()) std::abort();
  const std::string kept = sent["error"].get<std::string>();
  if (kept != body.sql) {
    const std::string_view more = "\u2026";
    if (kept.size() < more.size() || kept.compare(kept.size() - more.size(), more.size(), more) != 0) std::abort();
    if (body.sql.compare(0, kept.size() - more.size(), kept, 0, kept.size() - more.size()) != 0) std::abort();
  }
  return 0;
}
