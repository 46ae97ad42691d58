// Reading table files: decoding, splitting, numbers, names, units, paths,
// column guessing, file names and the import word file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "kit/base/Data.h"
#include "kit/base/Table.h"
#include "kit/base/Text.h"
#include "TestFiles.h"

using namespace bc;
using Rows = Table::Rows;

namespace {

// Takes integers so a test can write values such as 0x00 and 0xD8 directly. A plain literal with a
// zero in it would be cut there when turned into a std::string.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += char(c);
  return s;
}

// A text with every "@" made a zero byte.
std::string nul(std::string text) {
  // The parameter is a copy, so it is changed in place and keeps its length. An "@" cannot stand
  // for itself in text passed through here.
  for (char& c : text)
    if (c == '@') c = '\0';
  return text;
}

// One of the test files, read as the program reads it.
Rows readFile(const char* name) {
  // A file that does not read is only recorded as a failure. The function goes on with an empty
  // text, which gives no rows, so a caller must check the row count before it indexes.
  auto text = Table::readText(test::testFiles() / name);
  EXPECT_TRUE(text.has_value()) << name;
  return Table::readCSV(text.value_or(""));
}

// Writes each UTF-16 unit as two bytes and adds no byte order mark; tests that want one put it in
// front. "é" is the unit 0x00E9, so it gives E9 00 when little is true and 00 E9 otherwise. A
// character above U+FFFF takes two units, so four bytes.
std::string utf16(std::string_view text, bool little) {
  std::string out;
  for (char16_t u : Text::toUTF16(text)) {
    char hi = char(u >> 8), lo = char(u & 0xFF);
    out += little ? lo : hi;
    out += little ? hi : lo;
  }
  return out;
}

} // namespace

TEST(Table, Decoding) {
  // Chosen so that unmarked UTF-16 is not a trivial case. The text has 22 units: 19 have a zero
  // high byte, all but Ω and the two surrogates of the emoji, and one has a zero low byte, the
  // second surrogate 0xDE00. Detection must therefore put up with a stray zero on the wrong side.
  const std::string text = "Name;Qty\r\ncafé Ω 😀;5\n";
  struct Case {
    const char* what;
    // A std::string rather than a char pointer, since many inputs hold zero bytes that would
    // otherwise end them early.
    std::string in, expected;
  };
  // Some literals are split, as in "\xBF" "caf", because a hex escape swallows every hex digit
  // after it. The unmarked cases turn on counting zeros in byte pairs. "a@@ba@@b" has two of four
  // pairs with a zero on each side, so neither byte order wins. "a@bcdefg" has one of four, which
  // is too few. The big-endian text ending in "q" has 18 zeros on the high side and one on the low
  // side, and still counts as UTF-16.
  const Case cases[] = {
      {"empty", "", ""},
      {"utf-8", text, text},
      {"utf-8 with mark", "\xEF\xBB\xBF" + text, text},
      {"utf-8 mark only", "\xEF\xBB\xBF", ""},
      {"utf-8 mark, then Windows-1252", "\xEF\xBB\xBF" "caf\xE9", "café"},
      {"utf-16le with mark", "\xFF\xFE" + utf16(text, true), text},
      {"utf-16be with mark", "\xFE\xFF" + utf16(text, false), text},
      {"utf-16le mark only", "\xFF\xFE", ""},
      {"utf-16le without mark", utf16(text, true), text},
      {"utf-16be without mark", utf16(text, false), text},
      {"windows-1252", "caf\xE9 \x80 \x93x\x94", "café € “x”"},
      {"windows-1252 undefined byte", "a\x81z", "a\u0081z"},
      // Damaged UTF-16 keeps what it holds: a lone surrogate and an odd last
      // byte become replacement characters instead of emptying the text.
      {"utf-16le lone surrogate", "\xFF\xFE" + utf16("a", true) + bytes({0x00, 0xD8}) + utf16("b", true),
       "a\uFFFDb"},
      {"utf-16le odd length", "\xFF\xFE" + utf16("ab", true) + "x", "ab\uFFFD"},
      {"utf-16be surrogate pair", "\xFE\xFF" + bytes({0xD8, 0x3D, 0xDE, 0x00}), "😀"},
      // A zero byte is replaced like a damaged one, whatever the encoding.
      {"utf-8 zero byte", nul("Name,Qty\nR@1,5\n"), "Name,Qty\nR\uFFFD1,5\n"},
      {"utf-8 zero byte at an odd place", nul("ab@cd"), "ab\uFFFDcd"},
      {"utf-8 zero bytes", nul("@@x"), "\uFFFD\uFFFDx"},
      {"windows-1252 zero byte", nul("caf\xE9@"), "café\uFFFD"},
      {"utf-16le zero unit", "\xFF\xFE" + utf16("a", true) + nul("@@") + utf16("b", true), "a\uFFFDb"},
      {"utf-16be zero unit without mark", utf16("abcdefghijklmnop", false) + nul("@@") + utf16("q", false),
       "abcdefghijklmnop\uFFFDq"},
      // Unmarked UTF-16 needs zeros on one side of half the pairs and almost
      // none on the other; ASCII in UTF-16 is valid UTF-8 too.
      {"ascii in utf-16le without mark", utf16("Name,Qty\r\nR1,5\r\n", true), "Name,Qty\r\nR1,5\r\n"},
      {"ascii in utf-16be without mark", utf16("R1;5", false), "R1;5"},
      {"zeros on both sides", nul("a@@ba@@b"), "a\uFFFD\uFFFDba\uFFFD\uFFFDb"},
      {"zeros in too few pairs", nul("a@bcdefg"), "a\uFFFDbcdefg"},
  };
  for (const auto& c : cases) EXPECT_EQ(Table::decode(c.in), c.expected) << c.what;
  // The overload for raw bytes must decode as the string one does. The last byte, 0xE9, starts a
  // UTF-8 sequence that never ends, so the text falls back to Windows-1252.
  EXPECT_EQ(Table::decode(std::vector<uint8_t>{0x63, 0x61, 0x66, 0xE9}), "café");
}

TEST(Table, DecodingLongUTF16CrossesConverterChunks) {
  // Each round adds four units, of which "é" and the comma have a zero high byte. That is exactly
  // half the pairs, the least that unmarked detection accepts. Swapping either for a character
  // above U+00FF would make the two unmarked checks fail. The full text is 12000 units, or 24000
  // bytes.
  std::string text;
  // U+1F601: neither of its surrogates holds a zero byte, so the unmarked
  // text has zeros on the high side only.
  for (int i = 0; i < 3000; ++i) text += "😁é,";
  // Compared without printing: a mismatch would print megabytes.
  EXPECT_TRUE(Table::decode("\xFF\xFE" + utf16(text, true)) == text);
  EXPECT_TRUE(Table::decode(utf16(text, false)) == text);
  EXPECT_TRUE(Table::decode(utf16(text, true)) == text);
}

TEST(Table, ReadText) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("bc-table-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    // Binary mode keeps the platform from changing the 0x0A byte inside a UTF-16 unit. The inner
    // block closes the stream, so the data is on disk before it is read back.
    std::ofstream f(dir / "list.csv", std::ios::binary);
    f << "\xFF\xFE" << utf16("a;b\n", true);
  }
  // The result is decoded text, with the mark gone, and not the raw bytes of the file.
  EXPECT_EQ(Table::readText(dir / "list.csv"), "a;b\n");
  EXPECT_EQ(Table::readText(dir / "missing.csv"), std::nullopt);
  EXPECT_EQ(Table::readText(dir), std::nullopt);  // a folder does not read
  // The checks above do not stop the test when they fail, so the folder is removed then too.
  fs::remove_all(dir);
}

// The delimiter is the candidate found most often outside quotes in the first line. Ties go to
// comma, then semicolon, then tab, and a line with none of them gives a comma.
TEST(Table, Delimiter) {
  struct Case {
    std::string text;
    char expected;
  };
  const Case cases[] = {
      {"a;b,c;d", ';'},           // two against one
      {"a,b;c", ','},             // tie: comma first
      {"a;b\tc\td;e", ';'},       // tie: semicolon before tab
      {"x\ty", '\t'},
      {"abc", ','},
      {"", ','},
      {"\"a,b,c\";d", ';'},       // commas in quotes are not counted
      {"a;b\nc,d,e,f", ';'},      // only the first line counts
      {"a\r\nb", ','},
  };
  for (const auto& c : cases) EXPECT_EQ(Table::delimiter(c.text), c.expected) << c.text;
}

// The delimiter is worked out from the text itself, so the cases need no setting for it.
// "Name;Value" picks the semicolon, and "4,7k" in the next row then stays one field.
TEST(Table, ReadCSV) {
  struct Case {
    const char* what;
    std::string text;
    // Rows keep their own lengths and are not padded to the header. Code that reads a column by
    // index must check the size of the row first.
    Rows expected;
  };
  // Quotes may open and close anywhere in a field: in ab"c,d"e they only shield the comma, which
  // gives "abc,de". A quote left open takes the rest of the text, line ends included. CR LF
  // becomes a plain LF even inside quotes. A row is dropped when its fields hold nothing but white
  // space, while blanks around real content stay.
  const Case cases[] = {
      {"empty", "", {}},
      {"quoted delimiter", "a,\"b,c\",d", {{"a", "b,c", "d"}}},
      {"doubled quote", "\"say \"\"hi\"\"\",x", {{"say \"hi\"", "x"}}},
      {"line end in quotes", "\"a\nb\",c\nd,e", {{"a\nb", "c"}, {"d", "e"}}},
      {"CR inside quotes", "\"a\r\nb\"", {{"a\nb"}}},
      {"quotes in the middle", "ab\"c,d\"e", {{"abc,de"}}},
      {"CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"CR alone", "a,b\rc,d", {{"a", "b"}, {"c", "d"}}},
      {"no empty last row", "a\n", {{"a"}}},
      {"blank rows dropped", "a,b\n,,\n  \t \n\n \t, \nc,d", {{"a", "b"}, {"c", "d"}}},
      {"blanks kept", " a , b ", {{" a ", " b "}}},
      {"ragged rows", "a,b,c\nd\ne,f,g,h", {{"a", "b", "c"}, {"d"}, {"e", "f", "g", "h"}}},
      {"trailing delimiter", "a,b,\nc", {{"a", "b", ""}, {"c"}}},
      {"empty quoted last field", "a,\"\"", {{"a", ""}}},
      {"unclosed quote", "a,\"b\nc", {{"a", "b\nc"}}},
      {"byte order mark", "\xEF\xBB\xBFName;Qty\nR1;5", {{"Name", "Qty"}, {"R1", "5"}}},
      {"tabs", "a\tb c\td\n1\t2\t3", {{"a", "b c", "d"}, {"1", "2", "3"}}},
      {"semicolon keeps commas", "Name;Value\nR1;4,7k", {{"Name", "Value"}, {"R1", "4,7k"}}},
      {"quote only", "\"", {}},
      {"zero bytes", nul("R@1,\"a@\nb\"\n@,x"), {{"R\uFFFD1", "a\uFFFD\nb"}, {"\uFFFD", "x"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Table::readCSV(c.text), c.expected) << c.what;
}

TEST(Table, ReadNumber) {
  struct Case {
    std::string text;
    // Empty when the text is blank, which is not an error. Text that is present but not a number
    // throws instead, as the next test shows.
    std::optional<double> value;
    // Set when the number follows "~" or a word such as "ca." or "about". The mark does not change
    // the value.
    bool about;
  };
  // A comma followed by groups of exactly three digits separates thousands; otherwise a single
  // comma is the decimal sign. So "2,500" is 2500 but "2,50" is 2.5, and "1234,5" is 1234.5.
  const Case cases[] = {
      {"", std::nullopt, false},
      {"  \t\r\n", std::nullopt, false},
      {"12", 12, false},
      {" 12 ", 12, false},
      {"0", 0, false},
      {"007", 7, false},
      {"1,5", 1.5, false},
      {"1234,5", 1234.5, false},
      {"1,234", 1234, false},
      {"1,234,567", 1234567, false},
      {"2,500", 2500, false},
      {"2,50", 2.5, false},
      {"12.75", 12.75, false},
      {"~5", 5, true},
      {"~ 5", 5, true},
      {"ca. 5", 5, true},
      {"CA 5", 5, true},
      {"approx. 2,5", 2.5, true},
      {"Approx 3", 3, true},
      {"About 7", 7, true},
      {"about\u00A0" "7", 7, true},  // any white space after the word
      {"~1,000", 1000, true},
      // White space as the pattern's \s takes it, vertical tab and U+0085 too.
      {"about\v7", 7, true},
      {"ca.\u0085" "7", 7, true},
      {"0." + std::string(400, '0') + "1", 0, false},  // below the smallest double: zero
  };
  for (const auto& c : cases) {
    auto [value, about] = Table::readNumber(c.text);
    // Comparing doubles exactly is fine here, as the fractions used (.5 and .75) have exact binary
    // forms.
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(about, c.about) << c.text;
  }
}

TEST(Table, ReadNumberRefuses) {
  // Refused are mixed separators, signs, exponents, a point without digits on both sides, uneven
  // groups, trailing words and digits outside ASCII. "ca.5" fails although "ca. 5" reads, because
  // a word needs white space after it and "~" does not. 400 nines are too large for a double and
  // are refused, whereas a number too small for one reads as zero.
  const std::string refused[] = {"1,234.5", "1.234,5", "1 000", "-2",   "+2",     "1e3",  ".5",
                                 "5.",      "5 pcs",   "~",     "~ ",   "ca.5",   "about", "abc",
                                 "1,2,3",   "12,3456,7", "1..2", "ca.",  "~~5",   "1.2.3", "0x10",
                                 "inf",     "nan",     "١٢",    "１２",  "1٬234", "²",     std::string(400, '9')};
  for (const auto& text : refused) {
    try {
      Table::readNumber(text);
      // Reached only when nothing was thrown. An exception of another type is not caught below,
      // and it fails the test as well.
      ADD_FAILURE() << text << " read as a number";
    } catch (const Table::NotANumber& e) {
      EXPECT_EQ(e.text, text);
    }
  }
  // The error carries the input untrimmed.
  try {
    Table::readNumber("  5 pcs\t");
    ADD_FAILURE();
  } catch (const Table::NotANumber& e) {
    EXPECT_EQ(e.text, "  5 pcs\t");
    // The message must quote the input, so that whoever sees it can tell which cell was wrong.
    EXPECT_NE(std::string(e.what()).find("5 pcs"), std::string::npos);
  }
}

TEST(Table, Squash) {
  struct Case {
    std::string text, expected;
  };
  // Only letters and numeric characters stay, in lower case. Composing has to come before marks
  // are dropped: "e" with a combining accent first becomes "é" and survives, where the other order
  // would leave "cafe" and miss the precomposed spelling. "ẞ" becomes "ß" and not "ss", so this is
  // lower-casing and not case folding.
  const Case cases[] = {
      {"LM358-N", "lm358n"},
      {"10 µF", "10µf"},
      {"", ""},
      {"  -_/.,;", ""},
      {"ÄÖÜ Straße", "äöüstraße"},
      {"ẞ", "ß"},
      {"İ", "i"},                // the combining dot of the full lower case is a mark and goes
      {"Cafe\u0301", "café"},    // composed, so it squashes like the precomposed letter
      {"café", "café"},
      {"Ω 12½ ²", "ω12½²"},     // numeric characters stay
      {"R\u200B1", "r1"},        // format characters go
      {"Ⅻ", "ⅻ"},
      {"٣ Ohm", "٣ohm"},
      {"a\xFF" "b", "ab"},       // invalid bytes go
      {"😀x", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(Table::squash(c.text), c.expected) << c.text;
}

TEST(Table, ReadUnitAndPath) {
  // A blank unit means pieces, so a table without units can still be read.
  EXPECT_EQ(Table::readUnit(""), "piece");
  EXPECT_EQ(Table::readUnit("  "), "piece");
  EXPECT_EQ(Table::readUnit("-"), "piece");  // squashes to nothing
  EXPECT_EQ(Table::readUnit("Pcs."), "piece");
  EXPECT_EQ(Table::readUnit("m"), "metre");
  EXPECT_EQ(Table::readUnit("Meters"), "metre");
  EXPECT_EQ(Table::readUnit("g"), "gram");
  EXPECT_EQ(Table::readUnit("FEET"), "foot");
  EXPECT_EQ(Table::readUnit("mL"), "ml");
  EXPECT_EQ(Table::readUnit("cc"), "ml");
  EXPECT_EQ(Table::readUnit("LF"), "foot");
  // An unknown unit gives no value instead of falling back to "piece", so a caller can tell it
  // from a blank one.
  EXPECT_EQ(Table::readUnit("bags"), std::nullopt);

  struct Case {
    std::string text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"  ", {}},
      {"", {}},
      {"/A//B/", {"A", "B"}},
      {"A\\B>C", {"A", "B", "C"}},
      {"Shelf 1", {"Shelf 1"}},
      {"Cabinet › Drawer 2 / Bin 5", {"Cabinet", "Drawer 2", "Bin 5"}},
      {" A \u00A0/\u2003 B ", {"A", "B"}},
      {"A / / B", {"A", "B"}},
      {"Box  2", {"Box  2"}},
      {"\u00A0A", {"\u00A0A"}},  // only white space next to a separator goes
      {"A›", {"A"}},
      {"A/B\u00A0", {"A", "B\u00A0"}},  // trimming takes blanks, tabs and line ends only
      {"A\v/\u0085" "B\u2028>\fC", {"A", "B", "C"}},  // all White_Space goes with a separator
  };
  for (const auto& c : cases) EXPECT_EQ(Table::readPath(c.text), c.expected) << c.text;
}

TEST(Table, GuessColumns) {
  using Map = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    std::vector<std::string> headers;
    // The fields map the id of a custom field to its label, and a match is reported as "field:"
    // plus the id. The expected map goes from header to target, so equal headers share one entry.
    Map fields, expected;
  };
  // Labels and headers are compared squashed: "shelf life DAYS" and "Shelf Life (days)" both
  // become "shelflifedays". Each target or field goes to one column at most, and the rest get
  // "skip". A built-in target wins over a custom field with the same label. When "Qty" occurs
  // twice, its shared entry ends as "skip", so neither column is imported as a quantity.
  const Case cases[] = {
      {"duplicate aliases", {"Qty", "Quantity"}, {}, {{"Qty", "qty"}, {"Quantity", "skip"}}},
      {"custom field", {"Name", "Shelf Life (days)", "Colour"}, {{"shelf_life", "shelf life DAYS"}},
       {{"Name", "name"}, {"Shelf Life (days)", "field:shelf_life"}, {"Colour", "skip"}}},
      {"field taken once", {"Colour", "colour"}, {{"c", "Colour"}}, {{"Colour", "field:c"}, {"colour", "skip"}}},
      {"same header twice", {"Qty", "Note", "Qty"}, {}, {{"Qty", "skip"}, {"Note", "note"}}},
      {"target beats field", {"Value"}, {{"v", "Value"}}, {{"Value", "value"}}},
      {"nothing left after squashing", {"", "-", "#"}, {}, {{"", "skip"}, {"-", "skip"}, {"#", "skip"}}},
      // A label that squashes to nothing still equals a header that does.
      {"field without letters", {"#", "Qty", "-"}, {{"no", "No."}, {"hash", "#"}},
       {{"#", "field:hash"}, {"Qty", "qty"}, {"-", "skip"}}},
      {"vendor export",
       {"Index", "Quantity", "Part Number", "Manufacturer Part Number", "Description", "Customer Reference",
        "Available Quantity", "Backorder Quantity", "Unit Price", "Extended Price"},
       {},
       {{"Index", "skip"}, {"Quantity", "qty"}, {"Part Number", "mpn"}, {"Manufacturer Part Number", "skip"},
        {"Description", "name"}, {"Customer Reference", "skip"}, {"Available Quantity", "skip"},
        {"Backorder Quantity", "skip"}, {"Unit Price", "price"}, {"Extended Price", "skip"}}},
      {"parts list",
       {"Reference", "Value", "Footprint", "Qty", "DNP", "Manufacturer", "MPN", "LCSC Part #"},
       {},
       {{"Reference", "reference"}, {"Value", "value"}, {"Footprint", "package"}, {"Qty", "qty"}, {"DNP", "dnp"},
        {"Manufacturer", "maker"}, {"MPN", "mpn"}, {"LCSC Part #", "vendor_pn"}}},
      {"older parts lists",
       {"Ref", "Qnty", "Value", "PCB Footprint", "Mfr Part #", "MF", "Supplier 1", "Supplier Part", "DNS",
        "Price/Unit"},
       {},
       {{"Ref", "reference"}, {"Qnty", "qty"}, {"Value", "value"}, {"PCB Footprint", "package"},
        {"Mfr Part #", "mpn"}, {"MF", "maker"}, {"Supplier 1", "vendor"}, {"Supplier Part", "vendor_pn"},
        {"DNS", "dnp"}, {"Price/Unit", "price"}}},
      {"stock sheet",
       {"Part", "Mfr.", "Mfr. No", "Case", "Unit", "Min", "Notes", "Location", "In Stock", "Supplier", "SKU"},
       {},
       {{"Part", "name"}, {"Mfr.", "maker"}, {"Mfr. No", "mpn"}, {"Case", "package"}, {"Unit", "unit"},
        {"Min", "min"}, {"Notes", "note"}, {"Location", "place"}, {"In Stock", "qty"}, {"Supplier", "vendor"},
        {"SKU", "vendor_pn"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Table::guessColumns(c.headers, c.fields), c.expected) << c.what;
}

// Two words for a place joined by a separator, in either order and within
// one language, name the place column; so do a rack and a compartment.
TEST(Table, GuessColumnsOfPlaceWordPairs) {
  // The last rows mark the limits of the rule. "Regal/Shelf" and "Bin/Fach" mix German with
  // English, "Place/Place" repeats one word, and "Place/Qty" has only one word for a place. "Slot"
  // counts as half of a pair but not alone. "Box" pairs with words of both languages.
  const struct {
    const char* header;
    const char* target;
  } cases[] = {
      {"Place/Bin", "place"}, {"Bin / Place", "place"}, {"Shelf/Bin", "place"}, {"Location - Drawer", "place"},
      {"Box|Slot", "place"}, {"Compartment > Rack", "place"}, {"Rack", "place"}, {"compartment", "place"},
      {"Lagerort/Fach", "place"}, {"Fach / Lagerort", "place"}, {"Regal-Kiste", "place"}, {"Schublade/Box", "place"},
      {"Platz / Lagerplatz", "place"}, {"Regal/Shelf", "skip"}, {"Bin/Fach", "skip"}, {"Place/Place", "skip"},
      {"Place/Qty", "skip"}, {"Slot", "skip"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Table::guessColumns({c.header}, {}), (std::map<std::string, std::string>{{c.header, c.target}}))
        << c.header;
}

// Exports as programs and vendors write them, each a small file of our own.
TEST(Table, GuessColumnsOfRealExports) {
  using Map = std::map<std::string, std::string>;
  struct Case {
    const char* file;
    // Checks the decoding and the delimiter apart from the headers. With the wrong delimiter this
    // cell would hold more or less than its field.
    const char* firstCell;  // of the first data row, as decoded
    Map expected;
  };
  // What a header gets depends on its neighbours. "Description" is the name in most of these
  // files, but is skipped where "Device" already has that target. The empty header in the
  // semicolon file comes from the delimiter at the end of its line.
  const Case cases[] = {
      {"parts-list-grouped.csv",  // grouped by value, references joined
       "R1,R2",
       {{"Refs", "reference"}, {"Value", "value"}, {"Footprint", "package"}, {"Qty", "qty"}, {"DNP", "dnp"}}},
      {"parts-list-semicolons.csv",  // quoted, semicolons, a trailing one
       "2",
       {{"Qty", "qty"}, {"Value", "value"}, {"Device", "name"}, {"Package", "package"}, {"Parts", "reference"},
        {"Description", "skip"}, {"MF", "maker"}, {"MPN", "mpn"}, {"", "skip"}}},
      {"parts-list-numbered-sources.csv",  // first maker and supplier numbered
       "10k",
       {{"Comment", "value"}, {"Description", "name"}, {"Designator", "reference"}, {"Footprint", "package"},
        {"LibRef", "skip"}, {"Quantity", "qty"}, {"Manufacturer 1", "maker"}, {"Manufacturer Part Number 1", "mpn"},
        {"Supplier 1", "vendor"}, {"Supplier Part Number 1", "vendor_pn"}, {"Supplier Unit Price 1", "price"}}},
      {"parts-list-utf16-tabs.csv",  // UTF-16 with its mark, tab separated
       "1",
       {{"ID", "skip"}, {"Name", "name"}, {"Designator", "reference"}, {"Footprint", "package"},
        {"Quantity", "qty"}, {"Manufacturer Part", "mpn"}, {"Manufacturer", "maker"}, {"Supplier", "vendor"},
        {"Supplier Part", "vendor_pn"}, {"Price", "price"}}},
      {"parts-list-de.csv",  // German, Windows-1252; "Pos." is a line number
       "1",
       {{"Pos.", "skip"}, {"Anzahl", "qty"}, {"Referenz", "reference"}, {"Wert", "value"}, {"Gehäuse", "package"},
        {"Hersteller", "maker"}, {"Herst.-Nr.", "mpn"}, {"Nicht bestücken", "dnp"}}},
      {"cart-vendor.csv",  // a vendor's cart: its minimum order is no stock minimum
       "C000123",
       {{"LCSC Part Number", "vendor_pn"}, {"Manufacture Part Number", "mpn"}, {"Manufacturer", "maker"},
        {"Customer NO.", "skip"}, {"Package", "package"}, {"Description", "name"}, {"RoHS", "skip"},
        {"Order Qty.", "qty"}, {"Min\\Mult Order Qty.", "skip"}, {"Unit Price($)", "price"},
        {"Order Price($)", "skip"}}},
      {"cart-vendor-de.csv",
       "VM 10K",
       {{"Artikelnr.", "vendor_pn"}, {"Bezeichnung", "name"}, {"Hersteller", "maker"}, {"Herst.-Nr.", "mpn"},
        {"Menge", "qty"}, {"Einzelpreis", "price"}, {"Gesamtpreis", "skip"}}},
      {"order-export.csv",  // "#" squashes to nothing
       "1",
       {{"Index", "skip"}, {"Quantity", "qty"}, {"DK Part #", "vendor_pn"}, {"Mfr Part #", "mpn"},
        {"Description", "name"}, {"Customer Reference", "skip"}, {"Unit Price", "price"},
        {"Extended Price", "skip"}}},
      {"order-export-de.csv",
       "603-CR-1002",
       {{"Mouser-Nr.", "vendor_pn"}, {"Herst.-Nr.", "mpn"}, {"Hersteller", "maker"}, {"Beschreibung", "name"},
        {"Bestellmenge", "qty"}, {"Preis (EUR)", "price"}, {"Gesamt (EUR)", "skip"}}},
      {"stock-sheet.csv",  // two place words joined by a slash
       "Resistor",
       {{"Part", "name"}, {"Value", "value"}, {"Package", "package"}, {"Shelf/Bin", "place"}, {"On Hand", "qty"},
        {"Reorder Level", "min"}}},
      {"stock-sheet-de.csv",
       "Widerstand",
       {{"Bezeichnung", "name"}, {"Wert", "value"}, {"Gehäuse", "package"}, {"Regal/Fach", "place"},
        {"Bestand", "qty"}, {"Meldebestand", "min"}}},
  };
  for (const auto& c : cases) {
    Rows rows = readFile(c.file);
    // Must be a fatal check, because rows[0] and rows[1] are read next. A file that failed to read
    // ends up here with no rows, which also ends the loop for the files after it.
    ASSERT_GE(rows.size(), 2u) << c.file;
    EXPECT_EQ(rows[1][0], c.firstCell) << c.file;
    EXPECT_EQ(Table::guessColumns(rows[0], {}), c.expected) << c.file;
  }
}

TEST(Table, UnmarkedASCIIUTF16File) {
  // Follows a file through reading, decoding and splitting at once. Taken for UTF-8, its zero
  // bytes would turn into replacement characters between the letters.
  EXPECT_EQ(readFile("ascii-utf16le-unmarked.csv"), (Rows{{"Name", "Qty"}, {"R1", "5"}, {"C1", "12"}}));
}

TEST(Table, ImportWordsFile) {
  const auto& w = Table::words();
  // Together with the lookups below, equal sizes show that the file has no extra target that the
  // order does not name, as long as the order has no repeats.
  EXPECT_EQ(w.targets.size(), Table::targetOrder.size());
  for (auto target : Table::targetOrder) {
    auto it = w.targets.find(std::string(target));
    // Fatal, since the iterator is dereferenced on the next line.
    ASSERT_NE(it, w.targets.end()) << target;
    EXPECT_FALSE(it->second.empty()) << target;
  }
  // Blank units read as "piece", so the file has to know that name.
  EXPECT_TRUE(w.units.contains("piece"));
  // Aliases are compared with squashed input, so they must be squashed.
  for (const auto* group : {&w.units, &w.targets})
    for (const auto& [name, aliases] : *group)
      for (const auto& alias : aliases) EXPECT_EQ(Table::squash(alias), alias) << name;
  // A canonical unit name reads as itself.
  for (const auto& [unit, aliases] : w.units) EXPECT_EQ(Table::readUnit(unit), unit);
}

TEST(Table, BrokenImportWordsCountAsEmpty) {
  // In turn: no file, broken JSON, a list at the top, no targets, an alias that is a number, and
  // aliases given as a string instead of a list. One fault empties everything: in the last case
  // the units are well formed, yet "pcs" is unknown afterwards.
  const std::optional<std::string> files[] = {
      std::nullopt, "{", "[]", R"({"units": {"piece": ["pcs"]}})",
      R"({"units": {"piece": ["pcs", 3]}, "targets": {"qty": ["qty"]}})",
      R"({"units": {"piece": ["pcs"]}, "targets": {"qty": "qty"}})"};
  for (const auto& file : files) {
    // Replacing the data does not touch words that are already loaded, so each replacement is
    // followed by a reload.
    Data::replace("import-words.json", file);
    Table::reloadWords();
    EXPECT_EQ(Table::words(), Table::ImportWords{});
    // The default for a blank unit does not come from the file and holds without it.
    EXPECT_EQ(Table::readUnit(""), "piece");
    EXPECT_EQ(Table::readUnit("pcs"), std::nullopt);
    // Custom fields are matched without the word file, so they go on working while the built-in
    // targets are lost.
    EXPECT_EQ(Table::guessColumns({"Qty", "Colour"}, {{"c", "colour"}}),
              (std::map<std::string, std::string>{{"Qty", "skip"}, {"Colour", "field:c"}}));
  }
  // A target missing from the file has no aliases; units go by ascending name.
  Data::replace("import-words.json", R"({"units": {"b": ["x", "y"], "a": ["x"]}, "targets": {"note": ["qty"]}})");
  Table::reloadWords();
  // "x" is an alias of both units. "a" wins by name although "b" comes first in the file.
  EXPECT_EQ(Table::readUnit("X"), "a");
  EXPECT_EQ(Table::readUnit("y"), "b");
  EXPECT_EQ(Table::readUnit("b"), std::nullopt);  // only through its own aliases
  // The file decides what an alias means: "qty" is listed under "note" here, so the header follows
  // it.
  EXPECT_EQ(Table::guessColumns({"Qty"}, {}), (std::map<std::string, std::string>{{"Qty", "note"}}));
  // Restore first, then reload. The words are shared by the whole process, and in the other order
  // later tests could still see the replaced ones.
  Data::restore();
  Table::reloadWords();
}

TEST(Table, ImportWordsLoadOnceUnderConcurrentFirstUse) {
  // Earlier tests may have loaded the words already. Without this the threads would not meet at a
  // first use.
  Table::reloadWords();
  std::vector<std::thread> threads;
  // Sized before any thread starts and never grown, so each thread can write its own element
  // without a lock.
  std::vector<const Table::ImportWords*> seen(8);
  // The index is captured by value, because the loop changes its variable while threads are
  // running.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &Table::words(); });
  // Joining makes the writes of the threads visible here, so the pointers may be read only after
  // it.
  for (auto& t : threads) t.join();
  // Equal addresses mean that every thread was given the same object.
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(Table, SafeFileName) {
  struct Case {
    std::string text, expected;
  };
  // Each forbidden or control character becomes one "-", so "?" gives "-" and six of them give
  // six. Blanks and tabs at the ends go. A name that is empty or made only of dots becomes "file",
  // since "." and ".." name folders. Dots next to other text stay, but without slashes
  // "..-..-etc-passwd" is a single name. An invalid byte is replaced here, whereas squash drops
  // it.
  const Case cases[] = {
      {"a/b:c", "a-b-c"},
      {"  ", "file"},
      {"", "file"},
      {"?", "-"},
      {"\\*\"<>|", "------"},
      {" \tReceipt 12.pdf\t ", "Receipt 12.pdf"},
      {".", "file"},
      {"..", "file"},
      {" ... ", "file"},
      {"../../etc/passwd", "..-..-etc-passwd"},
      {"a\nb\rc\td\x7F" "e", "a-b-c-d-e"},
      {"a\u0085b", "a-b"},                  // a C1 control
      {"invoice\u202Efdp.exe", "invoice-fdp.exe"},  // a direction override would hide the real ending
      {"Ölfilter – März", "Ölfilter – März"},
      {"a\xFF", "a\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Table::safeFileName(c.text), c.expected) << c.text;
}

TEST(Table, DataURL) {
  // Gives the file name with its ending if such a data file exists, and no value otherwise.
  EXPECT_EQ(Table::dataURL("words", "json"), "words.json");
  EXPECT_EQ(Table::dataURL("import-words", "json"), "import-words.json");
  EXPECT_EQ(Table::dataURL("nothing", "json"), std::nullopt);
  // Replacing a file with no content makes it count as missing, although the real one is still
  // there.
  Data::replace("words.json", std::nullopt);
  EXPECT_EQ(Table::dataURL("words", "json"), std::nullopt);
  // The replacement is shared state and would otherwise reach the tests that run after this one.
  Data::restore();
}
