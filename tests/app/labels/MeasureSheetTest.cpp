// The measuring sheet: lengths read once, converted between inches and
// millimetres (columns and rows never), stored in inches; a roll keeps only
// its label size; the name gates Save; a failed save closes the sheet
// without handing back an id.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "app/labels/MeasureSheet.h"
#include "app/labels/LabelsView.h"
#include "app/widgets/ActionButton.h"
#include "labels/LabelsTest.h"
#include "kit/labels/Labels.h"

using namespace bc;
using namespace bc::app;

namespace {

// Opens measuring sheets on stocks, types and picks as a user would, and then checks the field
// texts, the stored stock and the ids handed back. The way of a value is from the stock to text in
// the shown unit, through conversions of that text, and on Save back to inches in the store. Ids
// arrive through the callback that open() passes in, so an empty list means that the sheet ended
// without one. The last tests let a commit, a change of store or an insert end the sheet.
class MeasureSheetTest : public test::CatalogueTest {
protected:
  // Shared by all the sheets of one test, in the order of their saves, so back() is the id of the
  // latest.
  std::vector<std::string> saved;

  std::unique_ptr<MeasureSheet> open(const LabelStock& stock, Model& on) {
    auto sheet = std::make_unique<MeasureSheet>(on, stock, [this](const std::string& id) { saved.push_back(id); });
    // The unique_ptr owns the sheet. If closing deleted it as well, it would be freed twice, and
    // the tests could not ask a closed sheet whether it is visible.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    sheet->show();
    return sheet;
  }
  std::unique_ptr<MeasureSheet> open(const LabelStock& stock) { return open(stock, model); }
  static void type(QLineEdit* field, const QString& text) {
    // Selects the old text so that the typing replaces it. An empty text sends no keys, so the
    // selection is then removed with Delete.
    field->selectAll();
    QTest::keyClicks(field, text);
    if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Delete);
  }
  // A pick by the user, as the menu makes it.
  static void pick(KeyCombo* combo, const std::string& value) {
    for (size_t i = 0; i < combo->entries().size(); ++i)
      if (combo->entries()[i].id == value) {
        combo->setCurrentIndex(int(i));
        // Setting the index from code does not emit activated, which Qt keeps for choices by the
        // user, so it is sent by hand here.
        Q_EMIT combo->activated(int(i));
        return;
      }
    // Without this, a misspelt value would leave the picker alone and the test would go on with
    // the wrong choice.
    ADD_FAILURE() << "no entry " << value;
  }
  static std::string text(MeasureSheet& sheet, const std::string& key) {
    return sheet.field(key)->text().toStdString();
  }
};

TEST_F(MeasureSheetTest, LengthsConvertBetweenUnitsAndCountsNever) {
  LabelStock third = LabelsView::blankStock();
  // A number without an exact decimal form, which makes the rounding at each step visible.
  third.labelW = 1.0 / 3.0;
  LabelStock avery = third;
  avery.labelW = 2.625;
  avery.cols = 3;
  struct Case {
    const char* name;
    LabelStock stock;
    const char* key;
    const char* inches;      // as loaded
    const char* millimetres; // after switching to "mm"
    const char* back;        // after switching back to "in"
  } cases[] = {
      {"label width 2.625 in", avery, "label_w", "2.625", "66.675", "2.625"},
      {"one third: 4 decimals loaded, 3 after converting", third, "label_w", "0.3333", "8.466", "0.333"},
      {"the blank stock's page width", third, "page_w", "8.5", "215.9", "8.5"},
      {"the blank stock's page height", third, "page_h", "11", "279.4", "11"},
      {"columns are never converted", avery, "cols", "3", "3", "3"},
      {"an absent length stays empty", third, "top", "", "", ""},
  };
  for (const auto& c : cases) {
    auto sheet = open(c.stock);
    EXPECT_EQ(sheet->unit(), "in") << c.name;
    EXPECT_EQ(text(*sheet, c.key), c.inches) << c.name;
    // Conversion works on the text and not on the stock's exact number. One third is loaded as
    // 0.3333, times 25.4 is 8.46582, shown as 8.466. The exact third would have given 8.467. Going
    // back, 8.466 / 25.4 is shown as 0.333.
    pick(sheet->unitPicker(), "mm");
    EXPECT_EQ(text(*sheet, c.key), c.millimetres) << c.name;
    EXPECT_EQ(sheet->unit(), "mm") << c.name;
    pick(sheet->unitPicker(), "in");
    EXPECT_EQ(text(*sheet, c.key), c.back) << c.name;
  }

  // A text that is not a number stays as typed; the unit already shown
  // changes nothing, not even the digits of a longer number.
  auto sheet = open(avery);
  type(sheet->field("gap_x"), "about a third");
  // Five decimals, more than a conversion keeps. Picking "in" again must not cut them, while the
  // change to millimetres gives 31.357824, shown as 31.358.
  type(sheet->field("gap_y"), "1.23456");
  pick(sheet->unitPicker(), "in");
  EXPECT_EQ(text(*sheet, "gap_y"), "1.23456");
  pick(sheet->unitPicker(), "mm");
  EXPECT_EQ(text(*sheet, "gap_x"), "about a third");
  EXPECT_EQ(text(*sheet, "gap_y"), "31.358");
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(history(), 0u) << "converting stores nothing";
}

TEST_F(MeasureSheetTest, SaveStoresInchesWholeCountsAndTheTrimmedName) {
  struct Case {
    const char* name;
    const char* unit;
    std::vector<std::pair<const char*, const char*>> typed; // field key, text
    std::function<void(const LabelStock&)> check;
  } cases[] = {
      {"millimetres are stored as inches", "mm", {{"label_w", "66.675"}, {"label_h", "25,4"}},
       [](const LabelStock& s) {
         // 66.675 / 25.4 is 2.625. The height was typed as "25,4", so a decimal comma has to read
         // like a point.
         EXPECT_DOUBLE_EQ(*s.labelW, 2.625);
         EXPECT_DOUBLE_EQ(*s.labelH, 1.0);
         // The page width was never typed. It went to millimetres as text and back, so it is
         // compared with a tolerance for the rounding.
         EXPECT_NEAR(*s.pageW, 8.5, 0.001) << "converted to mm and back on save";
       }},
      {"columns 3.7 are 3, a 25-digit row count is none", "mm",
       {{"cols", "3.7"}, {"rows", "1234567890123456789012345"}},
       [](const LabelStock& s) {
         // The fraction is cut off and not rounded, as 3.7 would otherwise become 4. A count too
         // large to hold is dropped, not replaced by the largest possible one.
         EXPECT_EQ(s.cols, 3);
         EXPECT_EQ(s.rows, std::nullopt);
       }},
      {"a text that is not a number is none", "in", {{"top", "half"}, {"left", ""}, {"gap_x", "~0.125"}},
       [](const LabelStock& s) {
         EXPECT_EQ(s.top, std::nullopt);
         EXPECT_EQ(s.left, std::nullopt);
         EXPECT_DOUBLE_EQ(*s.gapX, 0.125) << "the approximate mark is ignored";
       }},
  };
  for (const auto& c : cases) {
    auto sheet = open(test::newLetterSheet("Shelf sheet"));
    type(sheet->nameField(), " \tShelf sheet  ");
    // The unit is chosen before the typing. Chosen afterwards, it would convert the numbers just
    // typed.
    pick(sheet->unitPicker(), c.unit);
    for (const auto& [key, typed] : c.typed) type(sheet->field(key), typed);
    sheet->saveButton()->click();
    EXPECT_FALSE(sheet->isVisible()) << c.name;
    ASSERT_FALSE(saved.empty()) << c.name;
    const auto stored = Labels::stock(*store, saved.back());
    ASSERT_TRUE(stored) << c.name;
    EXPECT_EQ(stored->name, "Shelf sheet") << c.name;
    EXPECT_EQ(stored->kind, "sheet") << c.name;
    c.check(*stored);
  }
  EXPECT_EQ(saved, (std::vector<std::string>{"own-1", "own-2", "own-3"})) << "a new stock gets the store's id";
}

TEST_F(MeasureSheetTest, ARollKeepsOnlyItsLabelSize) {
  LabelStock stock = test::newLetterSheet("Shelf sheet");
  // The stock now carries the id it is stored under, so the sheet edits that stock and does not
  // add another.
  stock.id = Labels::saveStock(*store, stock);
  auto sheet = open(stock);
  pick(sheet->kindPicker(), "roll");
  std::vector<std::string> shown;
  // A field counts as visible only while the sheet itself is shown, which open() has seen to.
  for (const char* key : MeasureSheet::fieldKeys)
    if (sheet->field(key)->isVisible()) shown.push_back(key);
  EXPECT_EQ(shown, (std::vector<std::string>{"label_w", "label_h"}));
  // The hidden texts stay for a change back.
  pick(sheet->kindPicker(), "sheet");
  EXPECT_TRUE(sheet->field("page_w")->isVisible());
  EXPECT_EQ(text(*sheet, "page_w"), "8.5");
  pick(sheet->kindPicker(), "roll");

  // Taken after the stock was first saved, so only the edit made in the sheet is counted below.
  const size_t before = history();
  sheet->saveButton()->click();
  EXPECT_EQ(saved, std::vector<std::string>{stock.id}) << "an existing stock keeps its id";
  const auto stored = Labels::stock(*store, stock.id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->kind, "roll");
  // Compares the optional as a whole, so a missing measure fails the check and is never
  // dereferenced.
  EXPECT_EQ(stored->labelW, 2.625);
  EXPECT_EQ(stored->labelH, 1.0);
  // The page fields still hold their texts, such as "8.5", but the kind at the time of saving
  // decides what is stored.
  for (auto measure : {stored->pageW, stored->pageH, stored->top, stored->left, stored->gapX, stored->gapY})
    EXPECT_EQ(measure, std::nullopt);
  EXPECT_EQ(stored->cols, std::nullopt);
  EXPECT_EQ(stored->rows, std::nullopt);
  EXPECT_EQ(historySince(before), std::vector<std::string>{"change label_stocks"});
}

TEST_F(MeasureSheetTest, TheNameGatesSaveAndCancelStoresNothing) {
  auto sheet = open(LabelsView::blankStock());
  EXPECT_FALSE(sheet->saveButton()->isEnabled());
  EXPECT_EQ(sheet->focusWidget(), sheet->nameField()) << "the name first, past the intro";
  type(sheet->nameField(), "   ");
  EXPECT_FALSE(sheet->saveButton()->isEnabled()) << "blanks only";
  type(sheet->nameField(), "Mine");
  EXPECT_TRUE(sheet->saveButton()->isEnabled());
  // A dialog may take Return as a press of its default button. Here the name is valid and Save is
  // enabled, so a wrong press would show.
  QTest::keyClick(sheet->nameField(), Qt::Key_Return);
  EXPECT_TRUE(sheet->isVisible()) << "Return neither saves nor closes";
  QTest::keyClick(sheet.get(), Qt::Key_Escape);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(history(), 0u);

  // A preset keeps its id when stored.
  auto preset = Labels::stock(*store, "avery-6467");
  ASSERT_TRUE(preset);
  auto again = open(*preset);
  EXPECT_EQ(text(*again, "left"), "0.2813") << "0.28125 to 4 decimals";
  again->saveButton()->click();
  EXPECT_EQ(saved, std::vector<std::string>{"avery-6467"});
  // Saving wrote a single row under the preset's own id, with no second stock beside it.
  EXPECT_EQ(store->db->query("SELECT id FROM label_stocks").size(), 1u);
}

// A connection whose commits fail, after rolling back as a full disk leaves it.
class MeasureCommitFails : public test::CountingDB {
public:
  using CountingDB::CountingDB;
  // Ends every operation as failed, so its changes are rolled back, and throws only where a commit
  // was asked for. An operation that was already failing keeps its own error.
  void endOp(bool ok) override {
    CountingDB::endOp(false);
    if (ok) throw SQLError("disk I/O error");
  }
};

TEST_F(MeasureSheetTest, ASaveWhoseCommitFailsHandsBackNoId) {
  // The store is created over the plain connection, whose commits work. Only the second Store,
  // wrapped around the same database, meets the failing ones.
  auto made = Store::create(":memory:", "ann", "Acme");
  auto db = std::make_shared<MeasureCommitFails>(made->db);
  Model failing(std::make_shared<Store>(db, "ann"), ":memory:");
  auto sheet = open(test::newLetterSheet("Shelf sheet"), failing);
  sheet->saveButton()->click();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(saved.empty()) << "the stock's id was known, but nothing was stored under it";
  EXPECT_EQ(failing.problem(), "disk I/O error");
  // Read through the plain connection, so it shows what the database really holds after the
  // rollback.
  EXPECT_TRUE(made->db->query("SELECT id FROM label_stocks").empty());
}

TEST_F(MeasureSheetTest, AnotherStoreClosesItAsCancel) {
  const std::string other = scratch.path("other.brindlecove");
  // Creates the file and lets go of the store at once, so that the model can open it below.
  Store::create(other, "ann", "Other");
  auto sheet = open(test::newLetterSheet("Shelf sheet"));
  model.open(other);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(sheet->result(), QDialog::Rejected);
  EXPECT_TRUE(saved.empty());
  // The fixture still holds the first store while the model has moved to the other, so both are
  // checked for a stray stock.
  EXPECT_TRUE(store->db->query("SELECT id FROM label_stocks").empty());
  EXPECT_TRUE(model.store()->db->query("SELECT id FROM label_stocks").empty());
}

TEST_F(MeasureSheetTest, AFailedSaveClosesWithoutAnId) {
  auto counted = test::countedStore();
  Model failing(counted.store, ":memory:");
  // Here the insert itself fails, before any commit. The sheet must end in the same way as when
  // the commit fails.
  counted.db->before = [](const std::string& sql) {
    if (sql.find("INSERT INTO label_stocks") != std::string::npos) throw SQLError("disk I/O error");
  };
  auto sheet = open(test::newLetterSheet("Shelf sheet"), failing);
  sheet->saveButton()->click();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(failing.problem(), "disk I/O error");
  // A failed attempt does not count as a change, so the version stays where it was.
  EXPECT_EQ(failing.version(), 0);
}

} // namespace
