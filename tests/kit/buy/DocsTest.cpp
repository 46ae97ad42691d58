// Reading vendor documents: line breaks, the three recognised layouts with
// their worked cases, the sample documents with every kind of line end, and
// table documents through column roles.
#include <gtest/gtest.h>

#include <ostream>

#include "kit/base/Files.h"
#include "kit/base/Table.h"
#include "kit/base/Text.h"
#include "kit/buy/Docs.h"
#include "TestFiles.h"
#include "Absent.h"

namespace bc {
// Readable failures.
void PrintTo(const DocLine& l, std::ostream* os) {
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
  auto text = Files::read((test::testFiles() / "docs" / name).string());
  EXPECT_TRUE(text) << name;
  return text.value_or("");
}

// The same text with other line ends (form feeds stay where they are).
std::string withLineEnds(const std::string& text, const std::string& end) { return Text::replaceAll(text, "\n", end); }

} // namespace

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
  EXPECT_EQ(Docs::groups(Docs::dkPrice(), "x 0.0123 0.12 and 1.00000 2.00"),
            (std::vector<std::string>{"0.0123 0.12", "0.0123", "0.12"}));
  Pattern either("(a)|(b)");
  EXPECT_EQ(Docs::groups(either, "b"), (std::vector<std::string>{"b", "", "b"}));
  // Unicode digits and spaces belong to \d and \s.
  EXPECT_EQ(Docs::groups(Docs::priceQty(), "\u0661.50\u00A0\u0662"),
            (std::vector<std::string>{"\u0661.50\u00A0\u0662", "\u0661.50", "\u0662"}));
}

TEST(Docs, WorkedCasesOfEachLayout) {
  const struct {
    const char* what;
    std::string text;
    std::string kind;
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
  EXPECT_EQ(kind, "tayda_email");
  EXPECT_EQ(lines, (Lines{{1, "\uFFFD", "", "Bad \uFFFD name", 2, 0.5}}));
}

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
    ASSERT_NE(text.find('\n'), std::string::npos);
    for (std::string end : {"\n", "\r\n", "\r", "\u2028"}) {
      auto [kind, lines] = Docs::recognize(withLineEnds(text, end));
      EXPECT_EQ(kind, s.kind) << s.file;
      EXPECT_EQ(lines, s.lines) << s.file << " with line end " << Text::replaceAll(end, "\r", "CR");
    }
  }
}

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

TEST(Docs, ReadTakesCellsThroughTheirRoles) {
  const std::map<std::string, std::string> mapping = {
      {"SKU", "vendor_pn"}, {"Part", "mpn"}, {"Item", "name"}, {"Qty", "qty"}, {"Price", "price"}, {"Other", "skip"}};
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
  EXPECT_EQ(Docs::read(rows, mapping), (Lines{{2, "A-1", "M1", "Resistor", 10, 12.5},
                                              {3, "A-2", "", "", 1234, 12.5},
                                              {4, "", "", "Cable", none, none},
                                              {5, "A-4", "", "", 2, 3},
                                              {6, "A-5", "", "", none, none},
                                              {8, "A-7", "", "", none, none}}));
  EXPECT_EQ(Docs::read({}, mapping), Lines{});
  EXPECT_EQ(Docs::read({rows.front()}, mapping), Lines{});
}

TEST(Docs, ReadLetsTheLaterColumnOfARoleWin) {
  const std::vector<std::vector<std::string>> rows = {
      {"Price", "Net", "Name", "Desc"},
      {"1.00", "2.00", "first", "second"},
      {"1.00", "", "first", ""},
  };
  const std::map<std::string, std::string> mapping = {
      {"Price", "price"}, {"Net", "price"}, {"Name", "name"}, {"Desc", "name"}};
  // Even an empty later cell stands: the second row has no name left and is dropped.
  EXPECT_EQ(Docs::read(rows, mapping), (Lines{{2, "", "", "second", none, 2}}));
}

TEST(Docs, SampleTableReadsThroughTheGuessedRoles) {
  Table::Rows rows = Table::readCSV(sample("table.csv"));
  ASSERT_EQ(rows.size(), 5u);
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
  EXPECT_EQ(Docs::read(rows, mapping), (Lines{{2, "ABC-1", "RC0603", "10K RESISTOR", 10, 0.0123},
                                              {3, "311-100NF-ND", "CC0603KRX7R9BB104", "CAP CER 100NF 50V, X7R", 1000, 0.045},
                                              {5, "", "", "Solder wick 2mm", 2, 12.5}}));
}
