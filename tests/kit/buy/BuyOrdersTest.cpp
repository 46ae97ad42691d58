// Making orders from the buy list, listing orders and their lines, and the
// order fields and line prices the order sheet writes.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "FixedClock.h"
#include "HostConnection.h"
#include "buy/BuyFixture.h"
#include "kit/buy/Buy.h"
#include "kit/buy/Receive.h"
#include "reference/MixedStore.h"
#include "store/RecordingDB.h"

using namespace bc;
using test::BuyFixture;

namespace {

// Turns the outcome into a text, so that success and failure can be compared in one line. Only
// SQLError is caught: an exception of another type leaves the helper and fails the test.
std::string errorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const SQLError& e) {
    return e.description;
  }
  return "(no error)";
}

const double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

// ---- Making orders ---------------------------------------------------------------

TEST(BuyOrders, MakeOrderTurnsAVendorsGroupIntoAnOrder) {
  // The clock and the zone are chosen so that the UTC day and the local day differ, which shows
  // which of the two the order stores.
  test::FixedClock clock("2024-03-05T02:30:00Z");
  test::Zone zone("America/New_York");
  BuyFixture f;
  int64_t v = f.vendor("Vendor"), w = f.vendor("Other");
  // The last two parts must stay out of the order: one is sold only by the other vendor, and one
  // has no pack at all.
  int64_t r = f.part("Resistor"), c = f.part("Cap"), x = f.part("Elsewhere"), n = f.part("No pack");
  int64_t tape = f.pack(r, v, 5.0, "Tape");
  int64_t bag = f.pack(c, v, 100.0);
  f.pack(x, w, 1.0);
  // Wants for the same part are added up before packs are counted: 3 + 4 = 7 resistors need 2
  // packs of 5. Rounding each want by itself gives the same 2 packs here, but would make two
  // lines.
  int64_t r1 = f.want(r, 3, "A"), r2 = f.want(r, 4, "B"), c1 = f.want(c, 10);
  int64_t x1 = f.want(x, 1), n1 = f.want(n, 1);

  size_t h = f.history();
  int64_t order = Buy::makeOrder(*f.s, v);
  // The order, then each line (in the group's order) followed by its wants.
  EXPECT_EQ(f.historySince(h), (std::vector<std::string>{"add orders", "add order_lines", "change wants",
                                                          "add order_lines", "change wants", "change wants"}));
  // The columns the user fills in later start as NULL and not as empty text, which matters because
  // updateOrder treats the two as different values.
  SQLRow o = *f.s->row("orders", "id = ?", {order});
  EXPECT_EQ(o["vendor"].int_(), v);
  EXPECT_EQ(o["made"].string(), "2024-03-05T02:30:00Z");  // UTC, though the local day is the 4th
  for (const char* column : {"placed", "number", "tracking", "paid", "shipping", "tax", "note"})
    EXPECT_TRUE(o[column].isNull()) << column;
  EXPECT_EQ(o["gone"].int_(), 0);

  auto lines = f.s->db->query("SELECT order_id, part, pack, packs, qty, price, projects, closed, gone "
                              "FROM order_lines ORDER BY id");
  // The checks below index the rows, so a wrong count has to stop the test here.
  ASSERT_EQ(lines.size(), 2u);
  // Cap comes first although Resistor was added before it and has the lower id, so the lines do
  // not follow the order of entry.
  EXPECT_EQ(lines[0]["part"].int_(), c);
  EXPECT_EQ(lines[0]["pack"].int_(), bag);
  EXPECT_EQ(lines[0]["packs"].double_(), 1);
  // The quantity is what the packs contain, 1 × 100, and not the 10 that were wanted.
  EXPECT_EQ(lines[0]["qty"].double_(), 100);
  EXPECT_EQ(lines[0]["projects"].string(), "");
  EXPECT_EQ(lines[1]["part"].int_(), r);
  EXPECT_EQ(lines[1]["pack"].int_(), tape);
  EXPECT_EQ(lines[1]["packs"].double_(), 2);  // 7 pieces in packs of 5
  EXPECT_EQ(lines[1]["qty"].double_(), 10);
  EXPECT_EQ(lines[1]["projects"].string(), "A, B");
  EXPECT_TRUE(lines[1]["price"].isNull());
  EXPECT_EQ(lines[1]["closed"].int_(), 0);
  EXPECT_EQ(lines[1]["order_id"].int_(), order);

  // The order's id on a want is what takes it off the buy list. The wants that could not be
  // ordered here keep NULL and are still listed below.
  for (int64_t want : {r1, r2, c1}) EXPECT_EQ(f.value("SELECT order_id FROM wants WHERE id = ?", {want}).int_(), order);
  for (int64_t want : {x1, n1}) EXPECT_TRUE(f.value("SELECT order_id FROM wants WHERE id = ?", {want}).isNull());
  auto list = Buy::buyList(*f.s);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].vendor, w);
  // The group of parts without a pack has no vendor and comes last.
  EXPECT_EQ(list[1].vendor, std::nullopt);

  // Nothing left for the vendor, an unknown vendor: an error, nothing written.
  h = f.history();
  EXPECT_EQ(errorOf([&] { Buy::makeOrder(*f.s, v); }), "Nothing to buy from that vendor");
  EXPECT_EQ(errorOf([&] { Buy::makeOrder(*f.s, 999); }), "Nothing to buy from that vendor");
  EXPECT_EQ(errorOf([&] { Buy::makeOrder(*f.s, -1); }), "Nothing to buy from that vendor");  // not the no-pack group
  // The refusals leave no trace: no history record and no empty order.
  EXPECT_EQ(f.history(), h);
  EXPECT_EQ(f.rows("orders"), 1);
}

// ---- Listing orders ----------------------------------------------------------------

TEST(BuyOrders, OrdersList) {
  BuyFixture f;
  int64_t v = f.vendor("Vendor"), w = f.vendor("Gone vendor");
  int64_t p = f.part("R");
  int64_t placed = f.order(v, "2024-02-01");
  f.sql("UPDATE orders SET number = 'SO-1', tracking = '1Z 99', paid = 12 WHERE id = ?", {placed});
  f.line(placed, p, 1.0, 10.0);
  f.line(placed, p, 1.0, 10.0);
  // The third line is marked gone, and the expected count for this order is 2.
  int64_t goneLine = f.line(placed, p, 1.0, 10.0);
  f.s->markGone("order_lines", goneLine);
  int64_t ofGoneVendor = f.order(w);
  f.s->markGone("vendors", w);
  f.order(999);  // its vendor has no row: not listed
  int64_t goneOrder = f.order(v);
  f.s->markGone("orders", goneOrder);
  // An empty text in placed counts as not placed, so this order is "open" just like one with NULL.
  int64_t empty = f.order(v, "");
  f.sql("UPDATE orders SET paid = 2.5, made = NULL WHERE id = ?", {empty});

  // The rows come in the order of their ids. NULL in a text column is shown as an empty text,
  // while a missing amount stays absent so that it cannot be taken for 0.
  std::vector<OrderRow> expected = {
      {placed, "Vendor", "2024-01-01T00:00:00Z", "2024-02-01", "SO-1", "1Z 99", 12.0, 2, "placed"},
      {ofGoneVendor, "Gone vendor", "2024-01-01T00:00:00Z", "", "", "", std::nullopt, 0, "open"},
      {empty, "Vendor", "", "", "", "", 2.5, 0, "open"},
  };
  EXPECT_EQ(Buy::orders(*f.s), expected);
  // Receiving lists the same rows for these orders, none of which has a lot yet.
  EXPECT_EQ(Receive::openOrders(*f.s), expected);
}

// One order read alone is the row the list gives for its id: a live order
// of each kind below, and no row for a gone order, an order of a vendor
// without a row, and ids that name no order.
TEST(BuyOrders, OneOrderReadsAsTheListGivesIt) {
  BuyFixture f;
  int64_t v = f.vendor("Vendor"), w = f.vendor("Gone vendor");
  int64_t p = f.part("R"), q = f.part("C");
  int64_t placed = f.order(v, "2024-02-01");
  f.sql("UPDATE orders SET number = 'SO-1', tracking = '1Z 99', paid = 12 WHERE id = ?", {placed});
  f.line(placed, p, 1.0, 10.0);
  f.s->markGone("order_lines", f.line(placed, p, 1.0, 10.0));
  int64_t partial = f.order(v);
  // 4 of 10 pieces have arrived on one line and none on the other, which makes the order partial.
  f.lot(p, f.line(partial, p, 1.0, 10.0), 4.0);
  f.line(partial, q, 1.0, 10.0);
  int64_t received = f.order(v, "2024-03-01");
  // Two lots of 10 on separate lines fill both lines that have a part. The second quantity is
  // stored as a text and must still count as 10.
  f.lot(q, f.line(received, q, 1.0, 10.0), 10.0);
  f.lot(q, f.line(received, q, 1.0, 10.0), "10");  // summed by the database
  f.line(received, 999, 1.0, 10.0);                // a part without a row: counted, no status
  int64_t ofGoneVendor = f.order(w);
  f.s->markGone("vendors", w);
  int64_t noVendor = f.order(999);
  int64_t gone = f.order(v);
  f.s->markGone("orders", gone);
  int64_t lines = f.order(v, "");
  f.sql("UPDATE orders SET paid = 2.5, made = NULL WHERE id = ?", {lines});

  // Five of the seven orders are listed. The gone one and the one whose vendor has no row are left
  // out.
  const auto listed = Buy::orders(*f.s);
  ASSERT_EQ(listed.size(), 5u);
  // The range starts below the first id and ends past the last, so it also covers 0, a negative id
  // and ids not yet used. For these, expected stays empty and the single read must find nothing
  // either.
  for (int64_t id = -1; id <= lines + 2; ++id) {
    std::optional<OrderRow> expected;
    for (const OrderRow& o : listed)
      if (o.id == id) expected = o;
    EXPECT_EQ(Buy::order(*f.s, id), expected) << id;
  }
  // The loop only shows that the two ways of reading agree. These checks fix the actual values, so
  // a mistake shared by both would still be noticed.
  EXPECT_EQ(Buy::order(*f.s, partial)->status, "partial");
  EXPECT_EQ(Buy::order(*f.s, received)->status, "received");
  EXPECT_EQ(Buy::order(*f.s, received)->lines, 3);
  EXPECT_FALSE(Buy::order(*f.s, gone));
  EXPECT_FALSE(Buy::order(*f.s, noVendor));
  EXPECT_TRUE(Buy::order(*f.s, ofGoneVendor));

  // Mixed stores, whose orders reach every status; one where each statement
  // goes over the network (kit_remote_tests).
  for (unsigned seed = 1; seed <= (test::servedStores() ? 1u : 2u); ++seed) {
    auto mixed = Store::create(":memory:", "ann", "Acme");
    test::fillMixed(*mixed, seed);
    for (const OrderRow& o : Buy::orders(*mixed)) EXPECT_EQ(Buy::order(*mixed, o.id), o) << seed << " " << o.id;
  }
}

TEST(BuyOrders, OrdersAreListedInAFixedNumberOfStatements) {
  for (int orders : {1, 40}) {
    bc::testing::RecordedStore s;
    BuyFixture f;
    // The recording store takes the fixture's place before a row is written, so the helpers and
    // the calls under test work on the same data.
    f.s = s.store;
    int64_t v = f.vendor("V");
    int64_t p = f.part("R");
    for (int i = 0; i < orders; ++i) {
      int64_t o = f.order(v, i % 2 ? "2024-01-01" : "");
      for (int j = 0; j < 3; ++j) {
        int64_t l = f.line(o, p, 1.0, 10.0);
        // The number of lines with a full lot runs from 0 to 3 as i grows. With 40 orders the list
        // therefore mixes orders with nothing received, some lines received and everything
        // received.
        if (j < i % 4) f.lot(p, l, 10.0);
      }
    }
    // The count is taken after the rows are made, so only the statements of the listing are
    // measured.
    size_t before = s.db->statements.size();
    auto list = Buy::orders(*s);
    // The same 4 must hold for 1 order and for 40. A query added inside a loop over the orders
    // would pass with one order and fail with many.
    EXPECT_EQ(s.db->statements.size() - before, 4u) << orders;
    ASSERT_EQ(list.size(), size_t(orders));
    // Each status agrees with the order's own.
    for (const OrderRow& o : list) EXPECT_EQ(o.status, Receive::orderStatus(*s, o.id)) << o.id;
  }
}

TEST(BuyOrders, OrderLines) {
  BuyFixture f;
  int64_t v = f.vendor("V");
  int64_t p = f.part("Resistor", "", "", "piece"), m = f.part("Wire", "", "", "metre");
  int64_t reel = f.pack(p, v, 5000.0, "Reel");
  int64_t plain = f.pack(m, v, 2.5);
  int64_t sizeless = f.pack(m, v, std::nullopt, "Spool");
  int64_t o = f.order(v);
  f.s->markGone("orders", o);  // the lines of a gone order are still listed
  int64_t a = f.line(o, p, 2.0, 10000.0, 0.75, reel, "Amp, Board");
  // Packs and quantity are stored as integers and must read as numbers all the same. 3 packs of
  // 2.5 would be 7.5, yet the row shows 7: the stored quantity counts and is not worked out again.
  int64_t b = f.line(o, m, SQLParam(int64_t(3)), SQLParam(int64_t(7)), std::nullopt, plain);
  int64_t c = f.line(o, m, 1.0, 1.0, std::nullopt, 999);       // no pack row
  int64_t d = f.line(o, m, 1.0, 1.0, std::nullopt, sizeless);  // no size
  // With a pack id of 2 the stored value is 2.7. The pack field shows it cut to 2, but the join
  // compares the uncut 2.7 with the ids and finds nothing, so the description stays empty.
  int64_t e = f.line(o, m, 1.0, 1.0, std::nullopt, SQLParam(double(plain) + 0.7));  // a real id is truncated
  f.line(o, 999, 1.0, 1.0);                                    // its part has no row
  int64_t gone = f.line(o, p, 1.0, 1.0);
  f.s->markGone("order_lines", gone);

  // The description needs a pack row with a size, otherwise it is empty while the pack's id is
  // still given. A pack without a label is called "pack", as in "3 × pack of 2.5".
  std::vector<OrderLine> expected = {
      {a, p, "Resistor", "piece", reel, 2, 10000, 0.75, "Amp, Board", "2 × Reel of 5000"},
      {b, m, "Wire", "metre", plain, 3, 7, std::nullopt, "", "3 × pack of 2.5"},
      {c, m, "Wire", "metre", 999, 1, 1, std::nullopt, "", ""},
      {d, m, "Wire", "metre", sizeless, 1, 1, std::nullopt, "", ""},
      {e, m, "Wire", "metre", plain, 1, 1, std::nullopt, "", ""},  // the join finds no pack 2.7
  };
  EXPECT_EQ(Buy::orderLines(*f.s, o), expected);
  // An order without a row gives an empty list and no error.
  EXPECT_TRUE(Buy::orderLines(*f.s, 999).empty());
}

// ---- Order fields and line prices ----------------------------------------------------

TEST(BuyOrders, UpdateOrderWritesEveryGivenKeyWhenOneDiffers) {
  bc::testing::RecordedStore s;
  BuyFixture f;
  f.s = s.store;
  int64_t o = f.order(f.vendor("V"), "2024-02-01");
  f.sql("UPDATE orders SET number = 'N1', tracking = 'T', paid = 10.0, shipping = 2, note = 'n' WHERE id = ?", {o});
  // These are the stored values given again, with shipping as 2.0 against a stored integer 2. The
  // vendor key must be ignored: if it were compared, 5 would differ from the stored id and cause a
  // write.
  std::map<std::string, SQLParam> same = {{"placed", "2024-02-01"}, {"number", "N1"}, {"tracking", "T"},
                                          {"paid", 10.0},           {"shipping", 2.0}, {"tax", std::nullopt},
                                          {"note", "n"},            {"vendor", 5}};  // not a field it writes
  // Both counts are needed: an update that wrote equal values might leave no history record and
  // would show only among the statements.
  size_t writes = s.db->writes().size(), history = f.history();
  Buy::updateOrder(*s, o, same);
  Buy::updateOrder(*s, o, {});
  Buy::updateOrder(*s, 999, {{"gone", 1}});  // no field: not even looked up
  EXPECT_EQ(s.db->writes().size(), writes);
  EXPECT_EQ(f.history(), history);

  // One differing value is enough to write all the given fields again, the unchanged ones
  // included.
  same["note"] = "changed";
  Buy::updateOrder(*s, o, same);
  auto w = s.db->writes();
  // There may be more writes than one, since the history record is stored too. The update itself
  // must be the first of them, at index writes.
  ASSERT_GE(w.size(), writes + 1);
  EXPECT_EQ(w[writes],
            "UPDATE orders SET placed = ?, number = ?, tracking = ?, paid = ?, shipping = ?, tax = ?, note = ? WHERE "
            "id = ?");
  EXPECT_EQ(f.historySince(history), (std::vector<std::string>{"change orders"}));
  EXPECT_EQ(s->row("orders", "id = ?", {o}).value()["note"].string(), "changed");

  // Only the given keys are written.
  writes = s.db->writes().size();
  Buy::updateOrder(*s, o, {{"tracking", "U"}, {"tax", 1.5}});
  // The columns follow the fixed order of the order's fields and not that of the map, which would
  // put "tax" before "tracking".
  EXPECT_EQ(s.db->writes().at(writes), "UPDATE orders SET tracking = ?, tax = ? WHERE id = ?");
  SQLRow r = *s->row("orders", "id = ?", {o});
  EXPECT_EQ(r["tracking"].string(), "U");
  EXPECT_EQ(r["tax"].double_(), 1.5);
  EXPECT_EQ(r["number"].string(), "N1");
}

TEST(BuyOrders, UpdateOrderComparesByKind) {
  // Values are equal only when they are of the same kind, with integers and reals counted as one
  // kind. A stored 2 equals 2.0, but the number 10 differs from the text "10", and NULL differs
  // from an empty text.
  const struct {
    const char* what;
    const char* column;
    SQLParam stored;
    SQLParam given;
    bool changes;
  } cases[] = {
      {"NULL placed, empty text", "placed", std::nullopt, "", true},
      {"text, absent", "number", "N1", std::nullopt, true},
      {"NULL, absent", "tax", std::nullopt, std::nullopt, false},
      {"integer, same double", "paid", SQLParam(int64_t(2)), 2.0, false},
      {"real, other double", "paid", 2.5, 2.0, true},
      {"number, its text", "paid", 10.0, "10", true},
      {"text, its number", "note", "10", 10.0, true},
      {"text, same text", "note", "x", "x", false},
  };
  for (const auto& c : cases) {
    BuyFixture f;
    int64_t o = f.order(f.vendor("V"));
    // A column name cannot be bound as a parameter, so it is joined into the statement. The names
    // come from the table above.
    f.sql(std::string("UPDATE orders SET ") + c.column + " = ? WHERE id = ?", {c.stored, o});
    size_t h = f.history();
    Buy::updateOrder(*f.s, o, {{c.column, c.given}});
    // The order has no lots, so a change adds exactly one record and no costs follow it.
    EXPECT_EQ(f.history(), h + (c.changes ? 1 : 0)) << c.what;
  }
}

TEST(BuyOrders, UpdateOrderRefusesBadInput) {
  BuyFixture f;
  int64_t o = f.order(f.vendor("V"));
  size_t h = f.history();
  // A valid amount stands beside the bad one. Since paid must still be NULL at the end, all
  // amounts have to be checked before the first is written.
  for (double bad : {inf, -inf, notANumber})
    EXPECT_EQ(errorOf([&] { Buy::updateOrder(*f.s, o, {{"paid", 1.0}, {"shipping", bad}}); }),
              "An amount must be a finite number");
  // The unknown id is reported only because "note" is a field that can be written. Without such a
  // field the call returns before it looks for the order.
  EXPECT_EQ(errorOf([&] { Buy::updateOrder(*f.s, 999, {{"note", "x"}}); }), "No order with id 999");
  EXPECT_EQ(f.history(), h);
  EXPECT_TRUE(f.value("SELECT paid FROM orders").isNull());
}

// Finite prices and amounts whose costs per piece would not be finite are
// refused before anything is written; an order that older copies let
// overflow is not held against other changes.
TEST(BuyOrders, PricesAndAmountsThatOverflowTheCostsAreRefused) {
  // The largest double is about 1.8e308, so 1e308 is finite by itself while twice that is not. It
  // is static so that the lambdas below can use it without capturing it.
  static constexpr double huge = 1e308;
  // The message depends on the entry point: the first belongs to setLinePrice, the second to
  // updateOrder.
  const char* const price = "This price is too large to work out the order's costs per piece";
  const char* const amounts = "These amounts are too large to work out the order's costs per piece";
  // The members are set in the order they are declared, and each uses the ids above it, so they
  // must not be rearranged. The member lot hides the helper of that name, which is why the call
  // names BuyFixture.
  struct Fixture : BuyFixture {
    int64_t p = part("R");
    int64_t o = order(vendor("V"));
    int64_t l = line(o, p, 4.0, 4.0, 1.0);
    int64_t lot = BuyFixture::lot(p, l, 4.0, "2024-01-01", 1.0);
  };
  // A price is per pack. 4 packs at 1e308 overflow at once. In the second case the first line
  // comes to 4 × 3.75e307 = 1.5e308 and the new one to 1e308: each is finite, but not the sum.
  // Paying 1e308 for half a piece would cost 2e308 per piece. A price of 1.25e307 gives 5e307 for
  // the 4 packs and passes. In the last case the stored price already overflows, so the change is
  // not blamed for it.
  const struct {
    const char* what;
    std::function<void(Fixture&)> before;
    std::function<void(Fixture&)> change;
    const char* refused;  // nullptr: the change goes through
  } cases[] = {
      {"a price on 4 packs past the largest value", {}, [](Fixture& f) { Buy::setLinePrice(*f.s, f.l, huge); },
       price},
      {"a second line's price, each value finite but not their sum",
       [](Fixture& f) { f.sql("UPDATE order_lines SET price = ?", {huge / 8 * 3}); },
       [](Fixture& f) { Buy::setLinePrice(*f.s, f.line(f.o, f.p, 1.0, 1.0, 1.0), huge); }, price},
      {"shipping whose share overflows", {},
       [](Fixture& f) { Buy::updateOrder(*f.s, f.o, {{"shipping", huge}}); }, amounts},
      {"paid on an unpriced line of half a piece",
       [](Fixture& f) { f.sql("UPDATE order_lines SET price = NULL, qty = 0.5"); },
       [](Fixture& f) { Buy::updateOrder(*f.s, f.o, {{"paid", huge}}); }, amounts},
      {"a large price that still works out", {}, [](Fixture& f) { Buy::setLinePrice(*f.s, f.l, huge / 8); },
       nullptr},
      {"a note on an order that overflowed already",
       [](Fixture& f) { f.sql("UPDATE order_lines SET price = ?", {huge}); },
       [](Fixture& f) { Buy::updateOrder(*f.s, f.o, {{"note", "fix later"}, {"paid", 5.0}}); }, nullptr},
  };
  for (const auto& c : cases) {
    Fixture f;
    // Cases without a preparation hold an empty function, and calling that would throw.
    if (c.before) c.before(f);
    const size_t h = f.history();
    if (c.refused) {
      EXPECT_EQ(errorOf([&] { c.change(f); }), c.refused) << c.what;
      // This holds even for the case that adds a line inside the change, because the fixture's
      // inserts leave no history.
      EXPECT_EQ(f.history(), h) << c.what;
      // The lot still has the cost it was created with, so nothing was worked out again before the
      // refusal.
      EXPECT_EQ(f.value("SELECT cost FROM lots").double_(), 1.0) << c.what;
    } else {
      EXPECT_EQ(errorOf([&] { c.change(f); }), "(no error)") << c.what;
    }
  }
}

TEST(BuyOrders, ChangedAmountsRecostTheLots) {
  BuyFixture f;
  int64_t p = f.part("R");
  int64_t o = f.order(f.vendor("V"));
  // One pack at 20 holding 10 pieces costs 2.0 per piece, the cost the lot below starts with.
  int64_t l = f.line(o, p, 1.0, 10.0, 20.0);
  int64_t lot = f.lot(p, l, 4.0, "2024-01-01", 2.0);
  size_t h = f.history();
  // Shipping raises the line to 25, and 25 / 10 = 2.5 per piece. The division uses the 10 pieces
  // ordered and not the 4 received so far, so a cost does not depend on how much has arrived.
  Buy::updateOrder(*f.s, o, {{"shipping", 5.0}});
  // The order is written before its lots, because the new costs are worked out from the new
  // amounts.
  EXPECT_EQ(f.historySince(h), (std::vector<std::string>{"change orders", "change lots"}));
  EXPECT_EQ(f.value("SELECT cost FROM lots WHERE id = ?", {lot}).double_(), 2.5);
}

TEST(BuyOrders, SetLinePrice) {
  BuyFixture f;
  int64_t p = f.part("R");
  int64_t o = f.order(f.vendor("V"));
  // 2 packs at 3 for 10 pieces give 0.6 per piece, the cost the three lots start with. The price
  // is stored as an integer to check that 3.0 counts as the same price.
  int64_t l = f.line(o, p, 2.0, 10.0, SQLParam(int64_t(3)));
  int64_t other = f.line(f.order(1), p, 1.0, 1.0);
  int64_t lot1 = f.lot(p, l, 4.0, "2024-01-01", 0.6), lot2 = f.lot(p, l, 6.0, "2024-01-02", 0.6);
  int64_t goneLot = f.lot(p, l, 1.0, "2024-01-03", 0.6);
  f.s->markGone("lots", goneLot);

  size_t h = f.history();
  Buy::setLinePrice(*f.s, l, 3.0);                // the stored integer 3
  Buy::setLinePrice(*f.s, other, std::nullopt);  // no price either way
  EXPECT_EQ(f.history(), h);

  Buy::setLinePrice(*f.s, l, 4.0);
  // The new price gives 2 × 4 / 10 = 0.8. Two lots are changed and not three, because the gone one
  // is passed over.
  EXPECT_EQ(f.historySince(h), (std::vector<std::string>{"change order_lines", "change lots", "change lots"}));
  EXPECT_EQ(f.value("SELECT cost FROM lots WHERE id = ?", {lot1}).double_(), 0.8);

  // Cleared on a one-line order without an amount paid: the lots lose their cost.
  h = f.history();
  Buy::setLinePrice(*f.s, l, std::nullopt);
  EXPECT_EQ(f.historySince(h), (std::vector<std::string>{"change order_lines", "change lots", "change lots"}));
  EXPECT_TRUE(f.value("SELECT price FROM order_lines WHERE id = ?", {l}).isNull());
  // The cost becomes NULL and not 0, so an unknown cost cannot be taken for a free part.
  for (int64_t lot : {lot1, lot2}) EXPECT_TRUE(f.value("SELECT cost FROM lots WHERE id = ?", {lot}).isNull());
  EXPECT_EQ(f.value("SELECT cost FROM lots WHERE id = ?", {goneLot}).double_(), 0.6);  // gone lots keep theirs

  h = f.history();
  // NaN and infinity are refused before the line is changed, and the history count below confirms
  // that nothing was written. Clearing a price is done with nullopt.
  EXPECT_EQ(errorOf([&] { Buy::setLinePrice(*f.s, l, notANumber); }), "A price must be a finite number");
  EXPECT_EQ(errorOf([&] { Buy::setLinePrice(*f.s, l, inf); }), "A price must be a finite number");
  EXPECT_EQ(errorOf([&] { Buy::setLinePrice(*f.s, 999, 1.0); }), "No order line with id 999");
  EXPECT_EQ(f.history(), h);
}
