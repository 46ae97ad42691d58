// The count screen: queues from scans, places and the due list, a run typed
// item by item with its tallies, the weekly quota, the launch hook, and the
// weighing sheet handing its count back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "AppTest.h"
#include "app/model/Model.h"
#include "app/stock/CountView.h"
#include "app/stock/WeighSheet.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Ui.h"
#include "kit/base/Clock.h"
#include "kit/stock/Counting.h"

using namespace bc;
using namespace bc::app;

namespace {

// Drives the real count screen with key presses and clicks, over an in-memory store. A test stocks
// parts first, then its first call of screen() builds and shows the view, so the queue and due
// list are read from that data. Scans and typed counts go through the view to the store, and the
// tests compare widgets, tallies, table rows and history. The view is declared after the model it
// refers to, and the model checks after the view whose tables they watch, so destruction runs in
// the reverse, valid order.
class CountViewTest : public test::SettingsTest {
protected:
  // Kept whole and not just for its store: its db has a hook that runs before a statement, which
  // one test uses to make a write fail.
  test::CountedStore counted = test::countedStore();
  std::shared_ptr<Store> store = counted.store;
  Model model{store, ":memory:"};
  // Keeps BC_SCAN unset, because start() scans whatever it holds and would begin a run no test
  // asked for.
  test::ScopedEnv noScan{"BC_SCAN", std::nullopt};
  std::unique_ptr<CountView> view;
  std::unique_ptr<test::ModelChecks> checks, dueChecks;

  void TearDown() override {
    // A test may end with the weighing sheet still open, so it is closed while the view still
    // exists.
    if (view && view->weighSheet()) view->weighSheet()->reject();
    // Undoes the fixed clock of tests that set one, so the next test does not inherit their day.
    Clock::set({});
    if (checks) {
      EXPECT_TRUE(checks->failures().isEmpty()) << checks->failures().join('\n').toStdString();
    }
    // The checks refer to the view's tables, so they go before the view does.
    dueChecks.reset();
    checks.reset();
  }

  // Builds the view on first use and returns the same one until a test resets it. Setting up the
  // store or BC_SCAN therefore has to come before the first call, direct or through a helper such
  // as scan().
  CountView& screen() {
    if (!view) {
      view = std::make_unique<CountView>(model);
      // Attached before the view is shown and started, so the first filling of the tables is
      // watched too.
      checks = std::make_unique<test::ModelChecks>(view->queueRows());
      dueChecks = std::make_unique<test::ModelChecks>(view->dueRows());
      view->resize(900, 700);
      view->show();
      view->start();
      test::pump();
    }
    return *view;
  }

  int64_t part(const std::string& name, const std::string& unit = "piece") {
    return store->addPart(name, "", "", "", "", unit, std::nullopt, "");
  }
  int64_t place(const std::string& name, std::optional<int64_t> parent = std::nullopt) {
    return store->addPlace(name, parent, "");
  }
  // A quantity of nullopt puts the part in the place without a count, which the due list treats as
  // never counted.
  void stock(int64_t part, int64_t place, std::optional<double> qty = 1, bool about = false) {
    store->setCount(part, place, qty, about);
  }
  struct Stored {
    std::optional<double> qty;
    bool about;
    bool operator==(const Stored&) const = default;
  };
  Stored stored(int64_t part, int64_t place) {
    auto rows = store->db->query("SELECT qty, about FROM stock WHERE part = ? AND place = ?", {part, place});
    if (rows.empty()) return {std::nullopt, false};
    return {rows[0]["qty"].double_(), rows[0]["about"].int_() == std::optional<int64_t>(1)};
  }
  size_t history() { return store->history().size(); }

  void scan(const QString& code) {
    QTest::keyClicks(screen().scanField(), code);
    QTest::keyClick(screen().scanField(), Qt::Key_Return);
  }
  // Types into the count field and presses Return there, as a person or a scanner does.
  void enter(const QString& text) {
    QLineEdit* field = screen().countField();
    // A refused text stays in the field, so without this the new text would be appended to it.
    field->clear();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }
  std::vector<std::string> queued() {
    std::vector<std::string> out;
    // Uses the last step of the path alone: a box inside a shelf shows as "Box", not with its
    // parent.
    for (const auto& item : screen().items()) out.push_back(item.name + " @ " + item.path->back());
    return out;
  }
  // Asks the view which child holds its focus, which works even when the window is not the active
  // one on the desktop.
  QWidget* focused() { return screen().focusWidget(); }
};

// ---- Queues --------------------------------------------------------------------------

TEST_F(CountViewTest, ScansQueueAPartsPlacesOrAPlaceWithItsSubPlaces) {
  std::vector<int64_t> parts;
  // The scan codes below carry part ids. Twelve parts in a fresh store give Timer the id 12, so
  // P12 finds it, and the assertion stops the test if ids are dealt differently.
  for (int i = 1; i <= 12; ++i) parts.push_back(part(i == 12 ? "Timer" : "Part " + std::to_string(i)));
  ASSERT_EQ(parts.back(), 12);
  const int64_t shelf = place("Shelf"), box = place("Box", shelf), drawer = place("Drawer"), empty = place("Empty");
  // Stocked in the box first, yet expected in the drawer first: the order comes from the paths and
  // not from the order of stocking.
  stock(12, box);
  stock(12, drawer);
  stock(1, shelf);
  stock(2, box);
  // Gets id 13, the code of the case for a part that exists but has no stock.
  part("Never stocked");

  struct Case {
    QString code;
    std::vector<std::string> queue;  // the run begun, or empty
    QString problem;                 // beside the scan field
    QString done;                    // the start box's line
  };
  const QString empty_ = Ui::word("count_empty");
  // Three outcomes are told apart. A readable code with stock begins a run, and case and outer
  // blanks do not matter. A text that is no code shows a problem beside the scan field. A readable
  // code that finds nothing leaves the empty line in the start box instead.
  const Case cases[] = {
      {" bc1:p12", {"Timer @ Drawer", "Timer @ Box"}, {}, {}},  // by path: Drawer, Shelf › Box
      {"BC1:L" + QString::number(shelf), {"Part 1 @ Shelf", "Part 2 @ Box", "Timer @ Box"}, {}, {}},
      {"BC1:X1", {}, Ui::word("count_scan_unknown", {{"code", "BC1:X1"}}), {}},
      {"  hello ", {}, Ui::word("count_scan_unknown", {{"code", "  hello "}}), {}},
      {"BC1:P13", {}, {}, empty_},  // a part without stock
      {"BC1:L" + QString::number(empty), {}, {}, empty_},
      {"BC1:L999", {}, {}, empty_},  // no such place
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code.toStdString());
    // Gives each case a new screen, so no run, problem or line is left from the case before. The
    // store stays, as scans do not change it.
    view.reset();
    scan(c.code);
    EXPECT_EQ(queued(), c.queue);
    EXPECT_EQ(screen().counting(), !c.queue.empty());
    EXPECT_EQ(screen().countBox()->isVisible(), !c.queue.empty());
    EXPECT_EQ(screen().scanProblem()->isVisible(), !c.problem.isEmpty());
    EXPECT_EQ(screen().scanProblem()->text(), c.problem) << "the code exactly as typed";
    EXPECT_EQ(screen().doneLine()->isVisible(), !c.done.isEmpty());
    EXPECT_EQ(screen().doneLine()->text(), c.done);
    EXPECT_TRUE(screen().scanField()->text().isEmpty());
    // A scan that begins a run sends the focus to the count field, ready for typing; otherwise it
    // stays where the next scan goes. The cast gives both branches one pointer type.
    EXPECT_EQ(focused(), c.queue.empty() ? static_cast<QWidget*>(screen().scanField()) : screen().countField());
  }
}

TEST_F(CountViewTest, TheNextScanClearsTheProblemAndAScanInARunReplacesItOnlyWhenItFindsItems) {
  const int64_t a = part("A"), b = part("B"), shelf = place("Shelf"), bin = place("Bin");
  stock(a, shelf);
  stock(b, shelf);
  // B lies in two places, so scanning it gives a queue that differs from the shelf's in both order
  // and content.
  stock(b, bin);
  scan("nonsense");
  ASSERT_TRUE(screen().scanProblem()->isVisible());
  scan("BC1:L" + QString::number(shelf));
  EXPECT_FALSE(screen().scanProblem()->isVisible());
  enter("3");
  ASSERT_EQ(screen().index(), 1u);

  // Nothing found: the run goes on as it was.
  scan("BC1:P999");
  EXPECT_EQ(queued(), (std::vector<std::string>{"A @ Shelf", "B @ Shelf"}));
  EXPECT_EQ(screen().index(), 1u);
  EXPECT_EQ(screen().countedTally(), 1);

  // Items found: a new run, tallies from zero, no line for the one replaced.
  scan("BC1:P" + QString::number(b));
  EXPECT_EQ(queued(), (std::vector<std::string>{"B @ Bin", "B @ Shelf"}));
  EXPECT_EQ(screen().index(), 0u);
  EXPECT_EQ(screen().countedTally(), 0);
  EXPECT_EQ(screen().skippedTally(), 0);
  EXPECT_EQ(screen().progress()->text(), Ui::word("count_progress", {{"n", "1"}, {"total", "2"}}));
  EXPECT_EQ(screen().queueRows()->rowCount(), 2);
  // The line gives 0 counted although a 3 was stored earlier: that count belonged to the run
  // replaced.
  QTest::mouseClick(screen().stopButton(), Qt::LeftButton);
  EXPECT_EQ(screen().doneLine()->text(), Ui::word("count_done", {{"counted", "0"}, {"skipped", "0"}}));
}

TEST_F(CountViewTest, StartCountsThePickedPlaceWithItsSubPlacesOrEveryPlace) {
  const int64_t a = part("a"), b = part("B"), top = place("Top"), inner = place("Inner", top), other = place("Other");
  stock(b, inner);
  stock(a, top);
  stock(a, other);
  screen();
  EXPECT_EQ(screen().placePicker()->currentText(), Ui::word("count_all"));
  QTest::mouseClick(screen().startButton(), Qt::LeftButton);
  // Inner follows its parent Top directly, and the separate place Other comes after both.
  EXPECT_EQ(queued(), (std::vector<std::string>{"a @ Top", "B @ Inner", "a @ Other"}));

  QTest::mouseClick(screen().stopButton(), Qt::LeftButton);
  const int row = screen().placePicker()->findText(QStringLiteral("Top"));
  ASSERT_GE(row, 0);
  screen().placePicker()->setCurrentIndex(row);
  // Changing the index in code does not send activated, which Qt keeps for a choice made by the
  // user, so the test sends it itself.
  screen().placePicker()->activated(row);
  EXPECT_EQ(screen().place(), top);
  EXPECT_EQ(screen().placePicker()->itemText(row + 1), QStringLiteral("   Inner")) << "three blanks per level";
  QTest::mouseClick(screen().startButton(), Qt::LeftButton);
  EXPECT_EQ(queued(), (std::vector<std::string>{"a @ Top", "B @ Inner"}));
}

// ---- A run -------------------------------------------------------------------------------

TEST_F(CountViewTest, ARunStoresReadCountsSkipsEmptyOnesAndReportsTextThatDoesNotRead) {
  const int64_t shelf = place("Shelf");
  std::vector<int64_t> parts;
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
    parts.push_back(part(name));
    stock(parts.back(), shelf, 7);
  }
  scan("BC1:L" + QString::number(shelf));

  struct Step {
    QString typed;
    bool toggle;           // the approximate toggle checked first
    size_t indexAfter;
    // Empty marks a text that is refused: nothing is stored, and the item stays on screen.
    std::optional<Stored> stores;  // what the item shown holds afterwards
    std::optional<std::string> problem;
  };
  // The steps share one run over A to F. The refused "12 pcs" leaves D on screen, so the next row
  // counts D. In the end two items are skipped, three counted, and F is still waiting at index 5.
  const Step steps[] = {
      {"", false, 1, Stored{7, false}, {}},          // empty: skipped
      {"   ", false, 2, Stored{7, false}, {}},       // blanks: skipped
      {"~12", false, 3, Stored{12, true}, {}},       // the tilde makes it approximate
      {"12 pcs", false, 3, std::nullopt, "New count: 12 pcs"},
      {" 12 ", true, 4, Stored{12, true}, {}},      // the toggle alone
      {"1,5", false, 5, Stored{1.5, false}, {}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.typed.toStdString());
    // The index moves on during enter(), so the item to look up in the store is noted first.
    const size_t before = screen().index();
    const size_t records = history();
    model.setProblem(std::nullopt);
    // Set for every step, also to off, because a refused text does not promise a cleared toggle.
    screen().aboutToggle()->setChecked(s.toggle);
    enter(s.typed);
    EXPECT_EQ(screen().index(), s.indexAfter);
    if (s.stores) {
      EXPECT_EQ(stored(parts[before], shelf), *s.stores);
      // A skip leaves no record in the history, while a stored count leaves exactly one.
      EXPECT_EQ(history(), records + (s.typed.trimmed().isEmpty() ? 0 : 1));
      EXPECT_TRUE(screen().countField()->text().isEmpty()) << "never prefilled";
      EXPECT_FALSE(screen().aboutToggle()->isChecked()) << "off for every item";
    } else {
      EXPECT_EQ(history(), records);
      EXPECT_EQ(model.problem(), s.problem);
      EXPECT_EQ(screen().countField()->text(), s.typed) << "the typed text stays";
    }
  }
  EXPECT_EQ(screen().countedTally(), 3);
  EXPECT_EQ(screen().skippedTally(), 2);
  EXPECT_EQ(screen().itemName()->text(), QStringLiteral("F"));
  EXPECT_EQ(screen().progress()->text(), Ui::word("count_progress", {{"n", "6"}, {"total", "6"}}));
}

TEST_F(CountViewTest, TheCountTrimsBlanksButNotLineBreaks) {
  const int64_t a = part("A"), shelf = place("Shelf");
  stock(a, shelf);
  scan("BC1:L" + QString::number(shelf));
  // Set directly, since typing a line break would act as the Return key. Calling next() then tests
  // how the text is read, apart from key handling.
  screen().countField()->setText(QStringLiteral("\n"));
  screen().next();
  EXPECT_EQ(model.problem(), "New count: \n");
  EXPECT_EQ(screen().index(), 0u) << "a line break is no skip";
}

TEST_F(CountViewTest, OneReturnStoresOnceWhereverTheFocusIs) {
  const int64_t a = part("A"), b = part("B"), c = part("C"), d = part("D"), shelf = place("Shelf");
  for (int64_t p : {a, b, c, d}) stock(p, shelf, 1);
  scan("BC1:L" + QString::number(shelf));

  // In the count field (a scanner's Return as well): the field's own.
  size_t records = history();
  enter("5");
  EXPECT_EQ(history(), records + 1);
  // Storing empties the field, so a Return handled twice would skip B without adding a record. The
  // index shows that where the history would not.
  EXPECT_EQ(screen().index(), 1u);
  EXPECT_EQ(focused(), screen().countField());

  // Elsewhere the next button's, as the window's default action.
  records = history();
  screen().countField()->setText(QStringLiteral("6"));
  // Moves the focus to a widget that makes no use of Return itself, so the key can reach the
  // window's default button.
  screen().aboutToggle()->setFocus();
  QTest::keyClick(screen().aboutToggle(), Qt::Key_Return);
  EXPECT_EQ(history(), records + 1);
  EXPECT_EQ(screen().index(), 2u);
  EXPECT_EQ(stored(b, shelf), (Stored{6, false}));

  // Not in the scan field: that reads its code (an empty one, here).
  screen().countField()->setText(QStringLiteral("8"));
  QTest::keyClick(screen().scanField(), Qt::Key_Return);
  EXPECT_EQ(screen().index(), 2u);
  EXPECT_EQ(screen().countField()->text(), QStringLiteral("8"));

  // A double click on the next button, as the window system delivers it,
  // stores this item once and leaves the next one alone.
  records = history();
  QWidget* next = screen().nextButton();
  const QPointF at = QRectF(next->rect()).center();
  // Spells out the whole sequence, with a press before the double click event, so the button sees
  // two presses and two releases. No button is held during a release, hence the differing buttons
  // argument.
  for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, next->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(next, &event);
  }
  EXPECT_EQ(history(), records + 1);
  EXPECT_EQ(stored(c, shelf), (Stored{8, false}));
  // By the second click the field is empty, so acting on it would skip D, the last item, and end
  // the run. The index staying at 3 rules that out.
  EXPECT_EQ(screen().index(), 3u);
  EXPECT_EQ(stored(d, shelf), (Stored{1, false}));
}

TEST_F(CountViewTest, BackSkipStopAndTheSummary) {
  const int64_t shelf = place("Shelf");
  std::vector<int64_t> parts;
  for (const char* name : {"A", "B", "C", "D"}) {
    parts.push_back(part(name));
    stock(parts.back(), shelf, 2, true);
  }
  Clock::fix("2025-03-04T10:00:00Z");
  // Counts A again under the fixed clock, so the date shown for it is known. The queue is read
  // after this.
  stock(parts[0], shelf, 2, true);
  scan("BC1:L" + QString::number(shelf));
  EXPECT_FALSE(screen().backButton()->isEnabled());
  EXPECT_EQ(screen().was()->text(), Ui::word("count_was", {{"was", "about 2"}}));
  EXPECT_EQ(screen().countedOn()->text(), Ui::word("count_counted_on", {{"date", "2025-03-04"}}));
  EXPECT_EQ(screen().unit()->text(), QStringLiteral("pcs"));

  enter("3");
  EXPECT_TRUE(screen().backButton()->isEnabled());
  // Leaves a half-typed count and a checked toggle behind, to show that going back drops both
  // instead of carrying them to the other item.
  screen().countField()->setText(QStringLiteral("typed"));
  screen().aboutToggle()->setChecked(true);
  QTest::mouseClick(screen().backButton(), Qt::LeftButton);
  EXPECT_EQ(screen().index(), 0u);
  EXPECT_TRUE(screen().countField()->text().isEmpty());
  EXPECT_FALSE(screen().aboutToggle()->isChecked());
  // The store holds 3 by now, but the run keeps the items as they were when it began, so the
  // earlier amount is still shown.
  EXPECT_EQ(screen().was()->text(), Ui::word("count_was", {{"was", "about 2"}})) << "as the queue was read";
  enter("4");  // counted twice
  QTest::mouseClick(screen().skipButton(), Qt::LeftButton);
  EXPECT_EQ(screen().index(), 2u);
  QTest::mouseClick(screen().stopButton(), Qt::LeftButton);

  EXPECT_FALSE(screen().counting());
  EXPECT_TRUE(screen().startBox()->isVisible());
  EXPECT_FALSE(screen().countBox()->isVisible());
  // A was stored twice and B skipped, which gives 2 and 1. The tallies count actions, not distinct
  // items, so they need not match the number of items passed.
  EXPECT_EQ(screen().doneLine()->text(), Ui::word("count_done", {{"counted", "2"}, {"skipped", "1"}}));
  EXPECT_EQ(focused(), screen().scanField());
  EXPECT_EQ(screen().queueRows()->rowCount(), 0);

  // Starting again starts from zero; skipping past the last item finishes.
  QTest::mouseClick(screen().startButton(), Qt::LeftButton);
  EXPECT_TRUE(screen().doneLine()->isHidden());
  EXPECT_EQ(screen().countedTally(), 0);
  // The picker is still on all places, so the queue holds four items and the fourth skip ends the
  // run.
  for (int i = 0; i < 4; ++i) QTest::mouseClick(screen().skipButton(), Qt::LeftButton);
  EXPECT_EQ(screen().doneLine()->text(), Ui::word("count_done", {{"counted", "0"}, {"skipped", "4"}}));
}

TEST_F(CountViewTest, TheQueueTableMarksTheItemShownAndDimsThosePassed) {
  const int64_t shelf = place("Shelf");
  for (const char* name : {"A", "B", "C"}) stock(part(name), shelf, 5);
  scan("BC1:L" + QString::number(shelf));
  // An empty text skips A, so the three rows show the three states: passed, shown and waiting.
  enter("");
  auto* rows = screen().queueRows();
  ASSERT_EQ(rows->rowCount(), 3);
  const QColor secondary = Styles::color(Styles::Tone::secondary, QApplication::palette());
  EXPECT_EQ(rows->data(rows->index(0, 1)).toString(), QStringLiteral("A"));
  EXPECT_EQ(rows->data(rows->index(0, 1), Qt::ForegroundRole).value<QBrush>().color(), secondary);
  EXPECT_EQ(rows->data(rows->index(1, 0)).toString(), QStringLiteral("\u25B8"));
  // No colour is given for the item shown, which leaves the table's normal text colour in place.
  EXPECT_FALSE(rows->data(rows->index(1, 1), Qt::ForegroundRole).isValid());
  EXPECT_TRUE(rows->data(rows->index(2, 0)).toString().isEmpty());
  EXPECT_EQ(rows->data(rows->index(2, 2)).toString(), QStringLiteral("Shelf"));
  EXPECT_EQ(rows->data(rows->index(2, 3)).toString(), QStringLiteral("5"));
}

TEST_F(CountViewTest, ACountWhoseStoreFailsIsStillTalliedAndTheRunMovesOn) {
  const int64_t a = part("A"), b = part("B"), shelf = place("Shelf");
  stock(a, shelf, 1);
  stock(b, shelf, 1);
  scan("BC1:L" + QString::number(shelf));
  // Set after the scan, so the queue is already read. The hook throws just for the statement that
  // writes a stock row, and other statements pass.
  counted.db->before = [](const std::string& sql) {
    if (sql.find("INSERT INTO stock") != std::string::npos) throw SQLError("disk full");
  };
  const size_t records = history();
  enter("9");
  counted.db->before = nullptr;
  EXPECT_EQ(model.problem(), "disk full");
  // The failed count leaves neither a record nor a changed quantity, although the tally and index
  // below go on as if it had been stored.
  EXPECT_EQ(history(), records);
  EXPECT_EQ(stored(a, shelf), (Stored{1, false}));
  EXPECT_EQ(screen().countedTally(), 1);
  EXPECT_EQ(screen().index(), 1u);
}

TEST_F(CountViewTest, ARunEndsWhenAnotherStoreOpens) {
  const int64_t a = part("A"), shelf = place("Shelf");
  stock(a, shelf, 1);
  scan("BC1:L" + QString::number(shelf));
  // Opens the weighing sheet so that the change of store has to close it as well as end the run.
  QTest::mouseClick(screen().weighButton(), Qt::LeftButton);
  ASSERT_TRUE(screen().weighSheet());

  // The other store holds a part and a place of the same ids.
  const std::string other = makeStore("other.brindlecove", "Other");
  {
    auto s = Store::open(other, "ann");
    // Being the first part and place of a fresh store, they share their ids with A and Shelf. A
    // count left over from the old run would therefore find a matching row here and do harm
    // unnoticed.
    s->setCount(s->addPart("B", "", "", "", "", "piece", std::nullopt, ""), s->addPlace("Bin", std::nullopt, ""), 5,
                false);
  }
  model.open(other);
  ASSERT_NE(model.store(), store);
  test::pump();
  EXPECT_FALSE(screen().weighSheet());
  EXPECT_FALSE(screen().counting());
  EXPECT_EQ(screen().doneLine()->text(), Ui::word("count_done", {{"counted", "0"}, {"skipped", "0"}}));
  const size_t records = model.store()->history().size();
  // With the run over, next() must write nothing, even with a readable count in the field.
  screen().countField()->setText(QStringLiteral("9"));
  screen().next();
  EXPECT_EQ(model.store()->history().size(), records);
  EXPECT_EQ(screen().dueRows()->rowCount(), 0) << "the other store's place was counted just now";
}

// ---- The due list and the quota -------------------------------------------------------------

TEST_F(CountViewTest, TheDueListShowsReasonsAndCountsItsPlacesInOrder) {
  const int64_t a = part("A"), b = part("B"), old = place("Old"), fresh = place("Fresh"), never = place("Never");
  // Old is counted 120 days before Fresh, and the later day stays as today. That makes Old due,
  // while Fresh, counted today, is not. Never has stock without a count.
  Clock::fix("2025-01-01T10:00:00Z");
  stock(a, old, 3);
  stock(b, old, 3);
  Clock::fix("2025-05-01T10:00:00Z");
  stock(a, fresh, 3);
  stock(b, never, std::nullopt);
  // Built after the clock is fixed, since the due list depends on the current day.
  screen();

  auto* rows = screen().dueRows();
  ASSERT_EQ(rows->rowCount(), 2);
  EXPECT_TRUE(screen().dueTable()->isVisible());
  EXPECT_TRUE(screen().dueButton()->isVisible());
  EXPECT_FALSE(screen().dueNone()->isVisible());
  EXPECT_EQ(rows->data(rows->index(0, 0)).toString(), QStringLiteral("Never"));
  EXPECT_EQ(rows->data(rows->index(1, 0)).toString(), QStringLiteral("Old"));
  EXPECT_EQ(rows->data(rows->index(1, 0), RowTableBase::secondRole).toString(), CountView::reason(rows->rows()[1]));

  QTest::mouseClick(screen().dueButton(), Qt::LeftButton);
  EXPECT_EQ(queued(), (std::vector<std::string>{"B @ Never", "A @ Old", "B @ Old"}));
  // Three counts finish the three queued items. The last one ends the run, and the due list is
  // then read again with both places counted today.
  for (const char* typed : {"1", "2", "3"}) enter(typed);
  test::pump();
  EXPECT_EQ(rows->rowCount(), 0) << "read again when the run ends";
  EXPECT_TRUE(screen().dueNone()->isVisible());
  EXPECT_FALSE(screen().dueButton()->isVisible());
  EXPECT_FALSE(screen().dueTable()->isVisible());
}

TEST_F(CountViewTest, TheReasonSaysWhenAPlaceWasCountedAndHowBusyItIs) {
  // Fills just the fields the reason is made from, so no store or clock is needed.
  auto due = [](std::optional<int64_t> days, int64_t interval, int64_t changes, std::optional<int64_t> overdue) {
    DuePlace d;
    d.days = days;
    d.interval = interval;
    d.changes = changes;
    d.overdue = overdue;
    return d;
  };
  struct Case {
    DuePlace due;
    QString text;
  };
  const QString dot = QStringLiteral(" \u00B7 ");
  // A place without a day count reads as never counted. Otherwise the days and the overdue part
  // are named: 40 days at an interval of 30 is 10 over.
  const Case cases[] = {
      {due(std::nullopt, 90, 0, std::nullopt),
       Ui::word("count_due_never") + dot + Ui::word("count_due_busy", {{"changes", "0"}, {"interval", "90"}})},
      {due(40, 30, 4, 10),
       Ui::word("count_due_days", {{"days", "40"}, {"over", "10"}}) + dot +
           Ui::word("count_due_busy", {{"changes", "4"}, {"interval", "30"}})},
      {due(14, 14, 12, std::nullopt),  // no overdue given: 0
       Ui::word("count_due_days", {{"days", "14"}, {"over", "0"}}) + dot +
           Ui::word("count_due_busy", {{"changes", "12"}, {"interval", "14"}})},
  };
  for (const auto& c : cases) EXPECT_EQ(CountView::reason(c.due), c.text);
}

TEST_F(CountViewTest, TheQuotaTakesOnlyStrictWholeNumbers) {
  // Each case starts from a quota that no reading of its text gives, so a
  // text that should be ignored shows as ignored.
  struct Case {
    QString typed;
    int64_t before;
    int64_t stored;
  };
  // Blanks, fractions, words and a number too large to hold leave the earlier quota alone. A sign
  // is accepted, and whole numbers below 1 are raised to 1: "0" and "-3" both turn 5 into 1.
  const Case cases[] = {{"7", 5, 7},  {" 7", 3, 3},  {"7.5", 3, 3},  {"", 3, 3},
                        {"seven", 3, 3}, {"0", 5, 1}, {"9", 5, 9},   {"-3", 5, 1},
                        {"+4", 5, 4}, {"4 ", 6, 6},  {"99999999999999999999", 6, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // Written straight to the store, so the field does not follow and the Return below is what
    // changes the quota.
    Counting::setPerWeek(*store, c.before);
    screen().perWeekField()->setText(c.typed);
    QTest::keyClick(screen().perWeekField(), Qt::Key_Return);
    EXPECT_EQ(Counting::perWeek(*store), c.stored);
    EXPECT_EQ(screen().perWeekField()->text(), c.typed) << "kept as typed";
  }
}

TEST_F(CountViewTest, TheQuotaFieldIsReadWhenShownAndLimitsTheDueList) {
  // Three places that were never counted are all due, so the quota alone decides how many are
  // listed.
  for (const char* name : {"P1", "P2", "P3"}) stock(part(name), place(name), std::nullopt);
  Counting::setPerWeek(*store, 2);
  EXPECT_EQ(screen().perWeekField()->text(), QStringLiteral("2"));
  EXPECT_EQ(screen().dueRows()->rowCount(), 2);

  // Goes through the model so that the view hears of the change. The list then follows, but the
  // field waits for start(), so a quota being typed is not overwritten.
  model.attempt([&] { Counting::setPerWeek(*store, 3); });
  test::pump();
  EXPECT_EQ(screen().dueRows()->rowCount(), 3) << "the list follows every change";
  EXPECT_EQ(screen().perWeekField()->text(), QStringLiteral("2")) << "the field only when shown";
  screen().start();
  EXPECT_EQ(screen().perWeekField()->text(), QStringLiteral("3"));
}

// ---- Appearing ---------------------------------------------------------------------------

TEST_F(CountViewTest, TheLaunchHookScansOnEveryShowingOutsideARun) {
  const int64_t a = part("A"), shelf = place("Shelf"), bin = place("Bin");
  stock(a, shelf);
  {
    // Overrides the fixture's unset value for this block. An empty value still counts as a code to
    // scan, and being unreadable it shows the problem.
    test::ScopedEnv hook("BC_SCAN", "");
    screen();
    EXPECT_EQ(screen().scanProblem()->text(), Ui::word("count_scan_unknown", {{"code", ""}})) << "empty is set";
    EXPECT_EQ(focused(), screen().scanField());
  }
  // Drops the first screen, so the next helper call builds one that starts with the new hook
  // value.
  view.reset();
  test::ScopedEnv hook("BC_SCAN", "BC1:L" + std::to_string(shelf));
  EXPECT_EQ(queued(), (std::vector<std::string>{"A @ Shelf"}));
  EXPECT_EQ(focused(), screen().countField());
  stock(a, bin);
  screen().start();  // shown again during the run: the run stays
  EXPECT_EQ(screen().items().size(), 1u);
  QTest::mouseClick(screen().stopButton(), Qt::LeftButton);
  // Without a run, showing the screen reads the hook again, so the same code begins a new run.
  screen().start();
  EXPECT_TRUE(screen().counting()) << "a new run from the hook";
}

// ---- Weighing -------------------------------------------------------------------------------

TEST_F(CountViewTest, WeighingFillsTheCountFieldAndStoresNothing) {
  const int64_t screws = part("Screws"), sand = part("Solder", "gram"), shelf = place("Shelf");
  stock(screws, shelf, 100);
  stock(sand, shelf, 40);
  scan("BC1:L" + QString::number(shelf));
  ASSERT_EQ(screen().itemName()->text(), QStringLiteral("Screws"));

  QTest::mouseClick(screen().weighButton(), Qt::LeftButton);
  WeighSheet* sheet = screen().weighSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(sheet->sampleCount());
  // Ten pieces weigh 4.2, so one weighs 0.42. The total of 130.2 less the tare of 4.2 leaves 126,
  // and 126 / 0.42 gives the 300 expected below.
  QTest::keyClicks(sheet->sampleCount(), "10");
  QTest::keyClicks(sheet->sampleWeight(), "4.2");
  QTest::keyClicks(sheet->totalWeight(), "130.2");
  // The tilde is accepted in a weight but does not carry over: the count handed back has none and
  // is stored as exact.
  QTest::keyClicks(sheet->tareWeight(), "~4.2");
  const size_t records = history();
  QTest::mouseClick(sheet->useButton(), Qt::LeftButton);
  test::pump();
  EXPECT_FALSE(screen().weighSheet());
  EXPECT_EQ(screen().countField()->text(), QStringLiteral("300"));
  EXPECT_EQ(history(), records) << "nothing stored until the count goes on";
  EXPECT_EQ(focused(), screen().countField());
  QTest::keyClick(screen().countField(), Qt::Key_Return);
  EXPECT_EQ(stored(screws, shelf), (Stored{300, false})) << "weighed counts are exact";

  // A part kept in grams: only the total and the tare; cancel fills nothing.
  QTest::mouseClick(screen().weighButton(), Qt::LeftButton);
  // Fetched again because the first sheet is gone and its pointer must not be used.
  sheet = screen().weighSheet();
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->sampleCount());
  EXPECT_FALSE(sheet->sampleWeight());
  QTest::keyClicks(sheet->totalWeight(), "250");
  QTest::keyClicks(sheet->tareWeight(), "50");
  // The weights would give 200 grams, but cancelling drops them, so the count field stays empty.
  sheet->reject();
  test::pump();
  EXPECT_TRUE(screen().countField()->text().isEmpty());
}

} // namespace
