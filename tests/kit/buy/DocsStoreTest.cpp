// Vendor documents against the store: matching lines to parts and order
// lines, filling arrived quantities and pack prices, the settings
// remembered per vendor, and an order's vendor.
#include <gtest/gtest.h>

#include <limits>

#include "buy/BuyFixture.h"
#include "kit/buy/Docs.h"
#include "Absent.h"

using namespace bc;
using test::BuyFixture;

namespace {

using test::none;

// An order of resistors in packs of 100, capacitors as pieces, and LEDs on
// two lines; a part the order does not hold.
struct DocsFixture : BuyFixture {
  // Members are initialised from top to bottom and the ids they return feed the later calls, so
  // the order of these declarations matters: the pack needs the part and the vendor, the order
  // needs the vendor, and the lines need the order and their parts.
  int64_t vendorID = vendor("Shop");
  int64_t resistor = part("Resistor 10k", "0603", "RC0603");
  int64_t capacitor = part("Capacitor 100n", "0603", "CC0603");
  int64_t led = part("LED red");
  int64_t other = part("Fuse 1A", "", "F1A");
  int64_t resistorPack = pack(resistor, vendorID, 100.0, "reel", "R-100");
  int64_t order = BuyFixture::order(vendorID, "2024-03-01");
  // Three packs of 100 make the 300 pieces. No other line is made with a pack, so this is the one
  // line where fill has a pack size to divide by.
  int64_t resistorLine = line(order, resistor, 3.0, 300.0, 2.0, resistorPack);
  int64_t capacitorLine = line(order, capacitor, 50.0, 50.0);
  int64_t ledLine1 = line(order, led, 10.0, 10.0);
  int64_t ledLine2 = line(order, led, 5.0, 5.0);

  // Sets the four fields the fill tests vary and leaves the rest, such as the part and the label,
  // at their defaults. The expected sums therefore rest on the flag, the order line, the quantity
  // and the price alone.
  DocMatch matchOf(int64_t orderLine, std::optional<double> qty, std::optional<double> price) {
    DocMatch m;
    m.inOrder = true;
    m.orderLine = orderLine;
    m.qty = qty;
    m.price = price;
    return m;
  }
};

} // namespace

TEST(DocsStore, MatchFindsPartsAndTheirOrderLines) {
  DocsFixture f;
  std::vector<DocLine> lines = {
      {1, "R-100", "", "", 250.0, 0.02},         // by the pack's vendor part number
      {2, "", "cc0603", "ignored", 50.0, none},  // by the maker's part number
      {3, "", "", "LED red", 15.0, 0.1},         // two lines of that part: the later one
      {4, "", "F1A", "", 1.0, 0.5},              // not in the order
      {5, "", "", "Unheard of thing", none, none},
      {6, "", "", "", none, none},
  };
  // The result runs parallel to the input, one match for each document line, including lines that
  // name nothing known. Callers can therefore pair the two lists by index.
  auto matches = Docs::match(*f.s, f.order, lines);
  ASSERT_EQ(matches.size(), lines.size());
  // A match carries the row, the text the document gave, the stored part and its stored name, how
  // it was found, the order line, and the quantity and price as read. The label keeps the
  // document's own spelling: cc0603 stays in lower case although the part is stored as CC0603.
  EXPECT_EQ(matches[0], (DocMatch{1, "R-100", f.resistor, "Resistor 10k", "vendor_pn", true, f.resistorLine, 250.0, 0.02}));
  EXPECT_EQ(matches[1], (DocMatch{2, "cc0603", f.capacitor, "Capacitor 100n", "mpn", true, f.capacitorLine, 50.0, none}));
  EXPECT_EQ(matches[2], (DocMatch{3, "LED red", f.led, "LED red", "name", true, f.ledLine2, 15.0, 0.1}));
  // The fuse is a known part, so the part, its name and the way it was found are all filled in.
  // Only the order side is absent.
  EXPECT_EQ(matches[3], (DocMatch{4, "F1A", f.other, "Fuse 1A", "mpn", false, none, 1.0, 0.5}));
  // For an unknown part the id and name are absent, but the way it was found is the word none, not
  // an absent value.
  EXPECT_EQ(matches[4].part, none);
  EXPECT_EQ(matches[4].partName, none);
  EXPECT_EQ(matches[4].how, "none");
  EXPECT_FALSE(matches[4].inOrder);
  EXPECT_EQ(matches[5].label, "");

  // A gone line is no longer in the order.
  f.s->markGone("order_lines", f.ledLine2);
  // With the later LED line gone, the same document line falls back to the earlier one.
  EXPECT_EQ(Docs::match(*f.s, f.order, {lines[2]}).front().orderLine, f.ledLine1);
  EXPECT_EQ(Docs::match(*f.s, f.order, {}), std::vector<DocMatch>{});
}

// In pieces, 250 resistors at 0.02 become 250 / 100 = 2.5 packs at 0.02 x 100 = 2 a pack. The
// capacitor line has no pack, so its 40 at 0.05 pass through in both modes.
TEST(DocsStore, FillTurnsPiecesIntoPacksUnlessTheVendorCountsPacks) {
  DocsFixture f;
  std::vector<DocMatch> matches = {f.matchOf(f.resistorLine, 250, 0.02), f.matchOf(f.capacitorLine, 40, 0.05)};
  EXPECT_EQ(Docs::fill(*f.s, f.order, matches, "pieces"),
            (std::map<int64_t, DocFill>{{f.resistorLine, {2.5, 2}}, {f.capacitorLine, {40, 0.05}}}));
  EXPECT_EQ(Docs::fill(*f.s, f.order, matches, "packs"),
            (std::map<int64_t, DocFill>{{f.resistorLine, {250, 0.02}}, {f.capacitorLine, {40, 0.05}}}));
  // A pack of no usable size counts as no pack.
  f.sql("UPDATE packs SET size = 0 WHERE id = ?", {f.resistorPack});
  // There is nothing to divide by when the size is 0, so the quantity and price come back as the
  // document gave them, even though pieces were asked for.
  EXPECT_EQ(Docs::fill(*f.s, f.order, {matches[0]}, "pieces"),
            (std::map<int64_t, DocFill>{{f.resistorLine, {250, 0.02}}}));
}

TEST(DocsStore, FillSumsPerLineAndKeepsTheLastPriceGiven) {
  DocsFixture f;
  // This match has a real order line, a quantity and a price, so the flag alone can be what keeps
  // it out of the result.
  DocMatch notInOrder = f.matchOf(f.capacitorLine, 7, 9);
  notInOrder.inOrder = false;
  // A match that is left out takes its price along: after the one whose quantity is no number, the
  // price stays absent, and after the second 1e308 it stays 0.5, not 0.7. In the last price case
  // 1e303 x 100 is 1e305, still a finite double, yet no price is expected; scaled by a million, as
  // for six decimals, it would pass the double range of about 1.8e308.
  const struct {
    const char* what;
    std::vector<DocMatch> matches;
    std::map<int64_t, DocFill> fill;
  } cases[] = {
      {"quantities add up; a later line without a price leaves the earlier price",
       {f.matchOf(f.capacitorLine, 100, 0.5), f.matchOf(f.capacitorLine, 50, none)},
       {{f.capacitorLine, {150, 0.5}}}},
      {"the last price given wins, and a price of 0 is a price",
       {f.matchOf(f.capacitorLine, 1, 0.5), f.matchOf(f.capacitorLine, 1, 0.0)},
       {{f.capacitorLine, {2, 0.0}}}},
      {"no price at all",
       {f.matchOf(f.capacitorLine, 3, none)},
       {{f.capacitorLine, {3, none}}}},
      {"prices round to 6 places",
       {f.matchOf(f.capacitorLine, 3, 1.0 / 3)},
       {{f.capacitorLine, {3, 0.333333}}}},
      {"half a pack; the pack price rounded (0.07 x 100 is just above 7)",
       {f.matchOf(f.resistorLine, 50, 0.07)},
       {{f.resistorLine, {0.5, 7}}}},
      {"a quantity that is no number is left out",
       {f.matchOf(f.capacitorLine, std::numeric_limits<double>::quiet_NaN(), 0.5), f.matchOf(f.capacitorLine, 2, none)},
       {{f.capacitorLine, {2, none}}}},
      {"a line that would take the sum past the largest number is left out",
       {f.matchOf(f.capacitorLine, 1e308, 0.5), f.matchOf(f.capacitorLine, 1e308, 0.7)},
       {{f.capacitorLine, {1e308, 0.5}}}},
      {"a price that is no finite number counts as none",
       {f.matchOf(f.capacitorLine, 1, 0.5), f.matchOf(f.capacitorLine, 1, std::numeric_limits<double>::infinity()),
        f.matchOf(f.resistorLine, 100, 1e303)},
       {{f.capacitorLine, {2, 0.5}}, {f.resistorLine, {1, none}}}},
      {"lines not in the order, without an order line or without a quantity are left out",
       {notInOrder, f.matchOf(f.capacitorLine, none, 4), DocMatch{}},
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Docs::fill(*f.s, f.order, c.matches, "pieces"), c.fill) << c.what;
}

TEST(DocsStore, SettingsAreStoredCompactSortedWithEscapedSlashes) {
  BuyFixture f;
  // The headers are given in the order U, Q, C and are expected back as C, Q, U. They also hold a
  // slash, quotes and letters outside ASCII, which the stored text treats differently.
  DocSettings saved{{{"Unit/Price", "price"}, {"Qty Shipped", "qty"}, {"Caf\u00E9 \"n\u00B0\"", "name"}}, "packs"};
  size_t history = f.history();
  Docs::saveSettings(*f.s, "Shop/EU", saved);
  // The vendor's name goes into the key as it is, slash included; escaping applies to the JSON
  // value alone. There quotes and slashes get a backslash while the accented letters stay as
  // UTF-8.
  EXPECT_EQ(f.value("SELECT value FROM meta WHERE key = 'doc:Shop/EU'").string(),
            "{\"mapping\":{\"Caf\u00E9 \\\"n\u00B0\\\"\":\"name\",\"Qty Shipped\":\"qty\",\"Unit\\/Price\":\"price\"},"
            "\"qty_in\":\"packs\"}");
  EXPECT_EQ(f.history(), history);  // settings are written without history
  EXPECT_EQ(Docs::settings(*f.s, "Shop/EU"), saved);
  EXPECT_EQ(Docs::settings(*f.s, "shop/eu"), none);  // the vendor name exactly
  EXPECT_EQ(f.s->remembered()["doc"], std::vector<std::string>{"Shop/EU"});

  // Saving again replaces the row.
  Docs::saveSettings(*f.s, "Shop/EU", DocSettings{{}, "pieces"});
  // An empty mapping must be written as an object. Written as an empty array it would not read
  // back, as the next test shows.
  EXPECT_EQ(f.value("SELECT value FROM meta WHERE key = 'doc:Shop/EU'").string(), "{\"mapping\":{},\"qty_in\":\"pieces\"}");
  f.s->forget("doc", "Shop/EU");
  EXPECT_EQ(Docs::settings(*f.s, "Shop/EU"), none);
}

// Both keys must be present and of the right type, or the whole setting counts as absent; a
// mapping is not kept without its unit. An unknown extra key does no harm. The parameter type
// allows an integer and a NULL to be stored as well as text.
TEST(DocsStore, SettingsThatDoNotReadAreNone) {
  BuyFixture f;
  const struct {
    SQLParam value;
    std::optional<DocSettings> settings;
  } cases[] = {
      {"{\"mapping\":{\"A\":\"qty\"},\"qty_in\":\"pieces\",\"extra\":1}", DocSettings{{{"A", "qty"}}, "pieces"}},
      {"{\"mapping\":{\"A\":\"qty\"}}", none},
      {"{\"qty_in\":\"pieces\"}", none},
      {"{\"mapping\":[],\"qty_in\":\"pieces\"}", none},
      {"{\"mapping\":{\"A\":1},\"qty_in\":\"pieces\"}", none},
      {"{\"mapping\":{},\"qty_in\":2}", none},
      {"[1,2]", none},
      {"not json", none},
      {"", none},
      {int64_t(7), none},
      {SQLParam(), none},
  };
  for (const auto& c : cases) {
    // Every case uses the same key, so the insert must overwrite the row left by the case before
    // it.
    f.sql("INSERT INTO meta (key, value) VALUES ('doc:V', ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
          {c.value});
    EXPECT_EQ(Docs::settings(*f.s, "V"), c.settings) << f.value("SELECT value FROM meta WHERE key = 'doc:V'").string();
  }
}

TEST(DocsStore, OrderVendorIsTheVendorsName) {
  BuyFixture f;
  int64_t v = f.vendor("Parts/Shop");
  int64_t o = f.order(v);
  EXPECT_EQ(Docs::orderVendor(*f.s, o), "Parts/Shop");
  f.s->markGone("vendors", v);  // a gone vendor still names its orders
  EXPECT_EQ(Docs::orderVendor(*f.s, o), "Parts/Shop");
  // A vendor row without a name gives an empty string, while a missing order or a missing vendor
  // row throws. Callers can tell the two apart.
  f.sql("UPDATE vendors SET name = NULL WHERE id = ?", {v});
  EXPECT_EQ(Docs::orderVendor(*f.s, o), "");
  EXPECT_THROW(Docs::orderVendor(*f.s, o + 1), SQLError);
  // The order exists here but points to a vendor id that has no row.
  f.sql("UPDATE orders SET vendor = 999 WHERE id = ?", {o});
  EXPECT_THROW(Docs::orderVendor(*f.s, o), SQLError);
}
