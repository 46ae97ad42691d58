#pragma once
// Cycle counting: reading scanned label codes, counting by weight, the
// queues of stock entries to count, and the places due for a count.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/store/Store.h"

namespace bc {

// Names of a place and its ancestors, root first. A queue holds one list
// per place, shared by all of the place's entries.
using SharedPath = std::shared_ptr<const std::vector<std::string>>;

// One stock entry to count: a part in a place.
struct CountItem {
  int64_t part = 0;
  std::string name;           // the part's name (empty when not text)
  std::string unit;           // the part's unit (empty when not text)
  int64_t place = 0;
  SharedPath path;            // never null in an entry the engine gives
  std::optional<double> qty;  // absent: not counted
  bool about = true;          // approximate unless the stored flag is the integer 0
  std::string counted;        // time of the last count, empty when not text

  // "part-place", e.g. "12-3".
  std::string id() const;
  // Equal fields, the paths compared by their names (a null path as no names).
  bool operator==(const CountItem& other) const;
};

// One place due for a count.
struct DuePlace {
  int64_t place = 0;
  std::vector<std::string> path;  // names from the root down to the place
  std::string last;               // day of the oldest count, "yyyy-MM-dd"; empty when never counted
  std::optional<int64_t> days;    // days from last to today; absent when never counted
  int64_t interval = 0;           // count interval in days: 14, 30 or 90
  int64_t changes = 0;            // stock changes of the place in the last 90 days
  std::optional<int64_t> overdue; // days - interval; absent when never counted

  int64_t id() const { return place; }
  bool operator==(const DuePlace&) const = default;
};

namespace Counting {

// What a scanned label names: ("part", id) or ("place", id).
using Scan = std::pair<std::string, int64_t>;

// Reads "BC1:P<digits>" (a part) or "BC1:L<digits>" (a place), ignoring
// letter case and white space around the code. Absent for anything else.
std::optional<Scan> parseScan(std::string_view text);

// A count from weighings: the net weight itself for the unit "gram", else
// the pieces worked out from a weighed sample, rounded half up. Absent when
// the weights give no answer; throws SQLError when they give a count that is
// not finite (a sample too light to divide by, an infinite weight).
std::optional<double> weigh(std::optional<double> sampleN, std::optional<double> sampleW, std::optional<double> totalW,
                            std::optional<double> tareW, const std::string& unit);

// The entry of one part at one place; throws when the part or its stock row is missing.
CountItem item(Store& store, int64_t part, int64_t place);
// The entries of a place and its sub-places (found by their path of names),
// or of every live place when place is absent; place after place in tree
// order, each place's parts by lower-cased name. Gone parts are left out.
std::vector<CountItem> queue(Store& store, std::optional<int64_t> place);
// The entries of a part at every live place where it has a stock row, by path.
std::vector<CountItem> queueOfPart(Store& store, int64_t part);
// The own entries (without sub-places) of exactly the given places, in the given order.
std::vector<CountItem> queueOfPlaces(Store& store, const std::vector<int64_t>& places);

// The UTC day of a stored time or day text, from its first ten characters.
std::optional<std::chrono::sys_days> day(std::string_view text);
// The count interval in days for a number of recent stock changes.
int64_t interval(int64_t changes) noexcept;
// The places due for a count on today ("yyyy-MM-dd"): never counted first,
// then the most overdue, ties by lower-cased path; at most limit places.
// Empty when today is not a day. Throws for a negative limit.
std::vector<DuePlace> due(Store& store, const std::string& today, std::optional<int64_t> limit);

// The weekly quota of places to count, at least 1 (5 when not set or unreadable).
int64_t perWeek(Store& store);
// Stores the weekly quota (at least 1).
void setPerWeek(Store& store, int64_t n);

} // namespace Counting
} // namespace bc
