#pragma once
// Regular expressions on ICU: compiled once, matched case-sensitively with
// Unicode classes (\d is any decimal digit, \s any white space), and safe to
// match from several threads at once. Each thread keeps one matcher of a
// pattern, reset for every text, for as long as the pattern lives.

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace bc {

class Pattern {
public:
  // One match: where it starts (a byte offset into the text) and its texts,
  // index 0 the whole match, a group that took no part the empty text.
  struct Match {
    size_t start = 0;
    std::vector<std::string> groups;
    bool operator==(const Match&) const = default;
  };

  // Throws SQLError when the text is no valid pattern.
  explicit Pattern(std::string_view text);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // The texts of the first match anywhere in the text; absent without one.
  std::optional<std::vector<std::string>> groups(std::string_view text) const;
  // Every match, left to right. Offsets count bytes of the text, which must
  // be valid UTF-8 for them to mean anything (see Text::validUTF8).
  std::vector<Match> all(std::string_view text) const;

private:
  struct Slot;
  Slot& slot() const;

  std::unique_ptr<icu::RegexPattern> pattern_;
  mutable std::mutex lock_;
  mutable std::unordered_map<std::thread::id, std::unique_ptr<Slot>> slots_;
};

} // namespace bc
