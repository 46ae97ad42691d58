#pragma once
// Locale-independent number reading and writing. The C locale can be changed
// under us (the GUI toolkit sets it from the environment), so data never goes
// through printf, strtod or streams.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bc::Number {

// The shortest text that reads back as the same double ("0.1", "1e+20").
std::string shortest(double v);
// The same digits written out in place, never with an exponent ("0.00001",
// "100000000000000000000"); "inf", "-inf" and "nan" for the rest.
std::string positional(double v);
// A whole number in decimal digits.
std::string integer(int64_t v);
// A double from the whole text (an optional leading '-'; "inf"/"nan" refused).
std::optional<double> readDouble(std::string_view s);
// A decimal integer from the whole text, an optional leading '+' or '-'.
std::optional<int64_t> readInteger(std::string_view s);

} // namespace bc::Number
