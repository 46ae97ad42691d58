// The supplier-document box on the receiving screen: reading pasted text,
// files and PDFs, the roles of a table's columns remembered per vendor, the
// grid of matches, and filling the arrived quantities and prices.
#include <gtest/gtest.h>

#include <filesystem>

#include <QCheckBox>
#include <QLabel>

#include "ReceiveFixture.h"
#include "app/widgets/ColumnMapping.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/PdfText.h"
#include "app/widgets/Ui.h"
#include "kit/MakePDF.h"
#include "kit/buy/Buy.h"
#include "kit/buy/Docs.h"

using namespace bc;
using namespace bc::app;

namespace {

class DocBoxTest : public test::ReceiveTest {
protected:
  // An order of 3 reels of 100 resistors (vendor part number VM-R10K), and
  // a part of the vendor's that is not on it.
  Packed reel = packed("Resistor 10k", 100, "VM-R10K");
  Packed other = packed("Capacitor 1u", 50, "VM-C1U");
  int64_t o = order("VM-17");
  int64_t l = line(o, reel, 3, 100);

  void SetUp() override {
    f.s->setCount(reel.part, shelf, 0, false);
    open();
  }
  std::optional<double> linePrice() { return Buy::orderLines(*f.s, o).front().price; }
};

TEST_F(DocBoxTest, FilledQuantitiesHaveThreeDecimalsHalvesAwayFromZero) {
  const std::pair<double, std::string> cases[] = {
      {2.5, "2.5"}, {1.0 / 3, "0.333"}, {2.0 / 3, "0.667"}, {0.0015, "0.002"}, {-0.0015, "-0.002"}, {250, "250"},
      {0.0004, "0"},
  };
  for (const auto& [qty, text] : cases) EXPECT_EQ(DocBox::arrivedText(qty), text) << qty;
}

TEST_F(DocBoxTest, FillingWritesArrivedTextsAndPricesAsOneChange) {
  struct Case {
    std::string unit;
    std::string doc;
    bool prices;
    QString arrived;
    std::optional<double> price; // per pack
  };
  const Case cases[] = {
      {"pieces", "SKU,Qty,Unit price\nVM-R10K,250,0.05\n", true, "2.5", 5},
      {"packs", "SKU,Qty,Unit price\nVM-R10K,250,0.05\n", true, "250", 0.05},
      {"pieces", "SKU,Qty,Unit price\nVM-R10K,33.3333333,0.05\n", true, "0.333", 5},
      {"pieces", "SKU,Qty,Unit price\nVM-R10K,150,0.05\nVM-R10K,100,0.04\n", true, "2.5", 4}, // summed, last price
      {"pieces", "SKU,Qty,Unit price\nVM-R10K,250,0.05\n", false, "2.5", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string label = c.unit + " " + c.doc;
    f.sql("UPDATE order_lines SET price = NULL");
    readTable(c.doc);
    chooseUnit(c.unit);
    if (box().pricesToggle()->isChecked() != c.prices) click(box().pricesToggle());
    ASSERT_TRUE(box().fillButton()->isEnabled()) << label;
    const size_t history = f.history();
    click(box().fillButton());

    EXPECT_EQ(cells(l).arrived->text(), c.arrived) << label;
    EXPECT_EQ(linePrice(), c.price) << label;
    EXPECT_EQ(f.historySince(history), c.price ? std::vector<std::string>{"change order_lines"}
                                               : std::vector<std::string>{})
        << label;
    EXPECT_EQ(box().message(), Ui::word("doc_filled", {{"lines", "1"}})) << label;
    EXPECT_TRUE(box().messageLabel()->isVisible());
    const auto saved = Docs::settings(*f.s, "Voltmere");
    ASSERT_TRUE(saved) << label;
    EXPECT_EQ(*saved, (DocSettings{{{"SKU", "vendor_pn"}, {"Qty", "qty"}, {"Unit price", "price"}}, c.unit})) << label;
  }
  // A filled quantity is put away like a typed one: 2.5 reels of 100.
  click(cells(l).putAway);
  EXPECT_EQ(lots(reel.part), (std::vector<double>{250}));
}

TEST_F(DocBoxTest, TheGridShowsEveryMatchAndOnlyOrderLinesEnableTheFill) {
  readTable("SKU,Qty\nVM-C1U,5\nZZ-404,1\nVM-C1U,\n");
  EXPECT_EQ(shown(0), (QStringList{"VM-C1U", "5", Ui::word("doc_not_in_order", {{"part", "Capacitor 1u"}}),
                                   Ui::word({"how", "vendor_pn"})}));
  EXPECT_EQ(shown(1), (QStringList{"ZZ-404", "1", "—", Ui::word({"how", "none"})}));
  EXPECT_EQ(shown(2).value(1), ""); // no quantity
  EXPECT_EQ(box().grid()->rowCount(), 3);
  EXPECT_FALSE(box().fillButton()->isEnabled());

  // In the order but without a quantity: the fill writes nothing, still
  // remembers the settings, and says so.
  readTable("SKU,Qty\nVM-R10K,\n");
  EXPECT_EQ(shown(0), (QStringList{"VM-R10K", "", "Resistor 10k", Ui::word({"how", "vendor_pn"})}));
  ASSERT_TRUE(box().fillButton()->isEnabled());
  click(box().fillButton());
  EXPECT_EQ(box().message(), Ui::word("doc_none"));
  EXPECT_EQ(cells(l).arrived->text(), "3");
  EXPECT_TRUE(Docs::settings(*f.s, "Voltmere"));

  // A role changed by the user matches again at once.
  ASSERT_EQ(box().columns()->columnCount(), 2);
  pick(box().columns()->picker(0), Ui::word({"targets", "skip"}));
  EXPECT_EQ(box().mapping().at("SKU"), "skip");
  EXPECT_EQ(box().grid()->rowCount(), 0); // no line has a text field left
  EXPECT_FALSE(box().fillButton()->isEnabled());
}

TEST_F(DocBoxTest, RememberedRolesApplyToTheSameHeadersOfTheVendorsNextTable) {
  // The first table: the code column is not guessed; the user gives it its
  // role, counts in packs and fills.
  readTable("Code,Amount\nVM-R10K,2\n");
  EXPECT_EQ(box().mapping(), (std::map<std::string, std::string>{{"Code", "skip"}, {"Amount", "qty"}}));
  pick(box().columns()->picker(0), Ui::word({"targets", "vendor_pn"}));
  chooseUnit("packs");
  click(box().fillButton());
  EXPECT_EQ(cells(l).arrived->text(), "2");

  struct Case {
    std::string doc;
    std::map<std::string, std::string> mapping;
    QStringList matched; // the grid's parts
  };
  const Case cases[] = {
      {"Code,Amount\nVM-R10K,1\n", {{"Code", "vendor_pn"}, {"Amount", "qty"}}, {"Resistor 10k"}},
      // Letter case counts (no text column is left: no line); headers not in
      // the document are not added.
      {"code,Qty\nVM-R10K,1\n", {{"code", "skip"}, {"Qty", "qty"}}, {}},
      // A remembered role beats the guess (of two columns of a role the later one reads).
      {"SKU,Code,Amount\nX,VM-R10K,1\n", {{"Code", "vendor_pn"}, {"SKU", "vendor_pn"}, {"Amount", "qty"}}, {"Resistor 10k"}},
  };
  for (const Case& c : cases) {
    chooseUnit("pieces");
    readTable(c.doc);
    EXPECT_EQ(box().mapping(), c.mapping) << c.doc;
    EXPECT_EQ(box().qtyIn(), "packs") << c.doc;
    EXPECT_TRUE(box().unitButton("packs")->isChecked()) << c.doc;
    EXPECT_EQ(box().columns()->picker(0)->value(), c.mapping.at(box().rows()[0][0])) << c.doc;
    QStringList matched;
    for (int i = 0; i < box().grid()->rowCount(); ++i) matched << shown(size_t(i)).value(2);
    EXPECT_EQ(matched, c.matched) << c.doc;
  }
}

TEST_F(DocBoxTest, AHeaderOnlyTableShowsNothingAndKeepsRolesAndUnit) {
  readTable("SKU,Qty\nVM-R10K,1\n");
  chooseUnit("packs");
  readTable("Something,Else\n");
  EXPECT_FALSE(box().results()->isVisible());
  EXPECT_EQ(box().rows().size(), 1u);
  EXPECT_EQ(box().mapping(), (std::map<std::string, std::string>{{"SKU", "vendor_pn"}, {"Qty", "qty"}}));
  EXPECT_EQ(box().qtyIn(), "packs");
  EXPECT_TRUE(box().matches().empty());
}

TEST_F(DocBoxTest, ARecognisedDocumentShowsItsKindAndCountsPieces) {
  readTable("SKU,Qty\nVM-R10K,1\n");
  chooseUnit("packs");
  readTable("Resistor 10K 0603\nSKU: VM-R10K\n250 $12.50\n");
  EXPECT_EQ(box().kind(), "tayda_email");
  EXPECT_TRUE(box().kindLabel()->isVisible());
  EXPECT_EQ(box().kindLabel()->text(),
            Ui::word("doc_read_as", {{"kind", Words::t({"doc_kinds", "tayda_email"})}}));
  EXPECT_TRUE(box().results()->isVisible());
  EXPECT_FALSE(box().columns()->isVisible());
  EXPECT_EQ(box().qtyIn(), "pieces");
  EXPECT_TRUE(box().rows().empty());
  EXPECT_EQ(box().mapping(), (std::map<std::string, std::string>{{"SKU", "vendor_pn"}, {"Qty", "qty"}}));
  click(box().fillButton());
  EXPECT_EQ(cells(l).arrived->text(), "2.5");
  // The roles saved are the last table's.
  EXPECT_EQ(*Docs::settings(*f.s, "Voltmere"),
            (DocSettings{{{"SKU", "vendor_pn"}, {"Qty", "qty"}}, "pieces"}));
}

TEST_F(DocBoxTest, AFailedFillKeepsTheStoreAndTheLastMessage) {
  readTable("SKU,Qty,Unit price\nVM-R10K,200,0.05\n");
  click(box().fillButton());
  const auto message = box().message();
  ASSERT_TRUE(message);
  f.sql("UPDATE order_lines SET price = NULL");
  f.s->db->exec("DELETE FROM meta WHERE key LIKE 'doc:%'");
  f.sql("CREATE TRIGGER refuse BEFORE UPDATE OF price ON order_lines BEGIN SELECT RAISE(ABORT, 'locked'); END");
  readTable("SKU,Qty,Unit price\nVM-R10K,100,0.05\n");
  EXPECT_FALSE(box().message());
  click(box().fillButton());
  ASSERT_TRUE(model.problem());
  EXPECT_EQ(model.problem()->rfind("locked", 0), 0u) << *model.problem();
  EXPECT_FALSE(box().message());
  EXPECT_EQ(cells(l).arrived->text(), "1"); // written before the price failed
  EXPECT_EQ(linePrice(), std::nullopt);
  EXPECT_FALSE(Docs::settings(*f.s, "Voltmere"));
}

TEST_F(DocBoxTest, TextAndScannedPdfs) {
  test::Scratch scratch;
  const std::string text = scratch.path("ack.pdf"), scan = scratch.path("scan.pdf"), junk = scratch.path("junk.pdf");
  test::writeFile(text, test::makePDF({{"Resistor 10K 0603", "SKU: VM-R10K", "250 $12.50"}}));
  test::writeFile(scan, test::makePDF({{"0 0 m 100 100 l S"}}, true));
  test::writeFile(junk, "Qty,Part\n");
  FilePanels::Fake panels;

  panels.answers = {QString::fromStdString(text)};
  click(box().pdfButton());
  ASSERT_EQ(panels.asked.size(), 1u);
  EXPECT_EQ(panels.asked[0].filters, FilePanels::pdfFiles());
  EXPECT_EQ(box().text(), "Resistor 10K 0603\nSKU: VM-R10K\n250 $12.50\n\n\f");
  EXPECT_EQ(box().kind(), "tayda_email");
  EXPECT_EQ(shown(0), (QStringList{"VM-R10K", "250", "Resistor 10k", Ui::word({"how", "vendor_pn"})}));

  for (const std::string& unreadable : {scan, junk}) {
    paste("pasted by hand");
    panels.answers = {QString::fromStdString(unreadable)};
    click(box().pdfButton());
    EXPECT_EQ(box().text(), "pasted by hand") << unreadable;
    EXPECT_EQ(box().message(), Ui::word("doc_pdf_unreadable")) << unreadable;
    EXPECT_TRUE(box().messageLabel()->isVisible()) << unreadable;
  }
  // Cancelled: nothing changes.
  click(box().pdfButton());
  EXPECT_EQ(box().text(), "pasted by hand");
}

TEST_F(DocBoxTest, ADocumentTooLargeToReadIsRefusedAndNothingIsFilledFromIt) {
  readTable("SKU,Qty\nVM-R10K,250\n");
  ASSERT_TRUE(box().fillButton()->isEnabled());
  const size_t history = f.history();

  // Pasted: one byte past the largest text. What the earlier text gave goes.
  std::string large = "SKU,Qty\n";
  while (large.size() <= Docs::largestText) large += "VM-R10K,250,a line of a table much longer than any real one\n";
  readTable(large);
  EXPECT_EQ(box().message(), Ui::word("doc_too_large"));
  EXPECT_TRUE(box().messageLabel()->isVisible());
  EXPECT_EQ(box().kind(), "table");
  EXPECT_TRUE(box().rows().empty());
  EXPECT_TRUE(box().matches().empty());
  EXPECT_EQ(box().grid()->rowCount(), 0);
  EXPECT_FALSE(box().fillButton()->isEnabled());
  EXPECT_EQ(box().text().size(), large.size()); // the pasted text stays for the user to cut down

  // Chosen as a text file or a PDF: the pasted text stays as it was.
  test::Scratch scratch;
  const std::string file = scratch.path("large.csv");
  test::writeFile(file, large);
  paste("pasted by hand");
  FilePanels::Fake panels;
  PdfText::Fake pdf;
  pdf.tooLarge.insert("/tmp/inflating.pdf");
  panels.answers = {QString::fromStdString(file)};
  click(box().chooseButton());
  EXPECT_EQ(box().text(), "pasted by hand");
  EXPECT_EQ(box().message(), Ui::word("doc_too_large"));
  // A file far past the limit (sparse: no disk taken) is refused as well.
  const std::string huge = scratch.path("huge.csv");
  test::writeFile(huge, "SKU,Qty\n");
  std::filesystem::resize_file(huge, 64u << 20);
  paste("pasted by hand");
  panels.answers = {QString::fromStdString(huge)};
  click(box().chooseButton());
  EXPECT_EQ(box().text(), "pasted by hand");
  EXPECT_EQ(box().message(), Ui::word("doc_too_large"));
  paste("pasted by hand");
  box().read(); // a text that reads clears the message
  EXPECT_FALSE(box().message());
  panels.answers = {"/tmp/inflating.pdf"};
  click(box().pdfButton());
  EXPECT_EQ(pdf.asked, (std::vector<std::string>{"/tmp/inflating.pdf"}));
  EXPECT_EQ(box().text(), "pasted by hand");
  EXPECT_EQ(box().message(), Ui::word("doc_too_large"));
  EXPECT_NE(Ui::word("doc_too_large"), Ui::word("doc_pdf_unreadable"));
  EXPECT_EQ(f.history(), history);
}

TEST_F(DocBoxTest, ATextFileIsLoadedAndRead) {
  test::Scratch scratch;
  const std::string file = scratch.path("delivery.csv");
  test::writeFile(file, "SKU;Qty\r\nVM-R10K;250\r\n");
  paste("earlier");
  FilePanels::Fake panels;
  panels.answers = {QString::fromStdString(scratch.path("missing.csv")), QString::fromStdString(file)};
  click(box().chooseButton());
  EXPECT_EQ(box().text(), "earlier"); // unreadable: nothing, no message
  EXPECT_FALSE(box().message());
  click(box().chooseButton());
  EXPECT_EQ(panels.asked.back().filters, FilePanels::tableFiles());
  EXPECT_EQ(box().rows(), (std::vector<std::vector<std::string>>{{"SKU", "Qty"}, {"VM-R10K", "250"}}));
  EXPECT_EQ(shown(0).value(2), "Resistor 10k");
}

TEST_F(DocBoxTest, ReadIsEnabledOnlyForTextAndReadsNothingByItself) {
  EXPECT_FALSE(box().readButton()->isEnabled());
  paste(" \n\t");
  EXPECT_FALSE(box().readButton()->isEnabled());
  box().paste()->setFocus();
  QTest::keyClicks(box().paste(), "SKU,Qty");
  EXPECT_TRUE(box().readButton()->isEnabled());
  EXPECT_TRUE(box().rows().empty());
}

class DocHookTest : public test::ReceiveTest {};

TEST_F(DocHookTest, TheLaunchDocumentIsReadOnceForTheFirstOrder) {
  test::Scratch scratch;
  const std::string file = scratch.path("doc.csv");
  test::writeFile(file, "SKU,Qty\nVM-R10K,250\n");
  test::ScopedEnv hook("BC_DOC", file);
  const auto reel = packed("Resistor 10k", 100, "VM-R10K");
  const int64_t a = order("A"), b = order("B");
  const int64_t la = line(a, reel, 3, 100);
  line(b, reel, 3, 100);
  open();
  EXPECT_EQ(view->order(), a);
  EXPECT_EQ(box().text(), "SKU,Qty\nVM-R10K,250\n");
  EXPECT_EQ(box().rows().size(), 2u);
  EXPECT_EQ(shown(0).value(2), "Resistor 10k");
  click(box().fillButton());
  EXPECT_EQ(cells(la).arrived->text(), "2.5");

  // Another order: what was read goes, the text stays, nothing is read again.
  pick(view->orderPicker(), ReceiveView::title(view->orders()[1]));
  EXPECT_TRUE(box().rows().empty());
  EXPECT_FALSE(box().message());
  EXPECT_EQ(box().text(), "SKU,Qty\nVM-R10K,250\n");
}

TEST_F(DocHookTest, AnUnreadableLaunchDocumentChangesNothing) {
  test::ScopedEnv hook("BC_DOC", "/nonexistent/doc.csv");
  line(order("A"), packed("Resistor 10k", 100), 1, 100);
  open();
  EXPECT_TRUE(view->order());
  EXPECT_EQ(box().text(), "");
  EXPECT_TRUE(box().rows().empty());
}

} // namespace
