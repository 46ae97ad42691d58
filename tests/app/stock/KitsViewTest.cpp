// The kits screen: kits added and selected, line quantities stored per
// edit, lines added, the count, the build-anyway question, holds, held
// builds built now or released, and failed changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/stock/HeldBuildsBox.h"
#include "app/stock/KitEditor.h"
#include "app/stock/KitsView.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/GridTable.h"
#include "app/widgets/Ask.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/Ui.h"
#include "catalogue/CatalogueTest.h"
#include "kit/base/Words.h"

using namespace bc;
using namespace bc::app;

namespace {

using bc::test::doubleClick;

// Clicks and types into a live KitsView, then compares what it shows with what reached the store.
// SetUp puts stock under the parts, lamp() makes a kit from them, and screen() builds the view
// over whatever kits exist by then, so a test adds its kits first when it wants one shown from the
// start. Stored changes are read back through Kits, history() and SQL on the builds table. The
// view refreshes after a change rather than within it, so test::pump() stands between an action
// and the checks that need the refreshed lists.
class KitsViewTest : public test::CatalogueTest {
protected:
  // 30 resistors with a minimum of 15, one LED, headers never counted.
  int64_t resistor = part("Resistor", 15);
  int64_t led = part("LED");
  int64_t header = part("Header");
  // Null until screen() has run, and editor() dereferences it unchecked, so a test calls screen()
  // before any helper that reaches the editor.
  std::unique_ptr<KitsView> view;

  // Runs after the member initialisers have added the parts, so their ids exist to be counted.
  void SetUp() override {
    count(resistor, 30);
    count(led, 1);
  }
  // A lamp takes 2 resistors and 1 LED, so the stock covers 15 lamps by resistors but just one by
  // LEDs: from two lamps on, the LED is the short line. The store lists lines by name, not in the
  // order added here, which is why the tests find the LED at index 0 and the resistors at index 1.
  int64_t lamp() {
    const int64_t kit = Kits::addKit(*store, "Lamp");
    Kits::addLine(*store, kit, resistor, 2);
    Kits::addLine(*store, kit, led, 1);
    return kit;
  }
  KitsView& screen(Model& on) {
    // Dropped before the next one is made, since the assignment alone would construct the new view
    // while the old one still exists.
    view.reset();
    view = std::make_unique<KitsView>(on);
    view->resize(1000, 800);
    // The view has to be really shown: the tests ask isVisible() and click at the centre of drawn
    // rectangles.
    view->show();
    view->start();
    test::pump();
    return *view;
  }
  KitsView& screen() { return screen(model); }
  KitEditor& editor() { return *view->editor(); }
  void typeCount(const QString& text) {
    // With the old text selected, the first key replaces it, as it would for a user typing over
    // it.
    editor().countField()->selectAll();
    // keyClicks() with an empty string sends no key at all and would leave the old count standing,
    // so the selection is deleted instead.
    if (text.isEmpty())
      QTest::keyClick(editor().countField(), Qt::Key_Backspace);
    else
      QTest::keyClicks(editor().countField(), text);
  }
  void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // A line's remove button, drawn in the lines table.
  void clickRemove(int64_t line) {
    // The button is painted, not a widget, so the click goes to the table's viewport at the
    // rectangle's centre. A failed ASSERT_TRUE leaves this helper only; the calling test runs on.
    const QRect button = editor().lineRemove(line);
    ASSERT_TRUE(button.isValid());
    QTest::mouseClick(editor().lineTable()->viewport(), Qt::LeftButton, {}, button.center());
  }
  // What a line's quantity shows: its field while the line is edited, else
  // the drawn cell.
  QString shownQty(int64_t line) {
    if (QLineEdit* field = editor().lineQty(line)) return field->text();
    return editor().lines()->cellText(editor().lines()->rowOf(line), KitEditor::eachColumn);
  }
  // One string a build, such as "built 10", in the order the rows were inserted. A held build that
  // is built or released later keeps its row and changes its status, so it shows up once.
  std::vector<std::string> buildRows() {
    std::vector<std::string> out;
    for (const auto& r : store->db->query("SELECT status, count FROM builds ORDER BY id"))
      out.push_back(r["status"].string() + " " + Words::number(*r["count"].double_()));
    return out;
  }
};

TEST_F(KitsViewTest, WithoutKitsAHintAndTheFirstKitAddedIsSelected) {
  screen();
  EXPECT_TRUE(view->noneLabel()->isVisible());
  EXPECT_FALSE(editor().isVisible());
  const size_t before = history();
  // A name of nothing but white space adds no kit, and the text stays in the field, unlike a
  // usable name, which is trimmed and then cleared.
  view->nameField()->setText(" \t");
  click(view->newButton());
  EXPECT_EQ(history(), before);
  EXPECT_EQ(view->nameField()->text(), " \t") << "left as typed";

  view->nameField()->setText("  Lamp ");
  click(view->newButton());
  test::pump();
  ASSERT_EQ(Kits::kits(*store).size(), 1u);
  // The new kit is selected without a click, which also swaps the hint for the editor.
  EXPECT_EQ(view->kit(), Kits::kits(*store)[0].id);
  EXPECT_EQ(Kits::kits(*store)[0].name, "Lamp");
  EXPECT_TRUE(view->nameField()->text().isEmpty());
  EXPECT_TRUE(editor().isVisible());
  EXPECT_EQ(editor().nameLabel()->text(), "Lamp");
  EXPECT_FALSE(view->noneLabel()->isVisible());
  EXPECT_EQ(RowTableBase::selectedRow(view->kitList()), 0);
  EXPECT_TRUE(editor().checks().empty());
  EXPECT_FALSE(editor().buildButton()->isEnabled()) << "a kit without lines";
  EXPECT_FALSE(editor().holdButton()->isEnabled());
}

TEST_F(KitsViewTest, ShownWithoutSelectionTheFirstKitThenClicksChoose) {
  const int64_t kit = lamp();
  // Added second but sorted first, so this tells the first by name from the first by id.
  const int64_t other = Kits::addKit(*store, "Amplifier");
  screen();
  EXPECT_EQ(view->kit(), other) << "the first by name";
  EXPECT_EQ(editor().nameLabel()->text(), "Amplifier");
  QTableView* list = view->kitList();
  // Item views take their mouse events on the viewport, and row 1 is the Lamp, below the
  // Amplifier.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(view->kits()->index(1, 0)).center());
  EXPECT_EQ(view->kit(), kit);
  EXPECT_EQ(editor().lines()->rowCount(), 2);
  // "Aardvark" sorts to row 0 and pushes the Lamp from row 1 to row 2, so the selection has to
  // follow the kit's id and not its row number. The change goes through the model so that the view
  // hears of it.
  model.attempt([&] { Kits::addKit(*store, "Aardvark"); });
  test::pump();
  EXPECT_EQ(view->kit(), kit) << "stays as chosen when the list changes";
  EXPECT_EQ(RowTableBase::selectedRow(list), 2);
}

TEST_F(KitsViewTest, CountTextSetsTheAvailabilityAndTheButtons) {
  lamp();
  screen();
  // Text that is empty, unreadable or negative counts as one kit, while a zero that does read
  // stays 0 and disables both buttons. Fractions are allowed: 2.5 kits need 5 resistors. The "20"
  // has to stay last, because the check after the loop relies on it being left in the field.
  const struct {
    const char* text;
    double kits;
    bool enabled;
  } cases[] = {{"1", 1, true}, {"", 1, true}, {"many", 1, true}, {"-2", 1, true},
               {"0", 0, false}, {"0.0", 0, false}, {"2.5", 2.5, true}, {"20", 20, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    typeCount(c.text);
    EXPECT_DOUBLE_EQ(KitEditor::count(c.text), c.kits);
    // Asserted, not expected, because the next line indexes the second check. Nothing is pumped
    // after the typing, so the needs must be recomputed within the key events themselves.
    ASSERT_EQ(editor().checks().size(), 2u);
    EXPECT_DOUBLE_EQ(editor().checks()[1].need, 2 * c.kits) << "resistors follow at once";
    EXPECT_EQ(editor().holdButton()->isEnabled(), c.enabled);
    EXPECT_EQ(editor().buildButton()->isEnabled(), c.enabled);
  }
  EXPECT_EQ(editor().checks()[0].status, "short") << "20 LEDs";
}

TEST_F(KitsViewTest, EachQuantityEditThatReadsAboveZeroIsOneChange) {
  lamp();
  screen();
  const int64_t line = Kits::lines(*store, *view->kit())[1].id; // the resistors
  // No field exists for a line until editLineQty() opens one; until then lineQty() gives null and
  // the quantity is a drawn cell.
  EXPECT_FALSE(editor().lineQty(line)) << "drawn until the line is edited";
  EXPECT_EQ(shownQty(line), "2");
  QLineEdit* qty = editor().editLineQty(line);
  ASSERT_TRUE(qty);
  EXPECT_EQ(qty->text(), "2");
  qty->setFocus();
  qty->selectAll();
  const size_t before = history();
  QTest::keyClick(qty, Qt::Key_Backspace); // empty: nothing
  QTest::keyClick(qty, '0');               // 0: nothing
  QTest::keyClick(qty, Qt::Key_Backspace);
  QTest::keyClicks(qty, "12");             // "1", then "12"
  test::pump();
  // Each keystroke that leaves a quantity above zero is stored by itself, so typing "12" makes two
  // changes, first 1 and then 12, while the empty text and the "0" before them make none.
  EXPECT_EQ(historySince(before), (std::vector<std::string>{"change kit_lines", "change kit_lines"}));
  EXPECT_EQ(Kits::lines(*store, *view->kit())[1].qty, 12);
  // The same pointer shows that the refresh after each change did not replace the field, which
  // would have cost the user the focus in the middle of a number.
  EXPECT_EQ(editor().lineQty(line), qty) << "kept across the refreshes";
  EXPECT_EQ(qty->text(), "12");
  EXPECT_TRUE(qty->hasFocus());

  // The line goes while its quantity field is still open and focused.
  clickRemove(line);
  test::pump();
  EXPECT_EQ(Kits::lines(*store, *view->kit()).size(), 1u);
  EXPECT_EQ(editor().lines()->rowCount(), 1);
}

TEST_F(KitsViewTest, ALineFieldLeftShowsTheStoredQuantity) {
  lamp();
  screen();
  // Qt hands out keyboard focus within the active window, and this test depends on the field
  // really losing it.
  QApplication::setActiveWindow(view.get());
  const int64_t line = Kits::lines(*store, *view->kit())[1].id; // the resistors, 2 a kit
  // The cases share one store and build on each other: the first four leave the stored 2 alone,
  // "2.50" stores 2.5 and is shown in its short form, "7" stores 7, and the final "x" therefore
  // falls back to 7 and not to 2.
  struct Case {
    const char* typed;
    const char* shown; // once the field is left, before and after the refresh
  } cases[] = {{"0", "2"}, {"abc", "2"}, {"", "2"}, {"-3", "2"}, {"2.50", "2.5"}, {"7", "7"}, {"x", "7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    QLineEdit* qty = editor().editLineQty(line);
    ASSERT_TRUE(qty);
    qty->selectAll();
    // Clears the field by a key of its own, since the empty case types nothing afterwards.
    QTest::keyClick(qty, Qt::Key_Backspace);
    QTest::keyClicks(qty, c.typed);
    editor().countField()->setFocus(); // left before the change's refresh runs
    EXPECT_EQ(qty->text(), c.shown);
    EXPECT_EQ(shownQty(line), c.shown);
    // After the refresh the quantity is asked through shownQty(), which answers whether the field
    // is still open or the cell is drawn again.
    test::pump();
    EXPECT_EQ(shownQty(line), c.shown);
    EXPECT_EQ(Words::number(Kits::lines(*store, *view->kit())[1].qty), c.shown);
  }
}

// The lines are drawn, yet Tab reaches each line's quantity (its text
// selected) and its remove button in turn, as it reached their widgets, and
// goes on to the add row; a quantity typed there is stored.
TEST_F(KitsViewTest, TabReachesEveryLineAndTypingThereStores) {
  lamp();
  screen();
  QApplication::setActiveWindow(view.get());
  const auto lines = Kits::lines(*store, *view->kit()); // LED, then the resistors
  // Names the stop that has the focus. A quantity has a field of its own while focused, but a
  // remove button is only drawn, so there the table holds the focus and its current row tells
  // which line is meant.
  auto where = [&]() -> std::string {
    QWidget* now = QApplication::focusWidget();
    // lineQty() is null for a line that is merely drawn, so without the test of now a missing
    // focus widget would match the first such line.
    for (const auto& l : lines)
      if (now && now == editor().lineQty(l.id)) return "each " + l.name;
    if (now == editor().lineTable()) {
      const QModelIndex current = editor().lineTable()->currentIndex();
      return "remove " + editor().lines()->rowAt(current.row())->name;
    }
    if (now == editor().addPicker()) return "add part";
    return "elsewhere";
  };
  editor().addPicker()->setFocus();
  std::vector<std::string> reached;
  // Starting below the lines, four steps back climb through both stops of the resistors and then
  // of the LED, and four steps forward return to the picker.
  for (Qt::Key key : {Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Tab, Qt::Key_Tab,
                      Qt::Key_Tab, Qt::Key_Tab}) {
    // Sent to whichever widget has the focus at that moment, since it moves with each key.
    QTest::keyClick(QApplication::focusWidget(), key);
    reached.push_back(where());
  }
  EXPECT_EQ(reached, (std::vector<std::string>{"remove Resistor", "each Resistor", "remove LED", "each LED",
                                               "remove LED", "each Resistor", "remove Resistor", "add part"}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  ASSERT_EQ(where(), "each Resistor");
  // The selection makes the "3" replace the 2, so a single key gives the quantity 3 and a single
  // change.
  EXPECT_EQ(editor().lineQty(lines[1].id)->selectedText(), "2");
  const size_t before = history();
  QTest::keyClicks(QApplication::focusWidget(), "3");
  test::pump();
  EXPECT_EQ(historySince(before), std::vector<std::string>{"change kit_lines"});
  EXPECT_EQ(Kits::lines(*store, *view->kit())[1].qty, 3);
  EXPECT_EQ(where(), "each Resistor") << "kept across the refresh";
}

// The wheel over a kit's lines, drawn or edited, is left to the page
// (which scrolls) and changes nothing.
TEST_F(KitsViewTest, TheWheelOverTheLinesScrollsThePage) {
  const int64_t kit = Kits::addKit(*store, "Panel");
  for (int i = 0; i < 40; ++i) Kits::addLine(*store, kit, part("Part " + std::to_string(100 + i)), 1);
  screen();
  // Forty lines in a view 400 high leave the page something to scroll; screen() had made it 800
  // high.
  view->resize(900, 400);
  test::pump();
  const size_t before = history();
  EXPECT_EQ(test::turnWheel(editor().lineTable()->viewport()), 0) << "each notch goes on to the page";
  QLineEdit* edited = editor().editLineQty(editor().lines()->keyOf(2).value());
  ASSERT_TRUE(edited);
  EXPECT_EQ(test::turnWheel(edited), 0);
  EXPECT_EQ(edited->text(), "1");
  EXPECT_EQ(history(), before);
}

TEST_F(KitsViewTest, AddingALineNeedsAPartAndAQuantityAboveZero) {
  lamp();
  screen();
  EXPECT_FALSE(editor().addButton()->isEnabled());
  PickList* parts = editor().addPicker()->list();
  // Emitted by hand to stand in for a user's choice. The picker's first entry is the dash for no
  // part, so a row of the list is one further down in the picker.
  Q_EMIT editor().addPicker()->activated(parts->rowOf(header) + 1); // after "—"
  ASSERT_TRUE(editor().addButton()->isEnabled());
  const size_t before = history();
  // The button stays enabled with a bad quantity, and the click stores nothing and leaves the text
  // alone.
  for (const char* bad : {"abc", "0", ""}) {
    editor().addQtyField()->setText(bad);
    click(editor().addButton());
    EXPECT_EQ(history(), before) << bad;
    EXPECT_EQ(editor().addQtyField()->text(), bad) << "kept for mending";
  }
  editor().addQtyField()->setText("4");
  click(editor().addButton());
  test::pump();
  EXPECT_EQ(Kits::lines(*store, *view->kit()).size(), 3u);
  // A successful add puts the row back to its start: no part, a quantity of 1 and a disabled
  // button.
  EXPECT_EQ(editor().addPicker()->currentText(), "\u2014");
  EXPECT_EQ(editor().addQtyField()->text(), "1");
  EXPECT_FALSE(editor().addButton()->isEnabled());

  // A part already in the kit gets the quantity instead.
  Q_EMIT editor().addPicker()->activated(parts->rowOf(led) + 1);
  editor().addQtyField()->setText("5");
  click(editor().addButton());
  test::pump();
  const auto lines = Kits::lines(*store, *view->kit());
  ASSERT_EQ(lines.size(), 3u);
  // The Header added above sorts first and moves the LED from index 0 to 1. Its quantity becomes
  // 5, not 1 + 5.
  EXPECT_EQ(lines[1].name, "LED");
  EXPECT_EQ(lines[1].qty, 5);
}

TEST_F(KitsViewTest, AShortBuildAsksCancelStoresNothingBuildingStoresOnce) {
  lamp();
  screen();
  typeCount("10"); // 10 LEDs, one on hand
  // While this object lives, questions are recorded in asked and answered from answers instead of
  // opening an alert; with no answer left it counts as cancel.
  Ask::Fake ask;
  const size_t before = history();
  click(editor().buildButton()); // no answer: cancel
  ASSERT_EQ(ask.asked.size(), 1u);
  EXPECT_EQ(ask.asked[0].title, Ui::word("kit_build"));
  EXPECT_EQ(ask.asked[0].confirm, Ui::word("kit_build"));
  // Only the LED is named, because 10 lamps take 20 of the 30 resistors.
  EXPECT_EQ(ask.asked[0].message, Ui::word("kit_short_ask", {{"count", "10"}, {"parts", "LED"}}));
  EXPECT_EQ(history(), before);
  EXPECT_TRUE(buildRows().empty());
  EXPECT_FALSE(editor().messageLabel()->isVisible());

  ask.answers = {true};
  doubleClick(editor().buildButton()); // one action
  test::pump();
  // One question came from the cancelled click, so the double click may add just one more.
  EXPECT_EQ(ask.asked.size(), 2u);
  EXPECT_EQ(buildRows(), std::vector<std::string>{"built 10"});
  // 30 - 20 resistors left, below their minimum of 15: a want of 2 x 15 - 10.
  EXPECT_EQ(editor().messageLabel()->text(),
            Ui::word("kit_built", {{"count", "10"}, {"kit", "Lamp"}}) + " " +
                Ui::word("kit_reorders", {{"parts", "Resistor (20)"}}));
  EXPECT_TRUE(editor().messageLabel()->isVisible());
  EXPECT_EQ(store->db->query("SELECT qty FROM wants")[0]["qty"].double_(), 20);
}

TEST_F(KitsViewTest, TheBuildAnywayAlertTakesCancelOnReturnAndClosesWithTheStore) {
  lamp();
  screen();
  typeCount("10"); // 10 LEDs, one on hand
  const size_t before = history();
  // Looked up afresh each time, since the box is deleted when it closes. No Ask::Fake is alive
  // here, so the real alert opens, and click() returns while it is still up.
  auto alert = [&] { return view->findChild<QMessageBox*>(); };

  click(editor().buildButton());
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->defaultButton()->text(), Ui::word("cancel"));
  EXPECT_GE(alert()->width(), Ask::textWidth) << "a width of its own, for the names of the short lines";
  QTest::keyClick(alert(), Qt::Key_Return);
  // The closed box is deleted by a deferred event; until that runs, findChild() would still find
  // it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alert());
  EXPECT_TRUE(buildRows().empty()) << "Return builds nothing";
  EXPECT_EQ(history(), before);

  // Another store opened while it asks: it closes as cancel, and neither
  // store is built in.
  const std::string other = scratch.path("other.brindlecove");
  Store::create(other, "ann", "Other");
  click(editor().buildButton());
  ASSERT_TRUE(alert());
  model.open(other);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alert());
  // The fixture still holds the first store after the model has moved on, so buildRows() reads
  // that one, and the line at the end asks the newly opened store.
  EXPECT_TRUE(buildRows().empty());
  EXPECT_EQ(history(), before);
  EXPECT_TRUE(model.store()->db->query("SELECT id FROM builds").empty());
}

TEST_F(KitsViewTest, HeldBuildsAreBuiltNowInTheirKitOrReleased) {
  const int64_t kit = lamp();
  const int64_t other = Kits::addKit(*store, "Amplifier");
  Kits::addLine(*store, other, resistor, 1);
  screen();
  view->select(kit);
  typeCount("3");
  // Three lamps need three LEDs with one on hand, yet holding goes through without a question.
  click(editor().holdButton());
  test::pump();
  EXPECT_EQ(editor().messageLabel()->text(), Ui::word("kit_held", {{"count", "3"}, {"kit", "Lamp"}}));
  HeldBuildsBox* held = view->heldBox();
  ASSERT_EQ(held->builds().size(), 1u);
  EXPECT_FALSE(held->noneLabel()->isVisible());
  const int64_t build = held->builds()[0].id;
  // Collects the visible labels only, so hidden ones cannot satisfy the checks.
  const auto texts = [&] {
    QStringList out;
    for (QLabel* l : held->rows()->findChildren<QLabel*>())
      if (l->isVisible()) out << l->text();
    return out;
  };
  EXPECT_TRUE(texts().contains("3 \u00D7 Lamp"));
  EXPECT_TRUE(texts().contains(QString::fromStdString(held->builds()[0].made.substr(0, 10))));

  // From another kit, short lines and all: switched, built, not asked.
  view->select(other);
  Ask::Fake ask;
  // Clicked while the Amplifier is shown: the view has to switch to the build's own kit first, and
  // the message then appears in that kit's editor.
  click(held->buildNowButton(build));
  test::pump();
  EXPECT_TRUE(ask.asked.empty());
  EXPECT_EQ(view->kit(), kit);
  EXPECT_EQ(editor().nameLabel()->text(), "Lamp");
  EXPECT_EQ(buildRows(), std::vector<std::string>{"built 3"});
  EXPECT_TRUE(editor().messageLabel()->text().startsWith(Ui::word("kit_built", {{"count", "3"}, {"kit", "Lamp"}})));
  EXPECT_TRUE(held->builds().empty());
  EXPECT_TRUE(held->noneLabel()->isVisible());

  // The editor is back on the Lamp, and the count of 3 comes from its field without being typed
  // again.
  click(editor().holdButton());
  test::pump();
  click(held->releaseButton(held->builds().at(0).id));
  test::pump();
  EXPECT_EQ(buildRows(), (std::vector<std::string>{"built 3", "released 3"}));
  EXPECT_TRUE(held->builds().empty());
}

TEST_F(KitsViewTest, FailedChangesKeepTheMessageAndClearTheTypedName) {
  auto counted = test::countedStore();
  const int64_t part = counted.store->addPart("LED", "", "", "", "", "piece", std::nullopt, "");
  const int64_t kit = Kits::addKit(*counted.store, "Lamp");
  Kits::addLine(*counted.store, kit, part, 1);
  Model failing(counted.store, ":memory:");
  screen(failing);
  // Set after the kit and its line are stored, because adding a kit runs one of the very inserts
  // it makes fail. From here on, reads and other statements still work.
  counted.db->before = [](const std::string& sql) {
    if (sql.find("INSERT INTO builds") != std::string::npos || sql.find("INSERT INTO kits") != std::string::npos)
      throw SQLError("disk full");
  };
  click(editor().holdButton());
  EXPECT_TRUE(failing.problem());
  EXPECT_FALSE(editor().messageLabel()->isVisible());
  Ask::Fake ask;
  // The LED was never counted in this store, so a yes stands ready to carry the build past the
  // question to the failing insert.
  ask.answers = {true};
  click(editor().buildButton());
  EXPECT_FALSE(editor().messageLabel()->isVisible());
  view->nameField()->setText("Desk");
  click(view->newButton());
  // The name is cleared although no kit was stored, unlike a blank name, which stays.
  EXPECT_TRUE(view->nameField()->text().isEmpty());
  EXPECT_EQ(view->kit(), kit) << "nothing new to select";
}

TEST(KitsWords, EveryWordTheScreenShowsHasATextWithItsFills) {
  // A key that comes back unchanged is taken to have no text; a nested key is compared with its
  // path joined by a dot.
  for (const char* key : {"kits_intro", "kits_none", "kit_name", "kit_new", "kit_each", "kit_add_part", "add",
                          "kit_count", "kit_hold", "kit_build", "builds_title", "builds_none", "build_now",
                          "build_release", "remove", "cancel"})
    EXPECT_NE(Words::t(key), key);
  for (const char* key : {"part", "each", "need", "have", "status"})
    EXPECT_NE(Words::t({"kit_columns", key}), std::string("kit_columns.") + key);
  // 91 and 92 are values the wording would not hold by itself, so finding them shows that the text
  // has a place for each fill, and a leftover brace shows a place that no fill matched.
  const struct {
    const char* key;
    Words::Fill fill;
  } fills[] = {{"kit_held", {{"count", "91"}, {"kit", "92"}}},
               {"kit_built", {{"count", "91"}, {"kit", "92"}}},
               {"kit_reorders", {{"parts", "91"}}},
               {"kit_short_ask", {{"count", "91"}, {"parts", "92"}}}};
  for (const auto& f : fills) {
    const std::string text = Words::t(f.key, f.fill);
    EXPECT_EQ(text.find('{'), std::string::npos) << f.key;
    for (const auto& [name, value] : f.fill) EXPECT_NE(text.find(value), std::string::npos) << f.key << " " << name;
  }
}

} // namespace
