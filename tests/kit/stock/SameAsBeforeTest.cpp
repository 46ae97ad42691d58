// The count queues, the due list and the list check give what they gave
// before they were made faster (reference/): the same entries in the same
// order, on the seeded store and on mixed stores of every kind of row.

#include <gtest/gtest.h>

#include <algorithm>

#include "HostConnection.h"
#include "kit/stock/Check.h"
#include "kit/stock/Counting.h"
#include "reference/MixedStore.h"
#include "reference/Reference.h"
#include "seed/Seed.h"

using namespace bc;

namespace {

struct Named {
  std::string name;
  std::shared_ptr<Store> store;
};

// Served stores (kit_remote_tests) answer each statement over the network:
// there one mixed store stands for all.
unsigned mixedStores() { return test::servedStores() ? 1 : 3; }

std::vector<Named> stores() {
  std::vector<Named> out{{"seeded", test::seededStore(":memory:")}};
  for (unsigned seed = 1; seed <= mixedStores(); ++seed) {
    auto s = Store::create(":memory:", "ann", "Acme");
    test::fillMixed(*s, seed);
    out.push_back({"mixed " + std::to_string(seed), s});
  }
  return out;
}

std::vector<int64_t> placeIDs(Store& s) {
  std::vector<int64_t> ids = {0, -1, 77777};  // and ids that name no place
  for (const auto& r : s.db->query("SELECT id FROM places ORDER BY id")) ids.push_back(*r["id"].int_());
  return ids;
}

} // namespace

TEST(SameAsBefore, CountQueues) {
  for (const auto& [name, s] : stores()) {
    EXPECT_EQ(Counting::queue(*s, std::nullopt), reference::queue(*s, std::nullopt)) << name;
    std::vector<int64_t> ids = placeIDs(*s);
    for (int64_t id : ids) EXPECT_EQ(Counting::queue(*s, id), reference::queue(*s, id)) << name << " place " << id;

    std::vector<int64_t> reversed(ids.rbegin(), ids.rend());
    std::vector<int64_t> twice = {ids[5], ids[3], ids[5], 77777, ids[4], ids[3]};
    for (const auto& list : {ids, reversed, twice, std::vector<int64_t>{}})
      EXPECT_EQ(Counting::queueOfPlaces(*s, list), reference::queueOfPlaces(*s, list)) << name;
  }
}

TEST(SameAsBefore, DueList) {
  for (const auto& [name, s] : stores())
    for (const char* today : {test::kMixedToday, "2026-01-10", "2025-06-01", "2026-12-31", "2026-02-30", "today"})
      for (std::optional<int64_t> limit : {std::optional<int64_t>(), std::optional<int64_t>(0),
                                           std::optional<int64_t>(3), std::optional<int64_t>(1000)})
        EXPECT_EQ(Counting::due(*s, today, limit), reference::due(*s, today, limit)) << name << " " << today;
}

TEST(SameAsBefore, ListCheckAndMatch) {
  for (const auto& [name, s] : stores()) {
    std::vector<Line> lines = test::mixedLines(*s);
    for (double boards : {1.0, 2.5})
      EXPECT_EQ(Check::run(*s, lines, boards, {}), reference::run(*s, lines, boards, {})) << name;
    // Parts picked for some rows, one of them gone.
    std::map<int64_t, int64_t> picked;
    auto ids = s->db->query("SELECT id FROM parts ORDER BY gone DESC, id LIMIT 3");
    for (size_t i = 0; i < ids.size(); ++i) picked[lines[i * 5].row] = *ids[i]["id"].int_();
    EXPECT_EQ(Check::run(*s, lines, 1, picked), reference::run(*s, lines, 1, picked)) << name;
    for (const Line& line : lines) EXPECT_EQ(Check::match(*s, line), reference::match(*s, line)) << name << line.row;
  }
}
