// The part sheet: what it reads once, what Save writes (trims, numbers,
// floor life, custom values), Remove, Cancel, and closing on failure.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/catalogue/FieldInput.h"
#include "app/catalogue/PartSheet.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Ui.h"
#include "catalogue/CatalogueTest.h"

using namespace bc;
using namespace bc::app;

namespace {

// The sheets here are opened without a pump, so a test that depends on work queued for the event
// loop calls test::pump() itself. Most tests type into a sheet, press a button and then compare
// the stored row and the history.
class PartSheetTest : public test::CatalogueTest {
protected:
  std::unique_ptr<PartSheet> open(std::optional<int64_t> id = std::nullopt) {
    auto sheet = std::make_unique<PartSheet>(model, id);
    // The unique_ptr owns the sheet. With this attribute set, Qt would delete it on closing, the
    // pointer would delete it a second time, and the checks made after a Save could not touch it.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    sheet->show();
    return sheet;
  }
  // Replaces the field's text as typing or pasting does (tabs and wide
  // spaces included, which key clicks cannot type).
  static void type(QLineEdit* field, const QString& text) {
    // With the whole text selected, insert() replaces it instead of adding to it; an empty text
    // then just empties the field.
    field->selectAll();
    field->insert(text);
  }
  SQLRow row(int64_t id) { return store->part(id); }
  // Gives null when no input has the key. The inputs can be made again when the custom fields
  // change, so a pointer from here has to be fetched anew after such a change.
  FieldInput* input(PartSheet& sheet, const std::string& key) {
    for (FieldInput* in : sheet.fieldInputs())
      if (in->field().key == key) return in;
    return nullptr;
  }
  // The part added last.
  int64_t newest() { return *store->db->query("SELECT max(id) AS id FROM parts")[0]["id"].int_(); }
};

TEST_F(PartSheetTest, NewPartTrimsOnlyItsName) {
  auto sheet = open();
  EXPECT_EQ(sheet->title()->text(), Ui::word("add_part"));
  // A part that is not stored yet has nothing to remove, so the button does not exist at all and
  // is not merely hidden.
  EXPECT_EQ(sheet->goneButton(), nullptr);
  EXPECT_EQ(sheet->unitPicker()->currentText(), Ui::text(Words::t({"units", "piece"})));
  // Tab, plain spaces and the wide space U+3000 all count as blanks at the ends of a name; the
  // space inside "10k resistor" stays.
  type(sheet->textField("name"), QString::fromUtf8(" \t10k resistor\u3000 "));
  type(sheet->textField("maker"), "  Corvin  ");
  type(sheet->textField("value"), " 10k");
  type(sheet->noteField(), "  kept as typed ");
  sheet->saveButton()->click();
  EXPECT_FALSE(sheet->isVisible()) << "Save closes the sheet";

  const SQLRow r = row(newest());
  EXPECT_EQ(r["name"].string(), "10k resistor");
  EXPECT_EQ(r["maker"].string(), "  Corvin  ");
  EXPECT_EQ(r["value"].string(), " 10k");
  EXPECT_EQ(r["note"].string(), "  kept as typed ");
  EXPECT_EQ(r["unit"].string(), "piece");
  EXPECT_TRUE(r["min"].isNull());
  EXPECT_TRUE(r["floor_life"].isNull());

  // The same part saved from its edit sheet: every text trimmed.
  const size_t before = history();
  auto edit = open(newest());
  EXPECT_EQ(edit->textField("maker")->text(), "  Corvin  ");
  // Nothing was typed, but the trimmed maker and value differ from the stored ones, so this Save
  // has something to write. Both go into a single change of the part.
  edit->saveButton()->click();
  EXPECT_EQ(row(newest())["maker"].string(), "Corvin");
  EXPECT_EQ(row(newest())["value"].string(), "10k");
  EXPECT_EQ(row(newest())["note"].string(), "  kept as typed ") << "the note is not one of the five texts";
  EXPECT_EQ(historySince(before), (std::vector<std::string>{"change parts"}));
}

TEST_F(PartSheetTest, SaveNeedsANameThatIsNotBlank) {
  auto sheet = open();
  EXPECT_FALSE(sheet->saveButton()->isEnabled());
  // The last text is made of a wide space and a no-break space, so blank means more here than the
  // ASCII space and tab.
  for (const char* blank : {" ", "\t \t", "\u3000\u00A0"}) {
    type(sheet->textField("name"), QString::fromUtf8(blank));
    EXPECT_FALSE(sheet->saveButton()->isEnabled()) << blank;
  }
  const size_t before = history();
  // Called directly, because a click on a disabled button would not arrive. save() has to hold to
  // the same condition as the button.
  sheet->save();
  EXPECT_EQ(history(), before) << "a disabled Save writes nothing";
  type(sheet->textField("name"), " x ");
  EXPECT_TRUE(sheet->saveButton()->isEnabled());
}

TEST_F(PartSheetTest, FloorLifeOfANewPartIsASecondChange) {
  // With a floor life the part is added first and then changed to carry it, which gives two
  // entries. A text that holds no number, such as "a week", counts as no floor life and causes no
  // second change.
  struct Case {
    const char* typed;
    std::optional<double> stored;
    std::vector<std::string> history;
  } cases[] = {
      {"168", 168, {"add parts", "change parts"}},
      {"~72", 72, {"add parts", "change parts"}},
      {"", std::nullopt, {"add parts"}},
      {"a week", std::nullopt, {"add parts"}},
  };
  for (const auto& c : cases) {
    // Taken anew in each round, because every round adds one more part to the same store.
    const size_t before = history();
    auto sheet = open();
    type(sheet->textField("name"), "Sensor");
    type(sheet->floorLifeField(), c.typed);
    sheet->saveButton()->click();
    EXPECT_EQ(row(newest())["floor_life"].double_(), c.stored) << c.typed;
    EXPECT_EQ(historySince(before), c.history) << c.typed;
  }
}

TEST_F(PartSheetTest, MinimumAsTyped) {
  const int64_t id = part("Cap", 10);
  EXPECT_EQ(open(id)->minField()->text(), "10");
  // A comma followed by three digits groups thousands, so "1,200" is 1200, while "2,5" is 2.5. A
  // leading "~" or "about" is dropped. A negative number or a word gives no minimum.
  struct Case {
    const char* typed;
    std::optional<double> stored;
  } cases[] = {
      {"~5", 5}, {"about 7", 7}, {"2,5", 2.5}, {"1,200", 1200}, {"-3", std::nullopt}, {"ten", std::nullopt},
      {"", std::nullopt}, {"12", 12},
  };
  // The part keeps its value from round to round. "-3" comes after 1200 was stored, so the null
  // expected there shows that an unusable text clears the minimum instead of leaving the old one.
  for (const auto& c : cases) {
    auto sheet = open(id);
    type(sheet->minField(), c.typed);
    sheet->saveButton()->click();
    EXPECT_EQ(row(id)["min"].double_(), c.stored) << c.typed;
  }
}

TEST_F(PartSheetTest, ReadsThePartOnceAsStored) {
  const int64_t id = store->addPart("Wire", "Tallis", "HW-1", "0.25", "", "metre", 2.5, "red");
  // The floor life is set by an update of its own because addPart has no argument for it.
  store->updatePart(id, {{"floor_life", 168.5}});
  auto sheet = open(id);
  EXPECT_EQ(sheet->title()->text(), Ui::word("edit_part"));
  EXPECT_EQ(sheet->textField("maker")->text(), "Tallis");
  EXPECT_EQ(sheet->textField("mpn")->text(), "HW-1");
  EXPECT_EQ(sheet->unitPicker()->value(), std::optional<std::string>("metre"));
  EXPECT_EQ(sheet->minField()->text(), "2.5");
  EXPECT_EQ(sheet->noteField()->text(), "red");
  EXPECT_EQ(sheet->floorLifeField()->text(), "168.5");

  // A change made meanwhile does not reach the form.
  model.attempt([&] { store->updatePart(id, {{"name", std::string("Wire 2")}}); });
  // Gives the sheet the chance to react to the change. Without the pump the check below would pass
  // even if a later event overwrote the name.
  test::pump();
  EXPECT_EQ(sheet->textField("name")->text(), "Wire");

  // A part that cannot be read leaves the defaults, and Save disabled.
  auto missing = open(9999);
  EXPECT_EQ(missing->textField("name")->text(), "");
  // Follows from the empty name: without one Save stays off, so the form of an unreadable part
  // cannot be written over anything.
  EXPECT_FALSE(missing->saveButton()->isEnabled());
  EXPECT_EQ(missing->unitPicker()->value(), std::optional<std::string>("piece"));
}

TEST_F(PartSheetTest, AnUntouchedSaveWritesNothingUnlessTheNameHasBlanks) {
  store->addField("rohs", "RoHS", "yesno", {});
  store->addField("colour", "Colour", "choice", {"red", "green"});
  store->addField("note2", "Remark", "text", {});
  // The values are ones a form could alter just by showing them: a line break in the note, a whole
  // number as minimum and, below, a colour that is no longer offered. The sheet must hand each
  // back unchanged.
  const int64_t clean = store->addPart("Clean", "Maker", "PN-1", "1k", "0603", "piece", 5, "two\nlines");
  store->updatePart(clean, {{"floor_life", 24.0}});
  store->setPartField(clean, "rohs", "yes");
  store->setPartField(clean, "colour", "blue"); // no longer among the choices
  // The unit is not among those of the picker. Saving has to tell "nothing picked" from "changed",
  // or the part would lose its own unit.
  const int64_t ownUnit = store->addPart("Reel", "", "", "", "", "reel", std::nullopt, "");
  // The outer blanks are stored through addPart, which does not trim them, so the sheet's trimmed
  // name differs from the stored one.
  const int64_t blanks = store->addPart("  Padded ", "", "", "", "", "piece", std::nullopt, "");

  for (int64_t id : {clean, ownUnit}) {
    const size_t before = history();
    open(id)->saveButton()->click();
    EXPECT_EQ(history(), before) << store->part(id)["name"].string();
  }
  EXPECT_EQ(open(ownUnit)->unitPicker()->currentIndex(), -1) << "a unit the picker does not list shows no entry";
  EXPECT_EQ(row(ownUnit)["unit"].string(), "reel");
  EXPECT_EQ(store->partFields(clean)["colour"], "blue");

  const size_t before = history();
  open(blanks)->saveButton()->click();
  // Opening and saving is enough to write here, because the comparison is made with the trimmed
  // name.
  EXPECT_EQ(historySince(before), (std::vector<std::string>{"change parts"}));
  EXPECT_EQ(row(blanks)["name"].string(), "Padded");
}

TEST_F(PartSheetTest, CustomValuesAreWrittenOnlyWhenTheyDiffer) {
  store->addField("rohs", "RoHS", "yesno", {});
  store->addField("tol", "Tolerance", "text", {});
  store->addField("volt", "Voltage", "text", {});
  store->addField("colour", "Colour", "choice", {"red", "green"});
  const int64_t id = part("R");
  store->setPartField(id, "tol", "1%");

  auto sheet = open(id);
  ASSERT_EQ(sheet->fieldInputs().size(), 4u);
  type(qobject_cast<QLineEdit*>(input(*sheet, "tol")->control()), "");    // emptied: written as ""
  type(qobject_cast<QLineEdit*>(input(*sheet, "volt")->control()), "x");  // typed and emptied again: not written
  type(qobject_cast<QLineEdit*>(input(*sheet, "volt")->control()), "");
  auto* colour = qobject_cast<QComboBox*>(input(*sheet, "colour")->control());
  // The choices start at index 1 behind a first entry that is none of them, so index 2 is green,
  // the second choice.
  colour->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so it is
  // sent by hand.
  Q_EMIT colour->activated(2);
  const size_t before = history();
  sheet->saveButton()->click();
  // One entry for the emptied tol and one for colour. The part's own columns are as they were and
  // add no third.
  EXPECT_EQ(historySince(before).size(), 2u);
  // A field emptied after holding a value stays in the map as "", whereas volt and rohs, which
  // never held one, have no entry.
  EXPECT_EQ(store->partFields(id), (std::map<std::string, std::string>{{"colour", "green"}, {"tol", ""}}));

  // A yes/no field: untouched on a new part stores nothing; on stores "yes";
  // on and off again stores "no".
  struct Case {
    int clicks;
    std::optional<std::string> stored;
  } cases[] = {{0, std::nullopt}, {1, "yes"}, {2, "no"}};
  // Two clicks leave the box looking as it did at the start, yet "no" is stored. What counts is
  // that the field was used, not how it looks at the end.
  for (const auto& c : cases) {
    auto add = open();
    type(add->textField("name"), "New");
    auto* box = qobject_cast<QCheckBox*>(input(*add, "rohs")->control());
    for (int i = 0; i < c.clicks; ++i) box->click();
    add->saveButton()->click();
    auto values = store->partFields(newest());
    EXPECT_EQ(values.count("rohs") ? std::optional<std::string>(values["rohs"]) : std::nullopt, c.stored)
        << c.clicks << " clicks";
    EXPECT_EQ(values.size(), c.stored ? 1u : 0u);
  }
}

TEST_F(PartSheetTest, CustomFieldsFollowTheStoreAndKeepWhatWasTyped) {
  store->addField("tol", "Tolerance", "text", {});
  auto sheet = open();
  type(qobject_cast<QLineEdit*>(input(*sheet, "tol")->control()), "5%");
  QWidget* typedIn = input(*sheet, "tol");

  model.attempt([&] { store->addField("volt", "Voltage", "text", {}); });
  // The inputs are not made again inside the change itself but in a later turn of the event loop,
  // so there is still one input here and two after the pump.
  EXPECT_EQ(sheet->fieldInputs().size(), 1u) << "once the change has returned";
  test::pump();
  ASSERT_EQ(sheet->fieldInputs().size(), 2u);
  // The typed text is not stored anywhere yet, so it has to be carried over from the old input to
  // the new one.
  EXPECT_EQ(qobject_cast<QLineEdit*>(input(*sheet, "tol")->control())->text(), "5%");

  // A change that leaves the fields as they are keeps the inputs themselves.
  typedIn = input(*sheet, "tol");
  model.attempt([&] { part("Other"); });
  test::pump();
  // The same pointer means that the input was not made again, so the focus and the cursor in it
  // are not disturbed by unrelated changes.
  EXPECT_EQ(input(*sheet, "tol"), typedIn);
}

TEST_F(PartSheetTest, TabGoesDownTheFormAndTheSectionsWithTheButtonsLast) {
  store->addField("tol", "Tolerance", "text", {});
  store->addField("rohs", "RoHS", "yesno", {});
  store->addField("series", "Series", "choice", {"E12", "E24"});
  // The expected order of the form: the part's texts, then unit, minimum, note and floor life,
  // then the custom fields in the order the sheet holds them.
  auto own = [](PartSheet& sheet) {
    std::vector<QWidget*> out;
    for (const char* key : PartSheet::partKeys) out.push_back(sheet.textField(key));
    for (QWidget* w : std::initializer_list<QWidget*>{sheet.unitPicker(), sheet.minField(), sheet.noteField(),
                                                      sheet.floorLifeField()})
      out.push_back(w);
    for (FieldInput* in : sheet.fieldInputs()) out.push_back(in->control());
    return out;
  };

  // A new part: the form, then the buttons; Space after Floor life ticks
  // RoHS, not Cancel.
  auto add = open();
  type(add->textField("name"), "R1");
  std::vector<QWidget*> expected = own(*add);
  // Five texts, four further controls and three custom fields make 12.
  ASSERT_EQ(expected.size(), 12u);
  expected.push_back(add->cancelButton());
  expected.push_back(add->saveButton());
  EXPECT_EQ(test::tabChain(add.get()), expected);
  add->floorLifeField()->setFocus();
  // Tolerance lies between Floor life and RoHS, hence two Tabs before the Space.
  QTest::keyClick(add->floorLifeField(), Qt::Key_Tab);
  QTest::keyClick(add->focusWidget(), Qt::Key_Tab);
  QTest::keyClick(add->focusWidget(), Qt::Key_Space);
  EXPECT_TRUE(add->isVisible());
  EXPECT_TRUE(qobject_cast<QCheckBox*>(input(*add, "rohs")->control())->isChecked());

  // An existing part: the form, every section, then Remove, Cancel, Save;
  // a field added while it is open takes its place in the form.
  const int64_t id = part("LED");
  // Gives the stock section a row, so that the chain also runs through controls that belong to
  // stored data.
  store->setCount(id, place("Drawer"), 9, false);
  auto edit = open(id);
  test::pump();
  model.attempt([&] { store->addField("volt", "Voltage", "text", {}); });
  test::pump(); // the inputs are made again
  test::pump(); // and shown
  ASSERT_EQ(edit->fieldInputs().size(), 4u);
  // Collected after the pumps, since the inputs that existed before the new field may be gone.
  const std::vector<QWidget*> form = own(*edit);
  const std::vector<QWidget*> chain = test::tabChain(edit.get());
  // More than the form and the three buttons means that at least one stop lies in the sections. It
  // also keeps the iterator arithmetic below inside the chain.
  ASSERT_GT(chain.size(), form.size() + 3);
  EXPECT_EQ(std::vector<QWidget*>(chain.begin(), chain.begin() + ptrdiff_t(form.size())), form);
  EXPECT_EQ(std::vector<QWidget*>(chain.end() - 3, chain.end()),
            (std::vector<QWidget*>{edit->goneButton(), edit->cancelButton(), edit->saveButton()}));
  // Each stop lies below the one before, or beside it on its row.
  for (size_t i = 1; i < chain.size(); ++i) {
    // Middles are compared, not top edges, because controls of different heights share a row; 8
    // pixels of slack absorb what is left of the difference.
    auto middle = [&](QWidget* w) { return w->mapTo(edit->content(), w->rect().center()).y(); };
    EXPECT_GE(middle(chain[i]), middle(chain[i - 1]) - 8)
        << i << ": " << chain[i]->metaObject()->className() << " " << chain[i]->accessibleName().toStdString();
  }
}

TEST_F(PartSheetTest, AnotherStoreOpenedUnderTheSheetGetsNothingFromIt) {
  const std::string a = scratch.path("a.brindlecove"), b = scratch.path("b.brindlecove");
  int64_t ids[2] = {0, 0};
  int at = 0;
  for (const std::string& path : {a, b}) {
    // The store is let go at the end of each round, so the files can be opened again below.
    auto made = Store::create(path, "ann", path == a ? "Alpha" : "Beta");
    ids[at++] = made->addPart(path == a ? "Alpha R1" : "Beta R1", "", "", "", "", "piece", std::nullopt, "kept");
  }
  // Without equal ids a Save gone astray would look for a part the second file does not have, and
  // the test would prove nothing.
  ASSERT_EQ(ids[0], ids[1]) << "the same id in both";
  auto historyOf = [](const std::string& path) { return Store::open(path, "x")->history().size(); };
  const size_t inA = historyOf(a), inB = historyOf(b);

  Model files(Store::open(a, "ann"), a);
  auto sheet = std::make_unique<PartSheet>(files, ids[0]);
  sheet->setAttribute(Qt::WA_DeleteOnClose, false);
  sheet->show();
  type(sheet->textField("name"), "Renamed");
  type(sheet->noteField(), "");
  // The model now serves the second file while the sheet still holds edits made for the first.
  files.open(b);
  EXPECT_FALSE(sheet->isVisible()) << "closed as Cancel closes it";
  // Should the sheet still be open, Save is pressed as a user might, so that the checks below show
  // which file the edits reach.
  if (sheet->isVisible()) sheet->saveButton()->click();
  EXPECT_EQ(historyOf(a), inA);
  EXPECT_EQ(historyOf(b), inB);
  EXPECT_EQ(files.store()->part(ids[1])["name"].string(), "Beta R1");
  EXPECT_EQ(files.store()->part(ids[1])["note"].string(), "kept");
}

TEST_F(PartSheetTest, CancelAndEscapeWriteNothing) {
  const int64_t id = part("Kept");
  store->addField("tol", "Tolerance", "text", {});
  // Taken once after the set-up, so the comparison at the end covers both edit sheets and the new
  // part together.
  const size_t before = history();
  for (bool escape : {false, true}) {
    auto sheet = open(id);
    type(sheet->textField("name"), "Changed");
    type(qobject_cast<QLineEdit*>(input(*sheet, "tol")->control()), "5%");
    if (escape)
      QTest::keyClick(sheet->textField("name"), Qt::Key_Escape);
    else
      sheet->cancelButton()->click();
    EXPECT_FALSE(sheet->isVisible());
  }
  auto add = open();
  type(add->textField("name"), "Never added");
  QTest::keyClick(add->textField("name"), Qt::Key_Return);
  EXPECT_TRUE(add->isVisible()) << "Return neither saves nor closes";
  add->cancelButton()->click();
  EXPECT_EQ(history(), before);
  EXPECT_EQ(row(id)["name"].string(), "Kept");
}

TEST_F(PartSheetTest, RemoveMarksThePartGoneAtOnce) {
  const int64_t id = part("Old");
  auto sheet = open(id);
  ASSERT_TRUE(sheet->goneButton());
  EXPECT_EQ(sheet->goneButton()->text(), Ui::word("gone"));
  sheet->goneButton()->click();
  EXPECT_FALSE(sheet->isVisible());
  // The row stays in the table with a mark and is left out of the parts list, so what refers to
  // the part still finds it.
  EXPECT_EQ(row(id)["gone"].int_(), 1);
  EXPECT_TRUE(store->partsList("").empty());
}

TEST_F(PartSheetTest, AFailedSaveClosesTheSheetAndLeavesNothing) {
  const int64_t id = part("Doomed");
  store->addField("tol", "Tolerance", "text", {});
  auto sheet = open(id);
  type(sheet->textField("name"), "Renamed");
  // Custom values are written only when they differ, so this edit is what makes Save touch the
  // table that is about to be missing.
  type(qobject_cast<QLineEdit*>(input(*sheet, "tol")->control()), "5%");
  // Dropped after the sheet has read its fields, so opening works and the failure comes during
  // Save.
  store->db->exec("DROP TABLE part_fields");
  const size_t before = history();
  sheet->saveButton()->click();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(model.problem());
  // The name and the custom value belong to one operation. The failure of the second undoes the
  // first together with its history entry.
  EXPECT_EQ(history(), before);
  EXPECT_EQ(row(id)["name"].string(), "Doomed") << "the part's own change is rolled back too";
}

} // namespace
