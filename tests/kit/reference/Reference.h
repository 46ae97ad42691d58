#pragma once
// The engine's large reads and the import as they were before they were
// made faster, word for word: the faster code must give the same rows in
// the same order, and the import the same rows and history records.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/buy/Buy.h"
#include "kit/stock/Check.h"
#include "kit/stock/Counting.h"
#include "kit/store/Store.h"

namespace bc::reference {

std::vector<CountItem> queue(Store& store, std::optional<int64_t> place);
std::vector<CountItem> queueOfPlaces(Store& store, const std::vector<int64_t>& places);
std::vector<DuePlace> due(Store& store, const std::string& today, std::optional<int64_t> limit);

Match match(Store& store, const Line& line);
CheckOutcome run(Store& store, const std::vector<Line>& lines, double boards, const std::map<int64_t, int64_t>& picked);

std::vector<OrderRow> orders(Store& store);

ImportReport importRows(Store& store, const std::vector<std::vector<std::string>>& rows,
                        const std::map<std::string, std::string>& mapping, const std::string& source);

} // namespace bc::reference
