/*
 * Exercises the store's vendor and pack operations on in-memory stores, with a new store for each
 * test. Each test adds rows through the store, then checks the rows read back, the lookups by name
 * or by part and vendor, and the history entries the writes left. The refusal test uses a
 * recording store instead, so that it can look at the statements a refused call sent. The last
 * test edits sizes with plain SQL to reach values that addPack does not produce.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RecordingDB.h"
#include "kit/base/Json.h"
#include "kit/store/Store.h"

using namespace bc;
using bc::testing::RecordedStore;

TEST(StoreVendors, AddVendorAndFindByName) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t shop = s->addVendor("Parts Shop", "https://shop.example/", "https://shop.example/s?q={q}", false);
  int64_t again = s->addVendor("Parts Shop", "", "", true);  // names need not be unique
  int64_t old = s->addVendor("Old Shop", "", "", true);
  s->markGone("vendors", old);

  // The last argument of addVendor is stored as an integer: false reads back as 0 and true as 1.
  SQLRow r = *s->row("vendors", "id = ?", {shop});
  EXPECT_EQ(r["by_words"].int_(), 0);
  EXPECT_EQ(r["search"].string(), "https://shop.example/s?q={q}");
  EXPECT_EQ(s->row("vendors", "id = ?", {again}).value()["by_words"].int_(), 1);

  // Two live vendors match here, and the one added first wins. Case is ignored but spaces are not
  // trimmed, and a vendor marked gone is not found even though its row is still there.
  EXPECT_EQ(s->vendorID("parts shop"), shop);
  EXPECT_EQ(s->vendorID("parts shop "), std::nullopt);
  EXPECT_EQ(s->vendorID("Old Shop"), std::nullopt);
  EXPECT_EQ(s->vendorID(""), std::nullopt);

  // Three adds and one markGone make four entries, oldest first; creating the store and looking
  // names up leave none.
  auto h = s->history();
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0]["action"].string(), "add");
  EXPECT_EQ(h[0]["tbl"].string(), "vendors");
  EXPECT_EQ(h[0]["row"].string(), "{\"id\":" + std::to_string(shop) + "}");
  EXPECT_EQ(h[0]["before"].string(), "");
  // Slashes stay plain in history images.
  EXPECT_EQ(h[0]["after"].string(), "{\"by_words\":0,\"gone\":0,\"id\":" + std::to_string(shop) +
                                        ",\"name\":\"Parts Shop\",\"search\":\"https://shop.example/s?q={q}\","
                                        "\"site\":\"https://shop.example/\"}");
}

TEST(StoreVendors, AddPackAndPackID) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t part = s->addPart("R", "", "", "", "", "", {}, "");
  int64_t vendor = s->addVendor("V", "", "", false);
  int64_t other = s->addVendor("W", "", "", false);
  EXPECT_EQ(s->packID(part, vendor), std::nullopt);

  int64_t reel = s->addPack(part, vendor, 5000, "Reel", "V-123");
  SQLRow r = *s->row("packs", "id = ?", {reel});
  EXPECT_EQ(r["vendor_pn"].string(), "V-123");
  EXPECT_EQ(r["label"].string(), "Reel");
  EXPECT_EQ(r["size"].double_(), 5000);
  EXPECT_EQ(r["part"].int_(), part);
  EXPECT_EQ(r["vendor"].int_(), vendor);
  EXPECT_EQ(s->packID(part, vendor), reel);
  EXPECT_EQ(s->packID(part, other), std::nullopt);

  int64_t strip = s->addPack(part, vendor, 100, "", "");  // an empty label and part number are fine
  // Each markGone below uncovers the next live pack, so the answer goes from reel to strip to
  // nothing.
  EXPECT_EQ(s->packID(part, vendor), reel);               // the older one
  s->markGone("packs", reel);
  EXPECT_EQ(s->packID(part, vendor), strip);
  s->markGone("packs", strip);
  EXPECT_EQ(s->packID(part, vendor), std::nullopt);

  auto h = s->history();
  // One part, two vendors, two packs and two markGone calls make 7, so index 3 is the reel. Its
  // row was read into r before it was marked gone, so r still equals the image logged by the add.
  ASSERT_EQ(h.size(), 7u);
  EXPECT_EQ(h[3]["action"].string(), "add");
  EXPECT_EQ(h[3]["tbl"].string(), "packs");
  EXPECT_EQ(h[3]["before"].string(), "");
  EXPECT_EQ(h[3]["after"].string(), Json::compact(Json::image(r)));
}

// Later code divides by a pack's size, so a pack must hold something.
TEST(StoreVendors, AddPackRefusesSizesThatHoldNothing) {
  RecordedStore s;
  // NaN fails every comparison and infinity is above 0, so a plain test for size <= 0 would let
  // both through.
  const double sizes[] = {0, -0.0, -1, std::nan(""), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  for (double size : sizes) {
    // Cleared for each size, so that writes() below speaks of this one call.
    s.db->statements.clear();
    try {
      s->addPack(1, 1, size, "Box", "");
      ADD_FAILURE() << size;
    } catch (const SQLError& e) {
      EXPECT_EQ(e.description, "A pack must hold a number of pieces above 0");
    }
    // The refusal has to come before the first write; undoing a write afterwards would still fail
    // here.
    EXPECT_TRUE(s.db->writes().empty()) << size;
  }
  EXPECT_TRUE(s->history().empty());
  EXPECT_NO_THROW(s->addPack(1, 1, 0.25, "Quarter", ""));  // fractions are fine
}

TEST(StoreVendors, Pieces) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t hundred = s->addPack(1, 1, 100, "Bag", "");
  int64_t ten = s->addPack(1, 1, 10, "Strip", "");
  s->markGone("packs", ten);
  // Pieces are the pack's size times the number of packs, which may be a fraction: 100 * 2.5 =
  // 250.
  EXPECT_EQ(s->pieces(hundred, 2.5), 250);
  EXPECT_EQ(s->pieces(ten, 3), 30);  // gone packs still count
  EXPECT_EQ(s->pieces(hundred, 0), 0);

  // A size stored as an integer (from an older store) is widened.
  s->db->query("UPDATE packs SET size = CAST(7 AS INTEGER) WHERE id = ?", {ten});
  EXPECT_EQ(s->pieces(ten, 2), 14);

  // An unknown pack, a missing size and a size that is text must each throw rather than count as 0
  // pieces.
  EXPECT_THROW(s->pieces(999, 1), SQLError);
  s->db->query("UPDATE packs SET size = NULL WHERE id = ?", {hundred});
  EXPECT_THROW(s->pieces(hundred, 1), SQLError);
  s->db->query("UPDATE packs SET size = 'big' WHERE id = ?", {hundred});
  EXPECT_THROW(s->pieces(hundred, 1), SQLError);
}
