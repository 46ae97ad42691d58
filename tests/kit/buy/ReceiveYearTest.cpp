// Receipts kept with orders, and a year of orders written into a folder:
// its tables byte for byte, its receipt files, its name, and a second run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "FixedClock.h"
#include "buy/BuyFixture.h"
#include "kit/base/Files.h"
#include "kit/base/Text.h"
#include "kit/base/Words.h"
#include "kit/buy/Receive.h"

using namespace bc;
using test::BuyFixture;
namespace fs = std::filesystem;

namespace {

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A folder of its own under the temporary folder, removed at the end.
struct Folder {
  fs::path path;
  // The process id in the name keeps test runs that go on at once out of each other's folders. The
  // folder is emptied before use, so leftovers under the same name cannot end up in a snapshot.
  explicit Folder(const std::string& name)
      : path(fs::temp_directory_path() / ("bc-" + name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
};

// Every file below a folder by its path there, with its bytes; folders as "/".
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  // The map sorts by path, so two snapshots compare equal whatever order the directory iterator
  // gives. It holds every entry, so one stray or missing file makes the comparison fail.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    std::string name = fs::relative(e.path(), folder).string();
    out[name] = e.is_directory() ? "/" : Files::read(e.path()).value_or("unreadable");
  }
  return out;
}

// Writes the row with plain SQL so that a test can pick the made time and give paid any type, such
// as an integer, a text or nothing. The new id comes from lastID, so it has to be read before
// anything else is inserted.
int64_t insertOrder(BuyFixture& f, int64_t vendor, SQLParam placed, SQLParam made, const std::string& number,
                    SQLParam paid, SQLParam shipping = {}, SQLParam tax = {}) {
  f.sql("INSERT INTO orders (vendor, placed, made, number, paid, shipping, tax) VALUES (?,?,?,?,?,?,?)",
        {vendor, placed, made, number, paid, shipping, tax});
  return f.s->db->lastID();
}

} // namespace

TEST(Receipts, KindByTheLowerCasedExtension) {
  // Only the part after the last dot decides: "x.pdf.zip" is a file and "two.tar.PDF" a pdf. A dot
  // before a slash belongs to a folder, so "dir.pdf/readme" has no extension at all.
  const struct {
    const char* name;
    const char* kind;
  } cases[] = {
      {"invoice.pdf", "pdf"},   {"Scan.JPG", "photo"},  {"a.jpeg", "photo"},   {"b.png", "photo"},
      {"c.HEIC", "photo"},      {"d.gif", "photo"},     {"e.webp", "photo"},   {"f.tif", "photo"},
      {"g.tiff", "photo"},      {"mail.eml", "email"},  {"note.MSG", "email"},  {"notes", "file"},
      {"archive.zip", "file"},  {"x.pdf.zip", "file"},  {"dir.pdf/readme", "file"}, {"", "file"},
      {"trailing.", "file"},    {"two.tar.PDF", "pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(Receive::kindOf(c.name), c.kind) << c.name;
}

TEST(Receipts, AttachStoresTheBytesAndLogsNoneOfThem) {
  // The clock is fixed before the fixture is built, so the time stored with each receipt can be
  // compared exactly below.
  test::FixedClock clock("2024-03-05T10:00:00Z");
  BuyFixture f;
  int64_t o = f.order(f.vendor("V"));
  size_t h = f.history();
  int64_t r = Receive::attach(*f.s, o, "invoice.pdf", bytes("%PDF-secret"));
  int64_t empty = Receive::attach(*f.s, o, "Scan.JPG", {});
  int64_t gone = Receive::attach(*f.s, o, "old.eml", bytes("x"));
  int64_t elsewhere = Receive::attach(*f.s, o + 1, "notes", bytes("y"));  // the order is not checked

  auto history = f.s->history();
  // Four calls to attach, one history entry each. The entry at index h is therefore the one for
  // invoice.pdf.
  ASSERT_EQ(history.size(), h + 4);
  EXPECT_EQ(history[h]["action"].string(), "add");
  EXPECT_EQ(history[h]["tbl"].string(), "receipts");
  EXPECT_EQ(history[h]["row"].string(), "{\"id\":" + std::to_string(r) + "}");
  EXPECT_EQ(history[h]["before"].string(), "");
  // The whole text is compared, so any further column fails the test. Name, kind and order are
  // logged; the bytes "%PDF-secret" are not.
  EXPECT_EQ(history[h]["after"].string(), "{\"id\":" + std::to_string(r) + ",\"kind\":\"pdf\",\"name\":\"invoice.pdf\","
                                          "\"order_id\":" + std::to_string(o) + "}");

  f.s->markGone("receipts", gone);
  // The list leaves out the gone receipt but keeps the one without bytes, in the order they were
  // attached.
  EXPECT_EQ(Receive::receipts(*f.s, o), (std::vector<ReceiptRow>{{r, "invoice.pdf", "pdf", "2024-03-05T10:00:00Z"},
                                                                {empty, "Scan.JPG", "photo", "2024-03-05T10:00:00Z"}}));
  EXPECT_EQ(Receive::receipts(*f.s, o + 1).size(), 1u);
  EXPECT_EQ(Receive::receipts(*f.s, o + 2), std::vector<ReceiptRow>{});
  EXPECT_EQ(Receive::receiptData(*f.s, r), bytes("%PDF-secret"));
  EXPECT_EQ(Receive::receiptData(*f.s, empty), Bytes{});
  EXPECT_EQ(Receive::receiptData(*f.s, gone), bytes("x"));  // gone, and still there
  // An id that was never given out yields empty bytes, the same result as the stored empty receipt
  // above. A caller cannot tell the two apart by this result.
  EXPECT_EQ(Receive::receiptData(*f.s, elsewhere + 1), Bytes{});
}

TEST(Receipts, AttachIsUndoneWithItsOperation) {
  BuyFixture f;
  int64_t o = f.order(f.vendor("V"));
  f.s->begin();
  Receive::attach(*f.s, o, "a.pdf", bytes("a"));
  // Ending with false rolls back what was done since begin, so the row written by attach has to go
  // too. That holds only as long as attach works inside the operation already open.
  f.s->end(false);
  EXPECT_EQ(f.rows("receipts"), 0);
  EXPECT_EQ(Receive::receipts(*f.s, o), std::vector<ReceiptRow>{});
}

TEST(YearExport, CsvQuotesWhatWouldSplitAField) {
  // Commas, quotes, line feeds and carriage returns cause quoting, and a quote inside is doubled;
  // blanks, tabs and semicolons do not. One empty field gives the same line as no fields, so a
  // reader cannot tell those apart.
  const struct {
    std::vector<std::string> fields;
    std::string line;
  } cases[] = {
      {{}, "\n"},
      {{""}, "\n"},
      {{"", ""}, ",\n"},
      {{"plain", "12.5", "a b"}, "plain,12.5,a b\n"},
      {{"Acme, Inc."}, "\"Acme, Inc.\"\n"},
      {{"Say \"Hi\""}, "\"Say \"\"Hi\"\"\"\n"},
      {{"two\nlines"}, "\"two\nlines\"\n"},
      {{"carriage\rreturn", "x"}, "\"carriage\rreturn\",x\n"},
      {{"tab\tand ;"}, "tab\tand ;\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Receive::csv(c.fields), c.line);
}

TEST(YearExport, SafeNames) {
  // Slash, backslash and colon each become a dash, and blanks are cut from both ends only, the
  // no-break and ideographic space included. ".." passes through unchanged, so a caller that uses
  // the result as a whole name must deal with it itself.
  const struct {
    std::string text;
    std::string safe;
  } cases[] = {
      {"Bench Works 2024", "Bench Works 2024"},
      {"A/B\\C:D", "A-B-C-D"},
      {" \t\u3000 padded\u00A0 ", "padded"},
      {"\nline\n", "\nline\n"},  // line breaks are not blanks
      {"   ", ""},
      {"", ""},
      {"..", ".."},
  };
  for (const auto& c : cases) EXPECT_EQ(Receive::safe(c.text), c.safe) << c.text;
}

TEST(YearExport, WritesTheYearByteForByteAndAgainTheSame) {
  test::Zone zone("America/New_York");  // local days differ from UTC days here
  BuyFixture f;
  f.sql("UPDATE meta SET value = 'Bench Works' WHERE key = 'company'");
  int64_t acme = f.vendor("Acme, Inc.");
  int64_t hi = f.vendor("Say \"Hi\" Parts");
  int64_t goneShop = f.vendor("Gone Shop");
  int64_t bolt = f.vendor("Bolt/Nut: Co");
  f.s->markGone("vendors", goneShop);
  int64_t p = f.part("R");

  // The placed day puts this order in 2024. Its paid 0.1 and the 0.2 of the next Acme order add up
  // to 0.30000000000000004 as plain doubles, while the totals must show 0.3.
  int64_t o1 = insertOrder(f, acme, "2024-03-05", "2024-03-01T09:00:00Z", "A-1", 0.1, 5.0, 0.4);
  f.line(o1, p, 1.0, 1.0);
  f.line(o1, p, 1.0, 1.0);
  // Three lines are written and one is marked gone, so the lines column must say 2.
  f.s->markGone("order_lines", f.line(o1, p, 1.0, 1.0));
  int64_t o2 = insertOrder(f, acme, "2024-01-10", "2024-01-09T12:00:00Z", "", 0.2);
  // Never placed: the UTC day it was made (in New York still 2023-12-31).
  int64_t o3 = insertOrder(f, hi, {}, "2024-01-01T03:00:00Z", "Q\"7", {});
  // The vendor is gone, yet the order still counts and keeps the vendor's name in both tables. The
  // integer 12 is printed as "12", just as the real 5.0 above becomes "5".
  int64_t o4 = insertOrder(f, goneShop, "2024-06-01", "2024-05-30T08:00:00Z", "G-7", int64_t(12));
  // Placed on the last day of 2024 but made in 2025: the placed day wins. The line break in the
  // number tests quoting in the table and replacement in the receipt's file name.
  int64_t o5 = insertOrder(f, bolt, "2024-12-31", "2025-01-02T00:00:00Z", "77\nb", 12.5);
  f.line(o5, p, 1.0, 1.0);
  // The reverse case: made in 2024 but placed in 2023, so neither the order nor its receipt may
  // show up.
  int64_t o6 = insertOrder(f, acme, "2023-12-31", "2024-01-02T10:00:00Z", "last year", 1.0);
  insertOrder(f, acme, {}, "2025-01-01T01:00:00Z", "next year by UTC", 1.0);
  int64_t o8 = insertOrder(f, acme, "2024-05-05", "2024-05-05T00:00:00Z", "gone", 1.0);
  f.s->markGone("orders", o8);
  insertOrder(f, hi, "", "2024-02-02T10:00:00Z", "CR\rX", {});  // an empty placed day counts as none

  Receive::attach(*f.s, o1, "invoice.pdf", bytes("first"));
  Receive::attach(*f.s, o1, "invoice.pdf", bytes("second"));  // same name: the later one stays
  // A receipt marked gone gets no file, although its bytes can still be read from the store.
  f.s->markGone("receipts", Receive::attach(*f.s, o1, "old.pdf", bytes("gone")));
  Receive::attach(*f.s, o2, "Photo.JPG", {});
  Receive::attach(*f.s, o3, "mail.eml", bytes("Subject: order"));
  Receive::attach(*f.s, o4, "receipt.png", bytes("png"));
  Receive::attach(*f.s, o5, "scan:1.png", bytes("scan"));
  Receive::attach(*f.s, o6, "other year.pdf", bytes("no"));

  Folder parent("year");
  const std::string folder = Receive::yearFolder(*f.s, "2024", parent.path.string());
  EXPECT_EQ(folder, (parent.path / "Bench Works 2024").string());
  // These two files are put in after the first run. The second run must keep them, so it may not
  // empty the folder or its receipts folder before writing.
  Files::writeWhole(parent.path / "Bench Works 2024" / "notes.txt", "mine");
  Files::writeWhole(parent.path / "Bench Works 2024" / "receipts" / "keep.me", "mine too");

  // Orders go by day, not by id: the order without a placed day was inserted third and comes
  // first, under 2024-01-01. A missing amount is an empty field rather than 0, and the totals
  // count such orders in their last column. Acme has two orders here, since its others fall
  // outside the year or are gone. In receipt names an empty number leaves no double space, and
  // "Bolt/Nut: Co" with "77\nb" becomes "Bolt-Nut- Co 77-b".
  const std::map<std::string, std::string> expected = {
      {"README.txt", Words::t("year_readme", {{"company", "Bench Works"}, {"year", "2024"}})},
      {"notes.txt", "mine"},
      {"orders.csv",
       "placed,vendor,number,paid,shipping,tax,lines\n"
       "2024-01-01,\"Say \"\"Hi\"\" Parts\",\"Q\"\"7\",,,,0\n"
       "2024-01-10,\"Acme, Inc.\",,0.2,,,0\n"
       "2024-02-02,\"Say \"\"Hi\"\" Parts\",\"CR\rX\",,,,0\n"
       "2024-03-05,\"Acme, Inc.\",A-1,0.1,5,0.4,2\n"
       "2024-06-01,Gone Shop,G-7,12,,,0\n"
       "2024-12-31,Bolt/Nut: Co,\"77\nb\",12.5,,,1\n"},
      {"receipts", "/"},
      {"receipts/2024-01-01 Say \"Hi\" Parts Q\"7 mail.eml", "Subject: order"},
      {"receipts/2024-01-10 Acme, Inc. Photo.JPG", ""},
      {"receipts/2024-03-05 Acme, Inc. A-1 invoice.pdf", "second"},
      {"receipts/2024-06-01 Gone Shop G-7 receipt.png", "png"},
      {"receipts/2024-12-31 Bolt-Nut- Co 77-b scan-1.png", "scan"},
      {"receipts/keep.me", "mine too"},
      {"totals-by-vendor.csv",
       "vendor,orders,paid,orders_without_paid\n"
       "\"Acme, Inc.\",2,0.3,0\n"
       "Bolt/Nut: Co,1,12.5,0\n"
       "Gone Shop,1,12,0\n"
       "\"Say \"\"Hi\"\" Parts\",2,0,2\n"},
  };
  EXPECT_EQ(snapshot(folder), expected);
  // The expected text comes from the same Words entry, so equality alone would also hold if that
  // text named neither company nor year. These two checks rule that out.
  EXPECT_NE(expected.at("README.txt").find("Bench Works"), std::string::npos);
  EXPECT_NE(expected.at("README.txt").find("2024"), std::string::npos);

  // A second run rewrites the same bytes and leaves the other entries alone.
  EXPECT_EQ(Receive::yearFolder(*f.s, "2024", parent.path.string()), folder);
  EXPECT_EQ(snapshot(folder), expected);
  // The one entry more is the year folder itself: 11 entries below it make 12 below the parent.
  EXPECT_EQ(snapshot(parent.path).size(), expected.size() + 1);  // no temporary files left
}

TEST(YearExport, AYearOfNoOrdersStillMakesTheFolder) {
  BuyFixture f;
  int64_t v = f.vendor("V");
  insertOrder(f, v, "2024-01-01", "2024-01-01T00:00:00Z", "1", 1.0);
  Folder parent("empty-year");
  // The year has to match as a whole. The order of 2024 must not be taken for 20245, although one
  // text begins with the other.
  const std::string folder = Receive::yearFolder(*f.s, "20245", parent.path.string());
  EXPECT_EQ(folder, (parent.path / "Acme 20245").string());
  auto files = snapshot(folder);
  EXPECT_EQ(files["orders.csv"], "placed,vendor,number,paid,shipping,tax,lines\n");
  EXPECT_EQ(files["totals-by-vendor.csv"], "vendor,orders,paid,orders_without_paid\n");
  EXPECT_EQ(files["receipts"], "/");
  // The three entries checked above and the README. Both tables are written with their heading
  // line even when there are no orders.
  EXPECT_EQ(files.size(), 4u);
}

TEST(YearExport, TheFolderStaysInsideTheParentUnderAnyName) {
  BuyFixture f;
  Folder parent("names");
  // Company and year are joined with a blank first and trimmed afterwards. So "\tA/B:C\\D " keeps
  // its last blank and gets two before the year, while an empty company leaves just "2024". A
  // result that is empty or ".." is replaced by a fixed name, but "..-.. 2024" is an ordinary name
  // and stays.
  const struct {
    std::string company;
    std::string year;
    std::string name;
  } cases[] = {
      {"Bench Works", "2024", "Bench Works 2024"},
      {"\tA/B:C\\D ", "2024", "A-B-C-D  2024"},
      {"", "2024", "2024"},
      {"", "", "Brindlecove"},       // the parent itself otherwise
      {"..", "", "Brindlecove"},     // its parent otherwise
      {"", "..", "Brindlecove"},
      {"../..", "2024", "..-.. 2024"},
      {"", std::string("..\0", 3), "..-"},  // a NUL would end the name at ".."
      {"Line\nBreak", "2024", "Line-Break 2024"},
  };
  for (const auto& c : cases) {
    f.sql("UPDATE meta SET value = ? WHERE key = 'company'", {c.company});
    // Three of the cases end in the same folder, so the later ones also write over an export that
    // is already there.
    fs::path folder = Receive::yearFolder(*f.s, c.year, parent.path.string());
    EXPECT_EQ(folder, parent.path / c.name) << c.company << "|" << c.year;
    EXPECT_TRUE(fs::is_regular_file(folder / "orders.csv")) << folder;
  }
}

TEST(YearExport, ReceiptFileNamesAreMadeSafeAndShort) {
  BuyFixture f;
  f.sql("UPDATE meta SET value = 'Co' WHERE key = 'company'");
  int64_t v = f.vendor("V");
  int64_t dated = insertOrder(f, v, "2024-01-01", "2024-01-01T00:00:00Z", "", {});
  // No placed day, no made time, and an empty vendor name and number: nothing is left to build the
  // front of a receipt's file name from.
  int64_t undated = insertOrder(f, f.vendor(""), {}, {}, "", {});

  const std::string longName = std::string(300, 'x') + ".pdf";
  std::string accented;
  for (int i = 0; i < 200; ++i) accented += "\u00E9";
  Receive::attach(*f.s, dated, longName, bytes("long"));
  Receive::attach(*f.s, dated, accented + ".jpeg", bytes("accents"));
  Receive::attach(*f.s, dated, "tab\there\u0007.pdf", bytes("controls"));
  // An ending of 40 letters is not kept as an extension. The name is cut as a whole, which takes
  // the dot and the z's with it.
  Receive::attach(*f.s, dated, std::string(300, 'y') + "." + std::string(40, 'z'), bytes("no extension"));
  Receive::attach(*f.s, undated, "..", bytes("dots"));

  Folder parent("receipt-names");
  auto files = snapshot(Receive::yearFolder(*f.s, "2024", parent.path.string()));
  std::map<std::string, std::string> receipts;
  // "receipts/" is 9 characters long. The folder's own entry is "receipts" without the slash, so
  // it is skipped.
  for (const auto& [name, data] : files)
    if (name.rfind("receipts/", 0) == 0) receipts[name.substr(9)] = data;
  // The front "2024-01-01 V " takes 13 bytes and ".jpeg" 5, which leaves 237 of 255. Each accented
  // letter takes 2 bytes, so 118 of them fit, 236 bytes. In the same way ".pdf" leaves room for
  // 238 x's, and the name without an extension for 242 y's.
  const std::string accentedStem = "2024-01-01 V " + accented.substr(0, 236);  // whole characters only
  EXPECT_EQ(receipts, (std::map<std::string, std::string>{
                          {"2024-01-01 V " + std::string(238, 'x') + ".pdf", "long"},
                          {accentedStem + ".jpeg", "accents"},
                          {"2024-01-01 V tab-here-.pdf", "controls"},
                          {"2024-01-01 V " + std::string(242, 'y'), "no extension"},
                      }));
  for (const auto& [name, data] : receipts) {
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(Text::isValidUTF8(name));
  }

  // The order with no day, vendor or number: only the dots are left.
  auto undatedFiles = snapshot(Receive::yearFolder(*f.s, "", parent.path.string()));
  // A file cannot be called "..", so the name falls back to "receipt". The empty year finds the
  // order because its day is empty as well.
  EXPECT_EQ(undatedFiles["receipts/receipt"], "dots");
}

TEST(YearExport, AFolderThatCannotBeMadeEndsTheExportFirst) {
  BuyFixture f;
  Folder parent("blocked");
  // A plain file already has the name the folder needs, so making the folder fails. The error
  // reaches the caller and the file keeps its content.
  Files::writeWhole(parent.path / "Acme 2024", "a file where the folder would go");
  EXPECT_THROW(Receive::yearFolder(*f.s, "2024", parent.path.string()), fs::filesystem_error);
  EXPECT_EQ(Files::read(parent.path / "Acme 2024"), "a file where the folder would go");
}

TEST(YearExport, TotalsGoByTheExactVendorName) {
  BuyFixture f;
  int64_t upper = f.vendor("ACME");
  int64_t mixed = f.vendor("Acme");
  insertOrder(f, upper, "2024-01-01", "2024-01-01T00:00:00Z", "1", 0.1);
  insertOrder(f, mixed, "2024-01-02", "2024-01-02T00:00:00Z", "2", {});
  insertOrder(f, upper, "2024-01-03", "2024-01-03T00:00:00Z", "3", 0.2);
  // In the totals the text counts as a missing amount, like the empty one before it, so "Acme" has
  // two orders without paid. In orders.csv its field is empty.
  insertOrder(f, mixed, "2024-01-04", "2024-01-04T00:00:00Z", "4", "twelve");  // a text is no amount
  Folder parent("totals");
  auto files = snapshot(Receive::yearFolder(*f.s, "2024", parent.path.string()));
  auto lines = Text::split(files["totals-by-vendor.csv"], '\n');
  // A heading and two vendors make three lines; the fourth piece is the empty rest after the last
  // line break.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "vendor,orders,paid,orders_without_paid");
  // Equal once lower-cased: both lines, in either order.
  std::set<std::string> vendors = {lines[1], lines[2]};
  EXPECT_EQ(vendors, (std::set<std::string>{"ACME,2,0.3,0", "Acme,2,0,2"}));
  EXPECT_EQ(lines[3], "");
  EXPECT_NE(files["orders.csv"].find("2024-01-04,Acme,4,,,,0\n"), std::string::npos);
}
