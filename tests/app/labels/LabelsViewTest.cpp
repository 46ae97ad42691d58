// The labels screen: where it starts (the stock of "labels.json" or the
// default preset), the notes under the stock, the parts or places to tick,
// and the measuring sheet it opens on a stock or on a new one.
#include <gtest/gtest.h>

#include <QLabel>
#include <filesystem>

#include "app/labels/MeasureSheet.h"
#include "app/widgets/SheetHost.h"
#include "app/widgets/Ui.h"
#include "kit/base/Data.h"
#include "labels/LabelsTest.h"

using namespace bc;
using namespace bc::app;
namespace fs = std::filesystem;

namespace {

// Drives the labels screen through the inherited fixture and checks what it shows, which buttons
// it enables, and what reaches the settings file and the store. The two helpers read the notes and
// save stocks of the test's own making. Order matters throughout: the settings file, the stocks
// and the preset data must be in place before the screen is built, because the starting stock is
// chosen then. A test that needs another start drops the view first. Choices made on the screen
// must never show up in the settings file.
class LabelsViewTest : public test::LabelsTest {
protected:
  // Collects the texts in screen order, so a comparison covers their number and sequence too. An
  // empty result means the stock has no note at all.
  std::vector<std::string> notes() {
    std::vector<std::string> out;
    for (QLabel* note : screen().stockNotes()) out.push_back(note->text().toStdString());
    return out;
  }
  // Starts from a complete letter sheet, so a case states only what it changes. The change runs
  // before the save, and an empty function leaves the sheet as it is. The result is the id given
  // by the store, "own-1" for the first own stock.
  std::string ownStock(const std::string& name, std::function<void(LabelStock&)> change = {}) {
    LabelStock s = test::newLetterSheet(name);
    if (change) change(s);
    return Labels::saveStock(*store, s);
  }
};

TEST_F(LabelsViewTest, FirstStartWithoutASettingsFile) {
  // The expected name and source come from the preset itself, so rewording the preset does not
  // break the test. Only its id is fixed here.
  const auto avery = Labels::stock(*store, "avery-6467");
  ASSERT_TRUE(avery);
  EXPECT_EQ(screen().kind(), "parts");
  EXPECT_TRUE(screen().kindPicker()->button(0)->isChecked());
  EXPECT_EQ(screen().stockID(), "avery-6467");
  EXPECT_EQ(screen().stockPicker()->currentText().toStdString(), avery->name);
  EXPECT_EQ(screen().stockPicker()->count(), int(Labels::stocks(*store).size()));
  EXPECT_EQ(print().copiesField()->text(), "1");
  EXPECT_EQ(print().startField()->text(), "1");
  EXPECT_EQ(print().printerField()->text(), "My printer");
  EXPECT_EQ(print().nudgeField(0)->text(), "0");
  EXPECT_EQ(print().nudgeField(1)->text(), "0");
  EXPECT_EQ(notes(), std::vector<std::string>{Words::t("labels_source", {{"source", avery->source}})});
  EXPECT_TRUE(screen().measureButton()->isEnabled());
  // A test page needs only a complete stock, while making labels also needs something ticked, so
  // the two buttons differ at the start.
  EXPECT_TRUE(print().testButton()->isEnabled());
  EXPECT_FALSE(print().makeButton()->isEnabled()) << "nothing chosen";
  EXPECT_TRUE(print().madeLabel()->isHidden());
  EXPECT_FALSE(fs::exists(LabelSettings::file())) << "showing writes nothing";
  EXPECT_EQ(history(), 0u);
  // Stored layouts live in meta under keys beginning with "labels:". No row means that the
  // defaults were shown without being saved.
  EXPECT_TRUE(store->db->query("SELECT key FROM meta WHERE key LIKE 'labels:%'").empty());
}

TEST_F(LabelsViewTest, TheLayoutBoxGoesBelowTheListWhenBothDoNotFit) {
  EXPECT_TRUE(screen().layoutBeside());
  // The screen starts with the box beside the list, so 660 tests the move below and 1000 the move
  // back.
  for (int width : {660, 1000}) {
    screen().resize(width, 700);
    test::pump();
    EXPECT_EQ(screen().layoutBeside(), width == 1000) << width;
    // Nothing reaches past the screen's right edge.
    for (QWidget* w : {static_cast<QWidget*>(screen().layoutBox()), static_cast<QWidget*>(screen().printBox())})
      EXPECT_LE(w->mapTo(&screen(), QPoint(w->width(), 0)).x(), width) << width;
    // Checks the button itself, since a box that ends within the screen could still hold a button
    // pushed too far right. At width 660 it must begin at 620 or before.
    EXPECT_LE(screen().layoutBox()->lines()[0].remove->mapTo(&screen(), QPoint(0, 0)).x(), width - 40) << width;
  }
}

TEST_F(LabelsViewTest, TheSettingsFileNamesTheFirstStockAndChoicesAreNotWrittenBack) {
  // Saved before the loop, so that "own-1" in the files below names a real stock. Nothing here
  // ever saves "own-9", which makes it the unlisted one.
  const std::string own = ownStock("Shelf sheet");
  struct Case {
    const char* name;
    const char* file;       // "labels.json", or null for none
    std::string stockID;    // the stock chosen at the start
    bool listed;            // the list holds it
    const char* printer;
  } cases[] = {
      {"an own stock", R"({"nudge":{},"printer":"Zebra","stock":"own-1"})", own, true, "Zebra"},
      {"a stock no longer listed stays chosen", R"({"nudge":{},"printer":"Zebra","stock":"own-9"})", "own-9", false,
       "Zebra"},
      {"stock null is the default", R"({"nudge":{},"printer":"Zebra","stock":null})", "avery-6467", true, "Zebra"},
      {"no nudge: the defaults as a whole", R"({"printer":"Zebra","stock":"own-1"})", "avery-6467", true,
       "My printer"},
      {"not JSON", "{", "avery-6467", true, "My printer"},
  };
  for (const auto& c : cases) {
    test::writeFile(LabelSettings::file(), c.file);
    // The start is read when the screen is built. Without dropping the view, the next call would
    // still show the previous case's stock and printer.
    view.reset();
    EXPECT_EQ(screen().stockID(), c.stockID) << c.name;
    EXPECT_EQ(screen().stock().has_value(), c.listed) << c.name;
    EXPECT_EQ(screen().stockPicker()->currentIndex() >= 0, c.listed) << c.name;
    EXPECT_EQ(screen().measureButton()->isEnabled(), c.listed) << c.name;
    EXPECT_EQ(print().testButton()->isEnabled(), c.listed) << c.name;
    // An id without a stock behind it gives nothing to report on. The listed cases are left out
    // because a preset shows its source as a note.
    if (!c.listed) {
      EXPECT_TRUE(notes().empty()) << c.name;
    }
    EXPECT_EQ(print().printerField()->text().toStdString(), c.printer) << c.name;

    // No case starts on this stock, so the pick is a real change. The file is then compared as
    // text, which means that even the broken "{" must stay exactly as it was.
    pick(screen().stockPicker(), "letter-2x10-4x1");
    EXPECT_EQ(screen().stockID(), "letter-2x10-4x1") << c.name;
    EXPECT_EQ(test::readFile(LabelSettings::file()), c.file) << c.name << ": a choice here is not saved";
  }
}

TEST_F(LabelsViewTest, NotesSayWhatAStockLacks) {
  struct Case {
    const char* name;
    std::function<void(LabelStock&)> change;
    std::vector<std::string> notes;
    // Only a missing measurement blocks the test page. Labels that overrun the page just get a
    // note: four columns of 2.625 inches need 10.5, more than a letter page's 8.5, yet the button
    // stays on.
    bool ready;
  } cases[] = {
      {"complete", {}, {}, true},
      {"missing a measurement", [](LabelStock& s) { s.gapY.reset(); }, {Words::t("labels_measure_needed")}, false},
      {"wider than the page", [](LabelStock& s) { s.cols = 4; }, {Words::t({"stock_problems", "wide"})}, true},
      {"taller than the page", [](LabelStock& s) { s.rows = 11; }, {Words::t({"stock_problems", "tall"})}, true},
      {"a roll without its height", [](LabelStock& s) {
         s.kind = "roll";
         s.labelH.reset();
       }, {Words::t("labels_measure_needed")}, false},
  };
  for (const auto& c : cases) {
    const std::string id = ownStock(c.name, c.change);
    // Each case saves one more stock, so the file has to name the id just returned and not a fixed
    // one.
    test::writeFile(LabelSettings::file(), R"({"nudge":{},"printer":"P","stock":")" + id + "\"}");
    view.reset();
    EXPECT_EQ(notes(), c.notes) << c.name;
    EXPECT_EQ(print().testButton()->isEnabled(), c.ready) << c.name;
  }
}

TEST_F(LabelsViewTest, ACountThatDiffersFromTheGridIsTheOnlyNote) {
  // Puts the preset data back however the test ends. The data is restored first and reloaded
  // second, since a reload before that would read the changed stocks again and carry them into
  // later tests.
  struct Restore {
    ~Restore() {
      Data::restore();
      Labels::reloadFile();
    }
  } restore;
  auto file = Labels::file();
  for (auto& stock : file["stocks"])
    if (stock["id"] == "avery-6467") {
      // One more than the 80 cells that the grid gives. The source is erased as well, because it
      // would otherwise add a note of its own.
      stock["count"] = 81;
      stock.erase("source");
    }
  Data::replace("label-stocks.json", file.dump());
  // The edit was made on a copy. It takes effect only once the data is replaced and read again,
  // and both must happen before notes() builds the screen.
  Labels::reloadFile();
  EXPECT_EQ(notes(), std::vector<std::string>{Words::t({"stock_problems", "count"}, {{"got", "80"}, {"count", "81"}})});
}

TEST_F(LabelsViewTest, ChoosingPartsAndPlaces) {
  // Created out of name order on purpose: C1 must come first in the list although it was added
  // second.
  const int64_t r1 = part("R1"), c1 = part("C1"), u1 = part("U1");
  const int64_t shelf = place("Shelf");
  // Each place lies in the one before, four levels deep, so that the indent of every level can be
  // checked below.
  const int64_t box = store->addPlace("Box", shelf, "");
  const int64_t tray = store->addPlace("Tray", box, "");
  const int64_t bin = store->addPlace("Bin", tray, "");
  // Watches the row model from here to the end of the test, so its failures cover every tick,
  // change of kind, rename and removal.
  test::ModelChecks checks(screen().chooserRows());

  // Parts by name; a click on a title ticks it, Space the current row.
  EXPECT_EQ(screen().chooserRows()->rowOf(c1), 0);
  tick(r1);
  tick(c1);
  tick(u1);
  tick(u1);
  // U1 was ticked twice, and the second click took it out again.
  EXPECT_EQ(screen().chosen(), (std::set<int64_t>{r1, c1}));
  EXPECT_TRUE(print().makeButton()->isEnabled());
  screen().chooser()->setCurrentIndex(screen().chooserRows()->index(screen().chooserRows()->rowOf(u1), 0));
  QTest::keyClick(screen().chooser(), Qt::Key_Space);
  EXPECT_TRUE(ticked(u1));

  // Another kind empties the choice, and only it.
  type(print().copiesField(), "4");
  kind("places");
  EXPECT_EQ(screen().kind(), "places");
  EXPECT_TRUE(screen().chosen().empty());
  EXPECT_FALSE(print().makeButton()->isEnabled());
  EXPECT_EQ(print().copiesField()->text(), "4");
  std::vector<std::string> titles;
  for (const auto& row : screen().chooserRows()->rows()) titles.emplace_back(row.text());
  // The indent is three spaces a level, so Bin, three levels below Shelf, has nine.
  EXPECT_EQ(titles, (std::vector<std::string>{"Shelf", "   Box", "      Tray", "         Bin"}));
  tick(bin);
  EXPECT_EQ(screen().chosen(), std::set<int64_t>{bin});
  kind("parts");
  EXPECT_TRUE(screen().chosen().empty());
  // Going back to parts does not bring the earlier ticks back.
  for (int64_t id : {r1, c1, u1}) EXPECT_FALSE(ticked(id));

  // A part renamed shows its new name in its own row.
  model.attempt([&] { store->updatePart(c1, {{"name", std::string("C1 renamed")}}); });
  test::pump();
  // "C1 renamed" still sorts before R1 and U1, so the row stays at 0 and the next line can read it
  // there.
  ASSERT_EQ(screen().chooserRows()->rowOf(c1), 0);
  EXPECT_EQ(screen().chooserRows()->index(0, 0).data().toString(), "C1 renamed");

  // A part marked gone leaves the list; the list follows every change.
  tick(r1);
  model.attempt([&] { store->markGone("parts", r1); });
  test::pump();
  EXPECT_EQ(screen().chooserRows()->rowOf(r1), -1);
  EXPECT_EQ(screen().chosen(), std::set<int64_t>{r1}) << "kept, and left out when labels are made";
  EXPECT_TRUE(checks.failures().isEmpty()) << checks.failures().join('\n').toStdString();
}

TEST_F(LabelsViewTest, TheMeasuringSheetOpensOnAStockAndAnOwnStockBecomesTheChoice) {
  screen().measureButton()->click();
  auto* sheet = qobject_cast<MeasureSheet*>(screen().sheets()->sheet());
  // The cast gives null when no sheet is open or it is of another type, so this has to stop the
  // test before the pointer is used.
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->nameField()->text().toStdString(), screen().stock()->name);
  EXPECT_EQ(sheet->field("label_w")->text(), "1.75");
  sheet->reject();
  test::pump();
  EXPECT_FALSE(screen().sheets()->isOpen());

  screen().customButton()->click();
  // Fetched anew, because the pointer from above belongs to the sheet that was just rejected.
  sheet = qobject_cast<MeasureSheet*>(screen().sheets()->sheet());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->nameField()->text(), "");
  EXPECT_EQ(sheet->kind(), "sheet");
  EXPECT_EQ(sheet->field("page_w")->text(), "8.5");
  EXPECT_EQ(sheet->field("page_h")->text(), "11");
  EXPECT_EQ(sheet->field("label_w")->text(), "");
  type(sheet->nameField(), "Zebra roll");
  // A roll needs no more than a label width and height, so the two lengths typed next are enough
  // to enable the test page below.
  pick(sheet->kindPicker(), "roll");
  type(sheet->field("label_w"), "2");
  type(sheet->field("label_h"), "1");
  sheet->saveButton()->click();
  test::pump();
  EXPECT_EQ(screen().stockID(), "own-1");
  EXPECT_EQ(screen().stockPicker()->currentText(), "Zebra roll");
  EXPECT_TRUE(print().testButton()->isEnabled());
  EXPECT_FALSE(fs::exists(LabelSettings::file())) << "the choice is not saved";
}

} // namespace
