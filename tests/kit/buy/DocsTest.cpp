// Reading vendor documents: line breaks, the three recognised layouts with
// their worked cases, the sample documents with every kind of line end, and
// table documents through column roles.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <random>

#include "kit/base/Files.h"
#include "kit/base/Number.h"
#include "kit/base/Table.h"
#include "kit/base/Text.h"
#include "kit/buy/Docs.h"
#include "TestFiles.h"
#include "Absent.h"

namespace bc {
// Readable failures.
void PrintTo(const DocLine& l, std::ostream* os) {
  // An absent value prints as a dash, so it can be told from 0. std::to_string shows six decimals,
  // so two prices that differ further down look the same in a failure message though they compare
  // unequal.
  auto number = [](const std::optional<double>& v) { return v ? std::to_string(*v) : std::string("-"); };
  *os << "{" << l.row << ", \"" << l.vendorPN << "\", \"" << l.mpn << "\", \"" << l.name << "\", " << number(l.qty)
      << ", " << number(l.price) << "}";
}
} // namespace bc

using namespace bc;

namespace {

using test::none;
using Lines = std::vector<DocLine>;

std::string sample(const std::string& name) {
  // A helper that returns a value cannot use an ASSERT macro, so a file that is not found is
  // recorded as a failure and the caller goes on with an empty text.
  auto text = Files::read((test::testFiles() / "docs" / name).string());
  EXPECT_TRUE(text) << name;
  return text.value_or("");
}

// The same text with other line ends (form feeds stay where they are).
std::string withLineEnds(const std::string& text, const std::string& end) { return Text::replaceAll(text, "\n", end); }

} // namespace

// The result holds one entry more than there are breaks, so an empty text is one empty line and a
// break at the end adds an empty last line. White space within a line is kept. U+2027 differs from
// U+2028 only in its last UTF-8 byte, so it catches a splitter that compares just the first two.
TEST(Docs, LinesBreakAtEveryLineEndAndACarriageReturnLineFeedIsOne) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\r\n", {"a", ""}},
      {"a\fb\vc", {"a", "b", "c"}},
      {"a\u0085b\u2028c\u2029d", {"a", "b", "c", "d"}},
      {"a\u2027b", {"a\u2027b"}},  // not a line break
      {" x \t\n", {" x \t", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(Docs::lines(c.text), c.lines) << c.text;
}

TEST(Docs, GroupsOfTheFirstMatch) {
  EXPECT_EQ(Docs::groups(Docs::priceQty(), "nothing here"), none);
  // Entry 0 is the whole match and the groups follow. The text holds two price pairs, and only the
  // first is returned.
  EXPECT_EQ(Docs::groups(Docs::dkPrice(), "x 0.0123 0.12 and 1.00000 2.00"),
            (std::vector<std::string>{"0.0123 0.12", "0.0123", "0.12"}));
  // The first group takes no part when the second alternative matches. It still gets an empty
  // entry, so a group keeps its index whichever branch matched.
  Pattern either("(a)|(b)");
  EXPECT_EQ(Docs::groups(either, "b"), (std::vector<std::string>{"b", "", "b"}));
  // Unicode digits and spaces belong to \d and \s.
  EXPECT_EQ(Docs::groups(Docs::priceQty(), "\u0661.50\u00A0\u0662"),
            (std::vector<std::string>{"\u0661.50\u00A0\u0662", "\u0661.50", "\u0662"}));
}

// The third number of an acknowledgement's item line is the quantity: 7 3 2 1 reads as item 7 with
// quantity 2. The unit price is the first number of the price pair, so 0.0123 0.12 gives 0.0123.
// The row is the document's own item number here, while e-mails and invoices count their items
// from 1.
TEST(Docs, WorkedCasesOfEachLayout) {
  // An e-mail gives the amount for the whole line, so the price is amount / quantity rounded to 4
  // places: 1,000.10 / 4 = 250.025, 1.00 / 3 = 0.3333, and 1.00 / 32 = 0.03125 becomes 0.0313. A
  // quantity of 0 is kept but leaves the price absent, since there is nothing to divide by.
  const struct {
    const char* what;
    std::string text;
    // The kind is table whenever no layout fits, and then the lines are empty: such a text still
    // has to go through column roles.
    std::string kind;
    // Each line lists row, vendor number, maker's number, name, quantity and price. Arabic-Indic
    // digits satisfy \d but do not convert to a number, so a line holding them is still recognised
    // while the price made of them is absent.
    Lines lines;
  } cases[] = {
      // Acknowledgements.
      {"item with description, maker and price on later lines",
       "1 10 10 0 PART: ABC-1\nDESC: 10K RESISTOR TARIFF 85\nMFG : Some Maker / RC0603\n0.0123 0.12\n",
       "digikey_ack",
       {{1, "ABC-1", "RC0603", "10K RESISTOR", 10, 0.0123}}},
      {"an item block ends at the next item",
       "7 3 2 1 PART: BARE-1\n8 1 1 0 PART: FULL-2\nDESC: CAP MFG: Maker / C1 2.5000 2.50\n",
       "digikey_ack",
       {{7, "BARE-1", "", "", 2, none}, {8, "FULL-2", "C1", "CAP", 1, 2.5}}},
      {"description ends before a price on its line, or at the line end",
       "1 1 5 0 PART: A\n DESC:  LED RED \t0.3150 1.58\n2 1 1 0 PART: B\nDESC: WIRE 22AWG  \n",
       "digikey_ack",
       {{1, "A", "", "LED RED", 5, 0.315}, {2, "B", "", "WIRE 22AWG", 1, none}}},
      {"an item after a page break",
       "header\n1 1 1 0 PART: A\n\f2 4 4 0 PART: B\n1.0000 4.00\n",
       "digikey_ack",
       {{1, "A", "", "", 1, none}, {2, "B", "", "", 4, 1}}},
      {"the maker's number is looked for on its own line only, whatever ends the line",
       "1 1 1 0 PART: A\rMFG : Maker\r0.5 / WRONG\r",
       "digikey_ack",
       {{1, "A", "", "", 1, none}}},
      {"an item number beyond 64 bits names no line",
       "99999999999999999999 1 1 0 PART: BIG\n2 1 1 0 PART: OK\n",
       "digikey_ack",
       {{2, "OK", "", "", 1, none}}},
      {"item lines without PART: anywhere are no acknowledgement",
       "1 10 10 0 PART ABC\n",
       "table",
       {}},

      // E-mails.
      {"quantity and amount below the SKU line",
       "Resistor 10K\nSKU: R-10K\n4 $1,000.10\nLM358\nSKU: U-1\n3 1.00\nSticker\nSKU: S-0\n0 $0.00\n",
       "tayda_email",
       {{1, "R-10K", "", "Resistor 10K", 4, 250.025}, {2, "U-1", "", "LM358", 3, 0.3333}, {3, "S-0", "", "Sticker", 0, none}}},
      {"prices round to 4 places, halves away from zero",
       "Tiny\nSKU: T\n32 1.00\n",
       "tayda_email",
       {{1, "T", "", "Tiny", 32, 0.0313}}},
      {"one blank line may stand between; two may not",
       "A\nSKU: A-1\n \t\n2 $1.00\nB\nSKU: B-1\n\n\n5 $2.00\n",
       "tayda_email",
       {{1, "A-1", "", "A", 2, 0.5}, {2, "B-1", "", "B", none, none}}},
      {"the name is the nearest line above, even the last item's quantity",
       "SKU: FIRST\n1 1.00\nSKU: NEXT\n2 4.00\n",
       "tayda_email",
       {{1, "FIRST", "", "", 1, 1}, {2, "NEXT", "", "1 1.00", 2, 2}}},
      {"only the first line below that is not blank is asked",
       "X\nSKU: X-1\nsee below\n3 3.00\n",
       "tayda_email",
       {{1, "X-1", "", "X", none, none}, }},
      {"a carriage return and line feed is one line break",
       "Wire\r\nSKU: W-1\r\n\r\n3 1.00\r\n",
       "tayda_email",
       {{1, "W-1", "", "Wire", 3, 0.3333}}},
      {"an amount that does not convert gives no price",
       "Odd\nSKU: O-1\n3 \u0661\u0662.00\n",
       "tayda_email",
       {{1, "O-1", "", "Odd", 3, none}}},
      {"a SKU line without any quantity line is no e-mail",
       "Thing\nSKU: T-1\nnothing more\n",
       "table",
       {}},

      // Invoices.
      {"a part number broken over lines and a description over two",
       "SKU Name Price Qty\nABC-\n123\nResistor 10k\n0603 1%\n$1,234.50 2\n",
       "invoice_sku",
       {{1, "ABC-123", "", "Resistor 10k 0603 1%", 2, 1234.5}}},
      {"a one-word description joins the part number",
       "  SKU  Name  Price  Qty  \nXYZ-9\nCapacitor\n0.10 100\n",
       "invoice_sku",
       {{1, "XYZ-9Capacitor", "", "", 100, 0.1}}},
      {"Subtotal ends the reading in any letter case",
       "SKU Name Price Qty\nA\nfirst thing\n1.00 1\nsubTOTAL 1.00\nB\nsecond thing\n2.00 2\n",
       "invoice_sku",
       {{1, "A", "", "first thing", 1, 1}}},
      {"GRAND TOTAL ends it too; an item line without pending lines still counts",
       "SKU Name Price Qty\n1.50 3\nGRAND TOTAL 4.50\n2.00 2\n",
       "invoice_sku",
       {{1, "", "", "", 3, 1.5}}},
      {"pending lines at the end are dropped; a price that does not convert is absent",
       "intro\nSKU Name Price Qty\r\nP-1\r\nodd price\r\n\u0661.50 4\r\nleft over\r\n",
       "invoice_sku",
       {{1, "P-1", "", "odd price", 4, none}}},

      {"none of the layouts", "Qty,Part\n3,R1\n", "table", {}},
  };
  // In the invoice cases, lines are held back until one with a price and a quantity closes the
  // item. The leading ones without a space are joined into the part number, and the first one with
  // a space starts the description: ABC- and 123 give ABC-123, then the next two lines give the
  // name. That is why the single word Capacitor ends up in the part number.
  for (const auto& c : cases) {
    auto [kind, lines] = Docs::recognize(c.text);
    EXPECT_EQ(kind, c.kind) << c.what;
    EXPECT_EQ(lines, c.lines) << c.what;
  }
}

TEST(Docs, LayoutsAreTriedInTheirOrder) {
  // An invoice head and an e-mail's lines: the e-mail is tried first.
  EXPECT_EQ(Docs::recognize("SKU Name Price Qty\nX\nSKU: A\n2 1.00\n").first, "tayda_email");
  // An acknowledgement beats both.
  EXPECT_EQ(Docs::recognize("SKU Name Price Qty\nSKU: A\n2 1.00\n1 1 1 0 PART: Q\n").first, "digikey_ack");
  // Invalid UTF-8 reads as replacement characters, never stops a reader.
  auto [kind, lines] = Docs::recognize("Bad \xFF name\nSKU: \xC3\n2 1.00\n");
  // The broken byte after SKU: stands right before the line feed. It must become one replacement
  // character without swallowing that line feed, or the quantity line below would not be found and
  // the price 1.00 / 2 = 0.5 would be lost.
  EXPECT_EQ(kind, "tayda_email");
  EXPECT_EQ(lines, (Lines{{1, "\uFFFD", "", "Bad \uFFFD name", 2, 0.5}}));
}

// The expected lines are written once per file and must hold for every line end. The CSV sample is
// recognised as a table without lines; its rows are read in a later test, through column roles.
TEST(Docs, SampleDocumentsReadAlikeWithEveryLineEnd) {
  const struct {
    std::string file;
    std::string kind;
    Lines lines;
  } samples[] = {
      {"acknowledgement.txt",
       "digikey_ack",
       {{1, "ABC-1", "RC0603", "10K RESISTOR", 10, 0.0123},
        {2, "311-100NF-ND", "CC0603KRX7R9BB104", "CAP CER 100NF 50V X7R 0603", 1000, 0.045},
        {3, "LM358-XX", "", "", 0, none},
        {4, "LED-RED-3MM", "LTL-307EE", "LED RED CLEAR 3MM ROUND", 2, 0.315}}},
      {"email.txt",
       "tayda_email",
       {{1, "A-1234", "", "Resistor 10K 1/4W (100 pcs)", 10, 0.05},
        {2, "A-2001", "", "Ceramic capacitor 100nF", 4, 250.025},
        {3, "A-3003", "", "LM358 dual op amp", 3, 0.3333},
        {4, "A-4000", "", "Jumper wire set", none, none},
        {5, "A-9999", "", "Free sticker", 0, none}}},
      {"invoice.txt",
       "invoice_sku",
       {{1, "ABC-123", "", "Resistor 10k 0603 1%", 2, 1234.5},
        {2, "XYZ-9Capacitor", "", "", 100, 0.1},
        {3, "LED-R3", "", "LED red 3mm", 50, 0.05}}},
      {"table.csv", "table", {}},
  };
  for (const auto& s : samples) {
    std::string text = sample(s.file);
    // Without a line feed to replace, all four rounds would read the same text and prove nothing.
    // This also stops the test when the sample could not be read.
    ASSERT_NE(text.find('\n'), std::string::npos);
    for (std::string end : {"\n", "\r\n", "\r", "\u2028"}) {
      auto [kind, lines] = Docs::recognize(withLineEnds(text, end));
      EXPECT_EQ(kind, s.kind) << s.file;
      EXPECT_EQ(lines, s.lines) << s.file << " with line end " << Text::replaceAll(end, "\r", "CR");
    }
  }
}

// One column at most may supply the quantity. A header that holds the word shipped takes that role
// from the other quantity headers, which become skip, because what arrived counts and not what was
// ordered. A header that matches a custom field, such as Colour, is skipped as well.
TEST(Docs, GuessColumnsKeepsTheShippedQuantityAndOnlyRoles) {
  EXPECT_EQ(Docs::guessColumns({"Qty Ordered", "Qty Shipped", "Description"}, {}),
            (std::map<std::string, std::string>{{"Qty Ordered", "skip"}, {"Qty Shipped", "qty"}, {"Description", "name"}}));
  // "Unshipped" holds "shipped": the first such header is the quantity.
  EXPECT_EQ(Docs::guessColumns({"Quantity", "Unshipped", "Shipped"}, {}),
            (std::map<std::string, std::string>{{"Quantity", "skip"}, {"Unshipped", "qty"}, {"Shipped", "skip"}}));
  // Without a shipped column the guessed quantity stays; targets that are no
  // role (maker, value, place, custom fields) become "skip".
  EXPECT_EQ(Docs::guessColumns({"SKU", "MPN", "Manufacturer", "Value", "Location", "Qty", "Unit Price", "Colour"},
                               {{"colour", "Colour"}}),
            (std::map<std::string, std::string>{{"SKU", "vendor_pn"},
                                                {"MPN", "mpn"},
                                                {"Manufacturer", "skip"},
                                                {"Value", "skip"},
                                                {"Location", "skip"},
                                                {"Qty", "qty"},
                                                {"Unit Price", "price"},
                                                {"Colour", "skip"}}));
  EXPECT_EQ(Docs::guessColumns({}, {}), (std::map<std::string, std::string>{}));
}

// The first row names the columns and counts as row 1, so data starts at row 2. Dropped rows still
// count: row 7 has neither a number nor a name, and the line after it keeps row 8.
TEST(Docs, ReadTakesCellsThroughTheirRoles) {
  // A column can be ignored in two ways, by the role skip or by not being in the mapping at all;
  // Other and Unmapped cover both.
  const std::map<std::string, std::string> mapping = {
      {"SKU", "vendor_pn"}, {"Part", "mpn"}, {"Item", "name"}, {"Qty", "qty"}, {"Price", "price"}, {"Other", "skip"}};
  // The rows differ in length on purpose: a missing cell reads as empty or absent, and a cell
  // beyond the header has no role and is ignored.
  const std::vector<std::vector<std::string>> rows = {
      {"SKU", "Part", "Item", "Qty", "Price", "Other", "Unmapped"},
      {" A-1\t", "M1", " Resistor ", "~10", "$12.50", "x", "y"},
      {"A-2", "", "", "1,234", "12,50", "", ""},
      {"", "", "Cable", "", "1,234.50"},
      {"A-4", "", "", "2", "\u20AC 3", "", "", "beyond the header"},
      {"A-5", "", "", "abc", "\u00A3-1"},
      {"", "", "", "4", "1.00"},  // numbers only: dropped
      {"A-7"},
  };
  // A comma means different things in the two number columns: the quantity 1,234 is 1234, while
  // the price 12,50 is 12.5. Currency signs, blanks and a leading tilde are passed over. Text that
  // is no number, a negative price and a price with both a comma and a point leave the field
  // absent but keep the line.
  EXPECT_EQ(Docs::read(rows, mapping), (Lines{{2, "A-1", "M1", "Resistor", 10, 12.5},
                                              {3, "A-2", "", "", 1234, 12.5},
                                              {4, "", "", "Cable", none, none},
                                              {5, "A-4", "", "", 2, 3},
                                              {6, "A-5", "", "", none, none},
                                              {8, "A-7", "", "", none, none}}));
  // No rows at all and a header alone both give an empty result.
  EXPECT_EQ(Docs::read({}, mapping), Lines{});
  EXPECT_EQ(Docs::read({rows.front()}, mapping), Lines{});
}

TEST(Docs, ReadLetsTheLaterColumnOfARoleWin) {
  const std::vector<std::vector<std::string>> rows = {
      {"Price", "Net", "Name", "Desc"},
      {"1.00", "2.00", "first", "second"},
      {"1.00", "", "first", ""},
  };
  // Later means further right in the table, not later in this map. The map is sorted by header, so
  // walking it would visit Net before Price and end with 1.00; the expected 2 shows that the
  // columns are walked in table order.
  const std::map<std::string, std::string> mapping = {
      {"Price", "price"}, {"Net", "price"}, {"Name", "name"}, {"Desc", "name"}};
  // Even an empty later cell stands: the second row has no name left and is dropped.
  EXPECT_EQ(Docs::read(rows, mapping), (Lines{{2, "", "", "second", none, 2}}));
}

TEST(Docs, SampleTableReadsThroughTheGuessedRoles) {
  Table::Rows rows = Table::readCSV(sample("table.csv"));
  // A header and four rows. The check also protects the call to front below from an empty table
  // when the sample is not found.
  ASSERT_EQ(rows.size(), 5u);
  // The ordered quantity and the extended price sit next to the columns that are wanted, so the
  // guess has to leave both out.
  auto mapping = Docs::guessColumns(rows.front(), {});
  EXPECT_EQ(mapping, (std::map<std::string, std::string>{{"Index", "skip"},
                                                         {"Vendor Part Number", "vendor_pn"},
                                                         {"Manufacturer Part Number", "mpn"},
                                                         {"Description", "name"},
                                                         {"Manufacturer", "skip"},
                                                         {"Qty Ordered", "skip"},
                                                         {"Qty Shipped", "qty"},
                                                         {"Unit Price", "price"},
                                                         {"Extended Price", "skip"}}));
  // Row 4 yields no line, and the last one keeps row 5. The comma inside the capacitor's
  // description shows that a quoted cell was read as one.
  EXPECT_EQ(Docs::read(rows, mapping), (Lines{{2, "ABC-1", "RC0603", "10K RESISTOR", 10, 0.0123},
                                              {3, "311-100NF-ND", "CC0603KRX7R9BB104", "CAP CER 100NF 50V, X7R", 1000, 0.045},
                                              {5, "", "", "Solder wick 2mm", 2, 12.5}}));
}

// ---- Reading in time linear in the text ---------------------------------------------------

namespace {

// The expressions as the reader had them, plain and slow on some texts: the
// reader's own must read every document as these do.
struct PlainDocExpressions {
  // Groups 1, 3 and 5 are the ones used: item number, quantity and part number. \s also matches
  // line breaks, so a match can begin on empty lines before the item. In a long run of them, each
  // line start scans the rest of the run again, which makes the time grow with the square of its
  // length.
  Pattern dkItem{R"((?m)^\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+PART:\s*(\S+))"};
  // The text between MFG and the slash may not hold a line break, so the slash must be on the same
  // line. The white space after the slash has no such limit.
  Pattern dkMfg{R"(MFG\s*:\s*[^\n\r\x{0B}\x{0C}\x{85}\x{2028}\x{2029}/]*?/\s*(\S+))"};
  // The lazy group grows one character at a time until TARIFF, MFG:, a number with four or more
  // decimals, or the line end follows. At each blank the lookahead scans the whole run of blanks
  // ahead, so long runs are slow here too.
  Pattern dkDesc{R"((?m)DESC:\s*(.+?)(?=\s+TARIFF\b|\s+MFG\s*:|\s+\d+\.\d{4,}\s|\s*$))"};
  // Four or more decimals mark the unit price and exactly two the extended one. The pair must
  // stand together, so a lone number such as 12.50 is not taken for a price.
  Pattern dkPrice{R"((\d+\.\d{4,})\s+(\d+\.\d{2})\b)"};
  // Without (?m) the anchors mean the whole text, so this one and the two amount expressions are
  // asked about single lines.
  Pattern taydaSKU{R"(^\s*SKU:\s*(\S+)\s*$)"};
  // Quantity first, then amount; the invoice expression priceQty below has the same two parts the
  // other way round. In both, the amount needs a decimal point, so two plain integers match
  // neither.
  Pattern qtyAmount{R"(^\s*(\d+)\s+\$?([\d,]+\.\d+)\s*$)"};
  // The words may be separated by any white space, line breaks included, so a head spread over two
  // lines counts.
  Pattern invoiceHead{R"((?m)^\s*SKU\s+Name\s+Price\s+Qty\s*$)"};
  Pattern priceQty{R"(^\s*\$?([\d,]+\.\d+)\s+(\d+)\s*$)"};
};

const PlainDocExpressions& plainDocExpressions() {
  // The expressions are compiled once, on first use, and shared by the thousands of texts compared
  // below.
  static const PlainDocExpressions e;
  return e;
}

// The acknowledgement reader on the plain expressions, to show that an item
// whose match now begins after the empty lines before it reads alike.
Lines plainAcknowledgementLines(const std::string& text) {
  const PlainDocExpressions& e = plainDocExpressions();
  Lines out;
  // All items are found first, because the block of one item ends where the next one starts.
  auto items = e.dkItem.all(text);
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& g = items[i].groups;
    auto row = Number::readInteger(g[1]);
    // An item number past 64 bits yields no line, but its match stays in the list and still ends
    // the block of the item before it.
    if (!row) continue;
    size_t end = i + 1 < items.size() ? items[i + 1].start : text.size();
    // The searches below see this block only. An item without a maker, description or price
    // therefore leaves the field empty instead of borrowing it from the next item.
    std::string_view block = std::string_view(text).substr(items[i].start, end - items[i].start);
    DocLine line{*row, g[5], "", "", Number::readDouble(g[3]), std::nullopt};
    if (auto m = e.dkMfg.groups(block)) line.mpn = (*m)[1];
    if (auto d = e.dkDesc.groups(block)) line.name = Text::trimSpaces((*d)[1]);
    if (auto p = e.dkPrice.groups(block)) line.price = Number::readDouble((*p)[1]);
    out.push_back(std::move(line));
  }
  return out;
}

// Matches that may begin later, past white space only (the empty lines
// before an item or head), and are otherwise the same.
void expectSameMatchesBarTheirStart(const Pattern& plain, const Pattern& linear, const std::string& text,
                                    const std::string& what, size_t only = SIZE_MAX) {
  auto before = plain.all(text), now = linear.all(text);
  // The limit caps how many matches are compared; its default compares all of them. The invoice
  // head passes 1, so later heads may differ.
  before.resize(std::min(before.size(), only));
  now.resize(std::min(now.size(), only));
  // The loop indexes both lists by the same number, so their sizes must agree first. An ASSERT
  // leaves only this helper, and the caller goes on with its other checks.
  ASSERT_EQ(now.size(), before.size()) << what;
  for (size_t i = 0; i < now.size(); ++i) {
    const auto &b = before[i], &n = now[i];
    // Both matches must end at the same byte, whatever their starts.
    EXPECT_EQ(n.start + n.groups[0].size(), b.start + b.groups[0].size()) << what << " match " << i;
    // This has to be an ASSERT: if the new match began earlier, the unsigned difference in the
    // next check would wrap round to a huge length.
    ASSERT_GE(n.start, b.start) << what << " match " << i;
    EXPECT_EQ(Text::trimWhitespace(std::string_view(text).substr(b.start, n.start - b.start)), "") << what;
    // Group 0 is left out because it holds the leading white space, where the two may differ. The
    // captured groups must be equal.
    EXPECT_EQ(std::vector<std::string>(n.groups.begin() + 1, n.groups.end()),
              std::vector<std::string>(b.groups.begin() + 1, b.groups.end()))
        << what << " match " << i;
  }
}

// Everything the readers take from the expressions, on one text: the same
// groups, the same item blocks, the same lines.
void expectReadAsThePlainExpressionsRead(const std::string& input, const std::string& what) {
  // Broken bytes are replaced once, up front, so both sets of expressions work on the same string
  // and their offsets can be compared.
  const std::string text = Text::validUTF8(input);
  const PlainDocExpressions& e = plainDocExpressions();
  expectSameMatchesBarTheirStart(e.dkItem, Docs::dkItem(), text, what + " (item)");
  expectSameMatchesBarTheirStart(e.invoiceHead, Docs::invoiceHead(), text, what + " (head)", 1);
  // The maker's number: the same word after the same slash; the match may
  // begin at a later MFG before that slash.
  auto mfgBefore = e.dkMfg.groups(text), mfgNow = Docs::dkMfg().groups(text);
  // Both must agree on whether there is a match before either is dereferenced.
  ASSERT_EQ(mfgNow.has_value(), mfgBefore.has_value()) << what << " (MFG)";
  if (mfgNow) {
    EXPECT_EQ((*mfgNow)[1], (*mfgBefore)[1]) << what << " (MFG)";
  }
  EXPECT_EQ(Docs::dkDesc().groups(text), e.dkDesc.groups(text)) << what << " (DESC)";
  EXPECT_EQ(Docs::dkPrice().groups(text), e.dkPrice.groups(text)) << what << " (price)";
  // These three are compared line by line, on the lines as Docs::lines cuts them, since their
  // anchors stand for the start and end of the text they are given.
  for (const std::string& line : Docs::lines(text)) {
    EXPECT_EQ(Docs::taydaSKU().groups(line), e.taydaSKU.groups(line)) << what << " (SKU) " << line;
    EXPECT_EQ(Docs::qtyAmount().groups(line), e.qtyAmount.groups(line)) << what << " (amount) " << line;
    EXPECT_EQ(Docs::priceQty().groups(line), e.priceQty.groups(line)) << what << " (price, qty) " << line;
  }
  // Last the whole reader is compared, which also covers how text is cut into blocks. An
  // expression may match the same on a full text and still differ on a block.
  EXPECT_EQ(Docs::digikey(text), plainAcknowledgementLines(text)) << what;
}

// The folder is found by going three levels up from the test files, so moving either of them
// breaks this path.
std::filesystem::path docsFuzzSeeds() { return test::testFiles().parent_path().parent_path().parent_path() / "fuzz"; }

// Texts made of the pieces the expressions look for, many of them where
// the tries of one start could run into another's.
std::vector<std::string> docsPieceTexts(size_t count) {
  // Near misses stand beside the real words: TARIFFS must not end a description as TARIFF does,
  // MFG lacks its colon, and 12.50 has too few decimals for a unit price. A broken byte and
  // several kinds of white space and line ends are mixed in.
  const std::vector<std::string> pieces = {
      "1", "12", "0", "\u0663", ".", "0.1234", "12.50", "1.00", "0.0123", "3.14159", " ", "  ", "\t", "\u00A0",
      "\u3000", "\n", "\r\n", "\r", "\f", "\v", "\u0085", "\u2028", "\u2029", "MFG", "MFG:", "MFG :", ":", "/",
      " / ", "DESC:", "DESC: ", "TARIFF", "TARIFFS", "PART:", "PART: X-1", "x", "AB", "$", ",", "SKU", "SKU:",
      "SKU: A-1", "Name", "Price", "Qty", "SKU Name Price Qty", "SKU\tName\u00A0Price\nQty", " Price Qty",
      "1 10 10 0 PART: A", "2\t1\u30001 0 ", "DESC: R", "-", "\n\n", "   \n", "\xFF"};
  // The fixed seed and the plain remainder give the same texts with every standard library; the
  // library's distributions may differ between them. A failure named by its number can thus be
  // repeated.
  std::mt19937 random(39);
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) {
    std::string text;
    // Between 0 and 47 pieces, so an empty text can occur as well.
    const size_t n = random() % 48;
    for (size_t k = 0; k < n; ++k) text += pieces[random() % pieces.size()];
    out.push_back(std::move(text));
  }
  return out;
}

} // namespace

TEST(DocsLinear, TheExpressionsReadWhatThePlainOnesRead) {
  // The sample documents with every line end, the fuzzers' seeds (the long
  // ones cut, as the plain expressions take long over them), and texts of
  // the pieces the expressions look for.
  std::vector<std::pair<std::string, std::string>> texts;
  // The last line end puts two extra lines, one empty and one with a single blank, between the
  // sample's lines. That is where the two sets of expressions may start their matches at different
  // places.
  for (const char* file : {"acknowledgement.txt", "email.txt", "invoice.txt", "table.csv"})
    for (std::string end : {"\n", "\r\n", "\r", "\u2028", "\n\n \n"})
      texts.emplace_back(file, withLineEnds(sample(file), end));
  for (const char* folder : {"seeds", "docs-seeds"})
    for (const auto& entry : std::filesystem::directory_iterator(docsFuzzSeeds() / folder)) {
      auto bytes = Files::read(entry.path().string());
      ASSERT_TRUE(bytes) << entry.path();
      // The cut counts bytes and may split a character; the comparison repairs the text before it
      // matches anything.
      texts.emplace_back(entry.path().filename().string(), bytes->substr(0, 2048));
    }
  // The samples alone give 4 x 5 = 20 texts, so at least six seeds must have been found. This
  // keeps an almost empty seed folder from passing unnoticed.
  ASSERT_GT(texts.size(), 25u);
  size_t i = 0;
  for (std::string& text : docsPieceTexts(3000)) texts.emplace_back("pieces " + std::to_string(i++), std::move(text));
  for (const auto& [what, text] : texts) {
    expectReadAsThePlainExpressionsRead(text, what);
    // This also sees failures of an ASSERT inside the helpers, which ends only the helper itself
    // and not this loop.
    if (::testing::Test::HasFailure()) break;  // one text is enough to see what differs
  }
}

namespace {

// Seconds one call takes: a guard against a reader that runs away, far
// above what a linear read takes even in a sanitizer build on a busy machine.
template <typename Call>
double docsSecondsOf(Call call) {
  // A steady clock does not jump when the system time is changed, so the difference cannot come
  // out negative or inflated.
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr double kDocsHangGuard = 10;

} // namespace

TEST(DocsLinear, TextsThatTookMinutesReadAsBeforeAtOnce) {
  // The fuzzer's seeds of texts the plain expressions took seconds to
  // minutes over (64 KB of line feeds alone: 157 s), with what they read
  // there. The empty lines end in a line that names what the item line and
  // the invoice head need, so that both are asked.
  const std::string blanks(65536, ' '), digits(65536, '7');
  // A description ends at MFG: only if white space stands before it. This run has none, so all
  // 64,000 characters are the name, and as no slash follows, the maker's number stays empty.
  std::string mfg;
  for (int i = 0; i < 16000; ++i) mfg += "MFG:";
  const struct {
    const char* file;
    std::string kind;
    Lines lines;
  } seeds[] = {
      {"blank-lines.txt", "table", {}},
      {"lines-of-three-blanks.txt", "table", {}},
      {"desc-of-blanks.txt", "digikey_ack", {{1, "ABC-1", "", "A" + blanks + "B", 10, none}}},
      {"desc-of-digits.txt", "digikey_ack", {{1, "ABC-1", "", digits, 10, none}}},
      {"desc-of-mfg.txt", "digikey_ack", {{1, "ABC-1", "", mfg, 10, none}}},
      {"invoice-after-blank-lines.txt", "invoice_sku", {{1, "A-1", "", "Resistor 10k", 5, 0.1}}},
  };
  for (const auto& s : seeds) {
    // The file is read before the clock starts, so only the recognising is timed.
    auto text = Files::read((docsFuzzSeeds() / "docs-seeds" / s.file).string());
    ASSERT_TRUE(text) << s.file;
    std::pair<std::string, Lines> read;
    EXPECT_LT(docsSecondsOf([&] { read = Docs::recognize(*text); }), kDocsHangGuard) << s.file;
    EXPECT_EQ(read.first, s.kind) << s.file;
    EXPECT_EQ(read.second, s.lines) << s.file;
  }
}

// The loop adds whole numbered items and tests the size before it adds one, so the text never
// passes the limit. The item number appears three times in each, so items grow slowly as the count
// rises.
TEST(DocsLinear, ADocumentOfTheLargestSizeIsReadAndALargerOneRefusedUnread) {
  // Acknowledgement items up to just below the largest size.
  std::string text = "ORDER ACKNOWLEDGEMENT\n";
  std::string item;
  int64_t items = 0;
  for (;;) {
    const std::string n = Number::integer(items + 1);
    item = n + " 10 10 0 PART: P-" + n + "\nDESC: RES 10K 0603 1% TARIFF 85\nMFG : Maker / RC-" + n + "\n0.0123 0.12\n";
    if (text.size() + item.size() > Docs::largestText) break;
    text += item;
    ++items;
  }
  // The loop stops when the next item would not fit, so the space left is smaller than one item.
  // The check makes sure that the text really comes close to the limit.
  ASSERT_GT(text.size(), Docs::largestText - 200);
  std::pair<std::string, Lines> read;
  EXPECT_LT(docsSecondsOf([&] { read = Docs::recognize(text); }), kDocsHangGuard);
  EXPECT_EQ(read.first, "digikey_ack");
  // The count comes first because the next check reads the last line, which needs a list that is
  // not empty.
  ASSERT_EQ(int64_t(read.second.size()), items);
  // Checking the last item shows that the reader got to the end of the text.
  EXPECT_EQ(read.second.back(), (DocLine{items, "P-" + Number::integer(items), "RC-" + Number::integer(items),
                                         "RES 10K 0603 1%", 10, 0.0123}));

  // One byte more, or twenty megabytes of line feeds, is refused before
  // anything is read.
  for (const std::string& large : {text + std::string(Docs::largestText + 1 - text.size(), '\n'),
                                   std::string(20 << 20, '\n')}) {
    // The first text is padded with line feeds to exactly one byte over the limit, the second is
    // far larger. Both must really be over it, or the expected exception would prove nothing.
    ASSERT_GT(large.size(), Docs::largestText);
    EXPECT_LT(docsSecondsOf([&] { EXPECT_THROW(Docs::recognize(large), Docs::TooLarge); }), kDocsHangGuard);
  }
  // Catching the error as SQLError shows that code handling only that type also gets the refusal
  // and its message. The failure after the call is needed because a text that was read without an
  // exception would otherwise pass.
  try {
    Docs::recognize(std::string(Docs::largestText + 1, 'x'));
    ADD_FAILURE() << "a text past the largest size was read";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, "the document is too large to read");
  }
}

TEST(DocsLinear, LongRunsOfBlanksAndDigitsStillMatch) {
  // Runs of some 300,000 blanks or digits where the expressions repeat a
  // class: the plain forms gave up over such runs and read no match.
  const std::string blanks(300000, ' '), digits(300000, '4');
  // In the case with many decimals, the expected price is made from the first 30 of the 300,000
  // digits. A double holds about 17 significant digits, so the rest cannot change the value. In
  // the e-mail case the blanks around the SKU must not become part of it, while those between LED
  // and RED do belong to the name.
  const struct {
    const char* what;
    std::string text;
    std::string kind;
    Lines lines;
  } cases[] = {
      {"blanks before the vendor's number", "1 10 10 0 PART:" + blanks + "ABC-1\n", "digikey_ack",
       {{1, "ABC-1", "", "", 10, none}}},
      {"blanks before the maker's number and the extended price, digits in the description",
       "1 1 1 0 PART: A\nMFG : Maker /" + blanks + "RC0603\nDESC: " + digits + " TARIFF\n0.0123" + blanks + "0.12\n",
       "digikey_ack", {{1, "A", "RC0603", digits, 1, 0.0123}}},
      {"a description after blanks, and blanks within it",
       "1 1 1 0 PART: A\nDESC:" + blanks + "LED" + blanks + "RED\n", "digikey_ack",
       {{1, "A", "", "LED" + blanks + "RED", 1, none}}},
      {"a unit price of many decimals", "1 1 1 0 PART: A\n1." + digits + " 2.00\n", "digikey_ack",
       {{1, "A", "", "", 1, std::stod("1." + digits.substr(0, 30))}}},
      {"blanks after an e-mail's SKU", "Wire\nSKU:" + blanks + "W-1" + blanks + "\n3 1.00\n", "tayda_email",
       {{1, "W-1", "", "Wire", 3, 0.3333}}},
      {"blanks after an invoice's head", "SKU Name Price Qty" + blanks + "\nA-1\nThing one\n0.10 5\n", "invoice_sku",
       {{1, "A-1", "", "Thing one", 5, 0.1}}},
  };
  for (const auto& c : cases) {
    // The result is declared outside the timed call so that it can still be compared afterwards.
    std::pair<std::string, Lines> read;
    EXPECT_LT(docsSecondsOf([&] { read = Docs::recognize(c.text); }), kDocsHangGuard) << c.what;
    EXPECT_EQ(read.first, c.kind) << c.what;
    EXPECT_EQ(read.second, c.lines) << c.what;
  }
}
