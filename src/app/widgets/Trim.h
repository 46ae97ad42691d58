#pragma once
// The trims the screens apply to typed text. Each trim keeps line breaks
// unless it says otherwise. (A typed whole number: Number::readInteger.)

#include <QString>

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

} // namespace bc::app::Trim
