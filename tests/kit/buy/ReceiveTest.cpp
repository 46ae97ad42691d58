// Receiving into lots: the open orders, an order's lines as seen when
// unpacking, receiving with its stock count, closing the rest, and the lots
// of a part.
#include <gtest/gtest.h>

#include <limits>

#include "ErrorOf.h"
#include "FixedClock.h"
#include "buy/BuyFixture.h"
#include "kit/buy/Buy.h"
#include "kit/buy/Receive.h"
#include "Absent.h"

using namespace bc;
using test::BuyFixture;

namespace {

using test::none;

// The stock of a part at one place, compared as a whole, so a test checks the count and its
// approximate flag together.
struct Stock {
  std::optional<double> qty;
  bool about;
  bool operator==(const Stock&) const = default;
};

// Reads the table directly instead of through the code under test. A place with no stock row gives
// {none, false}, the same value as a row whose count is NULL and whose about is 0, so this helper
// can't tell those two apart.
Stock stockOf(BuyFixture& f, int64_t part, int64_t place) {
  auto rows = f.s->db->query("SELECT qty, about FROM stock WHERE part = ? AND place = ?", {part, place});
  if (rows.empty()) return {none, false};
  return {rows[0]["qty"].double_(), rows[0]["about"].int_() != 0};
}

} // namespace

TEST(Receive, ReceiveMakesALotAndRaisesTheCount) {
  // The instant and the zone are chosen to fall on different days: 02:30 UTC on 5 March is 21:30
  // on 4 March in New York. The empty received date passed below must therefore become the 4th; a
  // date taken in UTC would give the 5th.
  test::FixedClock clock("2024-03-05T02:30:00Z");
  test::Zone zone("America/New_York");
  BuyFixture f;
  int64_t p = f.part("R");
  int64_t shelf = f.s->addPlace("Shelf", none, "");
  int64_t o = f.order(f.vendor("V"), "2024-03-01");
  int64_t l = f.line(o, p, 1.0, 10.0, 20.0);  // 2 each
  // The count exists before the receipt, so receiving changes a stock row and the history shows
  // "change stock" after "add lots". The count then goes from 3 to 3 + 12 = 15.
  f.s->setCount(p, shelf, 3, false);

  size_t h = f.history();
  // 12 pieces arrive on a line of 10, which is accepted. The typed texts carry a tab, spaces and
  // an ideographic space (U+3000) at their ends; in the expiry the final space goes, but trimming
  // stops at the line break before it.
  int64_t lot = Receive::receive(*f.s, l, 12, shelf, " \tDC 2401\u3000", "\t2026-01\n ", "");
  EXPECT_EQ(f.historySince(h), (std::vector<std::string>{"add lots", "change stock"}));
  SQLRow r = *f.s->row("lots", "id = ?", {lot});
  EXPECT_EQ(r["part"].int_(), p);
  EXPECT_EQ(r["order_line"].int_(), l);
  EXPECT_EQ(r["place"].int_(), shelf);
  EXPECT_EQ(r["qty"].double_(), 12);
  EXPECT_EQ(r["received"].string(), "2024-03-04");  // today, local
  EXPECT_EQ(r["date_code"].string(), "DC 2401");    // blanks go, line breaks stay
  EXPECT_EQ(r["expiry"].string(), "2026-01\n");
  EXPECT_EQ(r["cost"].double_(), 2);
  EXPECT_EQ(r["used"].double_(), 0);
  EXPECT_TRUE(r["opened"].isNull());
  EXPECT_EQ(r["gone"].int_(), 0);
  EXPECT_EQ(stockOf(f, p, shelf), (Stock{15, false}));

  // More than ordered: done, nothing left.
  auto lines = Receive::lineRows(*f.s, o);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].got, 12);
  EXPECT_EQ(lines[0].left, 0);
  EXPECT_EQ(lines[0].status, "done");
  EXPECT_TRUE(Receive::openOrders(*f.s).empty());

  // A given date is stored as typed, even a blank.
  int64_t blank = Receive::receive(*f.s, l, 1, shelf, "", "", " ");
  EXPECT_EQ(f.value("SELECT received FROM lots WHERE id = ?", {blank}).string(), " ");
  int64_t dated = Receive::receive(*f.s, l, 1, shelf, "", "", "2023-12-31");
  EXPECT_EQ(f.value("SELECT received FROM lots WHERE id = ?", {dated}).string(), "2023-12-31");
}

TEST(Receive, CountsStartOrStayApproximate) {
  BuyFixture f;
  int64_t p = f.part("R");
  int64_t fresh = f.s->addPlace("Fresh", none, ""), rough = f.s->addPlace("Rough", none, "");
  int64_t uncounted = f.s->addPlace("Uncounted", none, "");
  int64_t l = f.line(f.order(f.vendor("V")), p, 1.0, 100.0);
  // Three starting points for the same receipt of 10: no stock row at all, an approximate 40, and
  // a row without a count. The first and third start from zero and end as an exact 10; the second
  // becomes 50 and stays approximate, since adding known pieces doesn't make a rough count exact.
  f.s->setCount(p, rough, 40, true);
  f.s->setCount(p, uncounted, none, false);
  Receive::receive(*f.s, l, 10, fresh, "", "", "2024-01-01");
  Receive::receive(*f.s, l, 10, rough, "", "", "2024-01-01");
  Receive::receive(*f.s, l, 10, uncounted, "", "", "2024-01-01");
  EXPECT_EQ(stockOf(f, p, fresh), (Stock{10, false}));
  EXPECT_EQ(stockOf(f, p, rough), (Stock{50, true}));
  EXPECT_EQ(stockOf(f, p, uncounted), (Stock{10, false}));
}

TEST(Receive, UnpricedLinesGetTheirCostLater) {
  BuyFixture f;
  int64_t p = f.part("R"), q = f.part("C");
  int64_t at = f.s->addPlace("Shelf", none, "");
  int64_t o = f.order(f.vendor("V"));
  // 2 packs at 5 make 10 for 10 pieces, so 1 each. The other line has no price yet, and one
  // unpriced line among several leaves the whole order without costs, so even this line's lot
  // starts with none.
  int64_t priced = f.line(o, p, 2.0, 10.0, 5.0);
  int64_t unpriced = f.line(o, q, 1.0, 4.0);
  int64_t a = Receive::receive(*f.s, priced, 10, at, "", "", "2024-01-01");
  int64_t b = Receive::receive(*f.s, unpriced, 4, at, "", "", "2024-01-01");
  auto cost = [&](int64_t lot) { return f.value("SELECT cost FROM lots WHERE id = ?", {lot}).double_(); };
  EXPECT_EQ(cost(a), none);
  EXPECT_EQ(cost(b), none);
  // Setting the missing price must also reach lots already received, on both lines: 1 pack at 2
  // over 4 pieces gives 0.5, and the priced line's lot gets its 1.0 at the same time.
  Buy::setLinePrice(*f.s, unpriced, 2.0);
  EXPECT_EQ(cost(a), 1.0);
  EXPECT_EQ(cost(b), 0.5);

  // One line, no price, but paid: the amount over the pieces.
  int64_t single = f.order(1);
  f.sql("UPDATE orders SET paid = 12 WHERE id = ?", {single});
  int64_t only = f.line(single, p, 1.0, 4.0);
  // The cost divides by the pieces ordered, not those received: 12 / 4 = 3, although just 1 piece
  // arrives here.
  EXPECT_EQ(cost(Receive::receive(*f.s, only, 1, at, "", "", "2024-01-01")), 3.0);
}

TEST(Receive, ReceiveRefusesBadInputAndWritesNothing) {
  BuyFixture f;
  int64_t p = f.part("R");
  int64_t at = f.s->addPlace("Shelf", none, "");
  f.s->setCount(p, at, 5, false);
  int64_t l = f.line(f.order(f.vendor("V")), p, 1.0, 10.0);
  size_t h = f.history();
  // Each refusal, whether for the quantity or for a line that doesn't exist, must come without a
  // trace: the checks after it compare history, lots and the count of 5.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_THROW(Receive::receive(*f.s, l, bad, at, "", "", ""), SQLError);
  EXPECT_THROW(Receive::receive(*f.s, 999, 1, at, "", "", ""), SQLError);
  EXPECT_EQ(f.history(), h);
  EXPECT_EQ(f.rows("lots"), 0);
  EXPECT_EQ(stockOf(f, p, at), (Stock{5, false}));

  // Finite quantities whose sums would not be: the line's received total,
  // the count at the place.
  f.lot(p, l, 1e308);
  // 1e308 is finite, but twice that is past the largest double, about 1.8e308. The place holds
  // just 5, so its own count would stay finite and the line's total is what refuses.
  EXPECT_EQ(test::errorOf([&] { Receive::receive(*f.s, l, 1e308, at, "", "", ""); }),
            "The quantity received on that line would add up to more than can be counted");
  int64_t full = f.s->addPlace("Full", none, "");
  f.s->setCount(p, full, 1e308, false);
  // A new line with nothing received keeps the line total finite at 1e308, so this time the count
  // at the full place is the sum that overflows.
  int64_t other = f.line(f.order(1), p, 1.0, 10.0);
  // Taken again because the setup above wrote history of its own.
  h = f.history();
  EXPECT_EQ(test::errorOf([&] { Receive::receive(*f.s, other, 1e308, full, "", "", ""); }),
            "The count after adding must be a finite number");
  EXPECT_EQ(f.history(), h);
  EXPECT_EQ(f.rows("lots"), 1);
}

TEST(Receive, CloseRest) {
  BuyFixture f;
  int64_t p = f.part("R");
  int64_t o = f.order(f.vendor("V"), "2024-01-01");
  int64_t a = f.line(o, p, 1.0, 10.0), b = f.line(o, p, 1.0, 5.0);
  // Line a has 4 of 10 and line b all 5 of 5, so a alone keeps the order open, and closing it must
  // take the order off the open list.
  f.lot(p, a, 4.0);
  f.lot(p, b, 5.0);
  size_t h = f.history();
  Receive::closeRest(*f.s, a);
  auto lines = Receive::lineRows(*f.s, o);
  EXPECT_EQ(lines[0].status, "closed");
  EXPECT_EQ(lines[0].got, 4);
  EXPECT_EQ(lines[0].left, 0);
  EXPECT_TRUE(Receive::openOrders(*f.s).empty());

  Receive::closeRest(*f.s, a);  // again: a second record with equal images
  auto history = f.s->history();
  // h was the history size before the first close, so it is also the index of that close's record,
  // and h + 1 that of the repeat.
  ASSERT_EQ(history.size(), h + 2);
  EXPECT_EQ(history[h]["action"].string(), "change");
  EXPECT_EQ(history[h]["tbl"].string(), "order_lines");
  EXPECT_NE(history[h]["before"].string().find("\"closed\":0"), std::string::npos);
  EXPECT_NE(history[h]["after"].string().find("\"closed\":1"), std::string::npos);
  EXPECT_EQ(history[h + 1]["before"].string(), history[h + 1]["after"].string());
  EXPECT_EQ(f.rows("lots"), 2);  // nothing else changes
  EXPECT_THROW(Receive::closeRest(*f.s, 999), SQLError);
}

TEST(Receive, LineRows) {
  BuyFixture f;
  int64_t v = f.vendor("V");
  int64_t p = f.part("Wire", "", "", "metre");
  int64_t spool = f.pack(p, v, 2.5, "Spool");
  // A pack without a size and one of size 0 differ: the first gives no pack text, the second still
  // reads "1 × Empty of 0". Both keep their pack id, and neither yields a usable pack size.
  int64_t sizeless = f.pack(p, v, std::nullopt, "Bag");
  int64_t empty = f.pack(p, v, 0.0, "Empty");
  int64_t gone = f.pack(p, v, SQLParam(int64_t(4)));
  f.s->markGone("packs", gone);  // a gone pack still gives its size
  int64_t o = f.order(v);
  int64_t a = f.line(o, p, 4.0, 10.0, 1.0, spool, "Amp");
  int64_t b = f.line(o, p, 1.0, 3.0);
  int64_t c = f.line(o, p, 1.0, 3.0, none, sizeless);
  int64_t d = f.line(o, p, 1.0, 3.0, none, empty);
  int64_t e = f.line(o, p, 2.0, 8.0, none, gone);
  f.lot(p, a, 2.5);
  // Were this gone lot counted, the line would have 2.5 + 7.5 = 10 and be done; without it, it
  // stays partial with 7.5 left.
  int64_t goneLot = f.lot(p, a, 7.5);
  f.s->markGone("lots", goneLot);

  std::vector<ReceiveLine> expected = {
      {a, p, "Wire", "metre", "4 × Spool of 2.5", "Amp", spool, 4, 10, 2.5, 2.5, 7.5, "partial"},
      {b, p, "Wire", "metre", "", "", none, 1, 3, none, 0, 3, "waiting"},
      {c, p, "Wire", "metre", "", "", sizeless, 1, 3, none, 0, 3, "waiting"},
      {d, p, "Wire", "metre", "1 × Empty of 0", "", empty, 1, 3, none, 0, 3, "waiting"},
      {e, p, "Wire", "metre", "2 × pack of 4", "", gone, 2, 8, 4, 0, 8, "waiting"},
  };
  EXPECT_EQ(Receive::lineRows(*f.s, o), expected);
  EXPECT_TRUE(Receive::lineRows(*f.s, 999).empty());
}

TEST(Receive, LotsFor) {
  BuyFixture f;
  int64_t p = f.part("R");
  int64_t room = f.s->addPlace("Room", none, "");
  int64_t box = f.s->addPlace("Box", room, "");
  // The latest lot is added first, so the order of the ids can't pass for the expected order:
  // undated lots first, then by received date, with the lower id first on equal dates.
  int64_t later = f.lot(p, none, 10.0, "2024-02-01", 0.5, box);
  int64_t first = f.lot(p, none, 10.0, "2024-01-01", none, box);
  // A cost stored as text that is no number reads as no cost.
  int64_t second = f.lot(p, none, 5.0, "2024-01-01", "n/a");
  int64_t undated = f.lot(p, none, 1.0, none);
  int64_t gone = f.lot(p, none, 1.0, "2024-01-01");
  f.s->markGone("lots", gone);
  f.lot(f.part("other"), none, 1.0, "2024-01-01");
  f.sql("UPDATE lots SET used = 10 WHERE id = ?", {first});   // used up
  // What is left stops at 0 instead of going to 5 - 7 = -2, while the used amount is still
  // reported as 7.
  f.sql("UPDATE lots SET used = 7 WHERE id = ?", {second});   // more than it held
  f.sql("UPDATE lots SET date_code = 'DC1', expiry = '2026-01-01', opened = '2024-02-02T10:00:00Z' WHERE id = ?",
        {later});
  // NULL texts must come back as empty strings, as the undated lot's row below expects.
  f.sql("UPDATE lots SET date_code = NULL, expiry = NULL WHERE id = ?", {undated});

  std::vector<LotRow> expected = {
      {undated, none, {}, 1, "", "", "", none, 0, 1, ""},
      {first, box, {"Room", "Box"}, 10, "2024-01-01", "", "", none, 10, 0, ""},
      {second, none, {}, 5, "2024-01-01", "", "", none, 7, 0, ""},
      {later, box, {"Room", "Box"}, 10, "2024-02-01", "DC1", "2026-01-01", 0.5, 0, 10, "2024-02-02T10:00:00Z"},
  };
  EXPECT_EQ(Receive::lotsFor(*f.s, p), expected);
}
