#pragma once
// Ordering many texts by their bytes (the code point order of UTF-8), for
// the large lists ordered by lower-cased name.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace bc {

// Sorts positions by their texts in byte order, equal texts by position:
// a three-way radix quicksort, which reads a common beginning of many
// texts once instead of once per comparison.
class ByteOrder {
public:
  explicit ByteOrder(const std::vector<std::string_view>& texts) : texts_(texts) {}
  void sort(std::vector<uint32_t>& order) {
    if (!order.empty()) sort(order.data(), order.size(), 0);
  }

private:
  int at(uint32_t i, size_t depth) const {
    std::string_view t = texts_[i];
    return depth < t.size() ? static_cast<unsigned char>(t[depth]) : -1;
  }
  bool less(uint32_t a, uint32_t b, size_t depth) const {
    int c = texts_[a].substr(std::min(depth, texts_[a].size())).compare(texts_[b].substr(std::min(depth, texts_[b].size())));
    return c != 0 ? c < 0 : a < b;
  }
  void sort(uint32_t* v, size_t n, size_t depth) {
    while (n > 12) {
      int pivot = at(v[n / 2], depth);
      // v[0, lt) below the pivot's byte, [lt, gt) equal, [gt, n) above.
      size_t lt = 0, i = 0, gt = n;
      while (i < gt) {
        int c = at(v[i], depth);
        if (c < pivot)
          std::swap(v[lt++], v[i++]);
        else if (c > pivot)
          std::swap(v[i], v[--gt]);
        else
          ++i;
      }
      sort(v, lt, depth);
      sort(v + gt, n - gt, depth);
      v += lt;
      n = gt - lt;
      if (pivot < 0) {  // texts that ended here are equal: by position
        std::sort(v, v + n);
        return;
      }
      ++depth;
    }
    std::sort(v, v + n, [&](uint32_t a, uint32_t b) { return less(a, b, depth); });
  }
  const std::vector<std::string_view>& texts_;
};

} // namespace bc
