#pragma once
// The engine's large reads and the import as they were before they were
// made faster, word for word: the faster code must give the same rows in
// the same order, and the import the same rows and history records.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Text.h"
#include "kit/buy/Buy.h"
#include "kit/stock/Check.h"
#include "kit/stock/Counting.h"
#include "kit/store/Store.h"

namespace bc::reference {

// The positions 0..n-1 stably by lower-cased name, compared by code point,
// as the engine first ordered them: every name lowered, then a stable sort.
template <typename Name>
std::vector<size_t> orderByLoweredName(size_t n, Name name) {
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(n);
  for (size_t i = 0; i < n; ++i) keys.emplace_back(Text::lower(name(i)), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<size_t> order;
  order.reserve(n);
  for (const auto& k : keys) order.push_back(k.second);
  return order;
}

std::vector<PartRow> partsList(Store& store, const std::string& search);

std::vector<CountItem> queue(Store& store, std::optional<int64_t> place);
std::vector<CountItem> queueOfPlaces(Store& store, const std::vector<int64_t>& places);
std::vector<DuePlace> due(Store& store, const std::string& today, std::optional<int64_t> limit);

Match match(Store& store, const Line& line);
CheckOutcome run(Store& store, const std::vector<Line>& lines, double boards, const std::map<int64_t, int64_t>& picked);

std::vector<OrderRow> orders(Store& store);

ImportReport importRows(Store& store, const std::vector<std::vector<std::string>>& rows,
                        const std::map<std::string, std::string>& mapping, const std::string& source);

} // namespace bc::reference
