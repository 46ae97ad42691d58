#pragma once
// Compact JSON writing with sorted keys, shared by every stored JSON text.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kit/base/SQLite.h"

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

// Ids as one JSON array ("[1,2,3]"), bound as a single parameter and read
// back with "IN (SELECT value FROM json_each(?))", so any number of ids costs
// one statement.
std::string idList(const std::vector<int64_t>& ids);

// A row as a JSON object: ints and reals as numbers, texts as strings,
// blobs and nulls as null.
json image(const SQLRow& row);
// compact(image(row)), written straight from the row: the history writes two
// images per change, and building the object first costs more than writing.
std::string compactImage(const SQLRow& row);
// Appends a string, an integer or a finite double as compact() writes it.
void appendString(std::string& out, std::string_view s);
void appendInteger(std::string& out, int64_t v);
void appendNumber(std::string& out, double v);
// Appends s as appendString would when it is plain ASCII needing no escape,
// and says so; appends nothing and answers false for any other text.
bool appendPlain(std::string& out, std::string_view s);

} // namespace bc::Json
