#pragma once
// Reading the JSON of the sharing wire. A receipt travels as one string of
// Base64 in a request and in an answer; the general parser takes tens of
// nanoseconds a character (it keeps a copy of each token for its error
// messages), over a second for a large receipt each way.

#include <nlohmann/json.hpp>
#include <string_view>

namespace bc::Share {

// The text's JSON value, the same that nlohmann::json::parse(text, nullptr,
// false) gives (a discarded value when the text is not JSON): long strings
// are read a run of bytes at a time, and whatever is less plain (a \u
// escape, a number at the edge of its range, deep nesting, text after the
// value) is left to the general parser.
nlohmann::json readJSON(std::string_view text);

} // namespace bc::Share
