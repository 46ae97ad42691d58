#pragma once
// Helpers shared by the Check sources: patterns compiled once and matched
// case-sensitively on ICU, and blanks (tab and the Unicode space separators).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/base/Pattern.h"

namespace bc::Check {

// Patterns compiled once and matched case-sensitively on ICU.
using Pattern = bc::Pattern;

// The first match of a pattern in a text, as Pattern::groups.
inline std::optional<std::vector<std::string>> groups(const Pattern& pattern, std::string_view text) {
  return pattern.groups(text);
}

// Tab or a Unicode space separator.
bool isBlankChar(char32_t c);
// The text without blanks at both ends.
std::string trimBlanksOfLine(std::string_view s);

} // namespace bc::Check
