#pragma once
// Helpers shared by the Check sources: patterns compiled once and matched
// case-sensitively on ICU.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/regex.h>

namespace bc::Check {

// A compiled pattern; matching from several threads at once is safe.
class Pattern {
public:
  // Throws SQLError when the text is no valid pattern.
  explicit Pattern(std::string_view text);
  // The first match anywhere in the text: the whole match, then each group
  // (a group that took no part gives the empty text); absent without a match.
  std::optional<std::vector<std::string>> groups(std::string_view text) const;

private:
  std::unique_ptr<icu::RegexPattern> pattern_;
};

// The first match of a pattern in a text, as Pattern::groups.
inline std::optional<std::vector<std::string>> groups(const Pattern& pattern, std::string_view text) {
  return pattern.groups(text);
}


} // namespace bc::Check
