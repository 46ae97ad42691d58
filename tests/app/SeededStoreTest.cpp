// The seeded store the screen tests and screenshots start from: everything
// it promises is there, each with its history.
#include <gtest/gtest.h>

#include "kit/buy/Buy.h"
#include "kit/buy/Docs.h"
#include "kit/buy/Receive.h"
#include "kit/stock/Counting.h"
#include "kit/stock/Kits.h"
#include "seed/Seed.h"

using namespace bc;

namespace {

// Builds the seeded store once in memory and reads it back through the store and its purchasing,
// stock and document calls. Exact counts pin what the seed must hold, so adding a kit or a receipt
// there means changing the number here; the looser checks leave the seed room to grow.
TEST(SeededStore, HoldsWhatTheScreensShow) {
  auto store = test::seededStore(":memory:");
  const size_t exampleHistory = Store::example(":memory:")->history().size();
  EXPECT_GT(store->history().size(), exampleHistory);
  EXPECT_EQ(Kits::kits(*store).size(), 3u);
  EXPECT_EQ(Kits::heldBuilds(*store).size(), 1u);
  const auto orders = Buy::orders(*store);
  // Stops the test on an empty list, since the lines below index orders[0].
  ASSERT_GE(orders.size(), 1u);
  // Orders come oldest first, so an order seeded ahead of this one would shift what orders[0]
  // means.
  EXPECT_EQ(orders[0].placed, "2025-02-03");
  EXPECT_EQ(Receive::receipts(*store, orders[0].id).size(), 2u);
  EXPECT_FALSE(Buy::trackingLink(orders[0].tracking).empty());
  size_t vendorBoxes = 0;
  // The group of wants without a vendor adds 0: two vendors and that group give 2.
  for (const BuyGroup& group : Buy::buyList(*store)) vendorBoxes += group.vendor ? 1 : 0;
  EXPECT_GE(vendorBoxes, 2u) << "wants left for the buy screen from two vendors at least";
  EXPECT_FALSE(Receive::lotsFor(*store, Buy::orderLines(*store, orders[0].id)[0].part).empty());
  EXPECT_TRUE(Docs::settings(*store, "Voltmere Components"));
  auto remembered = store->remembered();
  EXPECT_EQ(remembered["import"].size(), 1u);
  EXPECT_EQ(remembered["check"].size(), 2u);
  EXPECT_EQ(remembered["doc"].size(), 1u);
  EXPECT_EQ(Counting::perWeek(*store), 8);
  EXPECT_FALSE(store->nicknames(*store->partID("Timer")).empty());

  // The part whose sheet shows every section filled.
  const int64_t led = *store->partID("LED green 0805");
  EXPECT_EQ(store->stockFor(led).size(), 2u);
  EXPECT_EQ(Receive::lotsFor(*store, led).size(), 2u);
  EXPECT_EQ(store->packsFor(led).size(), 3u);
  EXPECT_EQ(store->nicknames(led).size(), 2u);
  EXPECT_EQ(store->substitutes(led).size(), 1u);
  EXPECT_GT(Kits::held(*store, led), 0);
}

} // namespace
