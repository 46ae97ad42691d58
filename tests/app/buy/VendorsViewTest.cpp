// The vendors screen and the vendor sheet: the table, adding (trims, the
// by-words flag), editing (read when shown, retried while the read fails,
// nothing written without a change), marking gone, and a vendor no longer
// live.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>

#include "app/buy/VendorSheet.h"
#include "app/buy/VendorsView.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/SheetHost.h"
#include "app/widgets/Styles.h"
#include "app/widgets/Ui.h"
#include "buy/BuyTest.h"

using namespace bc;
using namespace bc::app;

namespace {

// Drives the vendors screen and its sheet with mouse and key events, then checks the widgets, the
// stored rows and the history. The screen is built when a test first asks for it, so vendors
// stored earlier are already there when it starts. A sheet is reached through the screen's sheet
// host or, where no table row can lead to it, opened alone on the same model. After a write, the
// tests pump events before they read the table again. The row model is watched while the screen
// lives, and what was found wrong is reported at tear-down.
class VendorsViewTest : public test::BuyTest {
protected:
  std::unique_ptr<VendorsView> view;
  // Declared after view so that it is destroyed first: it was built on the row model that belongs
  // to the view.
  std::unique_ptr<test::ModelChecks> checks;

  // Builds the view on the first call and returns the same one afterwards. The checks are attached
  // to the row model before start(), so they are in place for whatever start() does to the rows.
  VendorsView& screen() {
    if (!view) {
      view = std::make_unique<VendorsView>(model);
      checks = std::make_unique<test::ModelChecks>(view->rows());
      view->resize(800, 500);
      view->show();
      view->start();
    }
    return *view;
  }
  void TearDown() override {
    // checks stays null in a test that never calls screen(), such as one that works on a sheet
    // alone.
    if (checks) EXPECT_TRUE(checks->failures().isEmpty()) << checks->failures().join('\n').toStdString();
  }
  // Asks the row model, not the painted table. A missing value and an empty text both come back as
  // an empty string, so an expected "" does not tell them apart.
  QString cell(int row, int column, int role = Qt::DisplayRole) {
    auto* rows = screen().rows();
    return rows->data(rows->index(row, column), role).toString();
  }
  // Null when the host has no sheet and also when its sheet is of another type, so tests assert
  // the result before they use it.
  VendorSheet* sheet() { return qobject_cast<VendorSheet*>(screen().sheets()->sheet()); }
  void doubleClick(int row) {
    QTableView* table = screen().table();
    const QRect at = table->visualRect(screen().rows()->index(row, VendorsView::name));
    // visualRect() is in viewport coordinates, so the events go to the viewport. The plain click
    // comes first because a Qt item view accepts a double click only on the index that was pressed
    // before it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at.center());
  }
  std::unique_ptr<VendorSheet> openSheet(std::optional<int64_t> id) {
    auto s = std::make_unique<VendorSheet>(model, id);
    // The unique_ptr owns the sheet; if closing deleted it as well, it would be freed twice.
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    s->show();
    return s;
  }
  // Dereferences the result unchecked, so the id must exist. The condition is on the id alone,
  // which lets tests read a vendor that is marked gone.
  SQLRow row(int64_t id) { return *store->row("vendors", "id = ?", {id}); }
  // Takes the highest id as the vendor just added. The table must not be empty, since max() over
  // no rows is NULL.
  int64_t newest() { return *store->db->query("SELECT max(id) AS id FROM vendors")[0]["id"].int_(); }
};

TEST_F(VendorsViewTest, TableListsLiveVendorsByNameWithTheirColumns) {
  // Stored out of order and in mixed case. By bytes "Zephyr" (Z is 0x5A) would come before
  // "kestrel" (k is 0x6B), so the expected order Amber, kestrel, Zephyr needs a sort that ignores
  // case.
  vendor("kestrel", "kestrel.example", "https://kestrel.example/find?q={q}", true);
  vendor("Amber", "", "", false);
  const int64_t unset = vendor("Zephyr");
  // A flag that was never set is a third state beside 0 and 1; the table is expected to show it
  // with the tick, as if it were on.
  store->db->query("UPDATE vendors SET by_words = NULL WHERE id = ?", {unset});
  store->markGone("vendors", vendor("Gone Ltd"));

  QStringList headers;
  for (int c = 0; c < screen().rows()->columnCount(); ++c)
    headers << screen().rows()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, (QStringList{Ui::word({"vendor_labels", "name"}), Ui::word({"vendor_labels", "site"}),
                                  Ui::word({"vendor_labels", "search"}), Ui::word({"vendor_labels", "by_words"})}));
  struct Case {
    const char *name, *site, *search, *byWords;
  } cases[] = {{"Amber", "", "", ""},
               {"kestrel", "kestrel.example", "https://kestrel.example/find?q={q}", "\u2713"},
               {"Zephyr", "", "", "\u2713"}};
  // Fatal on purpose: the loop below reads rows 0 to 2 and means nothing if they are not there.
  ASSERT_EQ(screen().rows()->rowCount(), 3) << "the gone vendor is not listed";
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(cases[r].name);
    EXPECT_EQ(cell(r, VendorsView::name), QString::fromUtf8(cases[r].name));
    EXPECT_EQ(cell(r, VendorsView::site), QString::fromUtf8(cases[r].site));
    EXPECT_EQ(cell(r, VendorsView::search), QString::fromUtf8(cases[r].search));
    EXPECT_EQ(cell(r, VendorsView::byWords), QString::fromUtf8(cases[r].byWords));
  }
  // Row 1 is kestrel, the one listed vendor with a search text.
  const QVariant searchTone = screen().rows()->data(screen().rows()->index(1, VendorsView::search), Qt::ForegroundRole);
  EXPECT_EQ(searchTone.value<QBrush>().color(), Styles::color(Styles::Tone::secondary, QApplication::palette()));
  EXPECT_EQ(screen().table()->horizontalHeader()->sectionSize(VendorsView::byWords), 60);
}

TEST_F(VendorsViewTest, AddingTrimsOnlyTheNameAndStartsWithoutByWords) {
  QTest::mouseClick(screen().addButton(), Qt::LeftButton);
  ASSERT_TRUE(sheet());
  VendorSheet* s = sheet();
  EXPECT_EQ(s->title()->text(), Ui::word("add_vendor"));
  EXPECT_EQ(s->goneButton(), nullptr);
  EXPECT_EQ(s->primaryButton()->text(), Ui::word("add"));
  EXPECT_FALSE(s->byWordsToggle()->isChecked());
  EXPECT_FALSE(s->primaryButton()->isEnabled());
  // U+3000 is the ideographic space. Trimming plain spaces and tabs alone would leave it behind as
  // a name and enable the button.
  type(s->nameField(), QString::fromUtf8(" \t\u3000"));
  EXPECT_FALSE(s->primaryButton()->isEnabled()) << "a name of blanks is no name";
  type(s->nameField(), " Voltmere\t");
  type(s->siteField(), " voltmere.example ");
  type(s->searchField(), " https://voltmere.example/s?q={q}");
  EXPECT_EQ(s->title()->text(), Ui::word("add_vendor")) << "a new vendor's title does not follow the name";
  const size_t before = history();
  // The name is valid by now and the button could add, so an unchanged history shows that Return
  // itself does nothing.
  QTest::keyClick(s->nameField(), Qt::Key_Return);
  EXPECT_TRUE(s->isVisible()) << "Return neither adds nor closes";
  EXPECT_EQ(history(), before);
  QTest::mouseClick(s->primaryButton(), Qt::LeftButton);
  EXPECT_FALSE(screen().sheets()->isOpen());

  EXPECT_EQ(historySince(before), (std::vector<std::string>{"add vendors"}));
  const SQLRow r = row(newest());
  // " Voltmere\t" loses its space and its tab, while the site and the search text are stored
  // exactly as typed, outer spaces included.
  EXPECT_EQ(r["name"].string(), "Voltmere");
  EXPECT_EQ(r["site"].string(), " voltmere.example ");
  EXPECT_EQ(r["search"].string(), " https://voltmere.example/s?q={q}");
  EXPECT_EQ(r["by_words"].int_(), 0);
  test::pump();
  EXPECT_EQ(cell(0, VendorsView::name), "Voltmere") << "shown at once";
}

TEST_F(VendorsViewTest, EditSheetReadsTheVendorAndWritesOnlyChanges) {
  vendor("Amber");
  const int64_t k = vendor("Kestrel", "kestrel.example", "https://kestrel.example/?q={q}", true);
  // Row 1 is Kestrel, because Amber sorts before it.
  doubleClick(1);
  ASSERT_TRUE(sheet());
  VendorSheet* s = sheet();
  EXPECT_EQ(s->vendor(), k);
  EXPECT_EQ(s->nameField()->text(), "Kestrel");
  EXPECT_EQ(s->siteField()->text(), "kestrel.example");
  EXPECT_EQ(s->searchField()->text(), "https://kestrel.example/?q={q}");
  EXPECT_TRUE(s->byWordsToggle()->isChecked());
  EXPECT_EQ(s->title()->text(), "Kestrel");
  EXPECT_EQ(s->primaryButton()->text(), Ui::word("save"));
  type(s->nameField(), "Kestrel Electronics");
  EXPECT_EQ(s->title()->text(), "Kestrel Electronics") << "the title follows the typing";
  // Typed back to the stored name before saving: what counts as a change is the difference from
  // the stored values, not whether a field was touched.
  type(s->nameField(), "Kestrel");

  size_t before = history();
  QTest::mouseClick(s->primaryButton(), Qt::LeftButton);
  EXPECT_EQ(history(), before) << "saved without a change";
  EXPECT_FALSE(screen().sheets()->isOpen());

  doubleClick(1);
  ASSERT_TRUE(sheet());
  type(sheet()->nameField(), "  Kestrel Electronics ");
  sheet()->byWordsToggle()->setChecked(false);
  QTest::mouseClick(sheet()->primaryButton(), Qt::LeftButton);
  // before still holds from the first save, which wrote nothing. The name and the flag change
  // together, yet the history gains a single record.
  EXPECT_EQ(historySince(before), (std::vector<std::string>{"change vendors"}));
  EXPECT_EQ(row(k)["name"].string(), "Kestrel Electronics");
  EXPECT_EQ(row(k)["by_words"].int_(), 0);
  EXPECT_EQ(row(k)["site"].string(), "kestrel.example");
}

TEST_F(VendorsViewTest, GoneLeavesTheTableAtOnce) {
  const int64_t v = vendor("Voltmere");
  doubleClick(0);
  ASSERT_TRUE(sheet());
  const size_t before = history();
  QTest::mouseClick(sheet()->goneButton(), Qt::LeftButton);
  EXPECT_EQ(historySince(before), (std::vector<std::string>{"gone vendors"}));
  // The vendor stays in the store with its flag set; it is the table that leaves it out.
  EXPECT_EQ(row(v)["gone"].int_(), 1);
  test::pump();
  EXPECT_EQ(screen().rows()->rowCount(), 0);
}

TEST_F(VendorsViewTest, AVendorNoLongerLiveLeavesTheSheetEmptyAndUnsaveable) {
  const int64_t v = vendor("Voltmere", "voltmere.example");
  store->markGone("vendors", v);
  // Opened directly, since a vendor marked gone has no row in the table to double-click.
  auto s = openSheet(v);
  EXPECT_FALSE(s->loaded());
  EXPECT_EQ(s->title()->text(), QString());
  EXPECT_EQ(s->nameField()->text(), QString());
  EXPECT_FALSE(s->primaryButton()->isEnabled());
  // Typing a name does not make an unread vendor saveable: Save would write
  // every field over the stored row.
  type(s->nameField(), "Typed");
  EXPECT_FALSE(s->primaryButton()->isEnabled());
  const size_t before = history();
  // Called directly to get past the disabled button: save() must refuse by itself when nothing was
  // loaded. Without that, the empty site field would replace "voltmere.example".
  s->save();
  EXPECT_EQ(history(), before);
  EXPECT_EQ(row(v)["site"].string(), "voltmere.example");
}

TEST_F(VendorsViewTest, AFailedReadIsTriedAgainOnTheNextShowing) {
  // A store of its own, because the test needs a hook that sees the SQL before it runs.
  auto counted = test::countedStore();
  const int64_t v = counted.store->addVendor("Voltmere", "voltmere.example", "", false);
  Model m(counted.store, ":memory:");
  bool fail = true;
  // Throws for statements that read from vendors while fail is set. The flag is captured by
  // reference, so clearing it further down lets the next read through without a new hook.
  counted.db->before = [&](const std::string& sql) {
    if (fail && sql.find("FROM vendors") != std::string::npos) throw SQLError("busy");
  };
  VendorSheet s(m, v);
  // The sheet lives on the stack, so Qt must not delete it when it closes.
  s.setAttribute(Qt::WA_DeleteOnClose, false);
  s.show();
  EXPECT_FALSE(s.loaded());
  EXPECT_FALSE(s.primaryButton()->isEnabled());
  s.hide();
  // Cleared between hiding and showing, because it is the showing that starts another read.
  fail = false;
  s.show();
  EXPECT_TRUE(s.loaded());
  EXPECT_EQ(s.nameField()->text(), "Voltmere");
  EXPECT_EQ(s.siteField()->text(), "voltmere.example");
  EXPECT_TRUE(s.primaryButton()->isEnabled());
  // Read once: a later showing keeps what is typed.
  type(s.siteField(), "typed.example");
  s.hide();
  s.show();
  EXPECT_EQ(s.siteField()->text(), "typed.example");
  // The failed first read leaves no problem on the model; the sheet just stays unloaded until it
  // is shown again.
  EXPECT_FALSE(m.problem());
}

} // namespace
