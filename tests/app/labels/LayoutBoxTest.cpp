// The layout box: the defaults of each kind, which nothing stores until the
// first edit; each edit stored at once from the layout as stored; the add
// row's choice kept across a change of kind; a failed store shown as such.
#include <gtest/gtest.h>

#include <QLabel>

#include "AppTest.h"
#include "app/model/Model.h"
#include "app/widgets/Ui.h"
#include "labels/LabelsTest.h"

using namespace bc;
using namespace bc::app;

namespace {

// Edits label layouts through the layout box and compares three things: the lines shown, the
// fields still offered, and the layout read back from the store. The kinds "parts" and "places"
// each have a layout, and a test of one also checks that the other is untouched. The model's
// version tells how many changes went through the box, so zero means that showing or scrolling
// stored nothing. One test builds its own model and box over a store whose writes fail.
class LayoutBoxTest : public test::LabelsTest {
protected:
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (const auto& line : layout().lines()) out.push_back(line.name->fullText().toStdString());
    return out;
  }
  // Builds a line as the box shows it, a position counted from 1 and the field's word, so the
  // first line of parts is "1. " and the word for "name".
  static std::string name(int position, const std::string& key) {
    return std::to_string(position) + ". " + Words::t({"label_fields", key});
  }
  // Compares ids and not captions, so the expected lists hold in any wording.
  std::vector<std::string> offered() {
    std::vector<std::string> out;
    for (const auto& entry : layout().addPicker()->entries()) out.push_back(entry.id);
    return out;
  }
  LabelLayout stored(const std::string& what) { return Labels::layout(*store, what); }
};

TEST_F(LayoutBoxTest, EachKindShowsItsDefaultsAndShowingStoresNothing) {
  EXPECT_EQ(shown(), (std::vector<std::string>{name(1, "name"), name(2, "value"), name(3, "place")}));
  EXPECT_EQ(layout().codePicker()->value(), "qr");
  EXPECT_EQ(layout().codePicker()->currentText(), Ui::word({"label_codes", "qr"}));
  // Parts have six fields. The default lines use three of them, and the add row offers only the
  // other three.
  EXPECT_EQ(offered(), (std::vector<std::string>{"package", "mpn", "maker"}));
  EXPECT_EQ(layout().addPicker()->currentText(), "\u2014");
  EXPECT_FALSE(layout().addButton()->isEnabled());
  const auto lines = layout().lines();
  ASSERT_EQ(lines.size(), 3u);
  // The first line cannot go up and the last cannot go down, while both can move the other way.
  EXPECT_FALSE(lines[0].up->isEnabled());
  EXPECT_TRUE(lines[0].down->isEnabled());
  EXPECT_TRUE(lines[2].up->isEnabled());
  EXPECT_FALSE(lines[2].down->isEnabled());

  kind("places");
  EXPECT_EQ(shown(), (std::vector<std::string>{name(1, "place"), name(2, "contents")}));
  EXPECT_EQ(offered(), std::vector<std::string>{"kind"});
  EXPECT_TRUE(store->db->query("SELECT key FROM meta WHERE key LIKE 'labels:%'").empty()) << "nothing stored";
  EXPECT_EQ(model.version(), 0);
}

TEST_F(LayoutBoxTest, TheWheelOverTheCodeAndStockPickersStoresNothing) {
  screen();
  const std::string stock = *screen().stockPicker()->value();
  // Turns the wheel without focus first and with it afterwards, as a picker might ignore it in one
  // state and take it in the other.
  for (bool focused : {false, true}) {
    SCOPED_TRACE(focused ? "focused" : "not focused");
    for (KeyCombo* picker : {layout().codePicker(), layout().addPicker(), screen().stockPicker()}) {
      if (focused) picker->setFocus();
      EXPECT_EQ(test::turnWheel(picker), 0);
    }
    test::pump();
    EXPECT_EQ(layout().codePicker()->value(), "qr");
    EXPECT_EQ(stored("parts").code, "qr") << "every part label keeps its QR code";
    EXPECT_TRUE(store->db->query("SELECT key FROM meta WHERE key LIKE 'labels:%'").empty()) << "nothing stored";
    EXPECT_EQ(layout().addPicker()->currentText(), "\u2014");
    EXPECT_FALSE(layout().addButton()->isEnabled());
    EXPECT_EQ(screen().stockPicker()->value(), stock);
    EXPECT_EQ(model.version(), 0);
  }
}

TEST_F(LayoutBoxTest, EachEditIsStoredAtOnce) {
  // Added before the screen is built, so the add row offers it from the start. It also accounts
  // for the single history entry expected at the end.
  store->addField("colour", "Colour", "text", {});
  screen();
  EXPECT_EQ(offered(), (std::vector<std::string>{"package", "mpn", "maker", "field:colour"}))
      << "custom fields after the six";
  struct Case {
    const char* name;
    // Each edit works on what the one before left, so the order of the cases matters. The lines
    // are fetched at the moment of the click: name, value, place becomes value, name, place, then
    // value, place, name, and removing the middle leaves value, name.
    std::function<void()> edit;
    std::vector<std::string> lines;
    std::string code;
  } cases[] = {
      {"move down the first", [&] { layout().lines()[0].down->click(); }, {"value", "name", "place"}, "qr"},
      {"move up the last", [&] { layout().lines()[2].up->click(); }, {"value", "place", "name"}, "qr"},
      {"remove the middle", [&] { layout().lines()[1].remove->click(); }, {"value", "name"}, "qr"},
      {"add a custom field", [&] {
         pick(layout().addPicker(), "field:colour");
         layout().addButton()->click();
       }, {"value", "name", "field:colour"}, "qr"},
      {"no code", [&] { pick(layout().codePicker(), "none"); }, {"value", "name", "field:colour"}, "none"},
  };
  int64_t version = model.version();
  for (const auto& c : cases) {
    c.edit();
    test::pump();
    EXPECT_EQ(stored("parts"), (LabelLayout{c.lines, c.code})) << c.name;
    // Counts up with each case, so an edit that stored twice, or not at all, fails here.
    EXPECT_EQ(model.version(), ++version) << c.name << ": one attempt";
  }
  // The line shows the field's label, while the stored layout holds its key "field:colour".
  EXPECT_EQ(shown().back(), "3. Colour");
  EXPECT_EQ(layout().addPicker()->currentText(), "\u2014") << "after adding";
  EXPECT_EQ(stored("places"), Labels::defaults().at("places"));
  EXPECT_EQ(history(), 1u) << "only the field's; layouts keep no history";
}

TEST_F(LayoutBoxTest, TheLastLineAndAnEmptyLayout) {
  Labels::setLayout(*store, "parts", {{"mpn"}, "qr"});
  const auto lines = layout().lines();
  // A single line is first and last at once, so it can move neither way but can still be removed.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(lines[0].up->isEnabled());
  EXPECT_FALSE(lines[0].down->isEnabled());
  EXPECT_TRUE(lines[0].remove->isEnabled());
  lines[0].remove->click();
  test::pump();
  // An empty layout is stored as such and does not fall back to the defaults. All six fields are
  // then on offer again.
  EXPECT_EQ(stored("parts"), (LabelLayout{{}, "qr"}));
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(offered(), (std::vector<std::string>{"name", "value", "package", "mpn", "maker", "place"}));
}

TEST_F(LayoutBoxTest, TheChosenFieldOutlivesAChangeOfKind) {
  pick(layout().addPicker(), "mpn");
  kind("places");
  // The box keeps the chosen key apart from the picker's row. That is why the add button still
  // works although the picker has no row to show.
  EXPECT_EQ(layout().addField(), "mpn");
  EXPECT_EQ(layout().addPicker()->currentIndex(), -1) << "places offer no such key";
  ASSERT_TRUE(layout().addButton()->isEnabled());
  layout().addButton()->click();
  test::pump();
  EXPECT_EQ(stored("places").lines, (std::vector<std::string>{"place", "contents", "mpn"}));
  EXPECT_EQ(shown().back(), "3. mpn") << "a key of no choice shows bare";
  EXPECT_TRUE(layout().lines()[2].up->isEnabled());
  EXPECT_EQ(layout().addField(), "");
  // The field was chosen under parts but added under places, so only the kind on show may change.
  EXPECT_EQ(stored("parts"), Labels::defaults().at("parts"));
}

TEST_F(LayoutBoxTest, AFailedStoreShowsTheLayoutAsStored) {
  auto counted = test::countedStore();
  Model failing(counted.store, ":memory:");
  LayoutBox box(failing);
  box.show();
  test::pump();
  // Set only after the box is built and shown. It stops writes to meta alone, so the box can still
  // read the layout it has to go back to.
  counted.db->before = [](const std::string& sql) {
    if (sql.find("INSERT INTO meta") != std::string::npos) throw SQLError("database is locked");
  };
  pick(box.codePicker(), "none");
  EXPECT_EQ(failing.problem(), "database is locked");
  // The pick had already moved the picker to "none", so the box must set it back to what the store
  // holds.
  EXPECT_EQ(box.codePicker()->value(), "qr");
  pick(box.addPicker(), "maker");
  box.addButton()->click();
  EXPECT_EQ(box.addField(), "") << "cleared whatever the outcome";
  // The three default lines, without the "maker" that could not be stored.
  EXPECT_EQ(box.lines().size(), 3u);
  EXPECT_FALSE(box.addButton()->isEnabled());
}

} // namespace
