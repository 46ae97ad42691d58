/*
 * Exercises the stock operations of Kits against a real store: taking and moving parts, kit lists,
 * held and finished builds, restock wants and shelf-life warnings. Each test builds its own
 * in-memory store through Fixture, sets counts and lots, calls Kits, then compares the returned
 * value with what the tables hold. The change history is a second witness: its length shows that a
 * refused or empty call wrote nothing, and its order shows the sequence of writes. Parts, places
 * and counts go through the store's own methods, while lots are inserted with SQL. Counts and lots
 * are separate records, so many tests let them disagree on purpose.
 */
#include "kit/stock/Kits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/base/Clock.h"
#include "kit/base/Json.h"
#include "ErrorOf.h"
#include "FixedClock.h"
#include "HostConnection.h"
#include "Absent.h"

using namespace bc;

namespace {

using test::FixedClock;

using test::none;

// The store lives in memory and belongs to the fixture, so a second Fixture in the same test
// shares no rows with the first. The helpers return ids, which the tests pass on to Kits.
struct Fixture {
  std::shared_ptr<Store> s = Store::create(":memory:", "ann", "Acme");

  int64_t part(const std::string& name, std::optional<double> min = std::nullopt, const std::string& unit = "piece") {
    return s->addPart(name, "", "", "", "", unit, min, "");
  }
  int64_t place(const std::string& name, std::optional<int64_t> parent = std::nullopt) {
    return s->addPlace(name, parent, "");
  }
  int64_t lot(int64_t part, int64_t place, double qty, const std::string& received, double used = 0,
              const std::string& expiry = "", std::optional<std::string> opened = std::nullopt) {
    s->db->query("INSERT INTO lots (part, order_line, place, qty, received, date_code, expiry, cost, used, opened) "
                 "VALUES (?, 7, ?, ?, ?, 'DC1', ?, 0.25, ?, ?)",
                 {part, place, qty, received, expiry, used, opened});
    return s->db->lastID();
  }
  // A missing stock row gives nullopt, so comparing with 0 also proves that the row exists.
  std::optional<double> count(int64_t part, int64_t place) {
    auto r = s->db->query("SELECT qty FROM stock WHERE part = ? AND place = ?", {part, place});
    return r.empty() ? std::nullopt : r[0]["qty"].double_();
  }
  // Reads the first row without a check, so the part must already have a stock row at this place.
  bool about(int64_t part, int64_t place) {
    return *s->db->query("SELECT about FROM stock WHERE part = ? AND place = ?", {part, place})[0]["about"].int_() != 0;
  }
  double used(int64_t lot) { return *s->db->query("SELECT used FROM lots WHERE id = ?", {lot})[0]["used"].double_(); }
  // The text is pasted after FROM, so it may carry a WHERE clause with placeholders, as in "takes
  // WHERE build = ?".
  int64_t rows(const std::string& sql, const SQLParams& params = {}) {
    return *s->db->query("SELECT count(*) AS n FROM " + sql, params)[0]["n"].int_();
  }
  // Tests save this size before a call. An equal size afterwards means no change was recorded, and
  // the saved value is also the starting index for historySince.
  size_t history() { return s->history().size(); }
  // Table and action of the history records after the first n.
  std::vector<std::string> historySince(size_t n) {
    auto all = s->history();
    std::vector<std::string> out;
    for (size_t i = n; i < all.size(); ++i) out.push_back(all[i]["action"].string() + " " + all[i]["tbl"].string());
    return out;
  }
};

} // namespace

// ---- Taking and moving stock ------------------------------------------------

TEST(Kits, TakeFromOnePlaceUsesOldestLotsFirst) {
  // In the first case lots with 2 and 4 left face a take of 5: the older gives 2, the newer 3, and
  // the count falls from 10 to 5. In the second the lot gives 3 and the other 2 come from stock
  // without a lot. In the third the count caps the take at 10, leaving 2 short.
  const struct {
    const char* name;
    double count;
    std::vector<double> lotsLeft;  // received in this order
    double take;
    std::vector<std::pair<int, double>> rows;  // lot index (-1: none), qty
    double newCount, taken, short_;
  } cases[] = {
      {"two lots", 10, {2, 4}, 5, {{0, 2}, {1, 3}}, 5, 5, 0},
      {"lot then plain stock", 10, {3}, 5, {{0, 3}, {-1, 2}}, 5, 5, 0},
      {"more than counted", 10, {}, 12, {{-1, 10}}, 0, 10, 2},
      {"exactly a lot", 10, {4, 6}, 4, {{0, 4}}, 6, 4, 0},
  };
  for (const auto& c : cases) {
    Fixture f;
    int64_t p = f.part("cap"), at = f.place("Shelf");
    // The count is set on its own and may exceed what the lots hold. The difference is plain
    // stock, which is taken after the lots and recorded without a lot id.
    f.s->setCount(p, at, c.count, false);
    std::vector<int64_t> lots;
    // The newer lot is added first, so only the received day puts the older one first.
    std::vector<std::string> days = {"2024-01-01", "2024-02-01"};
    // Each lot is made one larger and starts with used at 1, so a take that ignored earlier use
    // would find one piece too many. Inserting at the front keeps lots[i] matched with lotsLeft[i]
    // although the loop runs backwards. The days list has two entries, so a case can have at most
    // two lots.
    for (size_t i = c.lotsLeft.size(); i-- > 0;) lots.insert(lots.begin(), f.lot(p, at, c.lotsLeft[i] + 1, days[i], 1));
    std::vector<TakeRow> want;
    // An index of -1 turns into an empty lot id, the form in which plain stock is reported.
    for (auto [lot, qty] : c.rows) want.push_back({at, lot < 0 ? std::optional<int64_t>() : lots[size_t(lot)], qty});

    auto r = Kits::take(*f.s, p, c.take, "used", none, at, "bench test");
    EXPECT_EQ(r, (TakeResult{c.taken, c.short_, want})) << c.name;
    EXPECT_EQ(f.count(p, at), c.newCount) << c.name;
    for (size_t i = 0; i < want.size(); ++i)
      if (want[i].lot) {
        // Use adds to the 1 the lot started with, so a lot that gave 3 must now read 4.
        EXPECT_EQ(f.used(*want[i].lot), 1 + want[i].qty) << c.name;
      }
    // Ordering by id gives the order of insertion, which has to match the order of the rows in the
    // result.
    auto takes = f.s->db->query("SELECT place, lot, qty, reason, build, note FROM takes ORDER BY id");
    ASSERT_EQ(takes.size(), want.size()) << c.name;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(takes[i]["lot"].int_(), want[i].lot) << c.name;
      EXPECT_EQ(takes[i]["qty"].double_(), want[i].qty) << c.name;
      EXPECT_EQ(takes[i]["reason"].string(), "used");
      EXPECT_TRUE(takes[i]["build"].isNull());
      EXPECT_EQ(takes[i]["note"].string(), "bench test");
    }
  }
}

// With no place given, a take walks through the places by the age of their oldest lot, and inside
// each place through its lots by received day. Places without lots come last.
TEST(Kits, TakeAcrossPlacesVisitsTheOldestLotsFirst) {
  Fixture f;
  int64_t p = f.part("LED");
  int64_t a = f.place("A"), b = f.place("B"), plain = f.place("Plain");
  f.s->setCount(p, plain, 4, false);  // no lots
  f.s->setCount(p, a, 6, false);
  f.s->setCount(p, b, 5, false);
  // The lots in A add up to 14 while its count is 6, so the count and not the lots must limit what
  // A can give.
  int64_t a2 = f.lot(p, a, 10, "2024-03-01");
  int64_t a1 = f.lot(p, a, 4, "2024-02-01");
  int64_t b1 = f.lot(p, b, 5, "2024-01-15");
  // B leads with its lot of 15 January, A follows with 1 February, and the place without lots ends
  // the list although it was created and counted before the lots existed.
  EXPECT_EQ(Kits::placesOldestFirst(*f.s, p), (std::vector<int64_t>{b, a, plain}));
  EXPECT_EQ(Kits::lotsIn(*f.s, p, a), (std::vector<OpenLot>{{a1, 4, "2024-02-01"}, {a2, 10, "2024-03-01"}}));

  size_t before = f.history();
  // Tracing 13 pieces: B gives its 5, A gives 4 from the older lot and 2 from the newer because
  // its count of 6 is then used up, and the last 2 come from the plain place, leaving 2 of its 4.
  auto r = Kits::take(*f.s, p, 13, "test", none, none, "");
  EXPECT_EQ(r, (TakeResult{13, 0, {{b, b1, 5}, {a, a1, 4}, {a, a2, 2}, {plain, none, 2}}}));
  EXPECT_EQ(f.count(p, b), 0);
  EXPECT_EQ(f.count(p, a), 0);
  EXPECT_EQ(f.count(p, plain), 2);
  // Per place the lots, then the count; the takes after all places.
  EXPECT_EQ(f.historySince(before),
            (std::vector<std::string>{"change lots", "change stock", "change lots", "change lots", "change stock",
                                      "change stock", "add takes", "add takes", "add takes", "add takes"}));

  // The example of a place without lots first in the tree and one with a lot.
  Fixture g;
  int64_t q = g.part("R"), bare = g.place("Bare"), withLot = g.place("With lot");
  g.s->setCount(q, bare, 4, false);
  g.s->setCount(q, withLot, 8, false);
  int64_t l = g.lot(q, withLot, 8, "2024-01-01");
  // The place with the lot gives all 8 first, so the bare place loses only the remaining 2 of its
  // 4.
  EXPECT_EQ(Kits::take(*g.s, q, 10, "used", none, none, ""),
            (TakeResult{10, 0, {{withLot, l, 8}, {bare, none, 2}}}));
  EXPECT_EQ(g.count(q, bare), 2);
}

TEST(Kits, PlaceOrderTiesAndGonePlaces) {
  Fixture f;
  int64_t p = f.part("R");
  int64_t x = f.place("X"), y = f.place("Y"), bare = f.place("Bare"), goneBare = f.place("Gone bare"),
          goneLot = f.place("Gone with lot"), last = f.place("Last");
  // All six places hold the same count, so only the lots and the gone flags can decide the order.
  for (int64_t at : {x, y, bare, goneBare, goneLot, last}) f.s->setCount(p, at, 1, false);
  int64_t ly = f.lot(p, y, 1, "2024-05-01");  // same day, smaller id: Y first
  f.lot(p, x, 1, "2024-05-01");
  f.lot(p, goneLot, 1, "2024-04-01");
  f.s->markGone("places", goneBare);
  f.s->markGone("places", goneLot);
  EXPECT_LT(ly, Kits::lotsIn(*f.s, p, x).front().id);
  // A gone place with a lot still takes its turn by date, here first with 1 April. X and Y tie on
  // the day and the smaller lot id decides. Among places without lots the gone one falls to the
  // end.
  EXPECT_EQ(Kits::placesOldestFirst(*f.s, p), (std::vector<int64_t>{goneLot, y, x, bare, last, goneBare}));
}

TEST(Kits, TakeEdges) {
  Fixture f;
  // Three ways for a place to have nothing to give: a count of 0, a stock row without a number,
  // and, with the place created further down, no stock row at all.
  int64_t p = f.part("R"), at = f.place("Shelf"), zero = f.place("Zero"), uncounted = f.place("Uncounted");
  f.s->setCount(p, at, 10, true);
  f.s->setCount(p, zero, 0, false);
  f.s->setCount(p, uncounted, none, false);
  int64_t other = f.part("Other"), nothing = f.place("Nothing here");
  size_t before = f.history();

  // A given place that is not counted, or counted as 0, gives nothing.
  EXPECT_EQ(Kits::take(*f.s, p, 3, "used", none, uncounted, ""), (TakeResult{0, 3, {}}));
  EXPECT_EQ(Kits::take(*f.s, p, 3, "used", none, zero, ""), (TakeResult{0, 3, {}}));
  EXPECT_EQ(Kits::take(*f.s, p, 3, "used", none, nothing, ""), (TakeResult{0, 3, {}}));
  // Nothing or less: no rows, nothing short.
  EXPECT_EQ(Kits::take(*f.s, p, 0, "used", none, none, ""), (TakeResult{0, 0, {}}));
  // The asked amount comes back as taken, here -2, although nothing was written. A caller must not
  // read taken as a stock change when it passes a negative quantity.
  EXPECT_EQ(Kits::take(*f.s, p, -2, "used", none, none, ""), (TakeResult{-2, 0, {}}));
  // A part with no counted stock anywhere.
  EXPECT_EQ(Kits::take(*f.s, other, 4, "used", none, none, ""), (TakeResult{0, 4, {}}));
  // Covers the six calls above together: a take that finds nothing leaves neither a history record
  // nor a takes row, even when it reports a shortage.
  EXPECT_EQ(f.history(), before);
  EXPECT_EQ(f.rows("takes"), 0);

  // A quantity that is not finite would corrupt the count: refused.
  EXPECT_THROW(Kits::take(*f.s, p, std::nan(""), "used", none, none, ""), SQLError);
  EXPECT_THROW(Kits::take(*f.s, p, std::numeric_limits<double>::infinity(), "used", none, none, ""), SQLError);
  EXPECT_EQ(f.count(p, at), 10);

  // An approximate count stays approximate.
  Kits::take(*f.s, p, 4, "lost", none, none, "");
  EXPECT_EQ(f.count(p, at), 6);
  EXPECT_TRUE(f.about(p, at));
  // The comparison includes the order, so adding or rearranging a reason has to be matched here.
  EXPECT_EQ(Kits::reasons, (std::vector<std::string>{"used", "damaged", "returned", "test", "lost", "build"}));
}

// Moves part of a lot and then the rest, checking the lots, the counts, the approximate flag and
// the order in which the changes are recorded.
TEST(Kits, MoveWholeAndSplitLots) {
  Fixture f;
  int64_t p = f.part("R"), from = f.place("From"), to = f.place("To");
  f.s->setCount(p, from, 3, true);
  // The expiry and the opened time are filled in so that the split has something to carry over. A
  // split lot that lost them would drop out of the shelf warnings.
  int64_t l = f.lot(p, from, 3, "2024-01-01", 0, "2026-01-01", std::string("2024-02-01T00:00:00Z"));

  // Two of the three: the lot is split, the new lot's "add" before the old one's "change".
  size_t before = f.history();
  EXPECT_EQ(Kits::move(*f.s, p, from, to, 2), 2);
  EXPECT_EQ(f.historySince(before),
            (std::vector<std::string>{"add lots", "change lots", "change stock", "add stock"}));
  auto lots = f.s->db->query(
      "SELECT id, part, order_line, place, qty, received, date_code, expiry, cost, used, opened, gone FROM lots "
      "ORDER BY id");
  ASSERT_EQ(lots.size(), 2u);
  EXPECT_EQ(lots[0]["place"].int_(), from);
  // The old lot shrinks from 3 to 1 in its quantity, and its used amount is not raised, since
  // moved pieces are not used up.
  EXPECT_EQ(lots[0]["qty"].double_(), 1);
  int64_t split = *lots[1]["id"].int_();
  // The whole row is compared, so a new column in this query needs an entry here. The new lot has
  // its own id, place and quantity and starts with used at 0, while the received day, order line,
  // date code, expiry, cost and opened time match the old lot.
  SQLRow want({{"id", SQLValue::integer(split)},
               {"part", SQLValue::integer(p)},
               {"order_line", SQLValue::integer(7)},
               {"place", SQLValue::integer(to)},
               {"qty", SQLValue::real(2)},
               {"received", SQLValue::text("2024-01-01")},
               {"date_code", SQLValue::text("DC1")},
               {"expiry", SQLValue::text("2026-01-01")},
               {"cost", SQLValue::real(0.25)},
               {"used", SQLValue::real(0)},
               {"opened", SQLValue::text("2024-02-01T00:00:00Z")},
               {"gone", SQLValue::integer(0)}});
  EXPECT_EQ(lots[1], want);
  EXPECT_EQ(f.count(p, from), 1);
  EXPECT_TRUE(f.about(p, from));  // the source keeps its flag
  EXPECT_EQ(f.count(p, to), 2);
  EXPECT_FALSE(f.about(p, to));  // the flag does not travel

  // The last one: the whole lot changes place, one "change" record.
  before = f.history();
  EXPECT_EQ(Kits::move(*f.s, p, from, to, 1), 1);
  // Compared with the first move there is no added lot, because the lot's last piece goes along
  // with it, and the stock row at the destination is changed since it already exists.
  EXPECT_EQ(f.historySince(before), (std::vector<std::string>{"change lots", "change stock", "change stock"}));
  EXPECT_EQ(f.s->db->query("SELECT place FROM lots WHERE id = ?", {l})[0]["place"].int_(), to);
  EXPECT_EQ(f.count(p, from), 0);
  EXPECT_EQ(f.count(p, to), 3);
}

TEST(Kits, MoveEdges) {
  Fixture f;
  int64_t p = f.part("R"), from = f.place("From"), to = f.place("To"), empty = f.place("Empty");
  f.s->setCount(p, from, 6, false);
  // The lot has 2.0000000005 left. A strict comparison with 2 would split it and leave a lot of
  // 0.0000000005 behind.
  int64_t l = f.lot(p, from, 2 + 5e-10, "2024-01-01");  // within the tolerance of 2

  size_t before = f.history();
  EXPECT_EQ(Kits::move(*f.s, p, empty, to, 3), 0);  // no counted stock at the source
  EXPECT_EQ(Kits::move(*f.s, p, from, to, 0), 0);
  EXPECT_EQ(Kits::move(*f.s, p, from, to, -1), 0);
  EXPECT_EQ(Kits::move(*f.s, p, from, from, 2), 0);  // the same place: nothing changes
  EXPECT_THROW(Kits::move(*f.s, p, from, to, std::nan("")), SQLError);
  // None of the five calls above may leave a record, whether it returned 0 or threw.
  EXPECT_EQ(f.history(), before);

  // A lot within the tolerance of the amount moves whole.
  EXPECT_EQ(Kits::move(*f.s, p, from, to, 2), 2);
  EXPECT_EQ(f.s->db->query("SELECT place FROM lots WHERE id = ?", {l})[0]["place"].int_(), to);
  // Still a single lot, so the tiny surplus did not cause a split.
  EXPECT_EQ(f.rows("lots"), 1);
  // More than counted moves what there is, as plain stock.
  EXPECT_EQ(Kits::move(*f.s, p, from, to, 10), 4);
  // Moving 2 left 4 of the 6 at the source. The request for 10 is cut to those 4, which bring the
  // destination to 6.
  EXPECT_EQ(f.count(p, from), 0);
  EXPECT_EQ(f.count(p, to), 6);
  EXPECT_FALSE(f.about(p, to));
}

// The destination is checked after the amount is known but before the first write. An unknown id
// therefore passes unnoticed when the source is empty and is an error as soon as there is
// something to move.
TEST(Kits, MoveRefusesADestinationThatIsNoPlaceOnlyWhenSomethingMoves) {
  Fixture f;
  int64_t p = f.part("R"), from = f.place("From"), empty = f.place("Empty"), gone = f.place("Gone");
  f.s->setCount(p, from, 6, false);
  f.lot(p, from, 4, "2024-01-01");
  f.s->markGone("places", gone);
  size_t before = f.history();

  EXPECT_EQ(Kits::move(*f.s, p, empty, 999, 3), 0);  // nothing to move: no check, no error
  EXPECT_EQ(test::errorOf([&] { Kits::move(*f.s, p, from, 999, 3); }), "No place with id 999");
  EXPECT_EQ(f.history(), before);  // refused before the lots or counts were touched
  EXPECT_EQ(f.count(p, from), 6);
  EXPECT_EQ(f.rows("stock WHERE place = 999"), 0);

  EXPECT_EQ(Kits::move(*f.s, p, from, gone, 3), 3);  // a gone place is still a place
  EXPECT_EQ(f.count(p, gone), 3);
}

// ---- Kits and kit lines -------------------------------------------------------

TEST(Kits, KitsAndLines) {
  Fixture f;
  // Blanks and tabs around a kit name are cut off before it is stored.
  int64_t beta = Kits::addKit(*f.s, "  beta\t");
  int64_t alpha = Kits::addKit(*f.s, "\u00A0Alpha\u3000");  // Unicode blanks too
  int64_t alpha2 = Kits::addKit(*f.s, "alpha 2\n");          // line breaks stay
  int64_t beta2 = Kits::addKit(*f.s, "beta");
  // Names need not be unique: a second "beta" is a kit of its own, told apart by its id.
  EXPECT_NE(beta, beta2);
  // The names sort without regard to case, which puts "alpha 2" between "Alpha" and "beta". Equal
  // names appear here with the smaller id first.
  EXPECT_EQ(Kits::kits(*f.s),
            (std::vector<KitRow>{{alpha, "Alpha"}, {alpha2, "alpha 2\n"}, {beta, "beta"}, {beta2, "beta"}}));
  f.s->markGone("kits", beta2);
  EXPECT_EQ(Kits::kits(*f.s).size(), 3u);

  int64_t zener = f.part("Zener", none, "piece"), cap = f.part("cap"), wire = f.part("Amp wire", none, "metre");
  int64_t lz = Kits::addLine(*f.s, beta, zener, 4);
  size_t before = f.history();
  // A kit has one live line for a part, so adding the same part again finds that line, returns its
  // id and overwrites the quantity.
  EXPECT_EQ(Kits::addLine(*f.s, beta, zener, 6), lz);  // replaces: 6, not 10
  EXPECT_EQ(f.historySince(before), (std::vector<std::string>{"change kit_lines"}));
  EXPECT_EQ(Kits::addLine(*f.s, beta, zener, 6), lz);  // the same again: nothing written
  Kits::setLineQty(*f.s, lz, 6);
  // One record in total: the change from 4 to 6 counts, and writing 6 over 6 twice, once through
  // each method, adds nothing.
  EXPECT_EQ(f.history(), before + 1);
  int64_t lc = Kits::addLine(*f.s, beta, cap, 2);
  int64_t lw = Kits::addLine(*f.s, beta, wire, 0.5);
  // Lines sort by part name without regard to case. Plain byte order would put "Zener" ahead of
  // "cap".
  EXPECT_EQ(Kits::lines(*f.s, beta), (std::vector<KitLine>{{lw, wire, "Amp wire", "metre", 0.5},
                                                           {lc, cap, "cap", "piece", 2},
                                                           {lz, zener, "Zener", "piece", 6}}));

  // A gone part's line drops out; a gone line is not brought back.
  f.s->markGone("parts", cap);
  EXPECT_EQ(Kits::lines(*f.s, beta).size(), 2u);
  f.s->markGone("kit_lines", lz);
  // The gone line is passed over in the search for an existing one, so a new line with a new id is
  // made.
  int64_t again = Kits::addLine(*f.s, beta, zener, 1);
  EXPECT_NE(again, lz);
  EXPECT_EQ(Kits::lines(*f.s, beta), (std::vector<KitLine>{{lw, wire, "Amp wire", "metre", 0.5},
                                                           {again, zener, "Zener", "piece", 1}}));

  // Where used: live kits, names once.
  Kits::addLine(*f.s, alpha, wire, 1);
  int64_t beta3 = Kits::addKit(*f.s, "beta");
  Kits::addLine(*f.s, beta3, wire, 1);
  // Two live kits named "beta" use the wire, but the name is listed once, so the result cannot be
  // used to count kits.
  EXPECT_EQ(Kits::whereUsed(*f.s, wire), (std::vector<std::string>{"Alpha", "beta"}));
  EXPECT_EQ(Kits::whereUsed(*f.s, cap), (std::vector<std::string>{"beta"}));  // the part's flag is not looked at
  int64_t unused = f.part("unused");
  int64_t lu = Kits::addLine(*f.s, alpha, unused, 1);
  f.s->markGone("kit_lines", lu);
  EXPECT_TRUE(Kits::whereUsed(*f.s, unused).empty());

  EXPECT_THROW(Kits::setLineQty(*f.s, 999, 1), SQLError);
}

// Every entry point that accepts a quantity refuses zero, negative numbers, NaN and infinity, and
// does so before it writes.
TEST(Kits, QuantitiesOfZeroOrLessAreRefused) {
  Fixture f;
  int64_t kit = Kits::addKit(*f.s, "K"), p = f.part("p");
  int64_t line = Kits::addLine(*f.s, kit, p, 1);
  f.s->setCount(p, f.place("Shelf"), 10, false);
  size_t before = f.history();
  const double bad[] = {0, -1, std::nan(""), std::numeric_limits<double>::infinity()};
  for (double q : bad) {
    EXPECT_THROW(Kits::addLine(*f.s, kit, p, q), SQLError) << q;
    // A fresh part has no line yet, so this reaches the insert, while the call above would update
    // an existing line. It also adds one part in each pass, which explains the four history
    // records expected at the end.
    EXPECT_THROW(Kits::addLine(*f.s, kit, f.part("new"), q), SQLError) << q;
    EXPECT_THROW(Kits::setLineQty(*f.s, line, q), SQLError) << q;
    EXPECT_THROW(Kits::hold(*f.s, kit, q), SQLError) << q;
    // Passing true allows a build to go on when parts are short, so a shortage cannot be what
    // stops it here.
    EXPECT_THROW(Kits::build(*f.s, kit, q, none, true), SQLError) << q;
  }
  // The loop has already shown that 0 throws, so this block needs to compare only the wording.
  try {
    Kits::hold(*f.s, kit, 0);
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, "The number of kits must be a number greater than 0");
  }
  EXPECT_EQ(f.rows("builds"), 0);
  EXPECT_EQ(f.rows("kit_lines WHERE qty <> 1"), 0);
  EXPECT_EQ(f.history(), before + 4);  // only the parts added in the loop
}

// ---- Builds, held builds and restock wants -----------------------------------

TEST(Kits, CheckCountsHeldBuilds) {
  Fixture f;
  int64_t kit = Kits::addKit(*f.s, "Board"), other = Kits::addKit(*f.s, "Other");
  int64_t tiny = Kits::addKit(*f.s, "Tiny");
  int64_t p = f.part("chip"), q = f.part("never counted"), r = f.part("almost"), z = f.part("zero");
  int64_t shelf = f.place("Shelf");
  f.s->setCount(p, shelf, 10, false);
  // Two tiny kits need 6, and this count is 5e-10 below that, inside the tolerance of 1e-9.
  f.s->setCount(r, shelf, 5.9999999995, false);
  f.s->setCount(z, shelf, 0, false);
  Kits::addLine(*f.s, kit, p, 3);
  Kits::addLine(*f.s, kit, q, 1);
  Kits::addLine(*f.s, tiny, r, 3);
  Kits::addLine(*f.s, other, z, 1);

  int64_t held = Kits::hold(*f.s, kit, 2);
  // Two held boards with 3 chips each reserve 6, which leaves 4 of the 10 available. Holding
  // reserves without touching the count.
  EXPECT_EQ(Kits::held(*f.s, p), 6);
  EXPECT_EQ(Kits::available(*f.s, p), 4);
  // A part without a count has no available number at all, which is different from 0.
  EXPECT_EQ(Kits::available(*f.s, q), none);

  // With the held build's id its own reservation counts as available.
  auto withOwn = Kits::check(*f.s, kit, 2, held);
  // The build's own 6 are added back to the 4 available, so 10 stand against a need of 6. The
  // uncounted part gets the state "count" and a shortage of 0, because nothing is known to
  // compare.
  EXPECT_EQ(withOwn, (std::vector<KitCheck>{{p, "chip", "piece", 3, 6, 10, "have", 0},
                                            {q, "never counted", "piece", 1, 2, none, "count", 0}}));
  // Without it the reservation competes.
  auto without = Kits::check(*f.s, kit, 2, none);
  // Only 4 chips are free for a need of 6, so 2 are short.
  EXPECT_EQ(without[0], (KitCheck{p, "chip", "piece", 3, 6, 4, "short", 2}));
  // Within 1e-9 of the need: "have", with the tiny difference as short.
  EXPECT_EQ(Kits::check(*f.s, tiny, 2, none),
            (std::vector<KitCheck>{{r, "almost", "piece", 3, 6, 5.9999999995, "have", 6 - 5.9999999995}}));
  // An id that is not a held build adds nothing.
  EXPECT_EQ(Kits::check(*f.s, kit, 2, 999), without);

  // On hand 0 with 2 reserved: have -2, short the whole need.
  Kits::hold(*f.s, other, 2);
  // What is available may go below zero: 0 on hand minus 2 reserved is -2. The shortage is capped
  // at the need, so it is 5 and not 7.
  EXPECT_EQ(Kits::check(*f.s, other, 5, none), (std::vector<KitCheck>{{z, "zero", "piece", 1, 5, -2, "short", 5}}));
  EXPECT_TRUE(Kits::check(*f.s, Kits::addKit(*f.s, "empty"), 1, none).empty());

  // The held builds, oldest first; releasing one frees its share.
  auto list = Kits::heldBuilds(*f.s);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, held);
  EXPECT_EQ(list[0].name, "Board");
  EXPECT_EQ(list[0].count, 2);
  Kits::release(*f.s, held);
  EXPECT_EQ(Kits::held(*f.s, p), 0);
  auto row = f.s->row("builds", "id = ?", {held});
  // Releasing keeps the row as a record, with a new status and a time in done. The reservation
  // disappears because the build no longer counts as held.
  EXPECT_EQ((*row)["status"].string(), "released");
  EXPECT_FALSE((*row)["done"].isNull());
  EXPECT_EQ(Kits::heldBuilds(*f.s).size(), 1u);
  EXPECT_THROW(Kits::release(*f.s, held), SQLError);  // only a held build can be released
}

// A kit with one part in plenty, one short and one uncounted, built first with and then without
// stopping on a shortage.
TEST(Kits, BuildStopsOrGoesOnWhenShort) {
  Fixture f;
  int64_t kit = Kits::addKit(*f.s, "Board");
  int64_t ok = f.part("ok part", 2), shortPart = f.part("short part", 10), never = f.part("uncounted");
  int64_t shelf = f.place("Shelf");
  f.s->setCount(ok, shelf, 20, false);
  f.s->setCount(shortPart, shelf, 3, false);
  f.s->setCount(never, shelf, none, false);
  Kits::addLine(*f.s, kit, ok, 2);
  Kits::addLine(*f.s, kit, shortPart, 2);
  Kits::addLine(*f.s, kit, never, 1);

  size_t before = f.history();
  // Stopping is a normal result and not an error: built is false, the parts that stand in the way
  // are named, and there is no build id. An uncounted part blocks the build just as a short one
  // does.
  EXPECT_EQ(Kits::build(*f.s, kit, 2, none, false),
            (BuildResult{false, {"short part", "uncounted"}, {}, none}));
  EXPECT_EQ(f.history(), before);
  EXPECT_EQ(f.rows("builds"), 0);

  auto r = Kits::build(*f.s, kit, 2, none, true);
  ASSERT_TRUE(r.build);
  EXPECT_TRUE(r.built);
  EXPECT_EQ(r.short_, (std::vector<std::string>{"short part", "uncounted"}));
  // The wanted quantity is twice the minimum less what is available: the short part ends at 0 with
  // a minimum of 10, so 20. The first part still has 16, well above its minimum of 2, and gets no
  // want.
  EXPECT_EQ(r.reorders, (std::vector<std::pair<std::string, double>>{{"short part", 20}}));
  EXPECT_EQ(f.count(ok, shelf), 16);
  EXPECT_EQ(f.count(shortPart, shelf), 0);
  // Two takes, not three, because the uncounted part has nothing to take. The short part gave the
  // 3 it had of the 4 needed.
  EXPECT_EQ(f.rows("takes WHERE build = ? AND reason = 'build'", {*r.build}), 2);
  auto row = f.s->row("builds", "id = ?", {*r.build});
  EXPECT_EQ((*row)["status"].string(), "built");
  EXPECT_EQ((*row)["count"].double_(), 2);
  // A build made directly is created and finished in one step, so both times are equal.
  EXPECT_EQ((*row)["made"].string(), (*row)["done"].string());
  auto want = f.s->db->query("SELECT part, qty, project, pack, order_id FROM wants");
  ASSERT_EQ(want.size(), 1u);
  EXPECT_EQ(want[0]["project"].string(), "Restock");
  EXPECT_TRUE(want[0]["order_id"].isNull());

  // A kit without lines builds with no takes and no wants.
  auto empty = Kits::build(*f.s, Kits::addKit(*f.s, "empty"), 1, none, false);
  EXPECT_TRUE(empty.built);
  EXPECT_TRUE(empty.short_.empty() && empty.reorders.empty());
}

// Building from a held build turns that same row into the finished one and ends its reservation,
// so it cannot be used a second time.
TEST(Kits, HeldBuildIsBuiltOnce) {
  Fixture f;
  int64_t kit = Kits::addKit(*f.s, "Board"), other = Kits::addKit(*f.s, "Other");
  int64_t p = f.part("chip"), shelf = f.place("Shelf");
  f.s->setCount(p, shelf, 10, false);
  Kits::addLine(*f.s, kit, p, 3);
  Kits::addLine(*f.s, other, p, 1);

  int64_t held = Kits::hold(*f.s, kit, 3);
  EXPECT_EQ(Kits::held(*f.s, p), 9);
  int64_t buildsBefore = f.rows("builds");
  // Two kits of the three held are built: the row records 2.
  auto r = Kits::build(*f.s, kit, 2, held, false);
  // The id in the result is the held one, and the number of builds rows stays the same.
  EXPECT_EQ(r, (BuildResult{true, {}, {}, held}));
  EXPECT_EQ(f.rows("builds"), buildsBefore);
  auto row = f.s->row("builds", "id = ?", {held});
  EXPECT_EQ((*row)["status"].string(), "built");
  EXPECT_FALSE((*row)["done"].isNull());
  EXPECT_EQ((*row)["count"].double_(), 2);
  EXPECT_EQ(f.rows("takes WHERE build = ?", {held}), 1);
  // The reservation for the third kit ends too, although just two were built. The remainder does
  // not stay held.
  EXPECT_EQ(Kits::held(*f.s, p), 0);
  // Two kits used 6 of the 10 chips.
  EXPECT_EQ(f.count(p, shelf), 4);

  // Built, released or of another kit: refused, and nothing is written.
  EXPECT_THROW(Kits::build(*f.s, kit, 1, held, true), SQLError);
  int64_t released = Kits::hold(*f.s, kit, 1);
  Kits::release(*f.s, released);
  int64_t otherHeld = Kits::hold(*f.s, other, 1);
  // Saved after the new holds and the release, so that only the refused calls are measured.
  size_t before = f.history();
  EXPECT_THROW(Kits::build(*f.s, kit, 1, held, true), SQLError);
  EXPECT_THROW(Kits::build(*f.s, kit, 1, released, true), SQLError);
  EXPECT_THROW(Kits::build(*f.s, kit, 1, otherHeld, true), SQLError);
  EXPECT_THROW(Kits::build(*f.s, kit, 1, 999, true), SQLError);
  // A wrong build id is refused even though going on when short was allowed, so that choice does
  // not bypass the check of the held build.
  EXPECT_EQ(f.history(), before);
  EXPECT_EQ(f.count(p, shelf), 4);
  try {
    Kits::build(*f.s, kit, 1, held, true);
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, "Build " + std::to_string(held) + " was already built");
  }
}

// A trigger makes the second part's take fail, which leaves the build half done at that moment.
// Nothing of it may remain, neither the build row nor the first part's count, lot or take.
TEST(Kits, BuildRollsBackAsOneChange) {
  Fixture f;
  int64_t kit = Kits::addKit(*f.s, "Board");
  int64_t a = f.part("a part", 5), b = f.part("b part"), shelf = f.place("Shelf");
  f.s->setCount(a, shelf, 10, false);
  f.s->setCount(b, shelf, 10, false);
  // The lot covers the whole count, so a rollback that restored the count but missed the used
  // amount would show up.
  int64_t lot = f.lot(a, shelf, 10, "2024-01-01");
  Kits::addLine(*f.s, kit, a, 3);
  Kits::addLine(*f.s, kit, b, 3);
  // The takes of the second line fail, after the first line was taken.
  test::hostConnection(*f.s).exec("CREATE TRIGGER fail BEFORE INSERT ON takes WHEN NEW.part = " +
                                  std::to_string(b) + " BEGIN SELECT RAISE(ABORT, 'injected'); END;");
  size_t before = f.history();

  // Called on its own: its own write operation rolls everything back.
  EXPECT_THROW(Kits::build(*f.s, kit, 2, none, false), SQLError);
  // A depth of 0 means that no write operation was left open by the failure.
  EXPECT_EQ(f.s->depth, 0);
  EXPECT_EQ(f.history(), before);
  EXPECT_EQ(f.rows("builds"), 0);
  EXPECT_EQ(f.rows("takes"), 0);
  EXPECT_EQ(f.count(a, shelf), 10);
  EXPECT_EQ(f.used(lot), 0);

  // Inside the caller's change: the caller's rollback undoes it.
  f.s->begin();
  EXPECT_THROW(Kits::build(*f.s, kit, 2, none, false), SQLError);
  // The failing build closes its own level and leaves the caller's open, so it is still the
  // caller's duty to end it. Here end(false) rolls back.
  EXPECT_EQ(f.s->depth, 1);
  f.s->end(false);
  EXPECT_EQ(f.history(), before);
  EXPECT_EQ(f.count(a, shelf), 10);

  // Without the fault it goes through, wants and all.
  test::hostConnection(*f.s).exec("DROP TRIGGER fail");
  auto r = Kits::build(*f.s, kit, 2, none, false);
  EXPECT_TRUE(r.built);
  EXPECT_EQ(f.count(a, shelf), 4);
  EXPECT_EQ(f.used(lot), 6);
  // After the build 4 are left against a minimum of 5, so the want is 2 * 5 - 4 = 6. The other
  // part has no minimum and gets none.
  EXPECT_EQ(r.reorders, (std::vector<std::pair<std::string, double>>{{"a part", 6}}));
}

// Each part here stands for one reason to restock or to be left alone, and the names mix upper and
// lower case to show the order of the result.
TEST(Kits, Reorder) {
  Fixture f;
  int64_t shelf = f.place("Shelf");
  // "at min" has exactly its minimum of 4, and a part must fall below it to be restocked. "never"
  // has no count and "no min" has nothing to compare with, so neither is reordered.
  int64_t low = f.part("low", 10), atMin = f.part("at min", 4), never = f.part("never", 5), noMin = f.part("no min");
  int64_t ordered = f.part("Ordered", 3), heldPart = f.part("held", 5), gone = f.part("gone", 50);
  f.s->setCount(low, shelf, 4, false);
  f.s->setCount(atMin, shelf, 4, false);
  f.s->setCount(never, shelf, none, false);
  f.s->setCount(noMin, shelf, 0, false);
  f.s->setCount(ordered, shelf, 1, false);
  f.s->setCount(heldPart, shelf, 6, false);
  f.s->setCount(gone, shelf, 0, false);
  f.s->markGone("parts", gone);
  // A want already on an order does not stop a new one.
  f.s->db->query("INSERT INTO wants (part, qty, project, made, order_id) VALUES (?, 1, 'x', 'y', 4)", {ordered});
  int64_t kit = Kits::addKit(*f.s, "K");
  Kits::addLine(*f.s, kit, heldPart, 1);
  Kits::hold(*f.s, kit, 2);  // 6 on hand, 2 reserved: 4 available, below 5

  using Wants = std::vector<std::pair<std::string, double>>;
  // An empty list means no parts, while none further down means all parts. Confusing the two would
  // turn a restock of nothing into a restock of everything.
  EXPECT_EQ(Kits::reorder(*f.s, std::vector<int64_t>{}), Wants{});
  // Restricted to this part: 2 * 10 - 4 = 16.
  EXPECT_EQ(Kits::reorder(*f.s, std::vector<int64_t>{low}), (Wants{{"low", 16}}));
  // "low" is left out because its want from the call above is still open. "held" uses the
  // available 4 and not the 6 on hand, so 2 * 5 - 4 = 6, and "Ordered" gets 2 * 3 - 1 = 5.
  EXPECT_EQ(Kits::reorder(*f.s, none), (Wants{{"held", 6}, {"Ordered", 5}}));
  EXPECT_EQ(Kits::reorder(*f.s, none), Wants{});  // the wants are open now
  auto wants = f.s->db->query("SELECT part, qty, project FROM wants WHERE order_id IS NULL ORDER BY id");
  // One for each of the three parts restocked above. The want that is already on an order is
  // filtered out by the query.
  ASSERT_EQ(wants.size(), 3u);
  EXPECT_EQ(wants[0]["part"].int_(), low);
  EXPECT_EQ(wants[0]["project"].string(), "Restock");
}

// A restock quantity that overflows must stop the whole reorder and not be stored as infinity.
TEST(Kits, ReorderRefusesAWantThatIsNotFinite) {
  Fixture f;
  int64_t shelf = f.place("Shelf");
  // The names make "a small" come first, so its want has been written by the time the second part
  // fails.
  int64_t small = f.part("a small", 10), huge = f.part("b huge");
  f.s->setCount(small, shelf, 1, false);
  f.s->setCount(huge, shelf, 0, false);
  // A minimum near the largest double (written by SQL) doubles past it.
  f.s->db->query("UPDATE parts SET min = 1.5e308 WHERE id = ?", {huge});
  size_t before = f.history();
  // Twice 1.5e308 is above the largest double, about 1.8e308, and becomes infinity. The message
  // names the part so that its minimum can be found.
  EXPECT_EQ(test::errorOf([&] { Kits::reorder(*f.s, none); }), "The restock quantity of b huge must be a finite number");
  // Alone, the reorder is one operation: the want for "a small" went too.
  EXPECT_EQ(f.history(), before);
  EXPECT_EQ(f.rows("wants"), 0);
}

// ---- Shelf life ----------------------------------------------------------------

TEST(Kits, WhenAndDayDiff) {
  // A text of 20 or more characters is read as a full time from its first 20, and a shorter one as
  // a date from its first 10, meaning midnight UTC. The length is counted in characters and not in
  // bytes.
  EXPECT_EQ(Kits::when("2025-03-10"), Clock::readUTC("2025-03-10T00:00:00Z"));
  EXPECT_EQ(Kits::when("2025-03-10 and more"), Clock::readUTC("2025-03-10T00:00:00Z"));  // 19 characters
  EXPECT_EQ(Kits::when("2025-03-10T23:59:59Z"), Clock::readUTC("2025-03-10T23:59:59Z"));
  EXPECT_EQ(Kits::when("2025-03-10T23:59:59Zand"), Clock::readUTC("2025-03-10T23:59:59Z"));
  EXPECT_EQ(Kits::when("2025-03-10\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"),
            Clock::readUTC("2025-03-10T00:00:00Z"));  // 19 characters, more bytes
  // At 20 characters this is read as a full time, and since that fails the result is none. There
  // is no second attempt with the date alone.
  EXPECT_EQ(Kits::when("2025-03-10T23:59:59+"), none);
  EXPECT_EQ(Kits::when("2025-03"), none);
  // The date must exist in the calendar: 30 February is refused and not carried over into March.
  EXPECT_EQ(Kits::when("2025-02-30"), none);
  // Calendar days are counted and not spans of 24 hours: two seconds across midnight make 1, and
  // almost a whole day without crossing it makes 0.
  EXPECT_EQ(Kits::dayDiff(*Kits::when("2025-03-10T23:59:59Z"), *Kits::when("2025-03-11T00:00:01Z")), 1);
  EXPECT_EQ(Kits::dayDiff(*Kits::when("2025-03-10T00:00:00Z"), *Kits::when("2025-03-10T23:59:59Z")), 0);
  EXPECT_EQ(Kits::dayDiff(*Kits::when("2025-03-10"), *Kits::when("2025-03-08")), -2);
}

TEST(Kits, ShelfWarnings) {
  Fixture f;
  int64_t shelf = f.place("Shelf");
  // Now is noon on 10 March 2025. An expiry counts as a calendar day, so a lot that expires today
  // is still good with 0 days left. The warning starts 30 days ahead: 9 April is inside, 10 April
  // is outside. Texts that cannot be read as a time give no warning.
  const struct {
    const char* expiry;
    std::optional<const char*> opened;
    // The permitted hours after opening, compared with the whole hours elapsed. A lot opened 47.5
    // hours ago counts as 47 and passes a limit of 47, but one second past 48 hours counts as 48
    // and fails. Exactly 48 against 48 is still fine, and a limit of 0 or none switches the check
    // off.
    std::optional<double> life;
    // A lot can have both warnings at once, as in the last case: from 1 March at midnight to 10
    // March at noon are 9.5 days, or 228 hours.
    std::vector<std::tuple<std::string, std::optional<int64_t>, std::optional<int64_t>>> want;  // kind, days, hours
  } cases[] = {
      {"2025-03-10", none, none, {{"expires_soon", 0, none}}},
      {"2025-03-09", none, none, {{"expired", none, none}}},
      {"2025-04-09", none, none, {{"expires_soon", 30, none}}},
      {"2025-04-10", none, none, {}},
      {"2025-03-10T23:59:59Z", none, none, {{"expires_soon", 0, none}}},
      {"2025-03-09T23:59:59Z", none, none, {{"expired", none, none}}},
      {"2025-03", none, none, {}},
      {"soon", none, none, {}},
      {"", "2025-03-08T12:00:00Z", 48, {}},
      {"", "2025-03-08T12:00:00Z", 47.5, {{"open_too_long", none, 48}}},
      {"", "2025-03-08T12:30:00Z", 47, {}},
      {"", "2025-03-08T11:59:59Z", 47, {{"open_too_long", none, 48}}},
      {"", "2025-03-08T12:00:00Z", none, {}},
      {"", "2025-03-08T12:00:00Z", 0, {}},
      {"", "2025-03-11T12:00:00Z", 1, {}},  // opened after now
      {"", "yesterday", 1, {}},
      {"2025-01-01", "2025-03-01", 2, {{"expired", none, none}, {"open_too_long", none, 228}}},
  };
  for (const auto& c : cases) {
    // Each case has a store to itself, so its single lot accounts for every warning returned.
    Fixture g;
    int64_t p = g.part("part");
    if (c.life) g.s->db->query("UPDATE parts SET floor_life = ? WHERE id = ?", {*c.life, p});
    int64_t lot = g.lot(p, g.place("Shelf"), 5, "2025-01-01", 0, c.expiry,
                        c.opened ? std::optional<std::string>(*c.opened) : std::nullopt);
    std::vector<ShelfWarning> want;
    for (const auto& [kind, days, hours] : c.want) {
      bool open = kind == "open_too_long";
      // A warning carries only the facts of its own kind: the expiry text for the two expiry
      // kinds, the permitted hours for a lot open too long.
      want.push_back({lot, "part", kind, open ? "" : c.expiry, days, hours, open ? c.life : std::nullopt});
    }
    EXPECT_EQ(Kits::shelf(*g.s, "2025-03-10T12:00:00Z"), want) << c.expiry << " " << c.opened.value_or("");
  }

  // Order: expired, open too long, expiring soon; by lower-cased name within a kind.
  int64_t zener = f.part("Zener"), cap = f.part("cap"), amp = f.part("Amp"), bcap = f.part("Big cap");
  f.s->db->query("UPDATE parts SET floor_life = 24 WHERE id = ?", {amp});
  int64_t lz = f.lot(zener, shelf, 1, "2025-01-01", 0, "2025-03-20");
  int64_t lc = f.lot(cap, shelf, 1, "2025-01-01", 0, "2025-03-01");
  int64_t lb = f.lot(bcap, shelf, 1, "2025-01-01", 0, "2025-02-01");
  int64_t la = f.lot(amp, shelf, 1, "2025-01-01", 0, "", std::string("2025-03-01T00:00:00Z"));
  // Nothing left, gone lot, gone part: no warnings.
  f.lot(cap, shelf, 3, "2025-01-01", 3, "2025-03-01");
  int64_t goneLot = f.lot(cap, shelf, 3, "2025-01-01", 0, "2025-03-01");
  f.s->markGone("lots", goneLot);
  int64_t gonePart = f.part("gone");
  f.lot(gonePart, shelf, 3, "2025-01-01", 0, "2025-03-01");
  f.s->markGone("parts", gonePart);

  auto w = Kits::shelf(*f.s, "2025-03-10T12:00:00Z");
  std::vector<std::string> ids;
  for (const auto& x : w) ids.push_back(x.id());
  // A warning is identified by the lot and its kind, so two warnings about the same lot have
  // different ids.
  auto id = [](int64_t lot, const char* kind) { return std::to_string(lot) + "-" + kind; };
  EXPECT_EQ(ids, (std::vector<std::string>{id(lb, "expired"), id(lc, "expired"), id(la, "open_too_long"),
                                           id(lz, "expires_soon")}));
  EXPECT_TRUE(Kits::shelf(*f.s, "not a time").empty());
  {
    FixedClock clock("2025-03-10T12:00:00Z");
    // With the clock fixed at the same moment as the explicit time above, the warnings must be
    // identical.
    EXPECT_EQ(Kits::shelf(*f.s, ""), w);
  }
}

// Records when a lot was opened, which is the starting point for the hours counted by the shelf
// warnings.
TEST(Kits, OpenLot) {
  Fixture f;
  int64_t p = f.part("p"), shelf = f.place("Shelf");
  int64_t lot = f.lot(p, shelf, 5, "2025-01-01");
  // Fixes the clock so that the time stored by the first call can be compared exactly.
  FixedClock clock("2025-03-10T12:00:00Z");
  size_t before = f.history();
  Kits::openLot(*f.s, lot, "");
  EXPECT_EQ(f.s->db->query("SELECT opened FROM lots WHERE id = ?", {lot})[0]["opened"].string(),
            "2025-03-10T12:00:00Z");
  Kits::openLot(*f.s, lot, " 2025-03-01 ");  // stored as given
  EXPECT_EQ(f.s->db->query("SELECT opened FROM lots WHERE id = ?", {lot})[0]["opened"].string(), " 2025-03-01 ");
  // A lot that is already open may be given another opened time, and each call leaves one change
  // record.
  EXPECT_EQ(f.historySince(before), (std::vector<std::string>{"change lots", "change lots"}));
  auto last = f.s->history().back();
  // History identifies the changed row by a small JSON object with its id.
  EXPECT_EQ(last["row"].string(), "{\"id\":" + std::to_string(lot) + "}");
  EXPECT_THROW(Kits::openLot(*f.s, 999, ""), SQLError);
}
