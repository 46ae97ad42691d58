#include "kit/share/ShareRequest.h"

#include <algorithm>

#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/share/Share.h"
#include "kit/share/ShareJSON.h"

namespace bc {

namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";

// The head's lines split at CR LF, empty ones dropped.
std::vector<std::string_view> lines(std::string_view head) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start <= head.size()) {
    size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) end = head.size();
    if (end > start) out.push_back(head.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

std::string lowerName(std::string_view name) {
  bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? Text::asciiLower(name) : Text::lower(name);
}

// A header line split at its first colon into a lower-cased name and a
// trimmed value; absent unless both parts are there.
std::optional<std::pair<std::string, std::string>> headerLine(std::string_view line) {
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == line.size()) return std::nullopt;
  return std::pair{lowerName(line.substr(0, colon)), Text::trimBlanks(line.substr(colon + 1))};
}

// The first chars characters of a text and "…" when there were more; the
// cut falls between characters, never inside one.
std::string cutToCharacters(std::string_view text, size_t chars) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Every byte but a continuation byte (10xxxxxx) starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen++ == chars) return std::string(text.substr(0, i)) + "\u2026";
  }
  return std::string(text);
}

} // namespace

ShareRequest ShareRequest::parse(std::string_view rawHead) {
  const std::string head = Text::validUTF8(rawHead);
  ShareRequest request;
  auto all = lines(head);
  if (all.empty()) return request;

  // Runs of spaces count as one; what follows the path is ignored.
  std::vector<std::string_view> parts;
  for (std::string_view rest = all.front(); !rest.empty();) {
    size_t space = rest.find(' ');
    std::string_view part = rest.substr(0, space);
    if (!part.empty()) parts.push_back(part);
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  if (parts.size() > 0) request.method = parts[0];
  if (parts.size() > 1) request.path = parts[1];

  for (size_t i = 1; i < all.size(); ++i)
    if (auto h = headerLine(all[i])) request.headers[h->first] = std::move(h->second);
  return request;
}

const std::string* ShareRequest::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? nullptr : &it->second;
}

int64_t contentLength(std::string_view rawHead) {
  const std::string head = Text::validUTF8(rawHead);
  auto all = lines(head);
  for (size_t i = 1; i < all.size(); ++i) {
    auto h = headerLine(all[i]);
    if (!h || h->first != "content-length") continue;
    if (auto n = Number::readInteger(h->second)) return std::max<int64_t>(*n, 0);
  }
  return 0;
}

ShareRequestReader::State ShareRequestReader::add(std::string_view bytes) {
  if (state_ != State::more) return state_;
  const size_t before = data_.size();
  data_.append(bytes);
  if (!hasHead()) {
    // The blank line may straddle the pieces.
    size_t found = data_.find(kBlankLine, before < 3 ? 0 : before - 3);
    if (found == std::string::npos) {
      if (data_.size() > maxHead_ + kBlankLine.size() - 1) state_ = State::tooLarge;
      return state_;
    }
    if (found > maxHead_) return state_ = State::tooLarge;
    headEnd_ = found;
    const int64_t length = contentLength(head());
    if (uint64_t(length) > maxBody_) return state_ = State::tooLarge;
    // No room is set aside for the announced length: the key is not checked
    // yet, and the body grows as it arrives.
    length_ = size_t(length);
  }
  if (data_.size() - headEnd_ - kBlankLine.size() >= length_) state_ = State::complete;
  return state_;
}

void ShareRequestReader::expectBody() {
  if (hasHead()) data_.reserve(headEnd_ + kBlankLine.size() + length_);
}

std::string_view ShareRequestReader::head() const {
  if (!hasHead()) return {};
  return std::string_view(data_).substr(0, headEnd_);
}

std::string_view ShareRequestReader::body() const {
  if (!hasHead()) return {};
  return std::string_view(data_).substr(headEnd_ + kBlankLine.size(), length_);
}

ShareBody ShareBody::parse(std::string_view text, size_t maxArgs) {
  ShareBody body;
  if (text.empty()) return body;
  Share::JSONReader reader(text);
  // What is not an object is only checked.
  if (reader.next() != Share::JSONReader::Kind::object) {
    if (!reader.skip() || !reader.end()) body.fault = reader.fault();
    return body;
  }
  using Kind = Share::JSONReader::Kind;
  nlohmann::json scalar;
  std::string name, scratch;
  std::string_view view;
  // A value of the field's type is read into it; any other value (of a
  // later member of the same name too) puts the field back to its default.
  auto textField = [&](std::string& field) {
    if (reader.next() == Kind::string) return reader.string(field);
    field.clear();
    return reader.skip();
  };
  auto flag = [&](bool& field, bool otherwise) {
    field = otherwise;
    if (reader.next() != Kind::literal) return reader.skip();
    if (!reader.scalar(scalar)) return false;
    if (scalar.is_boolean()) field = scalar.get<bool>();
    return true;
  };
  // One argument: a blob's object keeps its "b64" text alone, and is decoded
  // straight from the body when that text has no escapes.
  auto argument = [&]() -> bool {
    switch (reader.next()) {
      case Kind::string: {
        std::string s;
        if (!reader.string(s)) return false;
        body.args.emplace_back(std::move(s));
        return true;
      }
      case Kind::number:
      case Kind::literal:
        if (!reader.scalar(scalar)) return false;
        body.args.push_back(Share::paramFromJSON(scalar));
        return true;
      case Kind::object: {
        if (!reader.enter()) return false;
        std::optional<Bytes> blob;
        while (reader.member(name)) {
          if (name != "b64") {
            if (!reader.skip()) return false;
          } else if (reader.next() == Kind::string) {
            if (!reader.string(view, scratch)) return false;
            blob = Share::fromBase64(view).value_or(Bytes());
            scratch = std::string();
          } else {
            blob.reset();
            if (!reader.skip()) return false;
          }
        }
        if (reader.failed()) return false;
        body.args.push_back(blob ? SQLParam(std::move(*blob)) : SQLParam());
        return true;
      }
      default:
        // An array (or what is no value, which skip names).
        if (!reader.skip()) return false;
        body.args.emplace_back();
        return true;
    }
  };
  auto args = [&]() -> bool {
    body.args = SQLParams();
    if (reader.next() != Kind::array) return reader.skip();
    if (!reader.enter()) return false;
    for (size_t n = 0; reader.item(); ++n) {
      if (!(n < maxArgs ? argument() : reader.skip())) return false;
    }
    return !reader.failed();
  };

  bool read = reader.enter();
  while (read && reader.member(name)) {
    if (name == "session")
      read = textField(body.session);
    else if (name == "ok")
      read = flag(body.ok, true);
    else if (name == "sql")
      read = textField(body.sql);
    else if (name == "args")
      read = args();
    else if (name == "script")
      read = flag(body.script, false);
    else
      read = reader.skip();
  }
  if (reader.failed() || !reader.end()) {
    ShareBody none;
    none.fault = reader.fault();
    return none;
  }
  return body;
}

ShareReply ShareReply::json(int status, const nlohmann::json& answer) {
  auto text = Share::writeJSON(answer);
  if (!text) return error(400, "The answer holds a number that is not finite and cannot be sent");
  return {status, std::move(*text)};
}

ShareReply ShareReply::error(int status, const std::string& text) {
  // A failed statement's message repeats the statement, which may be huge.
  if (status == 400) return {status, *Share::writeJSON({{"error", cutToCharacters(text, kErrorCharacters)}})};
  return {status, *Share::writeJSON({{"error", text}})};
}

std::string ShareReply::head() const {
  const char* reason = "OK";
  switch (status) {
    case 400: reason = "Bad Request"; break;
    case 401: reason = "Unauthorized"; break;
    case 404: reason = "Not Found"; break;
    case 413: reason = "Payload Too Large"; break;
    case 423: reason = "Locked"; break;
    case 503: reason = "Service Unavailable"; break;
    default: break;
  }
  std::string out = "HTTP/1.1 " + Number::integer(status) + " " + reason + "\r\n";
  out += "Content-Type: application/json\r\n";
  out += "Content-Length: " + Number::integer(int64_t(body.size())) + "\r\n";
  out += "Connection: close\r\n\r\n";
  return out;
}

std::string ShareReply::bytes() const { return head() + body; }

} // namespace bc
