// Line and order statuses, costs per piece of order lines and of parts, and
// the text of a cost.
#include <gtest/gtest.h>

#include <limits>

#include "buy/BuyFixture.h"
#include "kit/buy/Buy.h"
#include "kit/base/Words.h"
#include "kit/buy/Receive.h"
#include "Absent.h"
#include "HostConnection.h"

using namespace bc;
using test::BuyFixture;

namespace {

using test::none;

// The status of one order by itself and in the order list, which must agree.
std::string statusOf(Store& s, int64_t order) {
  std::string alone = Receive::orderStatus(s, order);
  for (const OrderRow& o : Buy::orders(s))
    if (o.id == order) {
      EXPECT_EQ(o.status, alone) << "order " << order;
    }
  return alone;
}

} // namespace

// ---- Statuses ----------------------------------------------------------------------

TEST(ReceiveCosts, LineStatusRule) {
  const struct {
    double qty, got;
    SQLValue closed;
    const char* status;
    double left;
  } cases[] = {
      {10, 9.9999999995, SQLValue::integer(0), "done", 10 - 9.9999999995},  // keeps its tiny rest
      {10, 4, SQLValue::integer(0), "partial", 6},
      {10, 4, SQLValue::integer(1), "closed", 0},
      {10, 4, SQLValue(), "closed", 0},                  // NULL counts as closed
      {10, 4, SQLValue::text("0"), "closed", 0},         // so does a text
      {10, 4, SQLValue::integer(-3), "closed", 0},
      {10, 4, SQLValue::real(0.5), "partial", 6},        // truncates to 0
      {10, 0, SQLValue::integer(0), "waiting", 10},
      {10, 0, SQLValue::integer(1), "closed", 0},
      {0, 0, SQLValue::integer(0), "done", 0},
      {10, 12, SQLValue::integer(0), "done", 0},
      {10, 12, SQLValue::integer(1), "done", 0},         // done before closed
      {10, 9.99999, SQLValue::integer(0), "partial", 10 - 9.99999},
  };
  for (const auto& c : cases) {
    std::string status = Receive::lineStatus(c.qty, c.got, Receive::isClosed(c.closed));
    EXPECT_EQ(status, c.status) << c.qty << " " << c.got;
    EXPECT_EQ(Receive::left(c.qty, c.got, status), c.left) << c.qty << " " << c.got;
  }
}

TEST(ReceiveCosts, StatusesFollowTheLots) {
  BuyFixture f;
  int64_t v = f.vendor("V");
  int64_t a = f.part("A"), b = f.part("B");
  int64_t o = f.order(v, "2024-02-01");
  int64_t la = f.line(o, a, 1.0, 10.0), lb = f.line(o, b, 1.0, 5.0);
  f.line(o, 999, 1.0, 3.0);  // a line whose part has no row counts for nothing
  auto lineStatuses = [&] {
    std::vector<std::string> out;
    for (const ReceiveLine& l : Receive::lineRows(*f.s, o)) out.push_back(l.status);
    return out;
  };
  using S = std::vector<std::string>;

  EXPECT_EQ(lineStatuses(), (S{"waiting", "waiting"}));
  EXPECT_EQ(statusOf(*f.s, o), "placed");
  for (SQLParam unplaced : {SQLParam(std::nullopt), SQLParam(""), SQLParam(Bytes{'2', '0'})}) {
    f.sql("UPDATE orders SET placed = ? WHERE id = ?", {unplaced, o});
    EXPECT_EQ(statusOf(*f.s, o), "open");
  }
  f.sql("UPDATE orders SET placed = ' ' WHERE id = ?", {o});  // not trimmed
  EXPECT_EQ(statusOf(*f.s, o), "placed");

  f.lot(a, la, 4.0);
  EXPECT_EQ(lineStatuses(), (S{"partial", "waiting"}));
  EXPECT_EQ(statusOf(*f.s, o), "partial");
  int64_t six = f.lot(a, la, 6.0);
  EXPECT_EQ(lineStatuses(), (S{"done", "waiting"}));
  EXPECT_EQ(statusOf(*f.s, o), "partial");  // one done, one waiting
  f.s->markGone("lots", six);
  EXPECT_EQ(lineStatuses(), (S{"partial", "waiting"}));
  f.lot(b, lb, 5.0);
  f.lot(a, la, 6.0);
  EXPECT_EQ(lineStatuses(), (S{"done", "done"}));
  EXPECT_EQ(statusOf(*f.s, o), "received");

  // Lots of a line without a part row move nothing.
  int64_t partless = f.order(v, "2024-02-01");
  f.lot(999, f.line(partless, 999, 1.0, 3.0), 3.0);
  EXPECT_EQ(statusOf(*f.s, partless), "placed");

  // Closed before anything arrived: received. No live lines: never received.
  int64_t closed = f.order(v);
  f.sql("UPDATE order_lines SET closed = 1 WHERE id = ?", {f.line(closed, a, 1.0, 10.0)});
  EXPECT_EQ(statusOf(*f.s, closed), "received");
  int64_t bare = f.order(v, "2024-02-01");
  f.s->markGone("order_lines", f.line(bare, a, 1.0, 10.0));
  EXPECT_EQ(statusOf(*f.s, bare), "placed");
  int64_t nothing = f.order(v);
  f.line(nothing, a, 1.0, 0.0);  // nothing ordered: done at once
  EXPECT_EQ(statusOf(*f.s, nothing), "received");
  EXPECT_EQ(Receive::orderStatus(*f.s, 999), "open");
}

// ---- Costs per piece -------------------------------------------------------------

TEST(ReceiveCosts, LineCosts) {
  struct Line {
    SQLParam price;
    double packs, qty;
  };
  const struct {
    const char* what;
    std::vector<Line> lines;
    SQLParam paid, shipping, tax;
    std::vector<std::optional<double>> costs;
  } cases[] = {
      {"shipping split by value", {{3.0, 10, 10}, {1.0, 10, 5}}, {}, 4.0, {}, {3.3, 2.2}},
      {"tax alone likewise", {{3.0, 10, 10}, {1.0, 10, 5}}, {}, {}, 4.0, {3.3, 2.2}},
      {"shipping and tax", {{3.0, 10, 10}, {1.0, 10, 5}}, 999.0, 3.0, 1.0, {3.3, 2.2}},
      {"paid beyond the values", {{3.0, 10, 10}, {1.0, 10, 5}}, 48.0, {}, {}, {3.6, 2.4}},
      {"paid below the values", {{3.0, 10, 10}, {1.0, 10, 5}}, 36.0, {}, {}, {3, 2}},
      {"shipping 0 given: paid ignored", {{3.0, 10, 10}, {1.0, 10, 5}}, 100.0, 0.0, {}, {3, 2}},
      {"no amounts", {{3.0, 10, 10}, {1.0, 10, 5}}, {}, {}, {}, {3, 2}},
      {"all priced 0", {{0.0, 10, 10}, {0.0, 2, 5}}, {}, 5.0, {}, {0, 0}},
      {"0 pieces ordered", {{3.0, 10, 10}, {1.0, 10, 0}}, {}, 4.0, {}, {3.3, none}},
      {"one unpriced among several", {{3.0, 10, 10}, {{}, 10, 5}}, 50.0, 4.0, {}, {none, none}},
      {"one unpriced line, paid", {{{}, 1, 4}}, 12.0, 99.0, {}, {3}},
      {"one unpriced line, not paid", {{{}, 1, 4}}, {}, 1.0, {}, {none}},
      {"one unpriced line of 0 pieces", {{{}, 1, 0}}, 12.0, {}, {}, {none}},
      {"a price that is no number", {{"n/a", 1, 4}}, 12.0, 99.0, {}, {3}},
      // Stored by older copies: a value past the largest number leaves no cost to trust.
      {"a value that overflows", {{1e308, 4, 4}, {1.0, 1, 1}}, {}, {}, {}, {none, none}},
      {"a share that overflows", {{1.0, 10, 10}, {1.0, 10, 5}}, {}, 1e308, {}, {none, none}},
      {"paid over a tiny quantity", {{{}, 1, 1e-10}}, 1e300, {}, {}, {none}},
  };
  for (const auto& c : cases) {
    BuyFixture f;
    int64_t p = f.part("R");
    int64_t o = f.order(f.vendor("V"));
    f.sql("UPDATE orders SET paid = ?, shipping = ?, tax = ? WHERE id = ?", {c.paid, c.shipping, c.tax, o});
    LineCosts expected;
    for (size_t i = 0; i < c.lines.size(); ++i)
      expected[f.line(o, p, c.lines[i].packs, c.lines[i].qty, c.lines[i].price)] = c.costs[i];
    f.s->markGone("order_lines", f.line(o, p, 1.0, 1.0));  // gone lines are no part of it
    LineCosts got = Receive::lineCosts(*f.s, o);
    ASSERT_EQ(got.size(), expected.size()) << c.what;
    for (const auto& [line, cost] : expected) {
      ASSERT_EQ(got[line].has_value(), cost.has_value()) << c.what;
      if (cost) {
        EXPECT_DOUBLE_EQ(*got[line], *cost) << c.what;
      }
    }
  }
  BuyFixture f;
  EXPECT_TRUE(Receive::lineCosts(*f.s, 999).empty());
  EXPECT_TRUE(Receive::lineCosts(*f.s, f.order(f.vendor("V"))).empty());
}

TEST(ReceiveCosts, RecostWritesOnlyChangedCosts) {
  BuyFixture f;
  int64_t p = f.part("R");
  int64_t o = f.order(f.vendor("V"));
  int64_t l1 = f.line(o, p, 10.0, 10.0, 3.0), l2 = f.line(o, p, 10.0, 5.0, 1.0);
  int64_t goneLine = f.line(o, p, 1.0, 1.0, 1.0);
  f.s->markGone("order_lines", goneLine);
  int64_t a = f.lot(p, l1, 4.0), b = f.lot(p, l2, 5.0), c = f.lot(p, l1, 6.0);
  int64_t goneLot = f.lot(p, l1, 1.0);
  f.s->markGone("lots", goneLot);
  int64_t ofGoneLine = f.lot(p, goneLine, 1.0);

  size_t h = f.history();
  Receive::recost(*f.s, o);
  EXPECT_EQ(f.historySince(h), (std::vector<std::string>(3, "change lots")));
  auto cost = [&](int64_t lot) { return f.value("SELECT cost FROM lots WHERE id = ?", {lot}).double_(); };
  EXPECT_EQ(cost(a), 3.0);
  EXPECT_EQ(cost(b), 2.0);
  EXPECT_EQ(cost(c), 3.0);
  EXPECT_EQ(cost(goneLot), std::nullopt);
  EXPECT_EQ(cost(ofGoneLine), std::nullopt);
  auto last = f.s->history().back();
  EXPECT_EQ(last["row"].string(), "{\"id\":" + std::to_string(b) + "}");
  EXPECT_NE(last["before"].string().find("\"cost\":null"), std::string::npos);
  EXPECT_NE(last["after"].string().find("\"cost\":2"), std::string::npos);

  h = f.history();
  Receive::recost(*f.s, o);  // nothing moved
  EXPECT_EQ(f.history(), h);

  // A cost a hair off is written: the comparison is exact.
  f.sql("UPDATE lots SET cost = ? WHERE id = ?", {3.0000000000000004, a});
  Receive::recost(*f.s, o);
  EXPECT_EQ(f.historySince(h), (std::vector<std::string>{"change lots"}));
  EXPECT_EQ(cost(a), 3.0);
}

TEST(ReceiveCosts, PartCosts) {
  BuyFixture f;
  int64_t p = f.part("R");
  EXPECT_EQ(Receive::partCosts(*f.s, p), (PartCosts{none, none}));
  f.lot(p, none, 100.0, "2024-01-01", 2.0);
  f.lot(p, none, 50.0, "2024-02-01", 3.0);
  f.lot(p, none, 10.0, "2024-03-01");  // later, without a cost
  int64_t gone = f.lot(p, none, 1000.0, "2024-04-01", 50.0);
  f.s->markGone("lots", gone);
  f.sql("UPDATE lots SET used = qty");  // used-up lots still count
  PartCosts costs = Receive::partCosts(*f.s, p);
  EXPECT_EQ(costs.last, 3.0);
  EXPECT_DOUBLE_EQ(*costs.average, 350.0 / 150);

  // Equal dates: the higher id is the last.
  f.lot(p, none, 50.0, "2024-02-01", 1.0);
  EXPECT_EQ(Receive::partCosts(*f.s, p).last, 1.0);

  // Pieces that sum to 0 give no average.
  int64_t q = f.part("C");
  f.lot(q, none, 0.0, "2024-01-01", 2.0);
  EXPECT_EQ(Receive::partCosts(*f.s, q), (PartCosts{2.0, none}));

  // An infinite cost an older copy stored is no cost; a weighted sum past
  // the largest number gives no average.
  int64_t r = f.part("L");
  f.lot(r, none, 10.0, "2024-01-01", 2.0);
  f.sql("UPDATE lots SET cost = 9e999 WHERE id = ?", {f.lot(r, none, 10.0, "2024-01-02", 1.0)});
  EXPECT_EQ(Receive::partCosts(*f.s, r), (PartCosts{2.0, 2.0}));
  f.lot(r, none, 1e300, "2024-01-03", 1e300);
  EXPECT_EQ(Receive::partCosts(*f.s, r), (PartCosts{1e300, none}));
}

// An infinite cost that older copies could store (9e999 reads as one) is read
// as locally wherever the lots of an order or a part are read, on a joined
// store too: through a remote connection it comes back as the same value.
TEST(ReceiveCosts, AStoredInfiniteCostReadsAsLocally) {
  BuyFixture f;
  const int64_t p = f.part("R"), v = f.vendor("V");
  const int64_t o = f.order(v, "2024-01-01");
  const int64_t l = f.line(o, p, 1.0, 10.0, 5.0);
  const int64_t kept = f.lot(p, l, 4.0, "2024-01-02", 0.5);
  const int64_t overflowed = f.lot(p, l, 2.0, "2024-01-03", 0.5);
  f.sql("UPDATE lots SET cost = 9e999 WHERE id = ?", {overflowed});

  const double inf = std::numeric_limits<double>::infinity();
  const auto lots = Receive::lotsFor(*f.s, p);
  ASSERT_EQ(lots.size(), 2u);
  EXPECT_EQ(lots[0].id, kept);
  EXPECT_EQ(lots[0].cost, 0.5);
  EXPECT_EQ(lots[1].id, overflowed);
  EXPECT_EQ(lots[1].cost, inf);
  EXPECT_EQ(Receive::partCosts(*f.s, p), (PartCosts{0.5, 0.5}));
  EXPECT_EQ(Receive::lineCosts(*f.s, o), (LineCosts{{l, 0.5}}));
  const auto rows = Receive::lineRows(*f.s, o);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].got, 6.0);
  EXPECT_EQ(Buy::orderLines(*f.s, o).size(), 1u);

  // The same reads on the connection the file is open on in this process.
  auto local = Store::on(std::shared_ptr<SQLDatabase>(std::shared_ptr<void>(), &test::hostConnection(*f.s)), "ann");
  EXPECT_EQ(Receive::lotsFor(*local, p), lots);
  EXPECT_EQ(Receive::partCosts(*local, p), Receive::partCosts(*f.s, p));
  EXPECT_EQ(Receive::lineCosts(*local, o), Receive::lineCosts(*f.s, o));
  EXPECT_EQ(Receive::lineRows(*local, o), rows);
  EXPECT_EQ(Buy::orderLines(*local, o), Buy::orderLines(*f.s, o));
}

TEST(ReceiveCosts, Each) {
  const std::pair<std::optional<double>, std::string> cases[] = {
      {none, ""},
      {2.5, "2.5"},
      {0.123449, "0.1234"},
      {0.0125, "0.0125"},
      {0.5, "0.5"},
      {3, "3"},
      {1.23456, "1.2346"},
      {0.00004, "0"},
      {0.00005, "0.0001"},   // the double lies just above the half
      {0.03125, "0.0312"},   // an exact half goes to the even digit, as "%.4f" does
      {0.09375, "0.0938"},
      {1234567.0, "1234567"},
      {10.1, "10.1"},
      {-2.25, "-2.25"},
      {std::numeric_limits<double>::infinity(), ""},  // never "inf" or "nan"
      {std::numeric_limits<double>::quiet_NaN(), ""},
  };
  for (const auto& [cost, text] : cases) EXPECT_EQ(Receive::each(cost), text) << text;
}

TEST(ReceiveCosts, EveryStatusHasItsWords) {
  const std::pair<const char*, std::vector<std::string>> groups[] = {
      {"line_status", {"done", "closed", "partial", "waiting"}},
      {"order_status", {"open", "placed", "partial", "received"}},
  };
  for (const auto& [group, statuses] : groups) {
    auto words = Words::group(group);
    EXPECT_EQ(words.size(), statuses.size()) << group;
    for (const std::string& status : statuses) EXPECT_FALSE(words[status].empty()) << group << " " << status;
  }
  EXPECT_NE(Words::t("no_packs"), "no_packs");
}
