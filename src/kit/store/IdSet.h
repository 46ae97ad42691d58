#pragma once
// A small set of row ids for the import's bookkeeping.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_set>

namespace bc {

// A set of ids, most often of one or two: a few kept in place, which turn
// into a hash set when they grow.
class IdSet {
public:
  bool contains(int64_t id) const {
    if (large_) return large_->count(id) != 0;
    return std::find(small_.begin(), small_.begin() + count_, id) != small_.begin() + count_;
  }
  void insert(int64_t id) {
    if (large_) {
      large_->insert(id);
    } else if (!contains(id)) {
      if (count_ < small_.size()) {
        small_[count_++] = id;
        return;
      }
      large_ = std::make_unique<std::unordered_set<int64_t>>(small_.begin(), small_.end());
      large_->insert(id);
    }
  }

private:
  std::array<int64_t, 4> small_{};
  uint8_t count_ = 0;
  std::unique_ptr<std::unordered_set<int64_t>> large_;
};

} // namespace bc
