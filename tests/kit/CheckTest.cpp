// Parts lists: reading, values and packages, matching and the list check.
#include "kit/Check.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kit/CheckInternal.h"
#include "kit/Data.h"

using namespace bc;

namespace {

// The small package vocabulary the cases below are written for.
const char* testPackages = R"({"families": ["SOT", "SO", "SOIC"], "chips": ["0603", "0805"], "same": {"SO": "SOIC"}})";

// Puts a package vocabulary in place for a scope; an absent text stands for a missing file. Each
// reload must come after the change of data, in the constructor and in the destructor, or Check
// would go on with the vocabulary it read before and the next test would inherit it.
struct Vocabulary {
  explicit Vocabulary(std::optional<std::string> text) {
    Data::replace("packages.json", std::move(text));
    Check::reloadPackages();
  }
  ~Vocabulary() {
    Data::restore();
    Check::reloadPackages();
  }
};

// Used in failure messages only: a value without a kind shows as "-" before its number.
std::string show(const std::optional<ReadValue>& v) {
  if (!v) return "absent";
  return (v->kind ? *v->kind : "-") + " " + std::to_string(v->value);
}

} // namespace

// ---- Values

TEST(CheckValues, ReadsTheWrittenForms) {
  struct Case {
    const char* text;
    std::optional<std::string> hint;
    std::optional<std::string> kind;  // expected kind
    // NAN serves as the mark because 0 would be a legitimate value to expect. It equals nothing,
    // itself included, so the loop has to ask isnan.
    double value;                     // expected number; NAN: absent
  };
  const std::optional<std::string> none, ohm = "ohm", farad = "farad", henry = "henry";
  // The hint gives the kind when the text names no unit, and an R or a written unit overrides it.
  // With the farad hint exactly three digits are a capacitor code in picofarads, two digits and a
  // power of ten: 473 is 47 * 10^3 pF = 4.7e-8 F, and 100 is 10 * 10^0 pF = 1e-11 F. Without that
  // hint 473 stays 473.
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
  };
  for (const auto& c : cases) {
    auto v = Check::value(c.text, c.hint);
    if (std::isnan(c.value)) {
      EXPECT_FALSE(v) << c.text << " gave " << show(v);
      continue;
    }
    // A fatal check, since the lines below dereference the value.
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->kind, c.kind) << c.text;
    // The tolerance is relative because the cases run from 1e-11 to 1e6: a fixed one wide enough
    // for 1e6 would accept any tiny capacitance.
    EXPECT_NEAR(v->value, c.value, std::fabs(c.value) * 1e-12) << c.text;
  }
}

TEST(CheckValues, SameValueAndReferenceKinds) {
  using V = std::optional<ReadValue>;
  const std::optional<std::string> none;
  // A missing kind agrees with any named one, while two different named kinds never match. The
  // tolerance is relative and lies between these cases: 4700.0001 is off by about 2e-8 of the
  // value and passes, 100.0002 is off by 2e-6 and does not.
  EXPECT_TRUE(Check::sameValue(V{{none, 4700}}, V{{"ohm", 4700.0001}}));
  EXPECT_FALSE(Check::sameValue(V{{"ohm", 4700}}, V{{"farad", 4700}}));
  EXPECT_FALSE(Check::sameValue(V{{none, 100}}, V{{none, 100.0002}}));
  // At zero a relative tolerance shrinks to nothing, so equality itself must count as a match.
  EXPECT_TRUE(Check::sameValue(V{{none, 0}}, V{{none, 0}}));
  // An absent value is not zero, on whichever side it stands.
  EXPECT_FALSE(Check::sameValue(std::nullopt, V{{none, 0}}));
  EXPECT_FALSE(Check::sameValue(V{{none, 0}}, std::nullopt));
  // 10M and 10m are different numbers.
  EXPECT_FALSE(Check::sameValue(Check::value("10M", none), Check::value("10m", none)));

  struct Case {
    const char* refs;
    std::optional<std::string> kind;
  };
  // The kind comes from the first reference: a single R, C or L in either case with a digit right
  // behind it. RN1 fails on its second letter, R on the missing digit, and 1R because the letter
  // does not come first.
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
  // A family keeps only the first number after it, so SOT-23-5 loses its pin count. SO-8 is found
  // as SO, renamed through "same" to SOIC and given its 8 back. A text with neither a family nor a
  // chip code is reduced to its letters and digits, as qfn-32 is to QFN32.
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

  for (const char* yes : {"sot23", "SOT-23", "0603", "so8"}) EXPECT_TRUE(Check::isPackage(yes)) << yes;
  // This question is stricter than the normalising above: the whole text must be a package.
  // SOT23-5 has a tail too many, SOT lacks its number, and R0603 has a letter before the chip
  // code.
  for (const char* no : {"10k", "SOT", "TSSOP8", "SOT23-5", "603", "R0603"}) EXPECT_FALSE(Check::isPackage(no)) << no;
  EXPECT_FALSE(Check::packagesProblem());
}

TEST(CheckPackages, ShippedVocabularyIsPlainAndWorks) {
  // No Vocabulary is alive here, so the reload reads the shipped file and not one planted by
  // another test.
  Check::reloadPackages();
  EXPECT_FALSE(Check::packagesProblem());
  auto text = Data::file("packages.json");
  ASSERT_TRUE(text);
  // The library prefix goes first, then the family with its number is taken and the body size and
  // pitch behind it are ignored.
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
  // In turn: no file, no JSON, JSON that is not an object, a list given as a string, and a family
  // name holding a character that is special in a pattern. The last has a well-formed chip list,
  // yet C_0603 below is not shortened to 0603: one bad entry puts the whole vocabulary out of use.
  const std::optional<std::string> files[] = {std::nullopt, "not json", "[1]", R"({"families": "SOT", "chips": []})",
                                              R"({"families": ["SO("], "chips": ["0603"], "same": {}})"};
  for (const auto& file : files) {
    // Made anew in each round, so its destructor restores the data before the next file is
    // planted.
    Vocabulary vocabulary(file);
    EXPECT_TRUE(Check::packagesProblem()) << file.value_or("missing");
    // The family and chip steps are skipped: only letters and digits remain,
    // and bare digits are no package.
    EXPECT_EQ(Check::package("SOT-23"), "SOT23");
    EXPECT_EQ(Check::package("C_0603"), "C0603");
    EXPECT_FALSE(Check::isPackage("23"));
    EXPECT_FALSE(Check::isPackage("SOT23"));
  }
}

TEST(CheckPackages, GroupsGiveEveryRange) {
  Check::Pattern p("(a)|(b)");
  // The whole match comes first, then one entry per group. A group that took no part gives an
  // empty string, which keeps the later groups at their own index.
  EXPECT_EQ(Check::groups(p, "xb"), (std::vector<std::string>{"b", "", "b"}));
  EXPECT_FALSE(Check::groups(p, "xyz"));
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
  // Quantity is settled first: the first token like 2x or X3, else a bare number at the end when
  // other items stand before it. Then the first value and the first package are taken, and what is
  // left is joined by single blanks as the name. So 0603 0805 gives its last item away as quantity
  // 805, and in 10k 4k7 the second value ends up in the name.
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
    // Free text fills neither field: a reference such as R1 stays in the name.
    EXPECT_EQ(l.refs, "");
    EXPECT_EQ(l.mpn, "");
  }
}

TEST(CheckLines, TextRowsCountBlankLines) {
  Vocabulary vocabulary(testPackages);
  auto lines = Check::linesFromText("\r\n  \nR1 10k\r\n,,\nU1 LM358\n");
  ASSERT_EQ(lines.size(), 2u);
  // Rows are numbered as in the text, blank ones counted: two blank rows come before R1, and the
  // row of commas holds no item, so it gives no line but still moves U1 to row 5.
  EXPECT_EQ(lines[0].row, 3);
  EXPECT_EQ(lines[0].name, "R1");
  EXPECT_EQ(lines[1].row, 5);
  EXPECT_TRUE(Check::linesFromText("").empty());
  EXPECT_TRUE(Check::linesFromText(" \n\t").empty());
  // A quantity too large to read is used up and leaves the quantity absent.
  auto big = Check::linesFromText(std::string(400, '9') + "x R1 7");
  ASSERT_EQ(big.size(), 1u);
  // 400 nines are beyond the range of a double. The token still counts as the quantity token, so
  // the 7 at the end is not read as a quantity and stays in the name.
  EXPECT_EQ(big[0].qty, std::nullopt);
  EXPECT_EQ(big[0].name, "R1 7");
}

// ---- Reading tables

TEST(CheckLines, ReadsTableRows) {
  std::map<std::string, std::string> mapping = {{"Ref", "reference"}, {"Val", "value"}, {"Qty", "qty"},
                                                {"Maker", "maker"},   {"DNP", "dnp"},   {"Qty2", "qty"}};
  std::vector<std::vector<std::string>> rows = {
      {"Ref", "Val", "Qty", "Maker", "DNP"},
      {" R1, R2 ", "10k\t", "~10", "Acme", "", "extra", "cells"},
      {"C1", "100n", "ten"},
      {"U1"},
      {"", "", "", "", ""},
  };
  auto lines = Check::linesFromTable(rows, mapping);
  ASSERT_EQ(lines.size(), 4u);
  // The heading row is row 1, so data starts at row 2. Comparing whole lines also shows that the
  // maker and dnp columns, and the two cells beyond the headings, leave nothing in the line.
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
  // Unlike text, a table keeps its blank rows as empty lines. Rows shorter than the headings, as
  // for U1, leave their missing fields empty.
  EXPECT_EQ(lines[3], Line(5));

  // The rightmost column of a role decides, also when it leaves the quantity absent.
  auto twice = Check::linesFromTable({{"Qty", "Qty2", "Name"}, {"3", "", "x"}}, mapping);
  ASSERT_EQ(twice.size(), 1u);
  // Qty2 stands to the right of Qty and is blank, so the 3 already read is dropped rather than
  // kept as a fallback.
  EXPECT_EQ(twice[0].qty, std::nullopt);
  EXPECT_EQ(twice[0].name, "");  // "Name" is not in the mapping: skipped

  EXPECT_TRUE(Check::linesFromTable({{"Ref"}}, mapping).empty());
  EXPECT_TRUE(Check::linesFromTable({}, mapping).empty());
}

TEST(CheckLines, TablesAndColumnGuesses) {
  EXPECT_FALSE(Check::isTable({{"Part", "Qty"}}, {}));  // a single row
  EXPECT_TRUE(Check::isTable({{"Part", "Qty"}, {"R1", "2"}}, {}));
  // A second row is not enough: Part with Qty makes a table, Qty with Package does not, so the
  // headings decide too.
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
  EXPECT_EQ(Check::label(refsOnly), "R1, R2");
  EXPECT_EQ(Check::label(Line(3)), "");
  Line full(4);
  full.refs = "U1";
  full.value = "x";
  full.name = "Op amp";
  // The name goes before the value and the references, and the part number, once set, before the
  // name.
  EXPECT_EQ(Check::label(full), "Op amp");
  full.mpn = "LM358N";
  EXPECT_EQ(Check::label(full), "LM358N");

  Line valued(5);
  valued.value = "10k";
  valued.package = "R_0603";
  // The package is normalised here, R_0603 to 0603, and only accompanies a value: on its own it
  // gives no nickname.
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
  // Keys are lower-cased and lose their blanks, so Op amp and opamp meet under one key. The part
  // number's key comes first.
  EXPECT_EQ(Check::lineKeys(keyed), (std::vector<std::string>{"lm358n", "opamp"}));
  keyed.value = "10k";
  keyed.package = "C_0603_1608Metric";
  keyed.name = "--";
  // The value and the normalised package join into one key, and a name of dashes only has nothing
  // left to compare, so it gives no key instead of an empty one that other such lines would match.
  EXPECT_EQ(Check::lineKeys(keyed), (std::vector<std::string>{"lm358n", "10k0603"}));

  EXPECT_TRUE(Check::isDigits("0123"));
  EXPECT_FALSE(Check::isDigits(""));
  EXPECT_FALSE(Check::isDigits("12a"));
  EXPECT_FALSE(Check::isDigits("\u0661\u0662"));
}
