#pragma once
// A map from 64-bit keys to values in one array, for the import's
// bookkeeping of every row.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace bc {

// Keys (row ids, hashes of names) to values, kept in one array of slots
// probed in turn from the key's place. A map with a node per key made the
// import allocate, and later free, one block for each of its rows, and each
// lookup of a large map reached a node elsewhere in memory. Pointers to
// values stay good until the next key is added.
template <typename Value>
class IdMap {
public:
  // Room for that many keys before the array grows.
  void reserve(size_t keys) {
    size_t want = 16;
    while (want / 2 < keys + 1) want *= 2;  // at most half full
    if (want > slots_.size()) rehash(want);
  }

  // The value of key, default-made when the key is new, and whether it was new.
  std::pair<Value*, bool> tryEmplace(uint64_t key) {
    if (2 * (size_ + 1) > slots_.size()) rehash(slots_.empty() ? 16 : 2 * slots_.size());
    Slot& slot = slotOf(key);
    if (slot.used) return {&slot.value, false};
    slot.used = true;
    slot.key = key;
    ++size_;
    return {&slot.value, true};
  }
  Value& operator[](uint64_t key) { return *tryEmplace(key).first; }

  // The value of key; null when the map holds none.
  Value* find(uint64_t key) {
    if (slots_.empty()) return nullptr;
    Slot& slot = slotOf(key);
    return slot.used ? &slot.value : nullptr;
  }

  size_t size() const { return size_; }

private:
  struct Slot {
    uint64_t key = 0;
    bool used = false;
    Value value{};
  };

  // The slot that holds key, or the free one where it goes.
  Slot& slotOf(uint64_t key) {
    const size_t mask = slots_.size() - 1;
    for (size_t at = spread(key) & mask;; at = (at + 1) & mask)
      if (!slots_[at].used || slots_[at].key == key) return slots_[at];
  }

  // Keys close together (consecutive ids) land far apart.
  static size_t spread(uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return size_t(key);
  }

  void rehash(size_t count) {
    std::vector<Slot> old(count);
    old.swap(slots_);
    for (Slot& s : old)
      if (s.used) {
        Slot& to = slotOf(s.key);
        to.used = true;
        to.key = s.key;
        to.value = std::move(s.value);
      }
  }

  std::vector<Slot> slots_;  // a power of two of them, or none
  size_t size_ = 0;
};

} // namespace bc
