#pragma once
// Helpers shared by the Check sources: patterns compiled once and matched
// case-sensitively on ICU.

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


} // namespace bc::Check
