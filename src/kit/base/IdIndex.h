#pragma once
// Positions of row ids in a list read from the store, found in constant time
// when the ids lie close together (as row ids do), else by binary search.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace bc {

class IdIndex {
public:
  IdIndex() = default;
  // ids[i] is found at position i; of equal ids the first wins.
  explicit IdIndex(const std::vector<int64_t>& ids) {
    if (ids.empty()) return;
    auto [lo, hi] = std::minmax_element(ids.begin(), ids.end());
    // The span, in unsigned arithmetic so that no range of ids overflows.
    uint64_t span = uint64_t(*hi) - uint64_t(*lo);
    if (span < 4 * uint64_t(ids.size()) + 1024 && ids.size() < kNone) {
      low_ = *lo;
      dense_.assign(size_t(span) + 1, kNone);
      for (size_t i = ids.size(); i-- > 0;) dense_[size_t(uint64_t(ids[i]) - uint64_t(low_))] = uint32_t(i);
    } else {
      sorted_.reserve(ids.size());
      for (size_t i = 0; i < ids.size(); ++i) sorted_.emplace_back(ids[i], i);
      std::stable_sort(sorted_.begin(), sorted_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
  }

  std::optional<size_t> find(int64_t id) const {
    if (!dense_.empty()) {
      uint64_t at = uint64_t(id) - uint64_t(low_);
      if (id < low_ || at >= dense_.size() || dense_[size_t(at)] == kNone) return std::nullopt;
      return dense_[size_t(at)];
    }
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), id,
                               [](const auto& entry, int64_t v) { return entry.first < v; });
    if (it == sorted_.end() || it->first != id) return std::nullopt;
    return it->second;
  }
  bool contains(int64_t id) const { return find(id).has_value(); }

private:
  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
  int64_t low_ = 0;
  std::vector<uint32_t> dense_;
  std::vector<std::pair<int64_t, size_t>> sorted_;
};

} // namespace bc
