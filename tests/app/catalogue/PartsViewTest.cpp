// The parts screen: its rows with their texts, colours and tooltips, the
// search, the sheets it opens and the BC_PART launch hook.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "app/catalogue/PartSheet.h"
#include "app/catalogue/PartsModel.h"
#include "app/catalogue/PartsView.h"
#include "app/widgets/IdleMemory.h"
#include "app/catalogue/ShelfBox.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/SheetHost.h"
#include "app/widgets/Styles.h"
#include "app/widgets/Ui.h"
#include "catalogue/CatalogueTest.h"
#include "kit/base/Words.h"

using namespace bc;
using namespace bc::app;

namespace {

// The helpers find rows by part name, because the table is sorted by name and a row number shifts
// whenever a part is added or removed.
class PartsViewTest : public test::ScreenTest<test::CatalogueTest, PartsView, 900, 600> {
protected:
  PartsModel& rows() { return *screen().rows(); }
  // Gives the first row with that name, or -1 when the table has none. The -1 is passed on by the
  // helpers, so a test should assert the row first where a missing part would confuse its result.
  int rowOf(const std::string& name) {
    for (size_t i = 0; i < rows().rows().size(); ++i)
      if (rows().rows()[i].name == name) return int(i);
    return -1;
  }
  QVariant cell(const std::string& name, int column, int role = Qt::DisplayRole) {
    return rows().data(rows().index(rowOf(name), column), role);
  }
  // The tone a cell is drawn in: primary when the row sets no colour.
  QColor colour(const std::string& name, int column) {
    const QVariant brush = cell(name, column, Qt::ForegroundRole);
    return brush.isValid() ? brush.value<QBrush>().color() : tone(Styles::Tone::primary);
  }
  static QColor tone(Styles::Tone t) { return Styles::color(t, QApplication::palette()); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& r : rows().rows()) out.push_back(r.name);
    return out;
  }
  // Takes the spot from the table's layout, in viewport coordinates, which is why the events go to
  // the viewport and not to the table. The row has to be in view for the clicks to land on it.
  void doubleClick(int row) {
    QTableView* table = screen().table();
    const QRect at = table->visualRect(rows().index(row, PartsModel::value));
    // As the platform delivers it: a click, then the double-click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at.center());
  }
  // Null when no sheet is open or when the open one is not a part sheet, so tests also use it as a
  // yes or no.
  PartSheet* sheet() { return qobject_cast<PartSheet*>(screen().sheets()->sheet()); }
};

TEST_F(PartsViewTest, EmptyStoreShowsTheBarAndSixHeadersWithoutShelfBox) {
  EXPECT_EQ(rows().rowCount(), 0);
  std::vector<QString> headers;
  for (int c = 0; c < rows().columnCount(); ++c) headers.push_back(rows().headerData(c, Qt::Horizontal).toString());
  std::vector<QString> want;
  for (const char* key : {"name", "value", "package", "on_hand", "min", "unit"})
    want.push_back(Ui::word({"parts_columns", key}));
  EXPECT_EQ(headers, want);
  // Asks for the box's own hidden state. Visibility would also be false if merely a parent were
  // not shown.
  EXPECT_TRUE(screen().shelfBox()->isHidden());
  EXPECT_EQ(screen().searchField()->placeholderText(), Ui::word("search"));
  EXPECT_EQ(screen().addButton()->text(), Ui::word("add_part"));
  // No room is kept for the box: the bar starts at the top.
  EXPECT_EQ(screen().searchField()->y(), 10);
  // The name column starts at 220 and is never dragged below 180.
  QHeaderView* columns = screen().table()->horizontalHeader();
  EXPECT_EQ(columns->sectionSize(PartsModel::name), 220);
  // Asking for 100 gives 180, while 260 below is taken as it is: the limit works from below only.
  columns->resizeSection(PartsModel::name, 100);
  EXPECT_EQ(columns->sectionSize(PartsModel::name), 180);
  columns->resizeSection(PartsModel::name, 260);
  EXPECT_EQ(columns->sectionSize(PartsModel::name), 260);
}

TEST_F(PartsViewTest, RowsShowQuantitiesColoursAndTooltips) {
  const int64_t low = part("Low", 5), atMin = part("At min", 5), fraction = part("Fraction", 2.5);
  // Has a minimum of 5 but is never counted below. An unknown quantity must not be treated as
  // zero, which would turn the row red.
  part("Not counted", 5);
  const int64_t whole = part("Whole", 2.0), wire = part("Wire", 10, "metre"), reel = part("Reel", std::nullopt, "reel");
  count(low, 3);
  // Exactly at the minimum. A part is low only when it has less, so this row stays in the primary
  // colour.
  count(atMin, 5);
  // 2 is under 2.5. A minimum cut to a whole number would give 2 and hide the shortage.
  count(fraction, 2);
  count(whole, 7);
  count(wire, 18.5, true);
  count(reel, 4);
  screen();

  const QColor primary = tone(Styles::Tone::primary), red = tone(Styles::Tone::red),
               secondary = tone(Styles::Tone::secondary);
  struct Case {
    const char* name;
    const char* onHand;
    const char* min;
    const char* unit;
    QColor nameColour, onHandColour;
    bool tooltip;
  };
  // Kept in a variable of its own because the case below stores only a pointer to its characters,
  // which must stay valid through the loop.
  const std::string notCounted = Words::t("not_counted");
  // The quantity names its unit for metres and reels but not for pieces: "about 18.5 m" and "4
  // reel" against a bare "3". The minimum is a bare number throughout, 2.0 reads "2", and no
  // minimum gives an empty cell.
  const Case cases[] = {
      {"Low", "3", "5", "pcs", red, red, true},
      {"At min", "5", "5", "pcs", primary, primary, false},
      {"Fraction", "2", "2.5", "pcs", red, red, true},
      {"Not counted", notCounted.c_str(), "5", "pcs", primary, secondary, false},
      {"Whole", "7", "2", "pcs", primary, primary, false},
      {"Wire", "about 18.5 m", "10", "m", primary, primary, false},
      {"Reel", "4 reel", "", "reel", primary, primary, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stops before the cells are read for a part that is not in the table.
    ASSERT_GE(rowOf(c.name), 0);
    EXPECT_EQ(cell(c.name, PartsModel::name).toString().toStdString(), c.name);
    EXPECT_EQ(cell(c.name, PartsModel::onHand).toString().toStdString(), c.onHand);
    EXPECT_EQ(cell(c.name, PartsModel::min).toString().toStdString(), c.min);
    EXPECT_EQ(cell(c.name, PartsModel::unit).toString().toStdString(), c.unit);
    EXPECT_EQ(colour(c.name, PartsModel::name), c.nameColour);
    EXPECT_EQ(colour(c.name, PartsModel::onHand), c.onHandColour);
    EXPECT_EQ(colour(c.name, PartsModel::min), primary) << "only the name and the quantity are coloured";
    EXPECT_EQ(cell(c.name, PartsModel::onHand, Qt::ToolTipRole).toString(),
              c.tooltip ? Ui::word("under_min") : QString());
    // The tooltip belongs to the quantity alone, even on a low row whose name is red as well.
    EXPECT_FALSE(cell(c.name, PartsModel::name, Qt::ToolTipRole).isValid());
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"At min", "Fraction", "Low", "Not counted", "Reel", "Whole", "Wire"}))
      << "in the engine's order, by name";
}

TEST_F(PartsViewTest, SearchAsTypedFindsBuiltInTextsOnly) {
  store->addPart("Dual op-amp", "Ardent", "LM358DR", "", "SOIC-8", "piece", std::nullopt, "for the preamp");
  const int64_t r = store->addPart("Resistor 10k", "Corvin", "CR0603", "10k", "0603", "piece", std::nullopt, "");
  store->addField("colour", "Colour", "text", {});
  // A custom field value that appears nowhere else, so a hit for "violet" could only come from the
  // custom fields.
  store->setPartField(r, "colour", "violet");
  QLineEdit* search = screen().searchField();

  // Blanks around the text are dropped and only blanks find all parts. Letter case is ignored and
  // a piece of a text is enough: "soic" finds "SOIC-8". The last three stand in the note, the unit
  // and a custom field, which are not searched.
  struct Case {
    const char* typed;
    std::vector<std::string> found;
  } cases[] = {
      {"   ", {"Dual op-amp", "Resistor 10k"}},
      {"  LM358 ", {"Dual op-amp"}},
      {"ardent", {"Dual op-amp"}},
      {"soic", {"Dual op-amp"}},
      {"10K", {"Resistor 10k"}},
      {"preamp", {}},
      {"piece", {}},
      {"violet", {}},
  };
  for (const auto& c : cases) {
    search->clear();
    // The keys arrive one by one, so the shorter texts are searched on the way. Only the list for
    // the full text is checked.
    QTest::keyClicks(search, c.typed);
    EXPECT_EQ(names(), c.found) << "typed '" << c.typed << "'";
  }
}

TEST_F(PartsViewTest, ChangesShowAfterEachVersionAndTheSelectionStays) {
  part("B");
  screen();
  screen().table()->selectRow(0);
  EXPECT_EQ(screen().selection(), store->partID("B"));

  // The attempt changes the store at once, but the table follows on a later turn of the event
  // loop. Code that reads the rows directly after a change still sees the old ones.
  model.attempt([&] { part("A"); });
  EXPECT_EQ(names(), (std::vector<std::string>{"B"})) << "once the event loop turns";
  test::pump();
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(screen().selection(), store->partID("B")) << "the same part, now in the second row";

  model.attempt([&] { store->markGone("parts", *store->partID("B")); });
  test::pump();
  EXPECT_EQ(names(), (std::vector<std::string>{"A"}));
  // When the selected part goes, the selection ends. It does not slide to A, which now stands in
  // the first row.
  EXPECT_EQ(screen().selection(), std::nullopt);
}

TEST_F(PartsViewTest, ARefreshAddingAndRemovingRowsKeepsTheSelectionAndTheRowsInPlace) {
  for (const char* name : {"B", "D", "F", "H"}) part(name);
  screen().table()->selectRow(rowOf("F"));
  // Set up after the first fill, so only resets caused by the refresh are counted. A model reset
  // would clear the table's selection and scroll position.
  QSignalSpy reset(screen().rows(), &QAbstractItemModel::modelReset);
  // One attempt mixes two insertions, a removal and a changed value. F moves from the third row to
  // the fourth, so a selection kept by row number would end on E.
  model.attempt([&] {
    part("A");
    part("E");
    store->markGone("parts", *store->partID("D"));
    store->updatePart(*store->partID("H"), {{"value", std::string("10k")}});
  });
  test::pump();
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "E", "F", "H"}));
  EXPECT_EQ(screen().selection(), store->partID("F"));
  EXPECT_EQ(cell("H", PartsModel::value).toString(), "10k");
  EXPECT_EQ(reset.count(), 0) << "rows inserted and removed, not the table rebuilt";
}

TEST_F(PartsViewTest, ARefreshKeepsTheTopRowAndANewSearchStartsAtTheFirst) {
  // Numbers of two digits sort the same as text and as numbers, and 60 rows are more than the
  // table can show, so there is something to scroll.
  for (int i = 10; i < 70; ++i) part("Part " + std::to_string(i));
  QTableView* table = screen().table();
  test::pump(); // laid out
  table->scrollTo(rows().index(rowOf("Part 40"), 0), QAbstractItemView::PositionAtTop);
  ASSERT_EQ(table->rowAt(0), rowOf("Part 40"));
  // "Part 05" sorts before "Part 10" and pushes "Part 40" from row 30 to row 31. With the scroll
  // position left alone, "Part 39" would be at the top.
  model.attempt([&] { part("Part 05"); }); // a row above the top one
  test::pump();
  EXPECT_EQ(table->rowAt(0), rowOf("Part 40")) << "the same part at the top";
  QTest::keyClicks(screen().searchField(), "Part"); // every part still matches
  // The search leaves the same rows in the table, so the jump to the top comes from the new search
  // and not from a shorter list.
  EXPECT_EQ(table->rowAt(0), 0) << "a new search shows its first rows";
}

TEST(PartsSearch, KeysArrivingDuringASearchFoldIntoOneSearchForTheLatestText) {
  test::Scratch scratch;
  // Points the support folder into the scratch folder, and does so before the model is made.
  test::ScopedEnv support("BC_SUPPORT", scratch.path("support"));
  auto counted = test::countedStore();
  for (const char* name : {"R1", "R10", "R100", "C1", "L1"})
    counted.store->addPart(name, "", "", "", "", "piece", {}, "");
  Model model(counted.store, ":memory:");
  PartsView view(model);
  view.show();
  view.start();
  QLineEdit* search = view.searchField();

  // Each search reads the parts once; three keys arrive during the first
  // search after typing starts again.
  int searches = 0;
  bool typed = false, armed = false;
  counted.db->before = [&](const std::string& sql) {
    // Lets other statements pass, so that the counter goes up once for each search and not for
    // each query.
    if (sql.find(" FROM parts WHERE gone = 0") == std::string::npos) return;
    ++searches;
    // Armed keeps the searches for L and for the emptied field from sending keys, and typed keeps
    // the second search of the burst from sending them again.
    if (!armed || typed) return;
    typed = true;
    for (char key : {'1', '0', '0'}) {
      // Posted, not sent: the keys wait in the queue until the running search is over, as real
      // typing would. A sent event would be handled inside the search. The queue takes over the
      // events, so they must be allocated with new.
      QCoreApplication::postEvent(search, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(key))));
      QCoreApplication::postEvent(search, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(key))));
    }
  };

  // A key typed while idle searches at once: no timer to wait for.
  QTest::keyClick(search, 'L');
  // Checked right after the key, without a pump, so the search has to run within the key press
  // itself.
  EXPECT_EQ(searches, 1);
  EXPECT_EQ(view.rows()->rowCount(), 1);
  QTest::keyClick(search, Qt::Key_Backspace);

  // What the searches free goes back once the burst is over, not between
  // its searches.
  IdleMemory::setDelay(0);
  // With no delay, one pump hands back what the searches so far have freed, so that the count read
  // next is a settled starting point.
  test::pump();
  const int given = IdleMemory::givenBack();
  int givenDuring = 0;
  // The first hook is copied because the assignment below replaces it. The new one calls the copy;
  // calling the member would make it call itself.
  auto counting = counted.db->before;
  counted.db->before = [&](const std::string& sql) {
    // Looks at the start of each statement, so memory given back between the search for R and the
    // one for R100 is noticed even though the test regains control only after both.
    givenDuring = std::max(givenDuring, IdleMemory::givenBack() - given);
    counting(sql);
  };

  // The searches for L and for the emptied field are in the counter by now and must not count for
  // the burst.
  searches = 0;
  armed = true;
  QTest::keyClick(search, 'R');
  // One turn delivers the three waiting keys. R1 and R10 are passed over, and the search that
  // follows uses the text as it stands then.
  test::turn();
  EXPECT_EQ(search->text(), "R100");
  EXPECT_EQ(searches, 2) << "one search for R, one for R100, none between";
  ASSERT_EQ(view.rows()->rowCount(), 1);
  EXPECT_EQ(view.rows()->rows()[0].name, "R100");
  EXPECT_EQ(givenDuring, 0);
  test::pump();
  test::pump();
  EXPECT_EQ(IdleMemory::givenBack(), given + 1) << "once, after the burst";
  // The delay is shared by the whole process, so the 0 must not stay behind for later tests.
  IdleMemory::setDelay(1000);
}

TEST_F(PartsViewTest, AStoreThatCannotBeReadShowsAnEmptyTableSilently) {
  part("A");
  // The parts table still holds A, so the empty table below shows that a failed read gives no rows
  // at all rather than parts without quantities.
  store->db->exec("DROP TABLE stock");
  EXPECT_EQ(rows().rowCount(), 0);
  EXPECT_TRUE(screen().shelfBox()->isHidden());
  EXPECT_FALSE(model.problem());
}

TEST_F(PartsViewTest, DoubleClickEditsTheRowsPartAndAddOpensANewOne) {
  part("A");
  const int64_t b = part("B");
  doubleClick(rowOf("B"));
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->part(), b);
  EXPECT_EQ(sheet()->textField("name")->text(), "B");
  EXPECT_EQ(sheet()->windowModality(), Qt::WindowModal) << "the table cannot be used meanwhile";

  // Closed, then opened again: a new sheet that reads the part anew.
  sheet()->cancelButton()->click();
  EXPECT_FALSE(screen().sheets()->isOpen());
  // Changed while no sheet is open. A sheet kept from the first opening would still show "B".
  model.attempt([&] { store->updatePart(b, {{"name", std::string("B2")}}); });
  test::pump();
  doubleClick(rowOf("B2"));
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->textField("name")->text(), "B2");
  sheet()->cancelButton()->click();

  // Return on the current row opens it as well.
  screen().table()->setCurrentIndex(rows().index(rowOf("A"), 0));
  // Return acts on the current row, which is set above without a click.
  QTest::keyClick(screen().table(), Qt::Key_Return);
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->textField("name")->text(), "A");
  sheet()->cancelButton()->click();

  QTest::mouseClick(screen().addButton(), Qt::LeftButton);
  ASSERT_TRUE(sheet());
  // The sheet for adding has no part yet, which is how it differs from one opened on a row.
  EXPECT_EQ(sheet()->part(), std::nullopt);
  EXPECT_EQ(sheet()->title()->text(), Ui::word("add_part"));
}

TEST_F(PartsViewTest, LaunchHookOpensTheNamedLivePartOnEveryShowing) {
  const int64_t r = part("Resistor 4.7k", 200);
  const int64_t gone = part("Old part");
  store->markGone("parts", gone);

  {
    // The variable is set for this block only, so the names tried further down do not meet it.
    test::ScopedEnv hook("BC_PART", "RESISTOR 4.7K");
    screen();
    EXPECT_FALSE(sheet()) << "once the window is up";
    test::pump();
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->part(), r) << "matched in any letter case";
    // Becomes null if the sheet is deleted, so a new sheet that happened to get the same address
    // would not pass for the first one.
    QPointer<PartSheet> first = sheet();
    screen().start();
    test::pump();
    EXPECT_EQ(sheet(), first) << "not again while a sheet is open";
    sheet()->cancelButton()->click();
    screen().start();
    test::pump();
    ASSERT_TRUE(sheet()) << "again on the next showing";
    EXPECT_EQ(sheet()->part(), r);
    sheet()->cancelButton()->click();
  }
  // A part marked gone and a name that was never there end alike: no sheet and no problem
  // reported.
  for (const char* name : {"Old part", "No such part"}) {
    test::ScopedEnv hook("BC_PART", name);
    screen().start();
    test::pump();
    EXPECT_FALSE(screen().sheets()->isOpen()) << name;
    EXPECT_FALSE(model.problem());
  }
}

TEST_F(PartsViewTest, EveryWordOfThePartsScreensHasAText) {
  // A key without a text comes back as itself, and one in a group as "group.entry", so a result
  // equal to its key means that the text is missing.
  for (const char* key : {"search", "add_part", "edit_part", "save", "cancel", "gone", "floor_life", "under_min",
                          "not_counted", "shelf_title"})
    EXPECT_NE(Words::t(key), key);
  auto group = [](const std::string& name, std::initializer_list<const char*> entries) {
    for (const char* entry : entries) EXPECT_NE(Words::t({name, entry}), name + "." + entry);
  };
  group("parts_columns", {"name", "value", "package", "on_hand", "min", "unit"});
  group("part_labels", {"name", "maker", "mpn", "value", "package", "unit", "min", "note"});
  group("shelf_kinds", {"expired", "expires_soon", "open_too_long"});
  // Goes through the sheet's own list of units, so a unit added there without a text fails here
  // with no change to the test.
  for (const char* unit : PartSheet::unitChoices) EXPECT_NE(Words::t({"units", unit}), std::string("units.") + unit);
}

} // namespace
