// The pieces several screens share: the column mapping, the paste box, the
// panels' table and PDF filters and several files at once, the ask seam,
// the PDF text seam, and the shared texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "AppTest.h"
#include "app/model/Model.h"
#include "app/widgets/Ask.h"
#include "app/widgets/ColumnMapping.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/PasteBox.h"
#include "app/widgets/PdfText.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"
#include "kit/store/Store.h"

using namespace bc;
using namespace bc::app;

namespace {

// The order matters: a picker's index follows it, so index 2 is "gram", which the grid test relies
// on when it emits a choice by number.
std::vector<KeyCombo::Entry> roles() { return wordEntries("units", {"piece", "metre", "gram"}); }

TEST(ColumnMapping, GridShowsHeadersSamplesAndRolesByHeader) {
  QWidget screen;
  // Made with new and handed to the screen as its parent, so the screen deletes it at the end of
  // the test.
  auto* mapping = new ColumnMapping(ColumnMapping::Shape::grid, &screen);
  std::vector<std::pair<std::string, std::string>> picked;
  // A pick is reported by header and role, with no column number, so two columns under one header
  // give the same report.
  mapping->onPicked([&](const std::string& h, const std::string& r) { picked.emplace_back(h, r); });
  mapping->setTitles({"Column", "Sample", "Holds"});
  mapping->setRoles(roles());
  // Sets what a picker shows for a header missing from the mapping. Here that is both "Qty"
  // columns, since the mapping below names just "Name" and "Note".
  mapping->setAbsentRole("piece");
  // Two columns headed "Qty"; a second row shorter than the first.
  mapping->setColumns({"Name", "Qty", "Qty", "Note"}, {"R1", "5"});
  // "field:gone" is not among the roles. Its picker can show no choice, yet the mapping must keep
  // the value, or merely displaying a table would lose a stored assignment.
  mapping->setMapping({{"Name", "metre"}, {"Note", "field:gone"}});
  screen.show();

  ASSERT_EQ(mapping->columnCount(), 4);
  EXPECT_EQ(mapping->picker(0)->currentText(), Ui::word({"units", "metre"}));
  EXPECT_EQ(mapping->picker(1)->currentText(), Ui::word({"units", "piece"})) << "no entry: the absent role";
  EXPECT_EQ(mapping->picker(3)->currentIndex(), -1) << "a role no entry stands for shows no choice";
  EXPECT_EQ(mapping->mapping().at("Note"), "field:gone") << "and stays";
  EXPECT_EQ(mapping->picker(0)->width(), 220);
  // Headers, titles and samples are all plain labels, so their texts are gathered together and
  // searched without regard to position.
  QStringList samples;
  for (QLabel* label : mapping->findChildren<QLabel*>()) samples << label->text();
  EXPECT_TRUE(samples.contains("R1") && samples.contains("5") && samples.contains("Sample"));

  // Emitting activated stands in for a user's choice but does not move the combo box itself, so
  // the role has to come from the index passed along. The mapping is keyed by header: one pick on
  // column 2 gives one callback, one entry for "Qty", and a new choice in column 1 as well.
  Q_EMIT mapping->picker(2)->activated(2); // "gram" for the second "Qty"
  EXPECT_EQ(picked, (std::vector<std::pair<std::string, std::string>>{{"Qty", "gram"}}));
  EXPECT_EQ(mapping->mapping().at("Qty"), "gram");
  EXPECT_EQ(mapping->picker(1)->currentText(), Ui::word({"units", "gram"})) << "both columns of the header";

  // The same table again keeps the pickers; a narrower one drops the rest.
  KeyCombo* first = mapping->picker(0);
  // Comparing pointers shows that the picker was kept, not replaced by an equal one.
  mapping->setColumns({"Name", "Qty", "Qty", "Note"}, {"R1", "5"});
  EXPECT_EQ(mapping->picker(0), first);
  // Going from four columns to one keeps picker 0 even though its header changes from "Name" to
  // "Part". An index past the last column then gives null. The samples may be left out.
  mapping->setColumns({"Part"});
  EXPECT_EQ(mapping->columnCount(), 1);
  EXPECT_EQ(mapping->picker(0), first);
  EXPECT_EQ(mapping->picker(1), nullptr);
}

TEST(ColumnMapping, StripPutsEachHeaderAboveItsPicker) {
  QWidget screen;
  auto* mapping = new ColumnMapping(ColumnMapping::Shape::strip, &screen);
  mapping->setRoles(roles());
  mapping->setColumns({"SKU", "Qty"});
  mapping->setMapping({{"SKU", "gram"}});
  screen.resize(600, 200);
  // The positions compared below exist only once the layout has run, hence the show and the turn
  // of the event loop.
  screen.show();
  test::pump();
  KeyCombo* sku = mapping->picker(0);
  EXPECT_EQ(sku->width(), 150);
  EXPECT_EQ(sku->currentText(), Ui::word({"units", "gram"}));
  // No absent role was set here, so the default "skip" applies, although roles() has no such
  // entry.
  EXPECT_EQ(mapping->picker(1)->value(), "skip") << "a header without an entry: skip";
  // Global coordinates make the two comparable whatever widgets the pickers sit in.
  EXPECT_GT(mapping->picker(1)->mapToGlobal(QPoint()).x(), sku->mapToGlobal(QPoint()).x()) << "side by side";
}

TEST(PasteBox, PlainTextPlaceholderAndBlank) {
  PasteBox box("Paste a parts list", 90);
  EXPECT_EQ(box.placeholderText(), "Paste a parts list");
  EXPECT_EQ(box.height(), 90);
  // Tab leaves the box for the next field instead of being typed into the text.
  EXPECT_TRUE(box.tabChangesFocus());
  EXPECT_TRUE(box.isBlank());
  // Blank means nothing but whitespace: spaces, tabs and line ends do not count as content.
  box.setText(" \n\t\n");
  EXPECT_TRUE(box.isBlank());
  box.setText("R1, 10k\nC1, 100n\n");
  EXPECT_FALSE(box.isBlank());
  // The text comes back untrimmed, with its last line end still there.
  EXPECT_EQ(box.text(), "R1, 10k\nC1, 100n\n") << "as typed";
}

TEST(FilePanels, TableAndPdfFiltersAndSeveralFiles) {
  const QStringList tables = FilePanels::tableFiles();
  ASSERT_EQ(tables.size(), 4);
  // The first filter takes in all the table extensions at once, an upper-case one included. The
  // check for "*.pdf" below looks through all four filters joined.
  for (const char* ext : {"*.csv", "*.tsv", "*.txt", "*.CSV"}) EXPECT_TRUE(tables[0].contains(ext)) << ext;
  EXPECT_FALSE(tables.join(' ').contains("*.pdf"));
  EXPECT_TRUE(tables[0].startsWith(Ui::word({"file_types", "tables"})));
  EXPECT_TRUE(FilePanels::pdfFiles().front().contains("*.pdf"));
  // Each type must have a wording of its own, different from its dotted key such as
  // "file_types.csv".
  for (const char* type : {"tables", "csv", "tsv", "text", "pdf"})
    EXPECT_NE(Words::t({"file_types", type}), std::string("file_types.") + type);

  FilePanels::Fake panels;
  // Answers are used up in order, one for each call: a list of two files, then a cancel. The third
  // call finds the queue empty and gets nullopt too.
  panels.lists = {QStringList{"/tmp/a.pdf", "/tmp/b.jpg"}, std::nullopt};
  EXPECT_EQ(FilePanels::openFiles(nullptr), (QStringList{"/tmp/a.pdf", "/tmp/b.jpg"}));
  EXPECT_EQ(FilePanels::openFiles(nullptr, tables), std::nullopt) << "cancelled";
  EXPECT_EQ(FilePanels::openFiles(nullptr), std::nullopt) << "nothing queued: cancelled";
  // Calls are recorded even when they end as cancelled, with the kind and filters they were made
  // with. Entry 1 is the call that passed the table filters.
  ASSERT_EQ(panels.asked.size(), 3u);
  EXPECT_EQ(panels.asked[1].kind, FilePanels::Kind::openFiles);
  EXPECT_EQ(panels.asked[1].filters, tables);
}

TEST(Ask, TheFakeAnswersAndRecords) {
  Model model(Store::create(":memory:", "ann", "Acme"), ":memory:");
  Ask::Fake ask;
  ask.answers = {true, false};
  int built = 0;
  const Ask::Question question{"Build", "Two lines are short: R1, C1", "Build"};
  // Three questions meet two answers. The first runs the step, the second declines, and the third
  // has no answer left and counts as a cancel, so built ends at 1 while all three are recorded.
  for (int i = 0; i < 3; ++i) Ask::confirm(nullptr, model, question, [&] { ++built; });
  EXPECT_EQ(built, 1) << "yes, no, then nothing queued: cancel";
  EXPECT_EQ(ask.asked, (std::vector<Ask::Question>{question, question, question}));
}

TEST(Ask, NamesInTheMessageShowAsTyped) {
  Model model(Store::create(":memory:", "ann", "Acme"), ":memory:");
  QWidget screen;
  screen.show();
  // A message box label left to guess its format would treat these tags as markup, hiding them and
  // showing the names in bold or italics. Both the title and the message carry tags, so the format
  // of each label is checked.
  Ask::confirm(&screen, model, {"Build <i>Amp</i>", "Short: <b>R1</b> & C1", "Build"}, [] {});
  auto* alert = screen.findChild<QMessageBox*>();
  ASSERT_TRUE(alert);
  const auto labels = alert->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "Short: <b>R1</b> & C1"; }));
  for (QLabel* label : labels) EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  alert->reject();
}

TEST(Ask, TheAlertRunsTheStepOnlyOnConfirm) {
  test::Scratch scratch;
  const std::string first = scratch.path("first.brindlecove"), second = scratch.path("second.brindlecove");
  // Both files exist before the loop because the last round switches the model from one to the
  // other by path.
  Store::create(first, "ann", "First");
  Store::create(second, "ann", "Second");
  Model model(Store::open(first, "ann"), first);
  QWidget screen;
  screen.show();
  // Answered with each button, with Return, and by another store opening.
  enum class Answer { cancel, confirm, returnKey, otherStore };
  for (Answer answer : {Answer::cancel, Answer::confirm, Answer::returnKey, Answer::otherStore}) {
    SCOPED_TRACE(int(answer));
    int built = 0;
    // The call returns with the alert still open, so built is still 0 and the test can look the
    // alert up as a child of the screen.
    Ask::confirm(&screen, model, {"Build", "Short lines", "Build anyway"}, [&] { ++built; });
    auto* alert = screen.findChild<QMessageBox*>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->informativeText(), "Short lines");
    QPushButton* cancel = nullptr;
    QPushButton* go = nullptr;
    // Buttons are picked out by their text because a message box orders them differently from one
    // platform to another.
    for (QAbstractButton* b : alert->buttons()) {
      if (b->text() == Ui::word("cancel")) cancel = qobject_cast<QPushButton*>(b);
      if (b->text() == "Build anyway") go = qobject_cast<QPushButton*>(b);
    }
    ASSERT_TRUE(cancel && go);
    // Escape and Return both lead to Cancel, so confirming takes a deliberate click. That is why
    // the Return round expects built to stay 0.
    EXPECT_EQ(alert->escapeButton(), cancel);
    EXPECT_EQ(alert->defaultButton(), cancel) << "Return takes the safe answer";
    EXPECT_GE(alert->sizeHint().width(), Ask::textWidth) << "a width of its own, not its buttons'";
    switch (answer) {
    case Answer::cancel: cancel->click(); break;
    case Answer::confirm: go->click(); break;
    case Answer::returnKey: QTest::keyClick(alert, Qt::Key_Return); break;
    // Opening another store has to dismiss the question without running the step, which was asked
    // about the store open before.
    case Answer::otherStore: model.open(model.path() == first ? second : first); break;
    }
    EXPECT_EQ(built, answer == Answer::confirm ? 1 : 0);
    // The alert is deleted through a posted event, which is delivered here by hand. Without this
    // the next round could find the old alert instead of its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(screen.findChild<QMessageBox*>()) << "gone once answered";
  }
}

TEST(PdfText, TheSeamAndTheReader) {
  test::Scratch scratch;
  const std::string notPdf = scratch.path("note.pdf");
  test::writeFile(notPdf, "just text, no PDF");
  // No fake exists yet, so these two go to the real reader. A file that is no PDF and a file that
  // is missing both give the empty result, not an exception.
  EXPECT_EQ(PdfText::read(notPdf), PdfText::Result{});
  EXPECT_EQ(PdfText::read(scratch.path("missing.pdf")), PdfText::Result{});

  PdfText::Fake pdf;
  pdf.texts["/tmp/invoice.pdf"] = "SKU 123  2 pcs";
  pdf.tooLarge.insert("/tmp/huge.pdf");
  EXPECT_EQ(PdfText::read("/tmp/invoice.pdf"), PdfText::Result{"SKU 123  2 pcs"});
  // Once the fake is in place, a path it was given no text for reads as empty, just as with the
  // real reader.
  EXPECT_EQ(PdfText::read(notPdf), PdfText::Result{});
  // Too large is told apart from unreadable by the flag: neither has text, but only this result
  // has true.
  EXPECT_EQ(PdfText::read("/tmp/huge.pdf"), (PdfText::Result{std::nullopt, true}));
  // The list starts with the fake, so the two reads made before it do not appear.
  EXPECT_EQ(pdf.asked, (std::vector<std::string>{"/tmp/invoice.pdf", notPdf, "/tmp/huge.pdf"}));
}

TEST(Texts, SharedTexts) {
  EXPECT_EQ(Texts::unit("metre"), Ui::word({"units", "metre"}));
  EXPECT_EQ(Texts::unit("furlong"), "furlong") << "an unknown unit as stored";
  // The names are joined by a separator with a space on each side, and an empty path gives an
  // empty text.
  EXPECT_EQ(Texts::placePath({"Shelf", "Box 3"}), QString::fromUtf8("Shelf \u203A Box 3"));
  EXPECT_EQ(Texts::placePath({}), "");
  // Three spaces for each level: depth 2 gives six, depth 0 none.
  EXPECT_EQ(Texts::indented("Tray", 2), "      Tray");
  EXPECT_EQ(Texts::indented("Shelf", 0), "Shelf");

  // The two rows differ in what decides the wording: a pack with a label uses the text that names
  // it, one without uses the plain text. Whole sizes print without decimals, 2500 and not 2500.0,
  // while 0.5 keeps its fraction.
  PackRow reel{1, 2, "Voltmere", "Reel", 2500, "VM-1"};
  PackRow plain{1, 2, "Voltmere", "", 0.5, ""};
  EXPECT_EQ(Texts::packOption(reel),
            Ui::word("pack_option", {{"vendor", "Voltmere"}, {"label", "Reel"}, {"size", "2500"}}));
  EXPECT_EQ(Texts::packOption(plain), Ui::word("pack_option_plain", {{"vendor", "Voltmere"}, {"size", "0.5"}}));
  EXPECT_TRUE(Texts::packOption(reel).contains("2500") && Texts::packOption(reel).contains("Reel"));
  EXPECT_TRUE(Texts::packOption(plain).contains("0.5") && Texts::packOption(plain).contains("Voltmere"));

  struct Case {
    const char* status;
    QColor colour;
  } cases[] = {{"have", QColor::fromRgbF(0.15f, 0.6f, 0.25f)},
               {"short", QColor::fromRgbF(0.85f, 0.55f, 0)},
               {"buy", QColor::fromRgbF(0.8f, 0.15f, 0.15f)},
               {"count", QColor(142, 142, 147)},
               {"", QColor(142, 142, 147)}};
  // An empty status shares its grey with "count".
  for (const auto& c : cases) EXPECT_EQ(Texts::statusColour(c.status), c.colour) << c.status;
}

} // namespace
