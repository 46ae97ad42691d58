#pragma once
// Ordering many texts by their bytes (the code point order of UTF-8), for
// the large lists ordered by lower-cased name.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace bc {

// Sorts positions by their texts in byte order, equal texts by position.
// The texts are sorted eight bytes at a time, as numbers kept beside the
// positions: a text is read once for every eight bytes that it shares with
// another, never once per comparison. Texts of a large list lie all over
// memory, and reading them byte by byte in sorting order cost a cache miss
// per byte compared.
class ByteOrder {
public:
  // With foldASCII the letters A to Z sort as a to z: an ASCII text then
  // sorts as its lower-cased form, and a text already lower-cased as itself.
  explicit ByteOrder(const std::vector<std::string_view>& texts, bool foldASCII = false)
      : texts_(texts), fold_(foldASCII) {}

  // With `equal`, also marks each place of the order whose text sorts equal
  // to the one before it (1, else 0): the sort finds that anyway, where
  // comparing neighbours again would read every text once more, in an
  // order that jumps all over memory.
  void sort(std::vector<uint32_t>& order, std::vector<uint8_t>* equal = nullptr) {
    if (equal) equal->assign(order.size(), 0);
    if (order.size() < 2) return;
    std::vector<Item> items(order.size());
    for (size_t k = 0; k < order.size(); ++k) items[k] = item(order[k], 0);
    // Each run of texts alike in their first bytes is ordered by the next
    // eight, all the runs of one depth before those of the next: their
    // texts are then read together, in the order they lie, rather than
    // one run after another all over memory.
    struct Run {
      size_t first, count;
    };
    std::vector<Run> runs{{0, items.size()}}, deeper;
    std::vector<Item> scratch;
    for (size_t depth = 0; !runs.empty(); depth += 8) {
      if (depth > 0) readOn(items, runs, depth);
      deeper.clear();
      for (const Run& run : runs) {
        Item* v = items.data() + run.first;
        sortItems(v, run.count, scratch);
        for (size_t i = 0; i < run.count;) {
          size_t j = i + 1;
          while (j < run.count && v[j].chunk == v[i].chunk && v[j].rest == v[i].rest) ++j;
          if (v[i].rest > 8 && j - i > 1)
            deeper.push_back({run.first + i, j - i});
          else if (equal)  // ended within these bytes: the same text, as it sorts
            for (size_t k = i + 1; k < j; ++k) (*equal)[run.first + k] = 1;
          i = j;
        }
      }
      runs.swap(deeper);
    }
    for (size_t k = 0; k < order.size(); ++k) order[k] = items[k].at;
  }

private:
  // A text's next eight bytes as a number that orders as they do (zeros past
  // its end), and how many bytes are left from there (9 standing for more
  // than 8). Of two texts whose next bytes are alike, the one with fewer
  // left comes first: it ended where the other still has zero bytes.
  struct Item {
    uint64_t chunk;
    uint32_t rest;
    uint32_t at;
  };
  // Items by (chunk, rest, position). A long run is sorted by one byte at a
  // time from the last (rest, then the chunk's bytes), each pass keeping the
  // order of the one before, which needs them by position to begin with;
  // a byte that all share is skipped.
  static constexpr size_t kRadixFrom = 4096;  // shorter runs: the passes' own cost would outweigh them
  static void sortItems(Item* v, size_t n, std::vector<Item>& scratch) {
    auto byPosition = [](const Item& a, const Item& b) { return a.at < b.at; };
    if (n < kRadixFrom) {
      std::sort(v, v + n, [](const Item& a, const Item& b) {
        if (a.chunk != b.chunk) return a.chunk < b.chunk;
        if (a.rest != b.rest) return a.rest < b.rest;
        return a.at < b.at;
      });
      return;
    }
    if (!std::is_sorted(v, v + n, byPosition)) std::sort(v, v + n, byPosition);
    auto digit = [](const Item& x, int d) -> unsigned {
      return d == 0 ? x.rest : unsigned(x.chunk >> (8 * (d - 1))) & 0xff;
    };
    size_t counts[9][256] = {};
    for (size_t k = 0; k < n; ++k)
      for (int d = 0; d < 9; ++d) ++counts[d][digit(v[k], d)];
    scratch.resize(std::max(scratch.size(), n));
    Item* from = v;
    Item* to = scratch.data();
    for (int d = 0; d < 9; ++d) {
      size_t* count = counts[d];
      if (count[digit(from[0], d)] == n) continue;
      size_t at = 0;
      for (size_t b = 0; b < 256; ++b) {
        size_t c = count[b];
        count[b] = at;
        at += c;
      }
      for (size_t k = 0; k < n; ++k) to[count[digit(from[k], d)]++] = from[k];
      std::swap(from, to);
    }
    if (from != v) std::copy(from, from + n, v);
  }

  // The next eight bytes of every text in the runs, from depth on. When
  // they are many, the texts are read by position, which is the order they
  // were added to their buffers in: one sweep over memory, not a jump for each.
  template <typename Runs>
  void readOn(std::vector<Item>& items, const Runs& runs, size_t depth) const {
    size_t count = 0;
    for (const auto& run : runs) count += run.count;
    if (count < texts_.size() / 16) {
      for (const auto& run : runs)
        for (size_t k = run.first; k < run.first + run.count; ++k) items[k] = item(items[k].at, depth);
      return;
    }
    constexpr uint32_t kNone = ~uint32_t(0);
    std::vector<uint32_t> where(texts_.size(), kNone);  // a position's item
    for (const auto& run : runs)
      for (size_t k = run.first; k < run.first + run.count; ++k) where[items[k].at] = uint32_t(k);
    for (size_t at = 0; at < where.size(); ++at)
      if (where[at] != kNone) items[where[at]] = item(uint32_t(at), depth);
  }

  Item item(uint32_t at, size_t depth) const {
    std::string_view t = texts_[at];
    size_t rest = t.size() > depth ? t.size() - depth : 0;
    uint64_t chunk = 0;
    if (rest >= 8) {
      unsigned char bytes[8];
      std::memcpy(bytes, t.data() + depth, 8);
      for (unsigned char b : bytes) chunk = chunk << 8 | b;
    } else {
      for (size_t i = 0; i < 8; ++i) chunk = chunk << 8 | (i < rest ? static_cast<unsigned char>(t[depth + i]) : 0u);
    }
    if (fold_) {
      // Each byte from 'A' to 'Z' (and below 0x80) gains 0x20, all eight at once.
      constexpr uint64_t low7 = 0x7f7f7f7f7f7f7f7full, tops = 0x8080808080808080ull;
      constexpr uint64_t fromA = 0x0101010101010101ull * (0x80 - 'A'), pastZ = 0x0101010101010101ull * (0x80 - 'Z' - 1);
      uint64_t seven = chunk & low7;
      uint64_t upper = (seven + fromA) & ~(seven + pastZ) & ~chunk & tops;
      chunk |= upper >> 2;
    }
    return {chunk, uint32_t(std::min<size_t>(rest, 9)), at};
  }

  const std::vector<std::string_view>& texts_;
  bool fold_;
};

} // namespace bc
