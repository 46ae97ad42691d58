// Parts lists: reading, values and packages, matching and the list check.
#include "kit/stock/Check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "kit/base/Pattern.h"
#include "kit/base/Data.h"
#include "kit/stock/Kits.h"
#include "kit/store/Store.h"

using namespace bc;

namespace {

// The small package vocabulary the cases below are written for.
const char* testPackages = R"({"families": ["SOT", "SO", "SOIC"], "chips": ["0603", "0805"], "same": {"SO": "SOIC"}})";

// Scope guard that swaps the text of packages.json for as long as the object lives, with an empty
// optional standing for a missing file. Being a destructor's job, the way back also runs when a
// failed ASSERT leaves the test early, so one test's package words don't reach the next.
struct Vocabulary {
  explicit Vocabulary(std::optional<std::string> text) {
    // The new text has to be in place before the reload; the other way round Check could go on
    // working with the words it had before.
    Data::replace("packages.json", std::move(text));
    Check::reloadPackages();
  }
  ~Vocabulary() {
    Data::restore();
    Check::reloadPackages();
  }
};

// Renders a reading for failure messages: 4700 with kind ohm becomes "ohm 4700.000000", a missing
// kind becomes "-". The number has six decimals, so 1e-7 prints as 0.000000; compare the values
// themselves, not this text, when small numbers matter.
std::string show(const std::optional<ReadValue>& v) {
  if (!v) return "absent";
  return (v->kind ? *v->kind : "-") + " " + std::to_string(v->value);
}

} // namespace

namespace bc {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in Match's own
// namespace and not in the unnamed one above. A guess with two candidates prints like "3 guess
// [cap y; Cap Z; ]".
void PrintTo(const Match& m, std::ostream* os) {
  *os << (m.part ? std::to_string(*m.part) : "-") << " " << m.how << " [";
  for (const auto& c : m.candidates) *os << c << "; ";
  *os << "]";
}
} // namespace bc

// ---- Values

TEST(CheckValues, ReadsTheWrittenForms) {
  // The hint is the kind the caller expects. It fills in a kind the text doesn't give, but a unit
  // written in the text wins over it.
  struct Case {
    const char* text;
    std::optional<std::string> hint;
    std::optional<std::string> kind;  // expected kind
    double value;                     // expected number; NAN: absent
  };
  const std::optional<std::string> none, ohm = "ohm", farad = "farad", henry = "henry";
  // With the farad hint, three bare digits are a capacitor code: two digits, then the count of
  // zeros, in picofarads. So 473 is 47 × 10^3 pF = 4.7e-8 F and 100 is 10 × 10^0 pF = 1e-11 F.
  // Without the hint the same digits are the plain numbers 473 and 100.
  const Case cases[] = {
      {"4k7", none, none, 4700},
      {"4K7", none, none, 4700},
      {"4R7", none, ohm, 4.7},
      {"2R2", farad, ohm, 2.2},  // R is always ohms
      {"4.7 kΩ", none, ohm, 4700},
      {"1KΩ", none, ohm, 1000},
      {"100mR", none, ohm, 0.1},
      {"10R", none, ohm, 10},
      {"100nF", none, farad, 1e-7},
      {"0.1µF", none, farad, 1e-7},
      {"0.1μF", none, farad, 1e-7},
      {"10mH", none, henry, 0.01},
      {"1meg", none, none, 1e6},
      {"1M", none, none, 1e6},
      {"1m", none, none, 0.001},
      {"473", none, none, 473},
      {"473", farad, farad, 4.7e-8},
      {"104", none, none, 104},
      {"104", farad, farad, 1e-7},
      {"100", farad, farad, 1e-11},
      {"1000", farad, farad, 1000},  // four characters: no code
      {"10k", farad, farad, 10000},
      {"47k", ohm, ohm, 4.7e4},
      {"2u2", ohm, ohm, 2.2e-6},
      {"\t 10 k \u00A0", none, none, 10000},
      {"", none, none, NAN},
      {"  ", none, none, NAN},
      {"R47", none, none, NAN},
      {"4k7Ω", none, none, NAN},
      {"1,5k", none, none, NAN},
      {"10 MEG", none, none, NAN},
      {"4.7e3", none, none, NAN},
      {"LM358", none, none, NAN},
      {"\u0664\u0667k", none, none, NAN},  // Arabic-Indic digits are no ASCII digits
      // Too large with its prefix: an infinite number would equal every value.
      {"1e305G", none, none, NAN},
      {"1e305G0", ohm, none, NAN},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    // "1e305" is shorthand of this table only, since the reader accepts no exponent (4.7e3 is
    // absent). It is written out as 1 and 305 zeros, and substr(5) puts the ending back. That
    // number still fits a double, but times 10^9 for G it would be 1e314, above the largest double
    // of about 1.8e308.
    if (text.starts_with("1e305")) text = "1" + std::string(305, '0') + text.substr(5);
    auto v = Check::value(text, c.hint);
    // NAN marks the cases that must give no reading. It has to be tested with isnan, because NaN
    // compares unequal even to itself, and handled before the ASSERT below, which demands a
    // reading.
    if (std::isnan(c.value)) {
      EXPECT_FALSE(v) << c.text << " gave " << show(v);
      continue;
    }
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->kind, c.kind) << c.text;
    // The tolerance grows with the expected number, so 1e-11 farads is checked as strictly as 1e6.
    // A fixed tolerance of 1e-12 would let a tenth of the smallest value slip by, and exact
    // equality could fail on the rounding of the prefix multiplication.
    EXPECT_NEAR(v->value, c.value, std::fabs(c.value) * 1e-12) << c.text;
  }
}

TEST(CheckValues, SameValueAndReferenceKinds) {
  using V = std::optional<ReadValue>;
  const std::optional<std::string> none;
  // An absent kind goes with any kind, while two different kinds never match, whatever the
  // numbers. The numbers may differ a little: 0.0001 on 4700 is about 2 parts in 10^8 and counts
  // as equal, 0.0002 on 100 is 2 parts in 10^6 and does not.
  EXPECT_TRUE(Check::sameValue(V{{none, 4700}}, V{{"ohm", 4700.0001}}));
  EXPECT_FALSE(Check::sameValue(V{{"ohm", 4700}}, V{{"farad", 4700}}));
  EXPECT_FALSE(Check::sameValue(V{{none, 100}}, V{{none, 100.0002}}));
  // Zero needs its own case, because a tolerance relative to the values shrinks to nothing there
  // and a strict less-than would call two zeros different. The absent readings below equal
  // nothing, not even zero.
  EXPECT_TRUE(Check::sameValue(V{{none, 0}}, V{{none, 0}}));
  EXPECT_FALSE(Check::sameValue(std::nullopt, V{{none, 0}}));
  EXPECT_FALSE(Check::sameValue(V{{none, 0}}, std::nullopt));
  // 10M and 10m are different numbers.
  EXPECT_FALSE(Check::sameValue(Check::value("10M", none), Check::value("10m", none)));

  struct Case {
    const char* refs;
    std::optional<std::string> kind;
  };
  // The first reference decides, after leading blanks and regardless of case. Its letter must be
  // followed directly by a digit, so RN1 isn't taken for a resistor, and a lone R or a leading
  // digit gives no kind.
  const Case cases[] = {{"R12", "ohm"}, {"r5", "ohm"},  {" R1, R2", "ohm"}, {"C3", "farad"}, {"L1", "henry"},
                        {"RN1", none},  {"U1", none},   {"R", none},        {"", none},       {"1R", none}};
  for (const auto& c : cases) EXPECT_EQ(Check::refKind(c.refs), c.kind) << c.refs;
}

// ---- Packages

TEST(CheckPackages, NormalisesWithTheVocabulary) {
  Vocabulary vocabulary(testPackages);
  struct Case {
    const char* text;
    const char* normal;
  };
  // A family keeps only the number right after it, so SOT-23-5 loses its pin count and equals
  // SOT-23. Where neither a family nor a chip code is found, the text falls back to its
  // upper-cased letters and digits, as with QFN32 and R10603.
  const Case cases[] = {
      {"sot-23", "SOT23"},
      {"SOT-23-5", "SOT23"},
      {"Package_TO_SOT_SMD:SOT-23", "SOT23"},  // library prefix dropped
      {"SO-8", "SOIC8"},                        // synonym
      {"SOIC8", "SOIC8"},                       // longest family wins
      {"C_0603_1608Metric", "0603"},
      {"0805/0603", "0805"},  // leftmost chip code
      {"R10603", "R10603"},   // chip code touching a digit does not count
      {"TSSOP-8", "TSSOP8"},  // SO after a capital is no family
      {"qfn-32", "QFN32"},
      {"", ""},
      {"µ-Pak", "ΜPAK"},  // letters of any script are kept, upper-cased
  };
  for (const auto& c : cases) EXPECT_EQ(Check::package(c.text), c.normal) << c.text;

  // isPackage is stricter than package: the whole text has to be a known family with its number,
  // or a chip code. SOT23-5 is refused here although package reduces it to SOT23, and a trailing
  // carriage return is enough to refuse SOT23 or 0603.
  for (const char* yes : {"sot23", "SOT-23", "0603", "so8"}) EXPECT_TRUE(Check::isPackage(yes)) << yes;
  for (const char* no : {"10k", "SOT", "TSSOP8", "SOT23-5", "603", "R0603", "SOT23\r", "0603\r"})
    EXPECT_FALSE(Check::isPackage(no)) << no;
  EXPECT_FALSE(Check::packagesProblem());
}

TEST(CheckPackages, ShippedVocabularyIsPlainAndWorks) {
  // No guard is used here, so the reload makes the checks start from the shipped file and not from
  // words read earlier in the same process.
  Check::reloadPackages();
  EXPECT_FALSE(Check::packagesProblem());
  auto text = Data::file("packages.json");
  ASSERT_TRUE(text);
  // The part before the colon contains the family SO as well. It is dropped first, so the family
  // found is SOIC with its 8, and the body size and pitch behind it don't matter.
  EXPECT_EQ(Check::package("Package_SO:SOIC-8_3.9x4.9mm_P1.27mm"), "SOIC8");
  EXPECT_EQ(Check::package("TSSOP-20"), "TSSOP20");
  EXPECT_EQ(Check::package("R_1206_3216Metric"), "1206");
  EXPECT_EQ(Check::package("DIP-8"), "DIP8");
  EXPECT_EQ(Check::package("PDIP-14"), "DIP14");
  EXPECT_EQ(Check::package("TO-220-3"), "TO220");
  EXPECT_TRUE(Check::isPackage("LQFP-48"));
  EXPECT_TRUE(Check::isPackage("0402"));
  EXPECT_FALSE(Check::isPackage("LM358"));
  EXPECT_FALSE(Check::isPackage("100n"));
}

TEST(CheckPackages, MissingOrMalformedVocabularyIsSkipped) {
  // One way to fail for each step of reading: no file, no JSON, JSON that is no object, keys of
  // the wrong type or empty, one bad key beside good ones, and a family whose parenthesis would be
  // an unclosed group in a pattern.
  const std::optional<std::string> files[] = {std::nullopt,
                                              "not json",
                                              "[1]",
                                              R"({"families": "SOT", "chips": []})",
                                              R"({"families": "SOT", "chips": ["0603"], "same": {"SO": "SOIC"}})",
                                              R"({"families": ["SO("], "chips": ["0603"], "same": {}})"};
  for (const auto& file : files) {
    // The guard belongs to one pass of the loop, so the shipped file is restored before the next
    // text replaces it.
    Vocabulary vocabulary(file);
    EXPECT_TRUE(Check::packagesProblem()) << file.value_or("missing");
    // The family and chip steps are skipped: only letters and digits remain,
    // and bare digits are no package.
    EXPECT_EQ(Check::package("SOT-23"), "SOT23");
    // With a vocabulary C_0603 would shrink to its chip code 0603. Here the leading C stays, which
    // shows that the chip step didn't run.
    EXPECT_EQ(Check::package("C_0603"), "C0603");
    EXPECT_FALSE(Check::isPackage("23"));
    EXPECT_FALSE(Check::isPackage("SOT23"));
    // Nothing of a file that cannot be used whole is kept, usable keys included.
    EXPECT_FALSE(Check::isPackage("0603"));
    // The fifth text has a well-formed synonym from SO to SOIC. Getting SO8 and not SOIC8 shows
    // that it wasn't applied on its own.
    EXPECT_EQ(Check::package("SO-8"), "SO8");
  }
}

TEST(CheckPackages, FirstUsesOnSeveralThreads) {
  // The guard has just reloaded, and nothing on this thread uses the words before the threads
  // start, so their calls are the first uses and may meet each other there.
  Vocabulary vocabulary(testPackages);
  std::vector<std::thread> threads;
  // The vector has its full size before any thread starts and isn't resized after. Each thread
  // writes only its own element, so the results need no lock, and they are read only after every
  // join.
  std::vector<std::string> seen(8);
  for (size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&seen, t] { seen[t] = Check::package("SO-8") + show(Check::value("4k7", "ohm")); });
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
  // Agreement among the threads alone could mean that all are wrong in the same way, so the
  // package part is checked too. The full text is "SOIC8" followed by what show gives for 4k7.
  EXPECT_EQ(seen[0].substr(0, 5), "SOIC8");
}

TEST(CheckPackages, GroupsGiveEveryRange) {
  Pattern p("(a)|(b)");
  // Element 0 is the whole match, and a group that took no part gives an empty string instead of
  // being left out, so group numbers stay valid as indexes. In "xb" the match is "b", group 1 is
  // empty and group 2 is "b".
  EXPECT_EQ(p.groups("xb"), (std::vector<std::string>{"b", "", "b"}));
  EXPECT_FALSE(p.groups("xyz"));
}

// ---- Reading text

TEST(CheckLines, ReadsTextLines) {
  Vocabulary vocabulary(testPackages);
  struct Case {
    const char* text;
    std::optional<double> qty;
    const char* value;
    const char* package;
    const char* name;
  };
  const std::optional<double> none;
  // Words are sorted one by one: the first value and the first package fill their fields, and
  // later ones fall through to the name, as 4k7 does after 10k. A bare number at the end is taken
  // as the quantity, so in "0603 0805" the second code becomes 805 pieces.
  const Case cases[] = {
      {"2x 10k 0603 LM358", 2, "10k", "0603", "LM358"},
      {"10k 0603 R1 5", 5, "10k", "0603", "R1"},  // trailing quantity
      {"R1 5", 5, "", "", "R1"},
      {"100", none, "", "", "100"},  // one item: no trailing quantity
      {"X3 R5", 3, "", "", "R5"},
      {"2x R5 x3", 2, "", "", "R5 x3"},  // only the first quantity token counts
      {"2x R5 7", 2, "", "", "R5 7"},    // no trailing rule after a quantity token
      {"10k 4k7", none, "10k", "", "4k7"},
      {"0603 0805", 805, "", "0603", ""},
      {"4k7 sot-23 LM358 104", 104, "4k7", "sot-23", "LM358"},  // package kept as written
      {"C1;C2 100n", none, "100n", "", "C1;C2"},
      {"R1,R2\u00A0\t1k", none, "1k", "", "R1 R2"},
      {"a\rb 1k", none, "1k", "", "a\rb"},
      {"R1 2x\r", none, "", "", "R1 2x\r"},  // a quantity token is the whole token
  };
  for (const auto& c : cases) {
    auto lines = Check::linesFromText(c.text);
    ASSERT_EQ(lines.size(), 1u) << c.text;
    const Line& l = lines[0];
    EXPECT_EQ(l.row, 1);
    EXPECT_EQ(l.qty, c.qty) << c.text;
    EXPECT_EQ(l.value, c.value) << c.text;
    EXPECT_EQ(l.package, c.package) << c.text;
    EXPECT_EQ(l.name, c.name) << c.text;
    // Free text doesn't say what a word is, so R1 or LM358 goes to the name. The references and
    // the mpn stay empty for lines read this way.
    EXPECT_EQ(l.refs, "");
    EXPECT_EQ(l.mpn, "");
  }
}

TEST(CheckLines, TextRowsCountBlankLines) {
  Vocabulary vocabulary(testPackages);
  // Rows 1, 2 and 4 hold only blanks or separators. They give no line but still count, so R1 is
  // row 3 and U1 row 5, matching what a user sees in the text. The carriage return before a line
  // feed belongs to the line end.
  auto lines = Check::linesFromText("\r\n  \nR1 10k\r\n,,\nU1 LM358\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].row, 3);
  EXPECT_EQ(lines[0].name, "R1");
  EXPECT_EQ(lines[1].row, 5);
  EXPECT_TRUE(Check::linesFromText("").empty());
  EXPECT_TRUE(Check::linesFromText(" \n\t").empty());
  // A quantity too large to read is used up and leaves the quantity absent.
  auto big = Check::linesFromText(std::string(400, '9') + "x R1 7");
  // 400 nines lie beyond the range of a double. The word still counts as the line's quantity
  // token, so the 7 at the end isn't taken as a quantity and stays in the name.
  ASSERT_EQ(big.size(), 1u);
  EXPECT_EQ(big[0].qty, std::nullopt);
  EXPECT_EQ(big[0].name, "R1 7");
}

// ---- Reading tables

TEST(CheckLines, ReadsTableRows) {
  std::map<std::string, std::string> mapping = {{"Ref", "reference"}, {"Val", "value"}, {"Qty", "qty"},
                                                {"Maker", "maker"},   {"DNP", "dnp"},   {"Qty2", "qty"}};
  // The header is row 1, so the first line is row 2. Cells past the header are ignored and missing
  // cells stay empty. Unlike the text reader, the table reader keeps the blank last row, as a line
  // with only its row number.
  std::vector<std::vector<std::string>> rows = {
      {"Ref", "Val", "Qty", "Maker", "DNP"},
      {" R1, R2 ", "10k\t", "~10", "Acme", "", "extra", "cells"},
      {"C1", "100n", "ten"},
      {"U1"},
      {"", "", "", "", ""},
  };
  auto lines = Check::linesFromTable(rows, mapping);
  ASSERT_EQ(lines.size(), 4u);
  // Whole lines are compared, so a cell that lands in the wrong field fails the test as well. Only
  // the fields set here may differ from a new Line.
  Line first(2);
  first.refs = "R1, R2";
  first.value = "10k";
  first.qty = 10;  // approximate marker dropped
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[1].row, 3);
  EXPECT_EQ(lines[1].qty, std::nullopt);  // "ten" is no number
  EXPECT_EQ(lines[1].value, "100n");
  Line third(4);
  third.refs = "U1";
  EXPECT_EQ(lines[2], third);
  EXPECT_EQ(lines[3], Line(5));

  // The rightmost column of a role decides, also when it leaves the quantity absent.
  auto twice = Check::linesFromTable({{"Qty", "Qty2", "Name"}, {"3", "", "x"}}, mapping);
  ASSERT_EQ(twice.size(), 1u);
  // Qty gives 3 first, then the empty Qty2 cell, mapped to the same role, replaces it with no
  // quantity.
  EXPECT_EQ(twice[0].qty, std::nullopt);
  EXPECT_EQ(twice[0].name, "");  // "Name" is not in the mapping: skipped

  EXPECT_TRUE(Check::linesFromTable({{"Ref"}}, mapping).empty());
  EXPECT_TRUE(Check::linesFromTable({}, mapping).empty());
}

TEST(CheckLines, TablesAndColumnGuesses) {
  EXPECT_FALSE(Check::isTable({{"Part", "Qty"}}, {}));  // a single row
  EXPECT_TRUE(Check::isTable({{"Part", "Qty"}, {"R1", "2"}}, {}));
  // Qty and Package are both known headings, but neither says which part a row is about, so
  // together they don't make a table. Part with Qty does.
  EXPECT_FALSE(Check::isTable({{"Qty", "Package"}, {"2", "0603"}}, {}));
  auto roles = Check::guessColumns({"Designator", "Unit", "Value", "Whatever"}, {});
  EXPECT_EQ(roles["Designator"], "reference");
  EXPECT_EQ(roles["Unit"], "skip");  // a role of imports, not of parts lists
  EXPECT_EQ(roles["Value"], "value");
  EXPECT_EQ(roles["Whatever"], "skip");
}

TEST(CheckLines, LabelsNicknamesAndKeys) {
  Vocabulary vocabulary(testPackages);
  Line refsOnly(2);
  refsOnly.refs = "R1, R2";
  // The fields are filled in from the weakest to the strongest: references serve as the label only
  // until there is a name, and the name only until there is an mpn.
  EXPECT_EQ(Check::label(refsOnly), "R1, R2");
  EXPECT_EQ(Check::label(Line(3)), "");
  Line full(4);
  full.refs = "U1";
  full.value = "x";
  full.name = "Op amp";
  EXPECT_EQ(Check::label(full), "Op amp");
  full.mpn = "LM358N";
  EXPECT_EQ(Check::label(full), "LM358N");

  Line valued(5);
  valued.value = "10k";
  valued.package = "R_0603";
  // The text is built from the value and the normalised package, so R_0603 and 0603 lead to the
  // same nickname. A package without a value describes no part and gives nothing; a line without a
  // value falls back to its name.
  EXPECT_EQ(Check::nicknameText(valued), "10k 0603");
  valued.package = "";
  EXPECT_EQ(Check::nicknameText(valued), "10k");  // trimmed
  Line packageOnly(6);
  packageOnly.package = "0603";
  EXPECT_EQ(Check::nicknameText(packageOnly), "");
  Line named(7);
  named.name = " Op amp ";
  EXPECT_EQ(Check::nicknameText(named), " Op amp ");  // given without trimming

  Line keyed(8);
  keyed.mpn = "LM358N";
  keyed.name = "Op amp";
  // Keys are lower-cased and stripped to letters and digits, which is why "Op amp" and "op-amp"
  // meet. The mpn comes first. A name such as "--" has nothing left after stripping and gives no
  // key, since an empty key would match other empty ones.
  EXPECT_EQ(Check::lineKeys(keyed), (std::vector<std::string>{"lm358n", "opamp"}));
  keyed.value = "10k";
  keyed.package = "C_0603_1608Metric";
  keyed.name = "--";
  EXPECT_EQ(Check::lineKeys(keyed), (std::vector<std::string>{"lm358n", "10k0603"}));

  EXPECT_TRUE(Check::isDigits("0123"));
  EXPECT_FALSE(Check::isDigits(""));
  EXPECT_FALSE(Check::isDigits("12a"));
  EXPECT_FALSE(Check::isDigits("\u0661\u0662"));
}

// ---- Matching

namespace {

// A store with helpers that write rows directly, so the cases read as tables.
struct Shop {
  std::shared_ptr<Store> store = Store::create(":memory:", "ann", "Acme");
  int64_t shelf = 0;
  Vocabulary vocabulary{std::string(testPackages)};

  Shop() {
    store->db->query("INSERT INTO places (name, kind, position) VALUES ('Shelf', 'shelf', 0)");
    // The id must be read straight after the insert, before another insert replaces it. stock()
    // below puts its rows in this place.
    shelf = store->db->lastID();
  }
  int64_t part(const std::string& name, const std::string& mpn = "", const std::string& value = "",
               const std::string& package = "", const std::string& unit = "piece") {
    store->db->query("INSERT INTO parts (name, maker, mpn, value, package, unit, note) VALUES (?,'',?,?,?,?,'')",
                     {name, mpn, value, package, unit});
    return store->db->lastID();
  }
  void gone(const std::string& table, int64_t id) {
    // The table name is joined into the statement because a bound parameter can only stand for a
    // value. The row is marked and not deleted, so packs, nicknames and picked ids that point to
    // it still do.
    store->db->query("UPDATE " + table + " SET gone = 1 WHERE id = ?", {id});
  }
  void stock(int64_t part, double qty, bool about = false) {
    // A part without a call to this has no stock row at all, which the list check reports as
    // "count". That differs from stock(part, 0), which is a count of nothing and leads to "buy".
    store->db->query("INSERT INTO stock (part, place, qty, about, counted) VALUES (?,?,?,?, 'x')",
                     {part, shelf, qty, about ? 1 : 0});
  }
  int64_t pack(int64_t part, const std::string& vendorPN) {
    store->db->query("INSERT INTO packs (part, vendor, vendor_pn, label, size) VALUES (?, 1, ?, '', 1)",
                     {part, vendorPN});
    return store->db->lastID();
  }
  // A held build of count kits that each use qty of the part.
  int64_t held(int64_t part, double count, double qty) {
    // Each call makes a kit of its own, so several builds of one part add up: 2 kits of 2 reserve
    // 4. The returned id is the build's, the one Kits::release takes.
    int64_t kit = Kits::addKit(*store, "Kit");
    Kits::addLine(*store, kit, part, qty);
    return Kits::hold(*store, kit, count);
  }
};

Line line(const std::string& mpn, const std::string& name, const std::string& value = "",
          const std::string& package = "", const std::string& refs = "") {
  Line l(2);
  l.mpn = mpn;
  l.name = name;
  l.value = value;
  l.package = package;
  l.refs = refs;
  return l;
}

} // namespace

TEST(CheckMatch, StagesInOrderWithTiesByName) {
  Shop shop;
  int64_t timer = shop.part("Timer", "ne555-p");
  int64_t opB = shop.part("op amp b", "LM358");
  int64_t opA = shop.part("Op amp A", "LM358");
  // Its name sorts before both op amps and it has their mpn, so it would come out first if gone
  // parts weren't filtered.
  int64_t goneTwin = shop.part("Aaa gone", "LM358");
  shop.gone("parts", goneTwin);
  int64_t regulator = shop.part("Regulator", "", "", "SOT-223");
  // Both capacitors read as 1e-7, but this one has no unit while "cap y" says farads. The
  // difference decides the R3 case below: an ohm line can't be the farad part but can still be
  // this one.
  int64_t capA = shop.part("Cap Z", "", "0.1u", "C_0805");
  int64_t resistor = shop.part("Resistor 10K", "", "10k", "R_0603");
  int64_t capB = shop.part("cap y", "", "100nF", "0805");
  int64_t transistor = shop.part("BC547B small signal", "", "", "TO-92");
  int64_t transistor2 = shop.part("NPN bc547", "", "", "SOT-23");
  int64_t hindi = shop.part("\u092A\u0915\u093F\u0915\u093F\u0915\u092A");  // पकिकिकप
  shop.pack(regulator, "511-LD1117");
  int64_t gonePack = shop.pack(regulator, "GONE-1");
  shop.gone("packs", gonePack);
  int64_t goneTwinPack = shop.pack(goneTwin, "TWIN-9");
  (void)goneTwinPack;
  ASSERT_TRUE(shop.store->addNickname(timer, "house timer"));
  ASSERT_TRUE(shop.store->addNickname(opB, "10k 0603"));
  ASSERT_TRUE(shop.store->addNickname(resistor, "10K-0603"));
  Store& s = *shop.store;

  struct Case {
    const char* what;
    Line line;
    Match expected;
  };
  Line byVendor(2);
  byVendor.vendorPN = "511 ld1117";
  Line goneVendor(2);
  goneVendor.vendorPN = "GONE-1";
  Line twinVendor(2);
  twinVendor.vendorPN = "twin-9";
  // Each expected Match holds the part, the stage that found it and the candidates in name order,
  // ignoring case. For 100n in 0805 at C3 both capacitors fit, so the answer drops from "value" to
  // "guess" and "cap y" leads "Cap Z".
  const Case cases[] = {
      {"mpn ignores case and punctuation", line("NE555P", ""), {timer, "mpn", {"Timer"}}},
      {"an mpn in the name column", line("", "ne 555 p"), {timer, "mpn", {"Timer"}}},
      {"two parts with one mpn stay sure, first by name", line("lm358", ""), {opA, "mpn", {"Op amp A", "op amp b"}}},
      {"vendor part number", byVendor, {regulator, "vendor_pn", {"Regulator"}}},
      {"a gone pack finds nothing", goneVendor, {std::nullopt, "none", {}}},
      {"a pack of a gone part finds nothing", twinVendor, {std::nullopt, "none", {}}},
      {"nickname by name", line("", "House-Timer"), {timer, "nickname", {"Timer"}}},
      // The keys 10k0603 (value and package) find both nicknames: sure, in name order.
      {"nickname by value and package", line("", "", "10k", "0603"), {opB, "nickname", {"op amp b", "Resistor 10K"}}},
      {"value and package", line("", "", "100n", "0805", "C3"), {capB, "guess", {"cap y", "Cap Z"}}},
      // R3 makes the line's value ohms: the farad part drops out, the part without a unit stays.
      {"a kind rules out other kinds only", line("", "", "100n", "0805", "R3"), {capA, "value", {"Cap Z"}}},
      {"name", line("", "RESISTOR-10k"), {resistor, "name", {"Resistor 10K"}}},
      {"value in any package is a guess", line("", "", "0.1uF", ""), {capB, "guess", {"cap y", "Cap Z"}}},
      {"unread value searches names",
       line("", "", "BC547"),
       {transistor, "guess", {"BC547B small signal", "NPN bc547"}}},
      {"short names find nothing", line("", "LM"), {std::nullopt, "none", {}}},
      // Lengths count characters: कि is one character of two code points.
      {"two characters of four code points are short",
       line("", "\u0915\u093F\u0915\u093F"),
       {std::nullopt, "none", {}}},
      {"three characters search names",
       line("", "\u0915\u093F\u0915\u093F\u0915"),
       {hindi, "guess", {"\u092A\u0915\u093F\u0915\u093F\u0915\u092A"}}},
      {"nothing at all", Line(2), {std::nullopt, "none", {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Check::match(s, c.line), c.expected) << c.what;

  // With only one part of that value and package the stage is sure of itself.
  shop.gone("parts", capB);
  EXPECT_EQ(Check::match(s, line("", "", "100n", "0805", "C3")), (Match{capA, "value", {"Cap Z"}}));
  // A package is needed for the value stage: without it the same part is a guess.
  EXPECT_EQ(Check::match(s, line("", "", "100n", "", "C3")), (Match{capA, "guess", {"Cap Z"}}));
  (void)transistor2;
}

TEST(CheckMatch, SeesChangesAtTheNextCall) {
  // The second part of this test changes the store through addNickname and the third through a
  // plain SQL update. Both must show at the next match, so anything remembered between calls has
  // to notice either kind of write.
  Shop shop;
  Store& s = *shop.store;
  EXPECT_EQ(Check::match(s, line("", "Widget")).how, "none");
  int64_t widget = shop.part("Gadget");
  s.addNickname(widget, "widget");
  EXPECT_EQ(Check::match(s, line("", "Widget")), (Match{widget, "nickname", {"Gadget"}}));
  // A nickname on a gone part gives nothing.
  shop.gone("parts", widget);
  EXPECT_EQ(Check::match(s, line("", "Widget")).how, "none");
}

// ---- The list check

namespace {

// The text goes into the name only. Lines such as "AMP-1" are therefore found through the mpn
// stage's search of the name column.
Line listLine(int64_t row, const std::string& name, std::optional<double> qty, const std::string& refs = "",
              const std::string& dnp = "") {
  Line l(row);
  l.name = name;
  l.qty = qty;
  l.refs = refs;
  l.dnp = dnp;
  return l;
}

} // namespace

TEST(CheckRun, EmptyListAndLinesLeftOut) {
  Shop shop;
  Store& s = *shop.store;
  auto empty = Check::run(s, {}, 1, {});
  // An empty run equals a default outcome, whose summary already has its five entries, so readers
  // can look up a status that no line had.
  EXPECT_EQ(empty, CheckOutcome{});
  EXPECT_EQ(empty.summary.size(), 5u);

  std::vector<Line> lines;
  int64_t row = 2;
  // The first five marks mean do not fit, N/A included. The other five mean fit: no, false, 0 and
  // n in any case and with blanks around them, and the empty cell.
  for (const char* dnp : {"DNP", "yes", "x", "1", "N/A", "No", "FALSE", "0", "", " n "})
    lines.push_back(listLine(row++, "nothing", 1, "", dnp));
  auto outcome = Check::run(s, lines, 1, {});
  EXPECT_EQ(outcome.notes, (std::vector<std::string>{"Row 2: marked do not fit, left out.",
                                                     "Row 3: marked do not fit, left out.",
                                                     "Row 4: marked do not fit, left out.",
                                                     "Row 5: marked do not fit, left out.",
                                                     "Row 6: marked do not fit, left out."}));
  ASSERT_EQ(outcome.results.size(), 5u);
  EXPECT_EQ(outcome.results[0].row, 7);
  // Lines left out aren't counted at all, so "lines" is 5 of the 10. The five that remain name no
  // known part and are all to buy.
  EXPECT_EQ(outcome.summary, (std::map<std::string, int64_t>{
                                 {"lines", 5}, {"have", 0}, {"short", 0}, {"buy", 5}, {"count", 0}}));
}

TEST(CheckRun, NeedCountsReferencesWhenNoQuantity) {
  Shop shop;
  Store& s = *shop.store;
  auto outcome = Check::run(s,
                            {listLine(2, "a", std::nullopt, "R1, R2;R3 R4"), listLine(3, "b", std::nullopt, ""),
                             listLine(4, "c", std::nullopt, " ,;\t"), listLine(5, "d", 3, "R1 R2")},
                            2.5, {});
  ASSERT_EQ(outcome.results.size(), 4u);
  // Four references times 2.5 builds make 10. An empty reference text, or one of separators only,
  // counts as one piece per build, so those rows need 2.5 and not 0.
  EXPECT_EQ(outcome.results[0].need, 10);
  EXPECT_EQ(outcome.results[1].need, 2.5);
  EXPECT_EQ(outcome.results[2].need, 2.5);
  EXPECT_EQ(outcome.results[3].need, 7.5);  // a quantity wins over the references
}

TEST(CheckRun, SmallListWithShortageHeldBuildAndSubstitute) {
  Shop shop;
  Store& s = *shop.store;
  int64_t amp = shop.part("Amp", "AMP-1");
  int64_t bead = shop.part("Bead", "BEAD-1", "", "", "metre");
  int64_t cap = shop.part("Cap", "CAP-1");
  int64_t diode = shop.part("Diode", "DIODE-1");
  int64_t fuse = shop.part("Fuse", "FUSE-1");
  int64_t beta = shop.part("Beta"), alpha = shop.part("alpha"), gamma = shop.part("Gamma");
  shop.stock(amp, 10);
  shop.held(amp, 2, 2);  // two held kits of 2 reserve 4
  shop.stock(bead, 3, true);
  shop.held(bead, 1, 5);
  shop.stock(cap, 10);
  shop.stock(fuse, 1);
  // The three substitutes differ in what they can give: Beta has 1, alpha has no count and Gamma
  // has 5.
  for (int64_t sub : {beta, alpha, gamma}) s.addSubstitute(fuse, sub);
  shop.stock(beta, 1);
  shop.stock(gamma, 5);

  std::vector<Line> lines = {
      listLine(2, "AMP-1", 8),       listLine(3, "BEAD-1", 2),     listLine(4, "CAP-1", 6),
      listLine(5, "CAP-1", 6),       listLine(6, "DIODE-1", 1),    listLine(7, "DIODE-1", 1),
      listLine(8, "no such", 4),     listLine(9, "FUSE-1", 3),     listLine(10, "Cap", 0),
      listLine(11, "anything", 1),
  };
  // The last argument maps row numbers to parts picked by hand, and such a row isn't matched by
  // its text: row 11 says "anything" and still becomes the amp.
  auto outcome = Check::run(s, lines, 1, {{11, amp}});

  struct Expected {
    std::optional<int64_t> part;
    const char* how;
    std::optional<double> have;
    const char* status;
    double short_;
    std::optional<std::string> use;
  };
  const std::optional<double> none;
  // Lines use up stock in list order, but "have" keeps showing what was free at the start. The
  // capacitor starts at 10: row 4 takes 6, row 5 needs 6, gets the last 4 and is short 2, and row
  // 10 finds nothing left though it still shows 10.
  const Expected expected[] = {
      {amp, "mpn", 6, "short", 2, std::nullopt},     // 10 on hand less 4 held
      {bead, "mpn", -2, "buy", 2, std::nullopt},     // 3 less 5 held
      {cap, "mpn", 10, "have", 0, std::nullopt},
      {cap, "mpn", 10, "short", 2, std::nullopt},    // the first line took 6
      {diode, "mpn", none, "count", 0, std::nullopt},
      {diode, "mpn", none, "count", 0, std::nullopt},
      {std::nullopt, "none", none, "buy", 4, std::nullopt},
      {fuse, "mpn", 1, "short", 2, "Gamma"},         // alpha never counted, Beta too few
      {cap, "name", 10, "buy", 0, std::nullopt},     // nothing left for a need of 0
      {amp, "picked", 6, "buy", 1, std::nullopt},    // the 8 of row 2 took all 6
  };
  ASSERT_EQ(outcome.results.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const CheckResult& r = outcome.results[i];
    const Expected& e = expected[i];
    SCOPED_TRACE("row " + std::to_string(r.row));
    EXPECT_EQ(r.row, lines[i].row);
    EXPECT_EQ(r.line, lines[i]);
    EXPECT_EQ(r.part, e.part);
    EXPECT_EQ(r.how, e.how);
    EXPECT_EQ(r.have, e.have);
    EXPECT_EQ(r.status, e.status);
    EXPECT_DOUBLE_EQ(r.short_, e.short_);
    EXPECT_EQ(r.use, e.use);
  }
  EXPECT_EQ(outcome.results[1].unit, "metre");
  EXPECT_TRUE(outcome.results[1].about);
  EXPECT_FALSE(outcome.results[0].about);
  EXPECT_EQ(outcome.results[0].partName, "Amp");
  EXPECT_EQ(outcome.results[0].label, "AMP-1");
  EXPECT_EQ(outcome.results[0].candidates, std::vector<std::string>{"Amp"});
  EXPECT_EQ(outcome.results[6].partName, std::nullopt);
  EXPECT_EQ(outcome.results[6].unit, "piece");
  EXPECT_TRUE(outcome.results[9].candidates.empty());
  EXPECT_EQ(outcome.summary, (std::map<std::string, int64_t>{
                                 {"lines", 10}, {"have", 1}, {"short", 3}, {"buy", 4}, {"count", 2}}));
  EXPECT_TRUE(outcome.notes.empty());

  // A picked part that is gone still reads normally; the matcher does not find it.
  int64_t old = shop.part("Old", "OLD-1");
  shop.stock(old, 3);
  shop.gone("parts", old);
  // Both rows carry the same text, and only row 2 has a pick, so the difference between the
  // results comes from the pick alone.
  auto gone = Check::run(s, {listLine(2, "OLD-1", 1), listLine(3, "OLD-1", 1)}, 1, {{2, old}});
  ASSERT_EQ(gone.results.size(), 2u);
  EXPECT_EQ(gone.results[0].partName, "Old");
  EXPECT_EQ(gone.results[0].have, 3);
  EXPECT_EQ(gone.results[0].status, "have");
  EXPECT_EQ(gone.results[1].how, "none");
  EXPECT_EQ(gone.results[1].status, "buy");

  // A picked id that names no part is an error, not a result.
  EXPECT_THROW(Check::run(s, {listLine(2, "x", 1)}, 1, {{2, 999}}), SQLError);
}

TEST(CheckRun, ComparesWithTheToleranceOfTaking) {
  Shop shop;
  Store& s = *shop.store;
  int64_t glue = shop.part("Glue", "", "", "", "litre");
  shop.stock(glue, 0.3);
  // 0.1 × 3 is 0.30000000000000004: enough all the same.
  auto outcome = Check::run(s, {listLine(2, "Glue", 0.1)}, 3, {});
  ASSERT_EQ(outcome.results.size(), 1u);
  EXPECT_EQ(outcome.results[0].status, "have");
  EXPECT_EQ(outcome.results[0].short_, 0);

  // Three lines of 0.1 use it up; a fourth finds nothing left.
  outcome = Check::run(s, {listLine(2, "Glue", 0.1), listLine(3, "Glue", 0.1), listLine(4, "Glue", 0.1),
                           listLine(5, "Glue", 0.1)}, 1, {});
  // In doubles, 0.3 less 0.1 twice is 0.09999999999999998, so row 4 is covered only through the
  // tolerance. What remains after it is rounding dust and has to count as nothing, or row 5 would
  // come out as "short" and not as "buy".
  ASSERT_EQ(outcome.results.size(), 4u);
  EXPECT_EQ(outcome.results[2].status, "have");
  EXPECT_EQ(outcome.results[3].status, "buy");
  EXPECT_DOUBLE_EQ(outcome.results[3].short_, 0.1);
}

TEST(CheckRun, SubstituteCoversOnlyWithFreeStock) {
  Shop shop;
  Store& s = *shop.store;
  int64_t main = shop.part("Main"), held = shop.part("Held sub"), taken = shop.part("Taken sub");
  int64_t spare = shop.part("Spare sub");
  // The count of zero matters: without a stock row the line would be "count", and the test is
  // about a part known to be used up.
  shop.stock(main, 0);
  shop.stock(held, 5);
  shop.held(held, 1, 4);  // only 1 free
  Kits::release(s, shop.held(held, 1, 5));  // a released build reserves nothing
  shop.stock(taken, 5);
  shop.stock(spare, 3);
  for (int64_t sub : {held, taken, spare}) s.addSubstitute(main, sub);

  // Row 2 takes 4 of "Taken sub", so only 1 of it is free for row 3.
  auto outcome = Check::run(s, {listLine(2, "Taken sub", 4), listLine(3, "Main", 2)}, 1, {});
  ASSERT_EQ(outcome.results.size(), 2u);
  // Row 3 needs 2. "Held sub" has 5 less 4 held, so 1, "Taken sub" has 5 less the 4 of row 2, also
  // 1, and "Spare sub" with 3 is the first that is enough.
  EXPECT_EQ(outcome.results[1].status, "buy");
  EXPECT_EQ(outcome.results[1].use, "Spare sub");

  // Nothing covers 6: no substitute is named.
  outcome = Check::run(s, {listLine(2, "Main", 6)}, 1, {});
  EXPECT_EQ(outcome.results[0].use, std::nullopt);
  // Naming a substitute reserves nothing: a later line still has all of it.
  outcome = Check::run(s, {listLine(2, "Main", 5), listLine(3, "Taken sub", 5)}, 1, {});
  // The check writes nothing back: the 4 that the first run used of "Taken sub" are free again
  // here, so its 5 cover the need of 5 exactly.
  EXPECT_EQ(outcome.results[0].use, "Taken sub");
  EXPECT_EQ(outcome.results[1].status, "have");
}
