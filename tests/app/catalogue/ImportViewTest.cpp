// The import screen: loading by the launch variable and the open panel, the
// mapping grid (guessed, remembered, shared by equal headers), the import
// and its report, and imports that fail.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>

#include "app/catalogue/ImportView.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/ColumnMapping.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/Ui.h"
#include "catalogue/CatalogueTest.h"
#include "kit/base/Table.h"

using namespace bc;
using namespace bc::app;

namespace {

using Mapping = std::map<std::string, std::string>;

// A connection whose commits can be made to fail (after rolling back, as a
// full disk would leave it).
class CommitFails : public test::CountingDB {
public:
  using CountingDB::CountingDB;
  // Switched on after the screen has loaded and off again before the store is read back, so that
  // it is the import's own commit that fails and nothing around it.
  bool failCommit = false;
  // An operation that already ends with ok false goes straight through to the base; just a
  // would-be commit is turned into a failure.
  void endOp(bool ok) override {
    if (ok && failCommit) {
      // The base ends the operation as failed before the throw. Otherwise the exception would
      // leave the database inside an open operation, and the reads that follow would still see the
      // import's rows.
      CountingDB::endOp(false);
      throw SQLError("disk I/O error");
    }
    CountingDB::endOp(ok);
  }
};

// The view is made by the first call of screen(), not in a set-up step, because start() reads
// BC_IMPORT. A test therefore sets the variable first and then calls screen(), grid(), pick() or
// shows(), which all go through it.
class ImportViewTest : public test::CatalogueTest {
protected:
  // Null until screen() is called. Resetting it makes the next call build a new view, which reads
  // the launch variable again.
  std::unique_ptr<ImportView> view;

  // The model counts only while there is no view: once one exists it is returned whatever model is
  // passed. A test with its own model must start from an empty view, and may then call screen()
  // without an argument to reach the same view.
  ImportView& screen(Model& on) {
    if (!view) {
      view = std::make_unique<ImportView>(on);
      view->resize(800, 600);
      view->show();
      view->start();
      test::pump();
    }
    return *view;
  }
  ImportView& screen() { return screen(model); }
  // A file in the scratch folder.
  std::string file(const std::string& name, const std::string& text) {
    const std::string path = scratch.path(name);
    test::writeFile(path, text);
    return path;
  }
  // What the grid shows: per column its header, sample and picked target
  // ("" when the picker shows no entry).
  std::vector<std::vector<std::string>> grid() {
    std::vector<std::vector<std::string>> out;
    ColumnMapping* mapping = screen().mappingGrid();
    auto* cells = static_cast<QGridLayout*>(mapping->layout());
    // Column c of the file stands in layout row c + 1, with its header in cell 0 and its sample in
    // cell 1, so the third column is read from row 3.
    for (int c = 0; c < mapping->columnCount(); ++c) {
      auto text = [&](int column) {
        return static_cast<QLabel*>(cells->itemAtPosition(c + 1, column)->widget())->text().toStdString();
      };
      // The value is dereferenced only when an entry is current; a remembered target that no entry
      // stands for leaves the index at -1 and is reported as "".
      const auto picked = mapping->picker(c)->currentIndex() < 0 ? std::string() : *mapping->picker(c)->value();
      out.push_back({text(0), text(1), picked});
    }
    return out;
  }
  // Picks a target in a column's picker as the user does.
  void pick(int column, const std::string& target) {
    KeyCombo* picker = screen().mappingGrid()->picker(column);
    for (size_t i = 0; i < picker->entries().size(); ++i)
      if (picker->entries()[i].id == target) {
        picker->setCurrentIndex(int(i));
        // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the signal
        // is sent by hand after the index is set.
        Q_EMIT picker->activated(int(i));
        return;
      }
    // FAIL ends this function and not the test that called it, so a wrong target shows up here
    // first and may be followed by failed comparisons in the test.
    FAIL() << "no target " << target;
  }
  // Which parts of the screen show: source, match text, grid, import, none text, report.
  std::string shows() {
    ImportView& v = screen();
    std::string out;
    // One digit per widget in this order: "111100" means source, match text, grid and Import are
    // visible while the none text and the report are hidden. isVisible is true only if the parents
    // are shown too, which is why screen() shows the view.
    for (QWidget* w : std::initializer_list<QWidget*>{v.sourceLabel(), v.matchText(), v.mappingGrid(), v.importButton(),
                                                      v.noneText(), v.reportText()})
      out += w->isVisible() ? '1' : '0';
    return out;
  }
  int64_t parts() { return store->count("parts"); }
};

TEST_F(ImportViewTest, AFileWithoutDataRowsShowsItsNameAndNothingToImport) {
  struct Case {
    const char* name;
    const char* text;
  } const cases[] = {
      {"header-only.csv", "Name,Qty\r\n"},
      {"empty.csv", ""},
      {"blank rows.txt", " , \n\t\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedEnv hook("BC_IMPORT", file(c.name, c.text));
    // The view of the round before has to go, or screen() would return it and this round's file
    // would never be read.
    view.reset();
    const size_t before = history();
    EXPECT_EQ(screen().source(), c.name);
    EXPECT_EQ(screen().sourceLabel()->text().toStdString(), c.name);
    EXPECT_EQ(shows(), "100010") << "the name and the word import_none only";
    EXPECT_EQ(screen().noneText()->text(), Ui::word("import_none"));
    EXPECT_EQ(history(), before);
  }
}

TEST_F(ImportViewTest, EqualHeadersShareATargetAShortRowHasEmptySamplesAndNothingIsWrittenBeforeImport) {
  // The first data row has two cells for four columns, so the samples of the second Part and of
  // Where are empty. The last row has a quantity but no name, which the import has to skip.
  test::ScopedEnv hook("BC_IMPORT", file("stock.csv", "Part,Qty,Part,Where\n10k,5\n1k,3,1k,Shelf A\n,7\n"));
  const size_t before = history();
  EXPECT_EQ(shows(), "111100");
  EXPECT_EQ(screen().mapping(), Table::guessColumns({"Part", "Qty", "Part", "Where"}, {}));
  // The guess gives a header found twice no target; its columns show one.
  EXPECT_EQ(grid(), (std::vector<std::vector<std::string>>{
                        {"Part", "10k", "skip"}, {"Qty", "5", "qty"}, {"Part", "", "skip"}, {"Where", "", "skip"}}));

  // The mapping is keyed by header text, so both Part columns share one entry and a pick in either
  // moves both: "note" through column 2, then "name" through column 0.
  pick(2, "note");
  EXPECT_EQ(grid()[0][2], "note") << "the other column of that header follows";
  pick(0, "name");
  pick(3, "place");
  EXPECT_EQ(grid()[2][2], "name");
  // Four columns give three entries, because Part is in the mapping once.
  EXPECT_EQ(screen().mapping(), (Mapping{{"Part", "name"}, {"Qty", "qty"}, {"Where", "place"}}));
  EXPECT_EQ(history(), before) << "loading and picking write nothing";
  EXPECT_EQ(parts(), 0);

  screen().importButton()->click();
  ASSERT_TRUE(screen().report());
  const ImportReport& report = *screen().report();
  // Of the three data rows, 10k and 1k become parts and the nameless one does not. Shelf A, named
  // in the row of 1k alone, is the one place added.
  EXPECT_EQ(report.partsAdded, 2);
  EXPECT_EQ(parts(), 2);
  EXPECT_EQ(shows(), "111101");
  EXPECT_FALSE(screen().importButton()->isEnabled()) << "no second import of the same load";
  EXPECT_EQ(report.placesAdded, 1);
  EXPECT_EQ(store->placesTree().front().name, "Shelf A");
  // The number of counts is taken from the report itself, so this checks the sentence built from
  // it; the other figures are spelled out.
  EXPECT_EQ(screen().reportText()->text(),
            Ui::word("import_done", {{"added", "2"}, {"matched", "0"}, {"places", "1"}, {"vendors", "0"},
                                     {"counts", std::to_string(report.counts)}}));
  // Rows are numbered with the header as row 1: 10k is row 2, 1k is row 3, and the row without a
  // name is row 4.
  ASSERT_EQ(report.notes, std::vector<std::string>{"Row 4: no name, skipped."});
  EXPECT_EQ(screen().notesText()->text(), "Row 4: no name, skipped.");
  EXPECT_TRUE(screen().notesText()->isVisible());
  EXPECT_EQ(store->savedMapping("stock.csv"), screen().mapping()) << "the mapping is remembered under the file name";

  // Loading again (the same file) clears the report and allows Import again.
  screen().load("Part\nR1\n", "stock.csv");
  EXPECT_FALSE(screen().report());
  EXPECT_TRUE(screen().importButton()->isEnabled());
  EXPECT_EQ(shows(), "111100");
}

TEST_F(ImportViewTest, TheWheelOverATargetPickerChangesNoColumn) {
  test::ScopedEnv hook("BC_IMPORT", file("stock.csv", "Part,Qty,Where\n10k,5,Shelf A\n"));
  const size_t before = history();
  const auto mapping = screen().mapping();
  const auto shown = grid();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1][2], "qty");
  // The unfocused round runs first, since setFocus in the other one would leave a picker focused.
  for (bool focused : {false, true}) {
    SCOPED_TRACE(focused ? "focused" : "not focused");
    for (int column = 0; column < 3; ++column) {
      KeyCombo* picker = screen().mappingGrid()->picker(column);
      if (focused) picker->setFocus();
      EXPECT_EQ(test::turnWheel(picker), 0) << column;
    }
    EXPECT_EQ(grid(), shown) << "the quantity column stays a quantity";
    EXPECT_EQ(screen().mapping(), mapping);
  }
  EXPECT_EQ(history(), before);
  EXPECT_EQ(parts(), 0);
}

TEST_F(ImportViewTest, ARememberedMappingIsTakenInsteadOfTheGuessAndPassedOnWhole) {
  store->addField("tol", "Tolerance", "text", {});
  // Neither "price" nor "field:gone" is an entry of the pickers, and Maker is left out, so this
  // mapping holds both kinds of mismatch. It is saved under the bare file name and found for
  // old/parts.csv, so the folder plays no part.
  store->saveMapping("parts.csv", {{"Part", "name"}, {"Cost", "price"}, {"Tol", "field:gone"}, {"Amount", "qty"}});
  test::ScopedEnv hook("BC_IMPORT", file("old/parts.csv", "Part,Maker,Cost,Tol,Amount\nR1,Acme,0.1,5%,4\n"));
  const Mapping remembered{{"Part", "name"}, {"Cost", "price"}, {"Tol", "field:gone"}, {"Amount", "qty"}};
  EXPECT_EQ(screen().mapping(), remembered);
  // A header the memory lacks shows "skip" (the guess would say "maker"); a
  // target no entry stands for shows none.
  EXPECT_EQ(grid(), (std::vector<std::vector<std::string>>{{"Part", "R1", "name"},
                                                           {"Maker", "Acme", "skip"},
                                                           {"Cost", "0.1", ""},
                                                           {"Tol", "5%", ""},
                                                           {"Amount", "4", "qty"}}));
  // Cost and Tol show no entry at this point. Had the import collected its mapping from the
  // pickers, their remembered targets would be missing from what is saved again.
  screen().importButton()->click();
  ASSERT_TRUE(screen().report());
  EXPECT_EQ(store->savedMapping("parts.csv"), remembered) << "the import had the same mapping";
  const int64_t part = *store->partID("R1");
  EXPECT_EQ(store->part(part)["maker"].string(), "") << "Maker was skipped";

  // The picker entries: the fixed targets, then one per live field.
  std::vector<std::string> ids;
  std::vector<QString> texts;
  for (const auto& e : screen().mappingGrid()->picker(0)->entries()) {
    ids.push_back(e.id);
    texts.push_back(e.text);
  }
  std::vector<std::string> want(ImportView::targets.begin(), ImportView::targets.end());
  want.push_back("field:tol");
  EXPECT_EQ(ids, want);
  EXPECT_EQ(texts.front(), Ui::word({"targets", "skip"}));
  EXPECT_EQ(texts.back(), Ui::word("field_target", {{"name", "Tolerance"}}));
}

TEST_F(ImportViewTest, TheLaunchVariableLoadsOnEveryShowingUntilAFileIsLoaded) {
  // Only the path exists so far; the file is written after the first start() has failed to read
  // it.
  const std::string path = scratch.path("later.csv");
  test::ScopedEnv hook("BC_IMPORT", path);
  EXPECT_EQ(shows(), "000000") << "an unreadable file leaves the screen empty";
  EXPECT_TRUE(screen().source().empty());

  test::writeFile(path, "Name,Qty\nR1,2\n");
  screen().start();
  EXPECT_EQ(screen().source(), "later.csv");
  // The guess for Qty is "qty", so "skip" marks this load: a second load would put the guess back.
  pick(1, "skip");

  // Loaded: a later showing keeps what is there.
  test::writeFile(path, "Other\nx\n");
  screen().start();
  EXPECT_EQ(screen().tableRows().front(), (std::vector<std::string>{"Name", "Qty"}));
  EXPECT_EQ(screen().mapping().at("Qty"), "skip");
}

TEST_F(ImportViewTest, TheOpenPanelOffersTablesAndACancelOrAnUnreadableFileChangesNothing) {
  FilePanels::Fake panels;
  // One answer for each click on the choose button, in order: a file that can be read, a cancel,
  // and a path with no file behind it.
  panels.answers = {QString::fromStdString(file("first.tsv", "Name\tQty\nR1\t2\n")), std::nullopt,
                    QString::fromStdString(scratch.path("missing.csv"))};
  screen().chooseButton()->click();
  ASSERT_EQ(panels.asked.size(), 1u);
  EXPECT_EQ(panels.asked[0].kind, FilePanels::Kind::openFile);
  EXPECT_EQ(panels.asked[0].filters, FilePanels::tableFiles());
  EXPECT_EQ(screen().source(), "first.tsv");
  EXPECT_EQ(grid(), (std::vector<std::vector<std::string>>{{"Name", "R1", "name"}, {"Qty", "2", "qty"}}));
  pick(1, "skip");
  screen().chooseButton()->click(); // cancelled
  screen().chooseButton()->click(); // a file that is not there
  // All three clicks reached the panel, so the unchanged screen below is the result of the answers
  // and not of a button that did nothing.
  EXPECT_EQ(panels.asked.size(), 3u);
  EXPECT_EQ(screen().source(), "first.tsv");
  EXPECT_EQ(screen().mapping().at("Qty"), "skip");
}

TEST_F(ImportViewTest, AFailedImportShowsNoReportAndLeavesImportEnabled) {
  enum class Fails { inTheEngine, atTheCommit };
  for (Fails fails : {Fails::inTheEngine, Fails::atTheCommit}) {
    SCOPED_TRACE(int(fails));
    // The tables are set up through an ordinary store; the failing connection is then put around
    // its database, so the set-up cannot meet the failures.
    auto made = Store::create(":memory:", "ann", "Acme");
    auto db = std::make_shared<CommitFails>(made->db);
    auto failing = std::make_shared<Store>(db, "ann");
    Model on(failing, ":memory:");
    view.reset();
    screen(on).load("Name,Qty\nR1,2\nR2,3\n", "fail.csv");
    if (fails == Fails::inTheEngine)
      db->before = [](const std::string& sql) {
        // Matches a statement that starts with INSERT and names the table parts, with or without
        // words such as OR IGNORE between. Inserts into other tables and reads go through.
        if (sql.rfind("INSERT", 0) == 0 && sql.find(" INTO parts ") != std::string::npos)
          throw SQLError("no room for parts");
      };
    else
      db->failCommit = true;
    screen().importButton()->click();
    EXPECT_TRUE(on.problem());
    EXPECT_FALSE(screen().report());
    EXPECT_FALSE(screen().reportText()->isVisible());
    EXPECT_TRUE(screen().importButton()->isEnabled());
    // The checks below read through the same connection, so both ways of failing are switched off
    // first.
    db->before = nullptr;
    db->failCommit = false;
    EXPECT_EQ(failing->count("parts"), 0);
    EXPECT_FALSE(failing->savedMapping("fail.csv"));
    // The view is a member and outlives the round, while its model is local to it. The view must
    // be destroyed before the model it works on.
    view.reset();
  }
}

} // namespace
