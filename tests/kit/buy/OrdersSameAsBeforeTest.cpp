// The order list gives what it gave before it was made faster (reference/):
// the same orders in the same order, with their lines and statuses.

#include <gtest/gtest.h>

#include "kit/buy/Buy.h"
#include "reference/MixedStore.h"
#include "reference/Reference.h"
#include "seed/Seed.h"

using namespace bc;

TEST(OrdersSameAsBefore, OrderList) {
  auto seeded = test::seededStore(":memory:");
  EXPECT_EQ(Buy::orders(*seeded), reference::orders(*seeded));
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    auto s = Store::create(":memory:", "ann", "Acme");
    test::fillMixed(*s, seed);
    auto list = Buy::orders(*s);
    EXPECT_EQ(list, reference::orders(*s)) << seed;
    // The mixed orders reach every status.
    std::set<std::string> statuses;
    for (const auto& o : list) statuses.insert(o.status);
    EXPECT_EQ(statuses.size(), 4u) << seed;
  }
}
