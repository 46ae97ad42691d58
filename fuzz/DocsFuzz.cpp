// Feeds arbitrary text through the vendor document readers: the three
// recognised layouts, and the same text read as a table through the guessed
// column roles and through a mapping that gives every column a role. Run
// with a time-out per input (-timeout=1): the readers' expressions must read
// any text in time linear in its length, and fuzz/docs-seeds holds texts
// that once took them minutes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/base/Table.h"
#include "kit/base/Text.h"
#include "kit/buy/Docs.h"

namespace {

void checkLines(const std::vector<bc::DocLine>& lines) {
  for (const auto& l : lines) {
    // Every reader hands on valid text and finite numbers only.
    for (const std::string* s : {&l.vendorPN, &l.mpn, &l.name})
      if (!bc::Text::isValidUTF8(*s)) std::abort();
    if ((l.qty && !std::isfinite(*l.qty)) || (l.price && !std::isfinite(*l.price))) std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bc;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::pair<std::string, std::vector<DocLine>> recognized;
  try {
    recognized = Docs::recognize(text);
  } catch (const Docs::TooLarge&) {
    // Only a text past the largest size is refused.
    if (size <= Docs::largestText) std::abort();
    return 0;
  }
  auto& [kind, lines] = recognized;
  if (kind == "table" && !lines.empty()) std::abort();
  checkLines(lines);
  // A text split at its line breaks keeps every byte but the breaks.
  size_t kept = 0;
  for (const auto& l : Docs::lines(text)) kept += l.size();
  if (kept > text.size()) std::abort();

  Table::Rows rows = Table::readCSV(text);
  if (rows.empty()) return 0;
  checkLines(Docs::read(rows, Docs::guessColumns(rows.front(), {})));
  std::map<std::string, std::string> every;
  for (size_t i = 0; i < rows.front().size(); ++i)
    every[rows.front()[i]] = std::string(Docs::targets[i % Docs::targets.size()]);
  auto read = Docs::read(rows, every);
  checkLines(read);
  for (const auto& l : read)
    if (l.row < 2 || l.row > int64_t(rows.size())) std::abort();
  return 0;
}
