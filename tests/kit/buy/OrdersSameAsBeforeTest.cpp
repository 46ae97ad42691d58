// The order list gives what it gave before it was made faster (reference/):
// the same orders in the same order, with their lines and statuses.

#include <gtest/gtest.h>

#include "HostConnection.h"
#include "kit/buy/Buy.h"
#include "reference/MixedStore.h"
#include "reference/Reference.h"
#include "seed/Seed.h"

using namespace bc;

TEST(OrdersSameAsBefore, OrderList) {
  auto seeded = test::seededStore(":memory:");
  EXPECT_EQ(Buy::orders(*seeded), reference::orders(*seeded));
  // Served stores (kit_remote_tests) answer each statement over the
  // network: there one mixed store stands for all.
  const unsigned mixedStores = test::servedStores() ? 1 : 4;
  for (unsigned seed = 1; seed <= mixedStores; ++seed) {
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
