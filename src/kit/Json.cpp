#include "kit/Json.h"

#include <cmath>

#include "kit/Text.h"

namespace bc::Json {

std::string compact(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string compactEscapingSlashes(const json& value) {
  // A "/" can only stand inside a string in JSON text, so replacing every one is safe.
  return Text::replaceAll(compact(value), "/", "\\/");
}

std::string pretty(const json& value) { return value.dump(2, ' ', false, json::error_handler_t::replace); }

std::optional<json> parse(std::string_view text) {
  json j = json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

json image(const SQLRow& row) {
  json j = json::object();
  for (size_t i = 0; i < row.size(); ++i) {
    const SQLValue& v = row.value(i);
    switch (v.kind()) {
      case SQLValue::Kind::int_: j[row.name(i)] = *v.int_(); break;
      case SQLValue::Kind::real: {
        double d = *v.double_();
        // Not-finite reals have no JSON number; write them as null.
        j[row.name(i)] = std::isfinite(d) ? json(d) : json(nullptr);
        break;
      }
      case SQLValue::Kind::text: j[row.name(i)] = v.string(); break;
      default: j[row.name(i)] = nullptr; break;
    }
  }
  return j;
}

} // namespace bc::Json
