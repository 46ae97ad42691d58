#pragma once
// Compact JSON writing with sorted keys, shared by every stored JSON text.

#include <nlohmann/json.hpp>
#include <string>

#include "kit/SQLite.h"

namespace bc::Json {

using nlohmann::json;

// One line, no spaces, keys sorted, slashes plain, invalid UTF-8 replaced.
std::string compact(const json& value);
// As compact, but every "/" written as "\/" (for texts that are stored that way).
std::string compactEscapingSlashes(const json& value);
// Pretty printed with sorted keys (settings files).
std::string pretty(const json& value);
// Reads a JSON text; absent when it is not valid JSON.
std::optional<json> parse(std::string_view text);

// A row as a JSON object: ints and reals as numbers, texts as strings,
// blobs and nulls as null.
json image(const SQLRow& row);

} // namespace bc::Json
