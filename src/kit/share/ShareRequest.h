#pragma once
// The sharing server's side of the wire: gathering one HTTP request from the
// bytes of a connection, reading its head and its JSON body, and writing the
// reply. No sockets here, so all of it is tested and fuzzed on plain bytes.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "kit/base/SQLite.h"

namespace bc {

// The request line and header lines of a request head.
struct ShareRequest {
  std::string method;
  std::string path;
  // Names lower-cased and kept as written otherwise (a blank before the colon
  // stays part of the name); values without surrounding spaces and tabs; of
  // two lines with the same name the later one counts.
  std::map<std::string, std::string> headers;

  // The head is everything before the first blank line, as UTF-8 with
  // invalid sequences replaced.
  static ShareRequest parse(std::string_view head);
  const std::string* header(const std::string& name) const;
  bool operator==(const ShareRequest&) const = default;
};

// The body length a head announces: the first "content-length" header whose
// value is a whole decimal integer (an optional sign, then digits); 0 when
// there is none, and 0 for a negative one.
int64_t contentLength(std::string_view head);

// Gathers one request from the bytes of a connection as they arrive.
class ShareRequestReader {
public:
  enum class State { more, complete, tooLarge };

  // The largest head and body taken; a request beyond either is too large.
  ShareRequestReader(size_t maxHead, size_t maxBody) : maxHead_(maxHead), maxBody_(maxBody) {}

  State add(std::string_view bytes);
  // Makes room for the whole body the head announces, once the request may
  // be trusted with it (its key was accepted): the body then arrives in
  // place, without being moved as it grows.
  void expectBody();
  State state() const { return state_; }
  bool hasHead() const { return headEnd_ != std::string::npos; }
  // The head's bytes, once the blank line has arrived.
  std::string_view head() const;
  // The body, cut to its length, once the request is complete.
  std::string_view body() const;

private:
  size_t maxHead_, maxBody_;
  std::string data_;
  size_t headEnd_ = std::string::npos;
  size_t length_ = 0;
  State state_ = State::more;
};

// The fields of a request body; each has its value when it is missing or of
// another JSON type. A body that is empty, not JSON or not an object has none.
struct ShareBody {
  std::string session;
  bool ok = true;
  std::string sql;
  SQLParams args;
  bool script = false;
  // Why the body is not JSON (what, and at which byte); empty when it is,
  // or when it is empty.
  std::string fault;

  // Only what the fields need is built: a value nested deeper than the wire
  // nests (the body, "args", a blob's {"b64": ...}) is checked and skipped,
  // and so is an argument beyond the first maxArgs. So reading takes no
  // more than the body once again (the texts and blobs kept) and two
  // megabytes for the arguments' own records, whatever the body holds.
  static ShareBody parse(std::string_view body, size_t maxArgs = kArgumentLimit);
  // The most parameters a statement has (SQLite's SQLITE_MAX_VARIABLE_NUMBER):
  // arguments beyond them would be ignored when they are bound.
  static constexpr size_t kArgumentLimit = 32766;
  // The memory a body and its reading take at most, as a multiple of its
  // length, for a body of a mebibyte or more: the body, what its fields
  // keep of it, and the arguments' own records.
  static constexpr size_t kParseMultiple = 4;
};

// One reply: a status and a JSON body, sent with "Connection: close".
struct ShareReply {
  int status = 200;
  std::string body = "{}";

  // The answer written as JSON; a 400 with an error when it cannot be
  // written (a number that is not finite).
  static ShareReply json(int status, const nlohmann::json& answer);
  // {"error": text}; for a 400 the text is cut to its first
  // kErrorCharacters characters and "…".
  static ShareReply error(int status, const std::string& text);
  static constexpr size_t kErrorCharacters = 300;
  // Status line, headers and the blank line.
  std::string head() const;
  // The head and the body.
  std::string bytes() const;
  bool operator==(const ShareReply&) const = default;
};

} // namespace bc
