#pragma once
// Reading the JSON of the sharing wire. A receipt travels as one string of
// Base64 in a request and in an answer; the general parser takes tens of
// nanoseconds a character (it keeps a copy of each token for its error
// messages), over a second for a large receipt each way. The reader here
// also reads within bounds: what lies beyond them is checked and skipped
// without being built, so a text costs memory in proportion to what is kept,
// never to how it nests.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace bc::Share {

// How much of a JSON text is built into values.
struct JSONBounds {
  // Arrays and objects nested deeper than this (the outermost value is at
  // depth 1) are read and skipped, and stand as null.
  size_t depth = 64;
  // Each array keeps its first `items` values; the rest are read and skipped.
  size_t items = std::numeric_limits<size_t>::max();
};

// The text's JSON value as nlohmann::json::parse(text, nullptr, false) gives
// it (a discarded value when the text is not JSON), within the bounds.
nlohmann::json readJSON(std::string_view text, const JSONBounds& bounds = {});
// The same; when the text is not JSON, fault tells what is wrong and where.
nlohmann::json readJSON(std::string_view text, const JSONBounds& bounds, std::string& fault);

// Reads one JSON text piece by piece, for a caller that knows the shape it
// wants and builds only that. It accepts exactly what the general parser
// accepts (a leading byte order mark, the strict number form, well-formed
// UTF-8, \u escapes paired as UTF-16). After the first fault every call
// fails and fault() tells what went wrong and at which byte.
class JSONReader {
public:
  enum class Kind { object, array, string, number, literal, bad };

  explicit JSONReader(std::string_view text);

  // The kind of the value that comes next; bad at the end of the text or
  // before a character no value starts with.
  Kind next();
  // Enters the object or array that comes next.
  bool enter();
  // Before each member of an object entered: true with its name, false at
  // the object's end (or at a fault).
  bool member(std::string& name);
  // Before each value of an array entered: true while one comes.
  bool item();
  // Reads the string that comes next. The view is of the text itself when
  // the string has no escapes, else of scratch.
  bool string(std::string_view& out, std::string& scratch);
  bool string(std::string& out);
  // Reads the number, true, false or null that comes next.
  bool scalar(nlohmann::json& out);
  // Reads the value that comes next, building it within the bounds (its own
  // depth given), or skips it unbuilt.
  bool value(nlohmann::json& out, const JSONBounds& bounds, size_t depth = 1);
  bool skip();
  // Whether nothing but blanks is left (after the one value of the text).
  bool end();

  bool failed() const { return !fault_.empty(); }
  const std::string& fault() const { return fault_; }

private:
  bool fail(std::string what, const char* at);
  bool fail(std::string what) { return fail(std::move(what), p_); }
  void space();
  bool take(char c);
  bool literal(nlohmann::json& out);
  bool number(nlohmann::json& out);
  bool hex4(uint32_t& out);
  bool afterValue(std::vector<char>& open);
  bool array(nlohmann::json& out, const JSONBounds& bounds, size_t depth);
  bool object(nlohmann::json& out, const JSONBounds& bounds, size_t depth);

  const char* const begin_;
  const char* p_;
  const char* const end_;
  std::string fault_;
  // Per array or object entered with enter(): whether a value was read in it yet.
  std::vector<bool> started_;
};

} // namespace bc::Share
