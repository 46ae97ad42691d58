// The import's map of 64-bit keys: every key keeps its own value through growth.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "kit/store/IdMap.h"

using namespace bc;

TEST(IdMap, KeysKeepTheirValuesThroughGrowth) {
  // Keys that land on one slot after spreading, or next to each other, and
  // the extremes; a map made with room and one left to grow from empty.
  std::vector<uint64_t> keys = {0, 1, std::numeric_limits<uint64_t>::max(), uint64_t(1) << 63};
  for (uint64_t k = 2; k < 5000; ++k) keys.push_back(k * 1024);
  for (size_t room : {size_t(0), keys.size()}) {
    IdMap<std::unique_ptr<uint64_t>> map;  // values that can only move
    map.reserve(room);
    std::map<uint64_t, uint64_t> expected;
    for (uint64_t k : keys) {
      auto [value, isNew] = map.tryEmplace(k);
      ASSERT_TRUE(isNew) << k;
      *value = std::make_unique<uint64_t>(k ^ 0x5555);
      expected[k] = k ^ 0x5555;
    }
    EXPECT_EQ(map.size(), expected.size());
    for (const auto& [k, v] : expected) {
      auto [value, isNew] = map.tryEmplace(k);
      EXPECT_FALSE(isNew) << k;
      ASSERT_TRUE(*value) << k;
      EXPECT_EQ(**value, v) << k;
      EXPECT_EQ(map.find(k), value) << k;
    }
    EXPECT_EQ(map.size(), expected.size());
    for (uint64_t absent : {uint64_t(3), uint64_t(1025), uint64_t(5000) * 1024})
      EXPECT_EQ(map.find(absent), nullptr) << absent;
    ASSERT_TRUE(map[7 * 1024]);
    EXPECT_EQ(*map[7 * 1024], uint64_t(7 * 1024) ^ 0x5555);
  }
  IdMap<int> empty;
  EXPECT_EQ(empty.find(0), nullptr);
  EXPECT_EQ(empty.size(), 0u);
}
