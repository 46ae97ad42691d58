/*
 * Passes typed text through the engine's trims, which work on UTF-8, so each trim converts there
 * and back.
 */
#include "app/widgets/Trim.h"

#include "kit/base/Text.h"

namespace bc::app::Trim {

namespace {

QString via(const QString& text, std::string (*trim)(std::string_view)) {
  const std::string utf8 = text.toStdString();
  return QString::fromStdString(trim(utf8));
}

} // namespace

QString blanks(const QString& text) { return via(text, Text::trimBlanks); }

QString spaces(const QString& text) { return via(text, Text::trimSpaces); }

QString whitespace(const QString& text) { return via(text, Text::trimWhitespace); }

// A text of line breaks alone is not blank, since spaces keeps them.
bool isBlank(const QString& text) { return spaces(text).isEmpty(); }

} // namespace bc::app::Trim
