#pragma once
// The trims the screens apply to typed text, and the strict reading of a
// typed whole number. Each trim keeps line breaks unless it says otherwise.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bc::app::Trim {

// Without leading and trailing ASCII spaces and tabs.
QString blanks(const QString& text);
// Without leading and trailing tabs and Unicode space separators (U+00A0,
// U+2009, U+3000 and the like); what "trimmed of blanks" means on screen.
QString spaces(const QString& text);
// Without leading and trailing Unicode white space, line breaks included.
QString whitespace(const QString& text);

// True when spaces(text) is empty: what disables a button that needs a name.
bool isBlank(const QString& text);

// A typed whole number: an optional single "+" or "-", then one or more
// digits 0-9, nothing else (no blanks, no decimal point, no grouping), and a
// value that fits 64 bits. Absent for anything else.
std::optional<int64_t> wholeNumber(std::string_view text);
std::optional<int64_t> wholeNumber(const QString& text);

} // namespace bc::app::Trim
