// The part sheet's stock and use: the stock rows in the sheet's unit, set
// count (numbers, approximate, not counted, bad text, a double click), the
// held and where-used lines, take (shortfall, ignored quantities, reasons,
// the first stock place) and move.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "app/catalogue/PartStockSection.h"
#include "app/catalogue/PartUseSection.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/IdCombo.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Styles.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "catalogue/PartSheetFixture.h"
#include "kit/stock/Kits.h"

using namespace bc;
using namespace bc::app;
using bc::test::doubleClick;

namespace {

using PartStockTest = test::PartSheetFixture;

using Ui::word;

// Compares the label's own palette with the secondary tone worked out from the application's
// palette, so it tells how the label is drawn and not what it says.
bool secondary(const QLabel* label) {
  return label->palette().color(QPalette::WindowText) == Styles::color(Styles::Tone::secondary, QApplication::palette());
}

// The stock rows as shown: "path = qty".
QStringList shown(const PartStockSection& section) {
  QStringList out;
  // Walks the stock in the section's own order, so a test that compares the list also checks the
  // sorting. A stock row without cells is left out and shows as a list that is too short.
  for (const StockRow& s : section.stock())
    if (auto* c = section.rows()->cells(s.place)) out << c->path->text() + " = " + c->qty->text();
  return out;
}

// Without a part there is nothing for these sections to hang on, and their accessors give null.
// Whoever uses them must know that the sheet was opened on a stored part before following the
// pointer.
TEST_F(PartStockTest, ANewPartHasNoSections) {
  PartSheet sheet(model, std::nullopt);
  EXPECT_EQ(sheet.stockSection(), nullptr);
  EXPECT_EQ(sheet.useSection(), nullptr);
  EXPECT_EQ(sheet.lotsSection(), nullptr);
  EXPECT_EQ(sheet.nicknamesSection(), nullptr);
  EXPECT_EQ(sheet.packsSection(), nullptr);
  EXPECT_EQ(sheet.substitutesSection(), nullptr);
}

TEST_F(PartStockTest, StockRowsByPathInTheUnitTheFormShows) {
  const int64_t wire = part("Wire", std::nullopt, "metre");
  const int64_t shelf = place("Shelf");
  // The box is counted first and the bench last, yet the bench is expected on top: the rows follow
  // the path text, not the order of entry.
  store->setCount(wire, placeIn(shelf, "Box 2"), 3, true);
  store->setCount(wire, place("Bench"), std::nullopt, false);
  auto sheet = open(wire);
  PartStockSection& stock = *sheet->stockSection();
  const QString box = "Shelf" + Texts::pathSeparator + "Box 2";
  EXPECT_EQ(shown(stock), (QStringList{"Bench = " + word("not_counted"), box + " = " + Ui::text(Words::qtyText(3, true, "metre"))}));
  EXPECT_TRUE(secondary(stock.rows()->cells(stock.stock()[0].place)->qty)) << "not counted";
  EXPECT_FALSE(secondary(stock.rows()->cells(stock.stock()[1].place)->qty));
  EXPECT_FALSE(stock.rows()->emptyLabel()->isVisible());

  // A unit chosen in the form, not saved, words the quantities at once.
  ASSERT_TRUE(pick(sheet->unitPicker(), Texts::unit("gram")));
  // Lets queued events run before the row is read again.
  test::pump();
  EXPECT_EQ(shown(stock).last(), box + " = " + Ui::text(Words::qtyText(3, true, "gram")));
  // The picker changed the form only. The store keeps the old unit until the sheet is saved.
  EXPECT_EQ(store->part(wire)["unit"].string(), "metre");
}

// The tilde and the toggle are two ways to say "about": "~12" with the toggle off and "12" with it
// on both store 12 as approximate. An empty field is a valid entry that stores a row without a
// quantity, while text that is no number is refused.
TEST_F(PartStockTest, SetCount) {
  struct Case {
    const char* typed;
    bool about;
    std::optional<double> qty; // stored
    bool storedAbout;
    bool problem;              // refused before the store
  } cases[] = {
      {"", false, std::nullopt, false, false},
      {"~12", false, 12, true, false},
      {"12", true, 12, true, false},
      {" 7 ", false, 7, false, false},
      {"abc", false, std::nullopt, false, true},
      {" 1 x ", true, std::nullopt, false, true},
  };
  // Each case has its own part and place, named after the typed text, so a stock row stored by one
  // case cannot satisfy the checks of the next.
  for (const auto& c : cases) {
    const int64_t id = part(std::string("Part ") + c.typed);
    const int64_t at = place(std::string("Drawer ") + c.typed);
    auto sheet = open(id);
    PartStockSection& stock = *sheet->stockSection();
    EXPECT_TRUE(stock.rows()->emptyLabel()->isVisible()) << "no stock row yet";
    EXPECT_EQ(stock.rows()->emptyLabel()->text(), word("no_place"));
    EXPECT_FALSE(stock.setButton()->isEnabled()) << "no place chosen";
    ASSERT_TRUE(pick(stock.placePicker(), Ui::text("Drawer ") + c.typed));
    EXPECT_TRUE(stock.setButton()->isEnabled());
    type(stock.countField(), c.typed);
    stock.aboutToggle()->setChecked(c.about);
    // A refused case leaves its problem in the model: "abc" would still be reported when " 1 x "
    // starts. Cleared here, a problem seen below comes from this click.
    model.setProblem(std::nullopt);
    // Read after the place, text and toggle are set, so that only what the click writes is
    // counted.
    const size_t before = history();
    stock.setButton()->click();
    test::pump();

    if (c.problem) {
      EXPECT_EQ(model.problem(), Words::t("stock_count") + ": " + c.typed) << "as typed, blanks kept";
      EXPECT_EQ(history(), before);
      EXPECT_EQ(stock.countField()->text(), c.typed) << "kept to be mended";
      EXPECT_EQ(stock.aboutToggle()->isChecked(), c.about);
      // Nothing was stored for a refused text, so there is no stock row for the checks below to
      // read.
      continue;
    }
    EXPECT_FALSE(model.problem()) << c.typed;
    EXPECT_EQ(historySince(before), (std::vector<std::string>{"add stock"})) << c.typed;
    // Asserted, because the next lines index the first row. For the empty text the row exists and
    // its quantity is missing, which differs from having no row at all.
    ASSERT_EQ(store->stockFor(id).size(), 1u);
    EXPECT_EQ(store->stockFor(id)[0].qty, c.qty) << c.typed;
    EXPECT_EQ(store->stockFor(id)[0].about, c.storedAbout) << c.typed;
    EXPECT_EQ(shown(stock).size(), 1) << "the row shows at once";
    EXPECT_TRUE(stock.countField()->text().isEmpty());
    EXPECT_FALSE(stock.aboutToggle()->isChecked());
    EXPECT_EQ(stock.placePicker()->value(), at) << "the place stays chosen";
  }
}

TEST_F(PartStockTest, SetCountRunsOncePerDoubleClickAndClearsAfterARefusal) {
  const int64_t id = part("R");
  const int64_t at = place("Drawer");
  auto sheet = open(id);
  PartStockSection& stock = *sheet->stockSection();
  pick(stock.placePicker(), "Drawer");
  type(stock.countField(), "5");
  const size_t before = history();
  // An empty field is a valid count, so a second run after the field had cleared would replace the
  // 5 with "not counted". That is why both the history and the quantity are checked.
  doubleClick(stock.setButton());
  EXPECT_EQ(history(), before + 1);
  EXPECT_EQ(qtyAt(id, at), 5);

  // The store refuses (the part is gone from under the sheet): the inputs clear anyway.
  store->db->exec("DELETE FROM parts WHERE id = " + std::to_string(id));
  // The part was deleted by plain SQL, past the model, so the open sheet has not been told and its
  // button still works. "~8" is a good number, so it is the store that refuses and not the check
  // of the text.
  type(stock.countField(), "~8");
  stock.aboutToggle()->setChecked(true);
  stock.setButton()->click();
  EXPECT_TRUE(model.problem());
  EXPECT_EQ(qtyAt(id, at), 5);
  EXPECT_TRUE(stock.countField()->text().isEmpty());
  EXPECT_FALSE(stock.aboutToggle()->isChecked());
}

TEST_F(PartStockTest, HeldAndWhereUsed) {
  const int64_t used = part("Cap", std::nullopt, "metre");
  const int64_t lone = part("Lone");
  const int64_t power = Kits::addKit(*store, "Power");
  Kits::addLine(*store, power, used, 2);
  Kits::addLine(*store, Kits::addKit(*store, "Logger"), used, 1);
  {
    auto sheet = open(used);
    PartUseSection& use = *sheet->useSection();
    EXPECT_FALSE(use.heldLine()->isVisible()) << "nothing held";
    EXPECT_EQ(use.whereUsedLine()->text(), word("where_used", {{"kits", "Logger, Power"}}));
    // Three builds of a kit that needs 2 of the part hold 3 x 2 = 6, worded in the part's own
    // unit.
    Kits::hold(*store, power, 3);
    // The hold went straight to the store. An attempt that does nothing, followed by a pump, makes
    // the open sheet read again.
    model.attempt([] {});
    test::pump();
    EXPECT_TRUE(use.heldLine()->isVisible());
    EXPECT_EQ(use.heldLine()->text(), word("held_for_builds", {{"qty", Words::qtyText(6, false, "metre")}}));
  }
  auto sheet = open(lone);
  EXPECT_FALSE(sheet->useSection()->heldLine()->isVisible());
  EXPECT_EQ(sheet->useSection()->whereUsedLine()->text(), word("where_used_none"));
}

TEST_F(PartStockTest, AKitNameThatLooksLikeMarkupShowsAsTyped) {
  const int64_t used = part("Cap");
  Kits::addLine(*store, Kits::addKit(*store, "<b>Amp</b>"), used, 1);
  auto sheet = open(used);
  QLabel* line = sheet->useSection()->whereUsedLine();
  EXPECT_EQ(line->text(), word("where_used", {{"kits", "<b>Amp</b>"}}));
  // The text of a label reads back with its tags whether or not they are drawn as markup, so the
  // comparison above is not enough. With Qt's default format the label would guess that this is
  // rich text and show a bold name.
  EXPECT_EQ(line->textFormat(), Qt::PlainText);
}

TEST_F(PartStockTest, TakeShowsTheShortfallUntilATakeIsServedInFull) {
  const int64_t id = part("LED");
  const int64_t at = place("Drawer");
  store->setCount(id, at, 3, false);
  auto sheet = open(id);
  PartUseSection& use = *sheet->useSection();
  EXPECT_FALSE(use.takeMessage()->isVisible());

  // Asks for 5 where 3 are held: the 3 are taken, the place ends at 0 and not below, and the line
  // reports 3 taken and 2 short.
  type(use.takeField(), "5");
  use.takeButton()->click();
  EXPECT_EQ(qtyAt(id, at), 0);
  EXPECT_TRUE(use.takeMessage()->isVisible());
  EXPECT_EQ(use.takeMessage()->text(), word("take_short", {{"taken", "3"}, {"short", "2"}}));
  EXPECT_TRUE(use.takeField()->text().isEmpty());

  // Nothing at the place: nothing taken, the whole quantity short.
  type(use.takeField(), "4");
  use.takeButton()->click();
  EXPECT_EQ(use.takeMessage()->text(), word("take_short", {{"taken", "0"}, {"short", "4"}}));

  // A move or a count leaves the line; a take served in full clears it.
  store->setCount(id, at, 10, false);
  // The count of 10 was set in the store directly, so the sheet has to be made to read it before
  // the next take.
  model.attempt([] {});
  test::pump();
  EXPECT_TRUE(use.takeMessage()->isVisible());
  type(use.takeField(), "2.5");
  use.takeButton()->click();
  // 10 - 2.5 = 7.5, a value that a double holds exactly, so it can be compared without a
  // tolerance.
  EXPECT_EQ(qtyAt(id, at), 7.5);
  EXPECT_FALSE(use.takeMessage()->isVisible());
}

TEST_F(PartStockTest, QuantitiesThatAreNotAboveZeroDoNothing) {
  const int64_t id = part("LED");
  const int64_t from = place("A");
  const int64_t to = place("B");
  store->setCount(id, from, 3, false);
  auto sheet = open(id);
  PartUseSection& use = *sheet->useSection();
  // Without a target the move button is off and its clicks would prove nothing. With B chosen,
  // only the quantity can stop the move.
  ASSERT_TRUE(pick(use.moveToPicker(), "B"));
  // Besides plain zero, negative, empty and wordy input, "~0" is an approximate zero and "1e999"
  // is larger than a double can hold.
  for (const char* typed : {"0", "-1", "", "abc", "~0", "1e999"}) {
    const size_t before = history();
    type(use.takeField(), typed);
    use.takeButton()->click();
    type(use.moveField(), typed);
    use.moveButton()->click();
    EXPECT_EQ(history(), before) << typed;
    EXPECT_EQ(use.takeField()->text(), typed) << "kept";
    EXPECT_EQ(use.moveField()->text(), typed) << "kept";
    EXPECT_FALSE(use.takeMessage()->isVisible());
  }
  EXPECT_EQ(qtyAt(id, from), 3);
  // The target must not gain a quantity either; even a count of 0 at B would fail here.
  EXPECT_EQ(qtyAt(id, to), std::nullopt);
}

TEST_F(PartStockTest, TheFirstStockPlaceStandsInUntilOneIsChosen) {
  const int64_t id = part("LED");
  const int64_t b = place("B shelf");
  store->setCount(id, b, 5, false);
  auto sheet = open(id);
  PartUseSection& use = *sheet->useSection();
  EXPECT_EQ(use.takePlacePicker()->currentText(), "B shelf");
  EXPECT_EQ(use.moveFromPicker()->currentText(), "B shelf");

  // A stock row that sorts first takes its place: it was never a choice.
  const int64_t a = place("A shelf");
  // "A shelf" sorts before "B shelf", so it becomes the first stock row although it was added
  // later.
  store->setCount(id, a, 2, false);
  model.attempt([] {});
  test::pump();
  EXPECT_EQ(use.takePlacePicker()->currentText(), "A shelf");
  EXPECT_EQ(use.moveFromPicker()->currentText(), "A shelf");
  type(use.takeField(), "1");
  use.takeButton()->click();
  EXPECT_EQ(qtyAt(id, a), 1) << "taken from the first stock place";

  // A chosen place stays chosen.
  pick(use.takePlacePicker(), "B shelf");
  // After this take "A shelf" still sorts first, so a picker that fell back to the default would
  // jump to it. B goes from 5 to 4 and stays shown.
  type(use.takeField(), "1");
  use.takeButton()->click();
  EXPECT_EQ(qtyAt(id, b), 4);
  EXPECT_EQ(use.takePlacePicker()->currentText(), "B shelf");
}

TEST_F(PartStockTest, TakeReasons) {
  const int64_t id = part("LED");
  store->setCount(id, place("Drawer"), 9, false);
  auto sheet = open(id);
  PartUseSection& use = *sheet->useSection();
  QStringList offered;
  for (const char* r : {"used", "damaged", "returned", "test", "lost"}) offered << word({"take_reasons", r});
  // Compared as whole lists, so the order of the entries counts as well as which ones are there.
  EXPECT_EQ(entries(use.reasonPicker()), offered) << "every reason but the one of builds";
  EXPECT_EQ(use.reasonPicker()->currentText(), word({"take_reasons", "used"}));
  pick(use.reasonPicker(), word({"take_reasons", "damaged"}));
  type(use.takeField(), "2");
  use.takeButton()->click();
  // Reads the table itself to see the stored form: the reason is kept as its key, not as the word
  // shown, and a take made by hand names no build.
  auto takes = store->db->query("SELECT reason, qty, build, note FROM takes", {});
  ASSERT_EQ(takes.size(), 1u);
  EXPECT_EQ(takes[0]["reason"].string(), "damaged");
  EXPECT_EQ(takes[0]["qty"].double_(), 2);
  EXPECT_TRUE(takes[0]["build"].isNull());
}

TEST_F(PartStockTest, TheWheelOverAnyPickerOfTheSheetChangesNothing) {
  const int64_t id = part("LED");
  const int64_t drawer = place("Drawer"), shelf = place("Shelf");
  store->setCount(id, drawer, 9, false);
  store->setCount(id, shelf, 4, false);
  // The choice field, the vendor, the second part and the two stock places give the pickers
  // something to turn to. A picker with a single entry would pass whatever the wheel did.
  store->addField("series", "Series", "choice", {"E12", "E24"});
  store->addVendor("Voltmere", "", "", false);
  part("Other LED");
  auto sheet = open(id);
  const QList<QComboBox*> pickers = sheet->findChildren<QComboBox*>();
  ASSERT_GE(pickers.size(), 8) << "unit, custom choice, set-count place, take place and reason, move from and to, "
                                  "pack vendor, substitute";
  std::vector<int> chosen;
  for (QComboBox* picker : pickers) chosen.push_back(picker->currentIndex());
  const size_t before = history();
  // Run without and with the keyboard focus, since a picker that ignores the wheel only while
  // unfocused would still change once it was clicked.
  for (bool focused : {false, true}) {
    SCOPED_TRACE(focused ? "focused" : "not focused");
    for (QComboBox* picker : pickers) {
      if (focused) picker->setFocus();
      EXPECT_EQ(test::turnWheel(picker), 0) << picker->currentText().toStdString();
    }
    // Also catches a change that would only arrive through the event queue.
    test::pump();
    for (int i = 0; i < pickers.size(); ++i) EXPECT_EQ(pickers[i]->currentIndex(), chosen[size_t(i)]) << i;
  }
  EXPECT_EQ(sheet->unitPicker()->value(), "piece");
  EXPECT_EQ(sheet->useSection()->reasonPicker()->value(), "used");
  // Scrolled down to Save: what the sheet saves is what it read.
  sheet->saveButton()->click();
  // Saving an unchanged sheet writes no history, so a value altered by the wheel would show up as
  // an extra entry.
  EXPECT_EQ(history(), before);
  EXPECT_EQ(store->part(id)["unit"].string(), "piece");
}

TEST_F(PartStockTest, Move) {
  const int64_t id = part("LED");
  const int64_t a = place("A");
  const int64_t b = place("B");
  const int64_t empty = place("C");
  store->setCount(id, a, 3, false);
  // C gets a stock row without a quantity, which makes it a source that can be picked but has
  // nothing known to move.
  store->setCount(id, empty, std::nullopt, false);
  auto sheet = open(id);
  PartUseSection& use = *sheet->useSection();
  EXPECT_FALSE(use.moveButton()->isEnabled()) << "no target yet";
  EXPECT_EQ(use.moveToPicker()->currentText(), Texts::none);

  // To the source itself: nothing, and the quantity stays typed.
  pick(use.moveToPicker(), "A");
  // The button asks only for a source and a target, not for two different places. The move to the
  // same place is turned down on the click.
  EXPECT_TRUE(use.moveButton()->isEnabled());
  type(use.moveField(), "1");
  size_t before = history();
  use.moveButton()->click();
  EXPECT_EQ(history(), before);
  EXPECT_EQ(use.moveField()->text(), "1");

  // More than the source holds moves what it holds.
  pick(use.moveToPicker(), "B");
  // A holds 3, so of the 5 asked for 3 move: A ends at 0 and B, which had no stock, at 3.
  type(use.moveField(), "5");
  use.moveButton()->click();
  EXPECT_EQ(qtyAt(id, a), 0);
  EXPECT_EQ(qtyAt(id, b), 3);
  EXPECT_TRUE(use.moveField()->text().isEmpty());
  EXPECT_EQ(use.moveToPicker()->value(), b) << "the target stays chosen";

  // From a place that is not counted: nothing moves, the field still clears.
  pick(use.moveFromPicker(), "C");
  type(use.moveField(), "2");
  before = history();
  use.moveButton()->click();
  // Unlike the move to the source itself, this one clears the field, so an empty field does not
  // prove that anything moved.
  EXPECT_EQ(history(), before);
  EXPECT_TRUE(use.moveField()->text().isEmpty());
  EXPECT_FALSE(use.takeMessage()->isVisible()) << "moves say nothing";
}

TEST_F(PartStockTest, WithoutStockTakeAndMoveAreOff) {
  const int64_t id = part("LED");
  place("A");
  auto sheet = open(id);
  PartUseSection& use = *sheet->useSection();
  // The target list offers places without stock, while the take list stays empty. With a target
  // chosen, it is the missing source that keeps the move off.
  pick(use.moveToPicker(), "A");
  EXPECT_FALSE(use.takeButton()->isEnabled());
  EXPECT_FALSE(use.moveButton()->isEnabled());
  EXPECT_EQ(use.takePlacePicker()->count(), 0);
}

} // namespace
