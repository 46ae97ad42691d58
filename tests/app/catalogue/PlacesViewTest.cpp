// The places screen and the place sheet: the tree as listed, the sheet's
// trims, enabling and parent, and removing a place.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include "app/catalogue/PlaceSheet.h"
#include "app/catalogue/PlacesView.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/SheetHost.h"
#include "app/widgets/Ui.h"
#include "catalogue/CatalogueTest.h"

using namespace bc;
using namespace bc::app;

namespace {

// Each test seeds places through the store, then works the shown screen by its own buttons and the
// sheet they open. The helpers reach the screen through screen(), so the first one to run builds
// it, and whatever was stored before that is in its opening read.
class PlacesViewTest : public test::CatalogueTest {
protected:
  std::unique_ptr<PlacesView> view;
  // Declared after the view, so it is destroyed first, while the view that gave it its rows still
  // exists.
  std::unique_ptr<test::ModelChecks> checks;

  // Builds and shows the screen on the first call and returns the same one afterwards. A test can
  // therefore prepare the store, or break it, before the screen reads anything.
  PlacesView& screen() {
    if (!view) {
      view = std::make_unique<PlacesView>(model);
      // Attached before start(), so the filling of the rows by start() is checked too.
      checks = std::make_unique<test::ModelChecks>(view->rows());
      view->resize(700, 500);
      view->show();
      view->start();
    }
    return *view;
  }
  void TearDown() override {
    // A test that never calls screen() has no checks to ask.
    if (checks) EXPECT_TRUE(checks->failures().isEmpty()) << checks->failures().join('\n').toStdString();
  }
  int64_t placeIn(const std::string& name, std::optional<int64_t> parent, const std::string& kind = "") {
    return store->addPlace(name, parent, kind);
  }
  // "name/depth/kind" of every listed row.
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    for (const auto& r : screen().rows()->rows())
      out.push_back(r.name + "/" + std::to_string(r.depth) + "/" + r.kind);
    return out;
  }
  // The ASSERT leaves only this helper, not the test: with no row for the id the failure is
  // recorded and the caller runs on with the selection as it was.
  void select(int64_t id) {
    const int row = screen().rows()->rowOf(id);
    ASSERT_GE(row, 0);
    screen().list()->selectRow(row);
  }
  // Opens the sheet as the user does, with whatever is selected in the list as its preset parent.
  // The cast is checked with EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  PlaceSheet* openSheet() {
    screen().addButton()->click();
    auto* sheet = qobject_cast<PlaceSheet*>(screen().sheets()->sheet());
    EXPECT_NE(sheet, nullptr);
    return sheet;
  }
  static void type(QLineEdit* field, const QString& text) {
    field->selectAll();
    field->insert(text);
  }
  // The parent of a place as stored.
  std::optional<int64_t> parentOf(int64_t id) {
    // A null parent comes back as an empty optional, so EXPECT_FALSE(parentOf(id)) reads as "at
    // the top level".
    return store->db->query("SELECT parent FROM places WHERE id = ?", {id})[0]["parent"].int_();
  }
  // Takes the highest id as the place added last. On an empty table max() gives null, so a place
  // must be stored before this is called.
  int64_t newest() { return *store->db->query("SELECT max(id) AS id FROM places")[0]["id"].int_(); }
  // The texts of a picker's entries.
  static std::vector<QString> entries(QComboBox* picker) {
    std::vector<QString> out;
    for (int i = 0; i < picker->count(); ++i) out.push_back(picker->itemText(i));
    return out;
  }
};

TEST_F(PlacesViewTest, EmptyStoreShowsItsTextAndAddsAtTheTopLevel) {
  EXPECT_EQ(screen().emptyText()->text(), Ui::word("places_empty"));
  EXPECT_TRUE(screen().emptyText()->isVisible());
  EXPECT_FALSE(screen().list()->isVisible());
  EXPECT_FALSE(screen().removeButton()->isEnabled());
  EXPECT_EQ(screen().removeButton()->text(), Ui::word("gone"));

  PlaceSheet* sheet = openSheet();
  EXPECT_EQ(sheet->title()->text(), Ui::word("add_place"));
  EXPECT_EQ(sheet->insidePicker()->currentText(), Ui::word("top_level"));
  EXPECT_EQ(entries(sheet->insidePicker()), std::vector<QString>{Ui::word("top_level")});
  type(sheet->nameField(), "Shelf A");
  sheet->addButton()->click();
  // The click itself must close the sheet, so this is checked before the pump; the list is looked
  // at only after it.
  EXPECT_FALSE(sheet->isVisible());
  test::pump();
  // Depth 0 and an empty kind, hence the slash at the end.
  EXPECT_EQ(listed(), std::vector<std::string>{"Shelf A/0/"});
  EXPECT_FALSE(parentOf(newest()));
  EXPECT_TRUE(screen().list()->isVisible());
}

TEST_F(PlacesViewTest, ListsTheTreeDepthFirstWithNewPlacesAfterTheirSiblings) {
  const int64_t shelf = placeIn("Shelf", std::nullopt, "rack");
  placeIn("Cabinet", std::nullopt);
  const int64_t box = placeIn("Box 1", shelf, "drawer");
  placeIn("Bag", box);
  screen();
  // Bag is in Box 1, which is in Shelf, so its depth is 2. Cabinet was stored second but comes
  // last, because the whole tree under Shelf is listed first. Shelf stands before Cabinet, so
  // siblings are not sorted by name.
  EXPECT_EQ(listed(), (std::vector<std::string>{"Shelf/0/rack", "Box 1/1/drawer", "Bag/2/", "Cabinet/0/"}));

  select(shelf);
  PlaceSheet* sheet = openSheet();
  // The picker follows the order of the list, with the top level put first at index 0. Each entry
  // spells out its full path, since the picker has no depth to show.
  EXPECT_EQ(entries(sheet->insidePicker()),
            (std::vector<QString>{Ui::word("top_level"), "Shelf", "Shelf \u203A Box 1", "Shelf \u203A Box 1 \u203A Bag",
                                  "Cabinet"}));
  EXPECT_EQ(sheet->insidePicker()->currentText(), "Shelf");
  type(sheet->nameField(), "Box 2");
  sheet->addButton()->click();
  test::pump();
  // Box 2 has the highest id yet does not go to the end: it follows its sibling Box 1 and
  // everything inside that, so it lands between Bag and Cabinet.
  EXPECT_EQ(listed(), (std::vector<std::string>{"Shelf/0/rack", "Box 1/1/drawer", "Bag/2/", "Box 2/1/", "Cabinet/0/"}));
  EXPECT_EQ(parentOf(newest()), shelf);
}

TEST_F(PlacesViewTest, SheetTrimsTheNameNotTheKindAndEnablesAddOnlyForANonBlankName) {
  struct Case {
    const char* name;
    const char* kind;
    bool enabled;
    // Null where Add stays off, as those cases are cancelled before the stored name is compared.
    const char* storedName;
  };
  // Blanks are more than ASCII ones: the no-break space (U+00A0), the thin space (U+2009) and the
  // ideographic space (U+3000) are trimmed as well. The second case shows that a filled kind does
  // not make up for a blank name.
  const Case cases[] = {
      {"", "", false, nullptr},
      {"   ", "box", false, nullptr},
      {"\t\u00A0\u3000 ", "", false, nullptr},
      {" Drawer 3\t", "  small box ", true, "Drawer 3"},
      {"\u2009Bin\u00A0", "\tbin", true, "Bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceSheet* sheet = openSheet();
    type(sheet->nameField(), QString::fromUtf8(c.name));
    type(sheet->kindField(), QString::fromUtf8(c.kind));
    EXPECT_EQ(sheet->addButton()->isEnabled(), c.enabled);
    if (!c.enabled) {
      sheet->cancelButton()->click();
      continue;
    }
    // Counted just before the click, so the comparison covers this add alone and not those of
    // earlier cases.
    const size_t before = history();
    sheet->addButton()->click();
    EXPECT_EQ(historySince(before), std::vector<std::string>{"add places"});
    SQLRow row = store->db->query("SELECT name, kind FROM places WHERE id = ?", {newest()})[0];
    EXPECT_EQ(row["name"].string(), c.storedName);
    EXPECT_EQ(row["kind"].string(), c.kind) << "the kind is stored as typed";
  }
  // A line break is no blank: a name that holds one enables Add.
  PlaceSheet* sheet = openSheet();
  sheet->nameField()->setText(" \n ");
  // Makes sure the field kept the line break; had it changed the text, the enabled button would
  // prove nothing.
  ASSERT_EQ(sheet->nameField()->text(), " \n ");
  EXPECT_TRUE(sheet->addButton()->isEnabled());
}

TEST_F(PlacesViewTest, TopLevelChosenInThePickerAddsAtTheTopLevel) {
  const int64_t shelf = placeIn("Shelf", std::nullopt);
  screen();
  select(shelf);
  PlaceSheet* sheet = openSheet();
  // The selection must have preset the shelf, or ending at the top level would not show that the
  // picker's choice counts.
  ASSERT_EQ(sheet->inside(), shelf);
  sheet->insidePicker()->setCurrentIndex(0);
  // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user, so
  // the test emits it.
  Q_EMIT sheet->insidePicker()->activated(0);
  type(sheet->nameField(), "Cabinet");
  sheet->addButton()->click();
  EXPECT_FALSE(parentOf(newest()));
}

TEST_F(PlacesViewTest, RemovingAPlaceHidesItsSubPlacesAndADoubleClickWritesOneRecord) {
  const int64_t shelf = placeIn("Shelf", std::nullopt);
  const int64_t box = placeIn("Box", shelf);
  placeIn("Bag", box);
  placeIn("Cabinet", std::nullopt);
  screen();
  select(shelf);
  EXPECT_TRUE(screen().removeButton()->isEnabled());

  const size_t before = history();
  // The clicks follow each other with no pump between them, so the later ones arrive before the
  // screen has been given time to catch up.
  QTest::mouseClick(screen().removeButton(), Qt::LeftButton);
  QTest::mouseDClick(screen().removeButton(), Qt::LeftButton);
  QTest::mouseClick(screen().removeButton(), Qt::LeftButton);
  test::pump();
  // One record, for the shelf alone: Box and Bag leave the list without being marked gone
  // themselves.
  EXPECT_EQ(historySince(before), std::vector<std::string>{"gone places"});
  EXPECT_EQ(listed(), std::vector<std::string>{"Cabinet/0/"});
  // The sub-places stay live in the store.
  EXPECT_EQ(store->count("places"), 3);

  // The row took its selection with it: Remove is off, Add starts at the top.
  EXPECT_FALSE(screen().selection());
  EXPECT_FALSE(screen().removeButton()->isEnabled());
  PlaceSheet* sheet = openSheet();
  EXPECT_FALSE(sheet->inside());
  // The picker leaves out Box and Bag too, so no new place can be put under a hidden one from
  // here.
  EXPECT_EQ(entries(sheet->insidePicker()), (std::vector<QString>{Ui::word("top_level"), "Cabinet"}));
}

TEST_F(PlacesViewTest, APresetParentGoneSinceTheSheetOpenedIsPassedOnUnchanged) {
  const int64_t shelf = placeIn("Shelf", std::nullopt);
  placeIn("Cabinet", std::nullopt);
  screen();
  select(shelf);
  PlaceSheet* sheet = openSheet();
  // The shelf goes while the sheet is open and already holds it as its parent.
  model.attempt([&] { store->markGone("places", shelf); });
  test::pump();
  EXPECT_EQ(sheet->insidePicker()->currentIndex(), -1) << "no entry stands for the gone place";
  type(sheet->nameField(), "Box");
  sheet->addButton()->click();
  // The sheet keeps the parent apart from the picker's index: with the index at -1 the shelf's id
  // is still what gets stored.
  EXPECT_EQ(parentOf(newest()), shelf);
}

TEST_F(PlacesViewTest, AFailedReadShowsTheEmptyText) {
  placeIn("Shelf", std::nullopt);
  // Done before the first call of screen(), so already the opening read fails. Shelf is stored, so
  // the empty list comes from the failure and not from an empty table.
  store->db->exec("ALTER TABLE places RENAME TO places_away");
  EXPECT_TRUE(screen().emptyText()->isVisible());
  EXPECT_EQ(screen().rows()->rowCount(), 0);
  // Add fails in the engine: the sheet closes and the error reaches the alert.
  PlaceSheet* sheet = openSheet();
  type(sheet->nameField(), "Box");
  sheet->addButton()->click();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(model.problem());
}

} // namespace
