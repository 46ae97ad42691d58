// Feeds arbitrary bytes of one connection through the sharing server's
// request reading: gathered in pieces of a size the input picks and at once
// (which must agree), then the head's lines and the JSON body (read as the
// general JSON parser reads it) with every argument coded back for the wire,
// and the statement as a failure's text.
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

  // The wire's JSON reader reads any text as the general parser does.
  if (!sameValue(Share::readJSON(bytes), nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false)))
    std::abort();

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
