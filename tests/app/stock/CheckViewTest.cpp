// The parts-list check: the launch hook with every kind of boards text, the
// remembered column roles, keeping and picking parts, the buy-list row, the
// result table's cells, and when the list is read and checked again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "app/stock/CheckResults.h"
#include "app/stock/CheckView.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/ColumnMapping.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/PasteBox.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/Styles.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "catalogue/CatalogueTest.h"
#include "kit/base/Words.h"

using namespace bc;
using namespace bc::app;

namespace {

// Rows 2 to 7: by value, by part number, a guess by name, never counted,
// nothing like it, and a line with nothing to remember it by.
const char* const kList = "Reference,Qty,Value,Package,MPN,Name\n"
                          "R1,2,10k,0603,,Resistor\n"
                          "C1,3,,SOT-23,CAP-100N,Cap\n"
                          "Y1,1,,,,Crystal\n"
                          "U1,1,,,EE-256,EEPROM\n"
                          "X1,1,,,,Gizmo\n"
                          "J1,1,,,,\n";

using bc::test::doubleClick;

// Sets up a store whose parts meet each line of kList in a different way, and opens the check
// screen on it. A test sets the launch hook or the file panel's answers first, calls screen(), and
// then reads lines by their row in the file: the header is row 1, so R1 is row 2. A change made
// through the model is checked again only once events have run, hence the test::pump() calls
// between an action and its result.
class CheckViewTest : public test::CatalogueTest {
protected:
  int64_t resistor = part("Resistor 10k", std::nullopt, "piece", "10k", "0603");
  // Carries the part number that line C1 gives, so the line matches by number although its name,
  // "Cap", differs.
  int64_t cap = store->addPart("Capacitor 100nF", "", "CAP-100N", "", "", "piece", std::nullopt, "");
  int64_t crystal = part("Crystal 16 MHz");
  int64_t eeprom = store->addPart("EEPROM", "", "EE-256", "", "", "piece", std::nullopt, "");
  std::string bom = scratch.path("bom.csv");

  std::unique_ptr<CheckView> view;
  std::unique_ptr<test::ModelChecks> checks;

  void SetUp() override {
    // For one board the lines need 2, 3 and 1 of these, so all three are in stock. The EEPROM is
    // left uncounted on purpose, which gives its line the status "count".
    count(resistor, 100);
    count(cap, 5);
    count(crystal, 10);
    test::writeFile(bom, kList);
  }
  void TearDown() override {
    if (checks) {
      EXPECT_TRUE(checks->failures().isEmpty()) << checks->failures().join('\n').toStdString();
    }
  }
  CheckView& screen(Model& on) {
    // The checks watch the results model that belongs to the old view, so they are dropped before
    // that view is.
    checks.reset();
    view.reset();
    view = std::make_unique<CheckView>(on);
    checks = std::make_unique<test::ModelChecks>(view->results());
    view->resize(1100, 800);
    view->show();
    // Reads the launch hook, so BC_CHECK and BC_BOARDS must be set before screen() is called.
    view->start();
    test::pump();
    return *view;
  }
  CheckView& screen() { return screen(model); }
  CheckResults& results() { return *view->results(); }
  // The row must be in the current result, as what rowAt returns is dereferenced unchecked.
  const CheckResult& result(int64_t row) { return *results().rowAt(results().rowOf(row)); }
  QVariant cell(int64_t row, int column, int role = Qt::DisplayRole) {
    return results().data(results().index(results().rowOf(row), column), role);
  }
  // Null for a line that has no control in its part cell, which is how the tests recognise a sure
  // match.
  CheckPartCell* partCell(int64_t row) {
    return qobject_cast<CheckPartCell*>(
        view->table()->indexWidget(results().index(results().rowOf(row), CheckResults::part)));
  }
  std::string summary(int lines, int have, int short_, int buy, int count) {
    return Words::t("check_summary", {{"lines", std::to_string(lines)},
                                      {"have", std::to_string(have)},
                                      {"short", std::to_string(short_)},
                                      {"buy", std::to_string(buy)},
                                      {"count", std::to_string(count)}});
  }
  // Opens a line's menu and picks a part in it.
  void pick(int64_t row, int64_t part) {
    QTest::mouseClick(partCell(row)->pick(), Qt::LeftButton);
    IdPicker* menu = results().picker();
    // One menu serves all the lines, so it has to know which line opened it before a choice means
    // anything.
    ASSERT_EQ(results().menuRow(), row);
    ASSERT_TRUE(menu->view()->isVisible()) << "the menu opened";
    EXPECT_EQ(menu->mapToGlobal(QPoint()), partCell(row)->pick()->mapToGlobal(QPoint())) << "under the line's button";
    menu->hidePopup();
    // Stands in for a click in the popup. The index sent is the part's row in the shared part
    // list, not its id.
    Q_EMIT menu->activated(view->parts()->rowOf(part));
    EXPECT_EQ(menu->currentIndex(), -1) << "no part stays chosen";
  }
  void paste(const std::string& text) {
    view->listBox()->setText(text);
    QTest::mouseClick(view->goButton(), Qt::LeftButton);
  }
};

// Anything that is not a number above 0 counts as one board for the needs, while the field keeps
// the text as given. With 3 boards the capacitors need 9 and with 2.5 they need 7.5, both more
// than the 5 on hand, so one line moves from "have" to "short". The two lines to buy and the one
// to count stay the same throughout.
TEST_F(CheckViewTest, HookChecksTheFileForEveryKindOfBoards) {
  struct Case {
    std::optional<std::string> boards;
    double expected;
    int have, short_;
  };
  // Capacitors: 3 per board, 5 on hand.
  const Case cases[] = {{std::nullopt, 1, 3, 0}, {"", 1, 3, 0},   {"many", 1, 3, 0}, {"0", 1, 3, 0},
                        {"-2", 1, 3, 0},         {"0.5", 1, 3, 0}, {"3", 3, 2, 1},    {"2.5", 2.5, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.boards.value_or("(unset)"));
    // An empty optional leaves BC_BOARDS unset, which is a different case from setting it to an
    // empty text.
    test::ScopedEnv list("BC_CHECK", bom), boards("BC_BOARDS", c.boards);
    screen();
    ASSERT_TRUE(view->outcome());
    EXPECT_EQ(view->source(), "bom.csv");
    EXPECT_EQ(view->projectField()->text(), "bom");
    EXPECT_EQ(view->boardsField()->text().toStdString(), c.boards.value_or("1")) << "kept as given";
    EXPECT_EQ(view->summaryLabel()->text().toStdString(), summary(6, c.have, c.short_, 2, 1));
    const std::pair<int64_t, double> perBoard[] = {{2, 2}, {3, 3}, {4, 1}, {5, 1}, {6, 1}, {7, 1}};
    for (const auto& [row, each] : perBoard) EXPECT_DOUBLE_EQ(result(row).need, each * c.expected) << row;
    EXPECT_EQ(cell(3, CheckResults::need).toString().toStdString(), Words::number(3 * c.expected));
    EXPECT_TRUE(view->buyRow()->isVisible());
    EXPECT_TRUE(view->noneLabel()->isHidden());
  }
}

TEST_F(CheckViewTest, HookRunsOnlyWithoutAResultAndNotForAnUnreadableFile) {
  {
    test::ScopedEnv list("BC_CHECK", scratch.path("missing.csv")), boards("BC_BOARDS", "4");
    screen();
    EXPECT_FALSE(view->outcome());
    EXPECT_TRUE(view->listBox()->text().empty());
    EXPECT_EQ(view->boardsField()->text(), "1") << "read only once the list was";
    EXPECT_TRUE(view->noneLabel()->isVisible());
    EXPECT_FALSE(view->goButton()->isEnabled()) << "nothing to check";
  }
  test::ScopedEnv list("BC_CHECK", bom);
  screen();
  paste("2x 10k 0603");
  // BC_CHECK still names the file here, so only the result already shown keeps start() from
  // replacing the pasted line.
  view->start(); // shown again with a result
  EXPECT_EQ(view->listBox()->text(), "2x 10k 0603");
  EXPECT_EQ(view->outcome()->results.size(), 1u);
}

TEST_F(CheckViewTest, RoleChangeIsRememberedAtOnceAndUsedWhenTheFileIsLoadedAgain) {
  FilePanels::Fake panels;
  panels.answers = {QString::fromStdString(bom)};
  screen();
  QTest::mouseClick(view->chooseButton(), Qt::LeftButton);
  ASSERT_EQ(panels.asked.size(), 1u);
  EXPECT_EQ(panels.asked[0].filters, FilePanels::tableFiles());
  ASSERT_TRUE(view->tableMode());
  ColumnMapping* strip = view->roleStrip();
  ASSERT_TRUE(strip->isVisible());
  ASSERT_EQ(strip->columnCount(), 6);
  EXPECT_EQ(strip->picker(5)->value(), "name") << "guessed";
  EXPECT_EQ(result(4).how, "guess");

  const auto version = model.version();
  const size_t before = history();
  // The picker reports a choice by its index, so the place of "skip" is looked up in roles()
  // instead of being written as a number.
  const auto skip = std::find(CheckView::roles().begin(), CheckView::roles().end(), "skip") - CheckView::roles().begin();
  Q_EMIT strip->picker(5)->activated(int(skip));
  const auto saved = store->savedMapping("check:bom.csv");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->at("Name"), "skip");
  EXPECT_EQ(saved->at("MPN"), "mpn");
  EXPECT_EQ(model.version(), version) << "no change of stored data";
  EXPECT_EQ(history(), before);
  // Row 4 had only its name to go by. With that column skipped nothing is left to match, and the
  // line is labelled by its reference, Y1.
  EXPECT_EQ(result(4).how, "none") << "checked again without the names";
  EXPECT_EQ(result(4).label, "Y1");

  // A fresh screen loads the file again: the remembered roles, not the guess.
  panels.answers = {QString::fromStdString(bom)};
  screen();
  QTest::mouseClick(view->chooseButton(), Qt::LeftButton);
  EXPECT_EQ(view->mapping().at("Name"), "skip");
  EXPECT_EQ(view->roleStrip()->picker(5)->value(), "skip");

  // A check that a change of the store starts remembers them too.
  store->db->query("DELETE FROM mappings");
  model.attempt([] {});
  test::pump();
  EXPECT_TRUE(store->savedMapping("check:bom.csv"));
  // The one step up comes from the empty attempt; saving the roles adds none of its own.
  EXPECT_EQ(model.version(), version + 1);
}

TEST_F(CheckViewTest, PastedListHasNoSourceSoNothingIsRememberedOrNamed) {
  screen();
  paste(kList);
  EXPECT_TRUE(view->tableMode());
  EXPECT_EQ(view->source(), "");
  EXPECT_TRUE(view->projectField()->text().isEmpty());
  // Roles are saved under the file's name, as in "check:bom.csv", and a pasted list has no name to
  // save them under.
  EXPECT_TRUE(store->remembered()["check"].empty());
  EXPECT_FALSE(view->addButton()->isEnabled()) << "no project yet";

  // A header row alone is no table: its one line is read as text.
  paste("Reference,Value,Package");
  EXPECT_FALSE(view->tableMode());
  EXPECT_FALSE(view->roleStrip()->isVisible());
  EXPECT_EQ(view->outcome()->results.size(), 1u);
}

TEST_F(CheckViewTest, ProjectNameComesFromTheFirstFileAndStays) {
  const struct {
    const char* source;
    const char* project;
  } cases[] = {{"bom.csv", "bom"}, {"amp.v2.tsv", "amp.v2"}, {"list", "list"}, {".csv", ".csv"}};
  // Only the last ending is cut, so "amp.v2.tsv" keeps its ".v2". A name that is nothing but an
  // ending stays whole rather than leaving the project empty.
  for (const auto& c : cases) EXPECT_EQ(CheckView::projectOf(c.source).toStdString(), c.project) << c.source;

  FilePanels::Fake panels;
  const std::string other = scratch.path("other.txt");
  test::writeFile(other, "2x 10k 0603\n");
  // One answer for each of the three choose() calls, in order; the last names a file that does not
  // exist.
  panels.answers = {QString::fromStdString(bom), QString::fromStdString(other), QString::fromStdString(scratch.path("gone.csv"))};
  screen();
  view->choose();
  view->choose();
  EXPECT_EQ(view->projectField()->text(), "bom");
  EXPECT_EQ(view->source(), "other.txt");
  view->choose(); // unreadable: nothing changes
  EXPECT_EQ(view->source(), "other.txt");
  EXPECT_EQ(view->listBox()->text(), "2x 10k 0603\n");
  EXPECT_EQ(view->outcome()->results.size(), 1u);
  EXPECT_FALSE(view->buyRow()->isVisible()) << "nothing short, nothing to buy";
}

TEST_F(CheckViewTest, CellsShowStatusColourSubstituteAndHow) {
  // The 50 spares would cover the 9 capacitors that three boards need. The line still reads
  // "short", and the spare is only offered on the status cell's second line.
  const int64_t spare = part("Capacitor 100nF spare");
  count(spare, 50);
  store->addSubstitute(cap, spare);
  test::ScopedEnv list("BC_CHECK", bom), boards("BC_BOARDS", "3");
  screen();
  const QPalette palette = QApplication::palette();
  const struct {
    int64_t row;
    const char* status;
    const char* how;
    Styles::Tone howTone;
  } cases[] = {{2, "have", "value", Styles::Tone::secondary}, {3, "short", "mpn", Styles::Tone::secondary},
               {4, "have", "guess", Styles::Tone::orange},    {5, "count", "mpn", Styles::Tone::secondary},
               {6, "buy", "none", Styles::Tone::orange}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(cell(c.row, CheckResults::status).toString(), Ui::word({"status", c.status}));
    EXPECT_EQ(cell(c.row, CheckResults::status, Qt::ForegroundRole).value<QBrush>().color(),
              Texts::statusColour(c.status));
    EXPECT_TRUE(cell(c.row, CheckResults::status, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(cell(c.row, CheckResults::how).toString(), Ui::word({"how", c.how}));
    EXPECT_EQ(cell(c.row, CheckResults::how, Qt::ForegroundRole).value<QBrush>().color(),
              Styles::color(c.howTone, palette));
  }
  EXPECT_EQ(cell(3, CheckResults::status, RowTableBase::secondRole).toString(),
            Ui::word("check_use", {{"name", "Capacitor 100nF spare"}}));
  EXPECT_TRUE(cell(2, CheckResults::status, RowTableBase::secondRole).toString().isEmpty());
  EXPECT_EQ(cell(3, CheckResults::have).toString().toStdString(), Words::qtyText(5, false, "piece"));
  EXPECT_EQ(cell(5, CheckResults::have).toString().toStdString(), Words::t("not_counted"));
  EXPECT_TRUE(cell(6, CheckResults::have).toString().isEmpty()) << "no part";
  // The file says "SOT-23"; the package is shown in the form without the dash.
  EXPECT_EQ(cell(3, CheckResults::package).toString(), "SOT23");
  EXPECT_EQ(cell(2, CheckResults::part).toString(), "Resistor 10k") << "sure: the name alone";

  // Sure lines have no control; a guess offers yes and the menu; no match the menu.
  EXPECT_FALSE(partCell(2));
  ASSERT_TRUE(partCell(4));
  EXPECT_TRUE(partCell(4)->yes()->isVisible());
  EXPECT_EQ(partCell(4)->name()->text(), "Crystal 16 MHz");
  EXPECT_TRUE(cell(4, CheckResults::part).toString().isEmpty()) << "the control shows the name";
  ASSERT_TRUE(partCell(6));
  EXPECT_FALSE(partCell(6)->yes()->isVisible());
  EXPECT_EQ(partCell(6)->name()->text(), Texts::none);
  EXPECT_EQ(results().picker()->list(), view->parts()) << "every menu on the one part list";
  // The list is shared and read late, so a long check does not load the parts until somebody opens
  // a menu.
  EXPECT_EQ(view->parts()->reads(), 0) << "read when a menu opens";
  QTest::mouseClick(partCell(6)->pick(), Qt::LeftButton);
  // The four parts of the fixture and the spare added above.
  EXPECT_EQ(results().picker()->count(), 5);
  results().picker()->hidePopup();
}

TEST_F(CheckViewTest, KeepingAPartRemembersANicknameThatTheNextCheckMatches) {
  test::ScopedEnv list("BC_CHECK", bom);
  screen();
  // Taken before the click so that the next check sees only what it added: one entry, for the
  // nickname.
  const size_t before = history();
  QTest::mouseClick(partCell(4)->yes(), Qt::LeftButton);
  EXPECT_EQ(historySince(before), std::vector<std::string>{"add nicknames"});
  EXPECT_EQ(view->keptLabel()->text(), Ui::word("check_kept", {{"text", "Crystal"}, {"name", "Crystal 16 MHz"}}));
  EXPECT_TRUE(view->keptLabel()->isVisible());
  // The click has already stored the nickname and set the note, but the line keeps its old result
  // until the queued check has run.
  test::pump(); // the change checks again
  EXPECT_EQ(result(4).how, "nickname");
  EXPECT_FALSE(partCell(4)->pick()->isVisible()) << "a sure line: the name alone";
  EXPECT_EQ(cell(4, CheckResults::part).toString(), "Crystal 16 MHz");

  // Picking a part for a line without match remembers its name for that part.
  pick(6, eeprom);
  test::pump();
  EXPECT_EQ(result(6).how, "nickname");
  EXPECT_EQ(*result(6).part, eeprom);
  EXPECT_EQ(store->nicknames(eeprom).size(), 1u);

  // A line with nothing to remember it by is only picked, until the next read.
  const size_t picking = history();
  pick(7, resistor);
  EXPECT_EQ(history(), picking);
  EXPECT_EQ(result(7).how, "picked");
  EXPECT_EQ(*result(7).part, resistor);
  EXPECT_FALSE(partCell(7)->yes()->isVisible());
  EXPECT_TRUE(partCell(7)->pick()->isVisible());
  EXPECT_EQ(partCell(7)->name()->text(), "Resistor 10k");
  // The box still holds the file's text, so this reads it as a pasted list and drops the picks
  // made by hand.
  QTest::mouseClick(view->goButton(), Qt::LeftButton);
  EXPECT_TRUE(view->picked().empty());
  EXPECT_EQ(result(2).how, "value") << "pasted again: read as a table without a file";
  EXPECT_FALSE(view->keptLabel()->isVisible()) << "cleared by reading";
}

TEST_F(CheckViewTest, AddingToTheBuyListOncePerReadWithTheProjectTrimmed) {
  test::ScopedEnv list("BC_CHECK", bom), boards("BC_BOARDS", "3");
  screen();
  view->projectField()->setText(" \t ");
  EXPECT_FALSE(view->addButton()->isEnabled()) << "blanks are no name";
  view->projectField()->setText(" \t Amp \t");
  ASSERT_TRUE(view->addButton()->isEnabled());
  // Counted before the double click, so a second run would show up as extra entries.
  const size_t before = history();
  doubleClick(view->addButton()); // runs once
  // Short capacitors, the unknown line and the one without a name: three
  // wants, two of them for parts made now.
  const auto rows = store->db->query("SELECT project FROM wants");
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& r : rows) EXPECT_EQ(r["project"].string(), "Amp");
  EXPECT_EQ(historySince(before).size(), 5u) << "two parts and three wants";
  EXPECT_EQ(view->addedLabel()->text(), Ui::word("check_added", {{"wants", "3"}, {"project", "Amp"}, {"new", "2"}}));
  EXPECT_FALSE(view->addButton()->isEnabled());
  // Adding changes the store, which queues another check. That check must not open the button
  // again, or the same wants could be added twice.
  test::pump();
  EXPECT_FALSE(view->addButton()->isEnabled()) << "still, after the check ran again";
  EXPECT_TRUE(view->addedLabel()->isVisible());

  QTest::mouseClick(view->goButton(), Qt::LeftButton);
  EXPECT_FALSE(view->addedLabel()->isVisible());
  EXPECT_TRUE(view->addButton()->isEnabled());
}

TEST_F(CheckViewTest, TheConfirmationStaysWhenTheAddedWantsHideTheRow) {
  // Two lines to buy: once added they match the parts made for them, which
  // are yet to be counted, so nothing is short or to buy and the row hides.
  screen();
  // Neither name is in the store, so both lines are to buy and the row with the project field
  // appears.
  paste("Gizmo\nWidget\n");
  ASSERT_TRUE(view->buyRow()->isVisible());
  view->projectField()->setText("Amp");
  QTest::mouseClick(view->addButton(), Qt::LeftButton);
  test::pump();
  // The new parts have no count yet, so both lines move from "buy" to "count", which leaves
  // nothing for the row to offer.
  EXPECT_EQ(view->summaryLabel()->text().toStdString(), summary(2, 0, 0, 0, 2));
  EXPECT_FALSE(view->buyRow()->isVisible()) << "nothing short, nothing to buy";
  const QString added = Ui::word("check_added", {{"wants", "2"}, {"project", "Amp"}, {"new", "2"}});
  EXPECT_EQ(view->addedLabel()->text(), added);
  EXPECT_TRUE(view->addedLabel()->isVisible());
  // A label can be visible and still be laid out with no height, so the height is checked as well.
  EXPECT_GT(view->addedLabel()->height(), 0);
  EXPECT_GE(view->addedLabel()->mapTo(view.get(), QPoint()).y(),
            view->summaryLabel()->mapTo(view.get(), QPoint()).y() + view->summaryLabel()->height())
      << "on a line of its own below the summary";

  // Another change checks again: it stays, until the list is read again.
  model.attempt([&] { store->addPart("Another", "", "", "", "", "piece", std::nullopt, ""); });
  test::pump();
  EXPECT_TRUE(view->addedLabel()->isVisible());
  // Ten capacitors are needed and 5 are on hand, so the row has a reason to show again. Gizmo now
  // matches the part made for it and is only to be counted.
  paste("Gizmo\n10x CAP-100N\n");
  EXPECT_FALSE(view->addedLabel()->isVisible());
  ASSERT_TRUE(view->buyRow()->isVisible()) << "the capacitors are short";
  EXPECT_TRUE(view->addButton()->isEnabled());

  // Added while the row stays: the note is back beside the button.
  QTest::mouseClick(view->addButton(), Qt::LeftButton);
  test::pump();
  ASSERT_TRUE(view->buyRow()->isVisible()) << "wanted, the capacitors are still short";
  EXPECT_TRUE(view->addedLabel()->isVisible());
  // A child of a hidden widget is hidden too, so the note has to stand outside the row while the
  // row is gone. Once the row shows, it must be back inside.
  EXPECT_EQ(view->addedLabel()->parentWidget(), view->buyRow());
}

TEST_F(CheckViewTest, FailedChangesShowTheAlertAndNoConfirmation) {
  // This store has its own parts and is not the fixture's. The crystal is its one part, so row 4
  // is still a guess with a yes button to press.
  auto counted = test::countedStore();
  counted.store->addPart("Crystal 16 MHz", "", "", "", "", "piece", std::nullopt, "");
  Model failing(counted.store, ":memory:");
  test::ScopedEnv list("BC_CHECK", bom);
  screen(failing);
  // Set only after the screen is up, so opening it and the first check run undisturbed. From here
  // on, statements that insert a nickname or a want throw before they reach the database.
  counted.db->before = [](const std::string& sql) {
    if (sql.find("INSERT INTO nicknames") != std::string::npos || sql.find("INSERT INTO wants") != std::string::npos)
      throw SQLError("disk full");
  };
  QTest::mouseClick(partCell(4)->yes(), Qt::LeftButton);
  EXPECT_FALSE(view->keptLabel()->isVisible());
  ASSERT_TRUE(failing.problem());
  EXPECT_EQ(*failing.problem(), "disk full");
  // Cleared so that the problem expected below can only come from the second failure.
  failing.setProblem(std::nullopt);
  QTest::mouseClick(view->addButton(), Qt::LeftButton);
  EXPECT_TRUE(failing.problem());
  EXPECT_FALSE(view->addedLabel()->isVisible());
  EXPECT_TRUE(view->addButton()->isEnabled()) << "nothing was added";
  EXPECT_TRUE(counted.store->db->query("SELECT id FROM wants").empty());
}

TEST_F(CheckViewTest, StoreChangesCheckAgainOnlyWhileAResultIsShown) {
  // With no list in the hook the box starts empty and there is no outcome. Text typed into it is
  // not checked until the button is pressed, not even when the store changes.
  screen();
  view->listBox()->setText("2x 10k 0603");
  model.attempt([&] { store->setCount(resistor, store->stockFor(resistor).front().place, 50, false); });
  test::pump();
  EXPECT_FALSE(view->outcome()) << "nothing checked yet";

  test::ScopedEnv list("BC_CHECK", bom);
  screen();
  EXPECT_EQ(result(3).status, "have");
  // One board needs 3 capacitors, so lowering the count from 5 to 1 turns the line from "have" to
  // "short".
  model.attempt([&] { store->setCount(cap, store->stockFor(cap).front().place, 1, false); });
  test::pump();
  EXPECT_EQ(result(3).status, "short") << "the table follows the store";
}

// A missing word comes back as its own key or path, so each lookup must differ from that.
TEST(CheckWords, EveryWordTheScreenShowsHasATextWithItsFills) {
  for (const char* key : {"check_intro", "check_paste", "check_choose", "check_boards", "check_go", "check_none",
                          "check_project", "check_add", "check_yes", "check_pick"})
    EXPECT_NE(Words::t(key), key);
  for (const char* key : {"line", "need", "status", "have", "part", "how", "package"})
    EXPECT_NE(Words::t({"check_columns", key}), std::string("check_columns.") + key);
  for (const char* key : {"have", "short", "buy", "count"}) EXPECT_NE(Words::t({"status", key}), std::string("status.") + key);
  for (const char* key : {"mpn", "vendor_pn", "nickname", "value", "name", "guess", "none", "picked"})
    EXPECT_NE(Words::t({"how", key}), std::string("how.") + key);
  for (const auto& role : CheckView::roles()) EXPECT_NE(Words::t({"targets", role}), "targets." + role);
  // The values 91 to 95 are all different within a text, so a place that is missing or filled with
  // the wrong value cannot be hidden by another one.
  const struct {
    const char* key;
    Words::Fill fill;
  } fills[] = {{"check_summary", {{"lines", "91"}, {"have", "92"}, {"short", "93"}, {"buy", "94"}, {"count", "95"}}},
               {"check_kept", {{"text", "91"}, {"name", "92"}}},
               {"check_added", {{"wants", "91"}, {"project", "92"}, {"new", "93"}}},
               {"check_use", {{"name", "91"}}}};
  for (const auto& f : fills) {
    const std::string text = Words::t(f.key, f.fill);
    // Catches a place in the text that has no value, while the loop after it catches a value that
    // has no place.
    EXPECT_EQ(text.find('{'), std::string::npos) << f.key;
    for (const auto& [name, value] : f.fill) EXPECT_NE(text.find(value), std::string::npos) << f.key << " " << name;
  }
}

} // namespace
