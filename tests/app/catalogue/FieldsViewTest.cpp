// The custom fields screen and the field sheet: the list, the sheet's label
// trim and enabling, the choices, and a key that cannot be made.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

#include "app/catalogue/FieldSheet.h"
#include "app/catalogue/FieldsView.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/SheetHost.h"
#include "app/widgets/Ui.h"
#include "catalogue/CatalogueTest.h"

using namespace bc;
using namespace bc::app;

namespace {

// Works the custom fields screen the way a user does, opening the field sheet with the add button,
// typing a label, picking a kind and adding, then compares the stored fields with the table's
// cells. The screen is built on first use over the fixture's in-memory store, and its row model is
// checked until tear-down. Fields added in one test pile up in that store, so later cases of a
// loop depend on the earlier ones. The failure test uses a store and a sheet of its own.
class FieldsViewTest : public test::CatalogueTest {
protected:
  std::unique_ptr<FieldsView> view;
  // Declared after view so that it is destroyed before the row model it was built on.
  std::unique_ptr<test::ModelChecks> checks;

  // The first call builds and starts the view, with the checks attached before start(). A field
  // stored before that call is in the list without pumping events.
  FieldsView& screen() {
    if (!view) {
      view = std::make_unique<FieldsView>(model);
      checks = std::make_unique<test::ModelChecks>(view->rows());
      view->resize(700, 500);
      view->show();
      view->start();
    }
    return *view;
  }
  void TearDown() override {
    if (checks) EXPECT_TRUE(checks->failures().isEmpty()) << checks->failures().join('\n').toStdString();
  }
  FieldSheet* openSheet() {
    screen().addButton()->click();
    auto* sheet = qobject_cast<FieldSheet*>(screen().sheets()->sheet());
    // Not an ASSERT, because gtest's fatal checks need a function that returns void.
    EXPECT_NE(sheet, nullptr);
    return sheet;
  }
  static void type(QLineEdit* field, const QString& text) {
    // With everything selected, insert() replaces the old text instead of adding to it.
    field->selectAll();
    field->insert(text);
  }
  // Picks a kind as the user does.
  static void pick(FieldSheet* sheet, const std::string& kind) {
    KeyCombo* picker = sheet->kindPicker();
    for (int i = 0; i < picker->count(); ++i)
      if (picker->entries()[size_t(i)].id == kind) {
        picker->setCurrentIndex(i);
        // setCurrentIndex() does not emit activated(), which Qt keeps for the user's own choice,
        // so the signal is sent by hand.
        Q_EMIT picker->activated(i);
        return;
      }
    FAIL() << "no kind " << kind;
  }
  // The cells of every row of the table.
  std::vector<std::vector<QString>> cells() {
    std::vector<std::vector<QString>> out;
    FieldRows* rows = screen().rows();
    for (int r = 0; r < rows->rowCount(); ++r) {
      out.emplace_back();
      for (int c = 0; c < rows->columnCount(); ++c) out.back().push_back(rows->data(rows->index(r, c)).toString());
    }
    return out;
  }
};

TEST_F(FieldsViewTest, EmptyStoreShowsItsTextAndTheSheetStartsFromTheDefaults) {
  EXPECT_EQ(screen().emptyText()->text(), Ui::word("fields_empty"));
  EXPECT_TRUE(screen().emptyText()->isVisible());
  EXPECT_FALSE(screen().table()->isVisible());
  EXPECT_EQ(screen().addButton()->text(), Ui::word("add_field"));

  FieldSheet* sheet = openSheet();
  EXPECT_EQ(sheet->title()->text(), Ui::word("add_field"));
  EXPECT_TRUE(sheet->labelField()->text().isEmpty());
  EXPECT_EQ(sheet->kind(), "text");
  EXPECT_EQ(sheet->kindPicker()->currentText(), Ui::word({"field_kinds", "text"}));
  std::vector<QString> kinds;
  for (int i = 0; i < sheet->kindPicker()->count(); ++i) kinds.push_back(sheet->kindPicker()->itemText(i));
  // The expected list is built from FieldSheet::kinds, so a kind added there is covered here, and
  // the picker must keep the same order.
  std::vector<QString> want;
  for (const char* k : FieldSheet::kinds) want.push_back(Ui::word({"field_kinds", k}));
  EXPECT_EQ(kinds, want);
  EXPECT_FALSE(sheet->choicesBox()->isVisible());
  EXPECT_FALSE(sheet->addButton()->isEnabled());
  sheet->cancelButton()->click();
  EXPECT_EQ(store->fieldList().size(), 0u);
}

TEST_F(FieldsViewTest, TheLabelIsTrimmedOfBlanksAndAddNeedsOneThatIsNotBlank) {
  struct Case {
    const char* typed;
    bool enabled;
    const char* label;
    const char* key;
  };
  // The order matters: both accepted rows trim to "Voltage rating", and as the first one has taken
  // the key "voltage_rating", the second gets "voltage_rating_2". The no-break space, the thin
  // space and the ideographic space count as blanks too.
  const Case cases[] = {
      {"   ", false, nullptr, nullptr},
      {"\t\u00A0\u2009", false, nullptr, nullptr},
      {"  Voltage rating\u3000", true, "Voltage rating", "voltage_rating"},
      {"\tVoltage rating ", true, "Voltage rating", "voltage_rating_2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FieldSheet* sheet = openSheet();
    type(sheet->labelField(), QString::fromUtf8(c.typed));
    EXPECT_EQ(sheet->addButton()->isEnabled(), c.enabled);
    if (!c.enabled) {
      // The refused sheet is closed before the next round asks the screen for a new one.
      sheet->cancelButton()->click();
      continue;
    }
    const size_t before = history();
    sheet->addButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(historySince(before), std::vector<std::string>{"add fields"});
    // The list is in the order of adding, so its last entry is the field just made.
    const FieldRow added = store->fieldList().back();
    EXPECT_EQ(added.label, c.label);
    EXPECT_EQ(added.key, c.key);
    EXPECT_EQ(added.kind, "text");
  }
  test::pump();
  // Both fields of one label are listed, in their order.
  EXPECT_EQ(cells(), (std::vector<std::vector<QString>>{{"Voltage rating", Ui::word({"field_kinds", "text"}), ""},
                                                        {"Voltage rating", Ui::word({"field_kinds", "text"}), ""}}));
}

TEST_F(FieldsViewTest, ChoicesAreTheTrimmedLinesAndCountOnlyForTheKindChoice) {
  struct Case {
    const char* name;
    std::vector<std::string> kinds; // picked in turn; choices typed after the first
    const char* typed;
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      {"lines", {"choice"}, "Red\n\n  Green \n\t\u00A0\nRed\nBlue\u3000", {"Red", "Green", "Red", "Blue"}},
      {"none typed", {"choice"}, "", {}},
      {"blank lines only", {"choice"}, "\n \n\t\n", {}},
      {"no-break space inside", {"choice"}, "10\u00A0V\n 5\u00A0V ", {"10\u00A0V", "5\u00A0V"}},
      {"kind changed after", {"choice", "number"}, "A\nB", {}},
      {"kind changed and back", {"choice", "date", "choice"}, "A\nB", {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldSheet* sheet = openSheet();
    type(sheet->labelField(), QString::fromUtf8(c.name));
    pick(sheet, c.kinds.front());
    EXPECT_TRUE(sheet->choicesBox()->isVisible());
    sheet->choicesField()->setPlainText(QString::fromUtf8(c.typed));
    // Changes the kind after the choices were typed: the box hides but its text stays, so going
    // back to "choice" stores A and B, while ending on "number" stores none.
    for (size_t i = 1; i < c.kinds.size(); ++i) pick(sheet, c.kinds[i]);
    EXPECT_EQ(sheet->choicesBox()->isVisible(), c.kinds.back() == "choice");
    EXPECT_EQ(sheet->choicesText(), QString::fromUtf8(c.typed)) << "hiding keeps the text";
    sheet->addButton()->click();
    const FieldRow added = store->fieldList().back();
    EXPECT_EQ(added.label, c.name);
    EXPECT_EQ(added.kind, c.kinds.back());
    EXPECT_EQ(added.choices, c.stored);
  }
  test::pump();
  // The list: the kind's word and the choices joined.
  EXPECT_EQ(cells().front(), (std::vector<QString>{"lines", Ui::word({"field_kinds", "choice"}), "Red, Green, Red, Blue"}));
  // Row 4 is the fifth case, "kind changed after"; the index holds because each of the six cases
  // adds one field and the list keeps their order.
  EXPECT_EQ(cells()[4][1], Ui::word({"field_kinds", "number"}));
}

TEST_F(FieldsViewTest, WhenNoKeyCanBeMadeNothingIsAdded) {
  auto counted = test::countedStore();
  app::Model failing(counted.store, ":memory:");
  std::vector<std::string> ran;
  // Records a statement before it may throw, so the failing one is in ran as well.
  counted.db->before = [&](const std::string& sql) {
    ran.push_back(sql);
    // Compares the whole statement, so the failure depends on the exact text with which the store
    // reads the keys.
    if (sql == "SELECT key FROM fields") throw SQLError("no keys today");
  };
  FieldSheet sheet(failing);
  // The sheet is on the stack and closes itself when the button is pressed; Qt must not delete it
  // then.
  sheet.setAttribute(Qt::WA_DeleteOnClose, false);
  sheet.show();
  type(sheet.labelField(), "Voltage");
  const size_t before = counted.store->history().size();
  // Drops what opening the sheet and typing ran, so that the loop below looks at the click alone.
  ran.clear();
  sheet.addButton()->click();
  EXPECT_EQ(failing.problem(), std::optional<std::string>("no keys today"));
  // An insert with a column list contains "fields (", while the failing "SELECT key FROM fields"
  // ends at the table's name and does not match.
  for (const auto& sql : ran) EXPECT_EQ(sql.find("fields ("), std::string::npos) << "no field was inserted: " << sql;
  // The hook goes first, so the checks that follow read the store undisturbed.
  counted.db->before = nullptr;
  EXPECT_EQ(counted.store->history().size(), before);
  EXPECT_TRUE(counted.store->fieldList().empty());
  EXPECT_FALSE(sheet.isVisible()) << "the sheet closes whatever the outcome";
}

TEST_F(FieldsViewTest, AKindTheWordTableLacksShowsAsStored) {
  // Added straight to the store, as the sheet's picker offers just its own kinds. With no word for
  // "ohm-meter", the cell shows the stored text instead of an empty one.
  store->addField("ohms", "Resistance", "ohm-meter", {});
  EXPECT_EQ(cells(), (std::vector<std::vector<QString>>{{"Resistance", "ohm-meter", ""}}));
}

} // namespace
