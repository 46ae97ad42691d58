// The id pickers (own entries, and shared part and place lists), word
// entries and the quantity field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "AppTest.h"
#include "app/model/Model.h"
#include "app/widgets/ElidingCombo.h"
#include "app/widgets/IdCombo.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Ui.h"

using namespace bc::app;

namespace {

// Tests the pickers that stand for an id or key, together with the quantity field. IdCombo and
// KeyCombo hold entries given to them, while an IdPicker shows a PickList, which several pickers
// can share and which reads the store through the Model. A picker's value is kept apart from its
// shown row, so it outlives a refresh that moves or drops its entry. A change made through
// model.attempt() reaches the lists at the next pump(), or, for an on-demand list, when a menu
// opens. Choices by the user are played by emitting activated() or by key presses, and only those
// reach onPicked().
TEST(IdCombo, ShowsNoneUnlistedAndPickedValues) {
  IdCombo combo;
  std::vector<std::optional<int64_t>> picked;
  combo.onPicked([&](const std::optional<int64_t>& id) { picked.push_back(id); });
  combo.setEntries({{7, "Drawer 1"}, {9, "Drawer 2"}});
  // Two entries and the dash for none, which takes row 0 and shifts the given entries down by one.
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(0), QString::fromUtf8("\u2014"));
  EXPECT_EQ(combo.currentIndex(), 0) << "no value: none";

  combo.setValue(9);
  EXPECT_EQ(combo.currentText(), "Drawer 2");
  combo.setValue(42);
  EXPECT_EQ(combo.currentIndex(), -1) << "a stored value it does not list shows as no entry";
  EXPECT_EQ(combo.value(), 42) << "and is kept";
  // The value 42 was never set again: the new entries alone bring its row back, now row 1, with 7
  // at row 2.
  combo.setEntries({{42, "Shelf"}, {7, "Drawer 1"}});
  EXPECT_EQ(combo.currentText(), "Shelf") << "listed again after a refresh";
  EXPECT_TRUE(picked.empty()) << "what the program sets is no choice of the user";

  // Qt emits activated() only for a choice by the user, so emitting it stands in for a click on
  // row 2, "Drawer 1".
  Q_EMIT combo.activated(2);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0], 7);
  Q_EMIT combo.activated(0);
  EXPECT_EQ(picked.back(), std::nullopt);
  EXPECT_EQ(combo.value(), std::nullopt);
}

TEST(IdCombo, WithoutNone) {
  KeyCombo combo(false);
  combo.setEntries({{"avery-6467", "Avery 6467"}, {"own-1", "Drawer labels"}});
  EXPECT_EQ(combo.count(), 2);
  // With no entry for none there is no row to stand for a missing value, so the picker shows
  // nothing chosen rather than its first entry.
  EXPECT_EQ(combo.currentIndex(), -1);
  combo.setValue(std::string("own-1"));
  EXPECT_EQ(combo.currentText(), "Drawer labels");
}

TEST(QuantityEdit, ReadsTypedQuantities) {
  QuantityEdit field;
  // An outer nullopt means the text cannot be read; a Reading that holds nullopt means the field
  // is empty, which is valid. The flag is true for a "~" in front. positive() gives a number only
  // above zero, so "0" reads as 0 but has no positive value.
  struct Case {
    const char* text;
    std::optional<QuantityEdit::Reading> reading;
    std::optional<double> positive;
  } cases[] = {
      {"", QuantityEdit::Reading{std::nullopt, false}, std::nullopt},
      {"12", QuantityEdit::Reading{12.0, false}, 12.0},
      {"1,5", QuantityEdit::Reading{1.5, false}, 1.5},
      {"~40", QuantityEdit::Reading{40.0, true}, 40.0},
      {"0", QuantityEdit::Reading{0.0, false}, std::nullopt},
      {"-2", std::nullopt, std::nullopt}, // the reader takes no sign
      {"ten", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    field.setText(c.text);
    EXPECT_EQ(field.reading(), c.reading) << c.text;
    EXPECT_EQ(field.positive(), c.positive) << c.text;
  }
  field.setQuantity(2.5, true);
  EXPECT_EQ(field.text(), "~2.5");
  EXPECT_EQ(field.reading(), (QuantityEdit::Reading{2.5, true}));
  // Clearing the quantity has to take the "~" of the earlier one with it, as the flag is left out
  // here.
  field.setQuantity(std::nullopt);
  EXPECT_EQ(field.text(), "");
}

} // namespace

namespace {

using bc::Store;

// Pickers over the shared part and place lists of one screen.
class PickListTest : public bc::test::SettingsTest {
protected:
  // Members are destroyed in reverse order, so the screen goes first and the store outlives the
  // model that uses it.
  std::shared_ptr<Store> store = Store::create(":memory:", "ann", "Acme");
  Model model{store, ":memory:"};
  QWidget screen;
  // A list reads only once its owner is showing, so the tests that pass the screen as owner need
  // it visible.
  void SetUp() override { screen.show(); }
  int64_t part(const std::string& name) { return store->addPart(name, "", "", "", "", "piece", {}, ""); }
  static QStringList texts(const QComboBox& box) {
    QStringList out;
    for (int i = 0; i < box.count(); ++i) out.push_back(box.itemText(i));
    return out;
  }
};

TEST_F(PickListTest, FirstEntriesLeftOutPartsAndPlaceTexts) {
  const int64_t r1 = part("R1");
  part("C1");
  const int64_t shelf = store->addPlace("Shelf", std::nullopt, "");
  const int64_t box = store->addPlace("Box", shelf, "");
  store->addPlace("Tray", box, "");
  PickList* parts = PickList::parts(model, &screen);
  PickList* paths = PickList::places(model, &screen);
  PickList* tree = PickList::places(model, &screen, PickList::PlaceText::indented);
  // Both pickers draw on the one list of parts, yet each has its own first entry, its own value
  // and its own parts left out.
  IdPicker plain(parts, IdPicker::First::none), dash(parts, IdPicker::First::dash);
  IdPicker top(paths, IdPicker::First::topLevel), all(tree, IdPicker::First::countAll);
  model.attempt([] {});
  bc::test::pump();

  const QString sep = QString::fromUtf8(" \u203A ");
  EXPECT_EQ(texts(plain), (QStringList{"C1", "R1"}));
  EXPECT_EQ(texts(dash), (QStringList{QString::fromUtf8("\u2014"), "C1", "R1"}));
  EXPECT_EQ(texts(top), (QStringList{Ui::word("top_level"), "Shelf", "Shelf" + sep + "Box", "Shelf" + sep + "Box" + sep + "Tray"}));
  // Three spaces for each level: "Box" in "Shelf" gets three and "Tray" in "Box" gets six.
  EXPECT_EQ(texts(all), (QStringList{Ui::word("count_all"), "Shelf", "   Box", "      Tray"}));
  // Had the word been missing and its key handed back, the comparisons above would still match;
  // this makes sure there is a real text.
  EXPECT_NE(Ui::word("top_level"), "top_level");
  EXPECT_NE(Ui::word("count_all"), "count_all");

  dash.leaveOut(r1);
  EXPECT_EQ(texts(dash), (QStringList{QString::fromUtf8("\u2014"), "C1"})) << "the part being edited is not offered";
  dash.setValue(r1);
  EXPECT_EQ(dash.currentIndex(), -1) << "a value not offered shows as no entry";
  EXPECT_EQ(dash.value(), r1) << "and is kept";
  dash.setValue(std::nullopt);
  EXPECT_EQ(dash.currentIndex(), 0);
  // This picker was never given a value, and without a first entry nothing can stand for that.
  EXPECT_EQ(plain.currentIndex(), -1) << "no value and no first entry: no entry";
}

// A part picker lists exactly the parts of the parts list, in its order:
// names equal but for case keep the order they were stored in, names
// outside ASCII sort by their lower-cased code points, gone parts and
// stock play no part.
TEST_F(PickListTest, PartEntriesAreThoseOfThePartsList) {
  const int64_t shelf = store->addPlace("Shelf", std::nullopt, "");
  const char* names[] = {"b-part", "A-part", "a-part", "A-PART", "\u00e9clair", "Zeta", "\u00dclk", "\u00fclk",
                         "\u00dcLK", "\u03a3\u03bf\u03c6\u03af\u03b1", "\u03c3\u03bf\u03c6\u03af\u03b1\u03c2",
                         "\u0130stanbul", "istanbul", "", "r1", "R1", "10k", "\u212a", "K", "k",
                         "\u1e9eTRASSE", "stra\u00dfe"};
  for (const char* name : names) {
    const int64_t id = part(name);
    // Gives some of the parts stock, about one in three, so that an effect of stock on the entries
    // or their order would show.
    if (id % 3 == 0) store->setCount(id, shelf, double(id), false);
  }
  store->markGone("parts", *store->partID("Zeta"));
  // Written straight to the table because addPart() takes a string and could store neither a
  // missing name nor a number.
  store->db->query("INSERT INTO parts (name, unit) VALUES (NULL, 'piece'), (42, 'piece')");
  PickList* parts = PickList::parts(model, &screen);
  bc::test::pump();

  const auto listed = store->partsList("");
  std::vector<PickList::Entry> expected;
  for (const auto& row : listed) expected.push_back({row.id, row.name});
  // Guards the comparison below against two lists that are equal but too short: 22 names less the
  // gone "Zeta", and the two rows inserted by hand, make 23.
  ASSERT_EQ(expected.size(), std::size(names) - 1 + 2);
  EXPECT_EQ(parts->entries(), expected);
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(parts->data(parts->index(int(i))), Ui::text(expected[i].text)) << "shown as the name's text";
  EXPECT_EQ(store->namesByName().size(), expected.size());
  // The first lookup after a read goes through the entries, the later ones
  // through an index: both find every id's row.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(parts->rowOf(expected[i].id), int(i));
  EXPECT_EQ(parts->rowOf(*store->partID("Zeta")), -1) << "a gone part has no row";
}

TEST_F(PickListTest, ReadOncePerVersionAndAnUnchangedRefreshTouchesNothing) {
  const int64_t r1 = part("R1");
  const int64_t shelf = store->addPlace("Shelf", std::nullopt, "");
  PickList* parts = PickList::parts(model, &screen);
  IdPicker a(parts, IdPicker::First::dash, &screen), b(parts, IdPicker::First::dash, &screen);
  b.leaveOut(r1);
  bc::test::ModelChecks listChecks(parts), rowChecks(a.model()), leftChecks(b.model());
  std::vector<std::optional<int64_t>> picked;
  a.onPicked([&](const std::optional<int64_t>& id) { picked.push_back(id); });
  model.attempt([] {});
  bc::test::pump();
  EXPECT_EQ(parts->reads(), 1);
  a.setValue(r1);
  ASSERT_EQ(a.currentText(), "R1");

  // Made after the first read and the choice of R1, so the counts cover only what the changes
  // below cause.
  QSignalSpy reset(parts, &QAbstractItemModel::modelReset), changed(parts, &QAbstractItemModel::dataChanged);
  QSignalSpy shown(&a, &QComboBox::currentIndexChanged);
  model.attempt([&] { store->setCount(r1, shelf, 5, false); }); // the list of parts stays the same
  bc::test::pump();
  // Called by hand with nothing new in the store: the count stays at 2, one read for each of the
  // two versions so far.
  parts->refresh();
  EXPECT_EQ(parts->reads(), 2) << "once for the new version, however many pickers and calls";
  EXPECT_EQ(reset.count() + changed.count() + shown.count(), 0) << "an unchanged refresh touches nothing";

  // Holds the entries as they are now; the rename below must give the list new entries instead of
  // changing these.
  const auto held = parts->sharedEntries();
  model.attempt([&] { store->updatePart(r1, {{"name", std::string("R1 0402")}}); });
  bc::test::pump();
  // The same ids stay in the same rows, so the list reports changed data. A reset would make every
  // picker on it find its choice again.
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(changed.count(), 1) << "a rename shows in its row";
  EXPECT_EQ(a.currentText(), "R1 0402");
  ASSERT_EQ(held->size(), 1u);
  EXPECT_EQ(held->front().text, "R1") << "entries held keep the texts they were read with";

  model.attempt([&] { part("A0"); });
  bc::test::pump();
  // A new part changes the rows, which does take a reset. "A0" sorts first, so the choice of a
  // moves from row 1 to row 2 with its value unchanged.
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(a.value(), r1);
  EXPECT_EQ(a.currentText(), "R1 0402") << "the choice stays through a new list";
  EXPECT_EQ(b.count(), 2) << "\u2014 and A0; R1 left out";
  EXPECT_TRUE(picked.empty()) << "what a refresh does is no choice of the user";
  EXPECT_TRUE(listChecks.failures().isEmpty()) << listChecks.failures().join('\n').toStdString();

  // Row 0 is the dash, so row 1 is "A0".
  Q_EMIT a.activated(1);
  EXPECT_EQ(picked, (std::vector<std::optional<int64_t>>{*store->partID("A0")}));
  Q_EMIT a.activated(0);
  EXPECT_EQ(picked.back(), std::nullopt);
}

TEST_F(PickListTest, ALongListOpensAMenuOfItsOwn) {
  // Puts the many inserts into one transaction, which end(true) closes before the list is read.
  store->begin();
  // Starting at 10000 keeps each number at five digits, so the order of the names is that of the
  // numbers and P10501 comes right after P10500. The test needs both parts, so longList has to be
  // at least 302.
  for (int i = 0; i < IdPicker::longList + 200; ++i) part("P" + std::to_string(10000 + i));
  store->end(true);
  PickList* parts = PickList::parts(model, &screen);
  IdPicker picker(parts, IdPicker::First::dash, &screen);
  std::vector<std::optional<int64_t>> picked;
  picker.onPicked([&](const std::optional<int64_t>& id) { picked.push_back(id); });
  picker.show();
  bc::test::pump();
  picker.setValue(*store->partID("P10500"));

  picker.showPopup();
  QListView* menu = picker.longMenu();
  ASSERT_TRUE(menu);
  // The 200 parts beyond the limit and the dash make 201.
  EXPECT_EQ(menu->model()->rowCount(), IdPicker::longList + 201);
  EXPECT_EQ(menu->currentIndex().row(), picker.currentIndex()) << "opens on the chosen part";
  // One step down from P10500, the row the menu opened on, and Return picks P10501.
  QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Return);
  EXPECT_FALSE(picker.longMenu()) << "closed by the pick";
  EXPECT_EQ(picked, (std::vector<std::optional<int64_t>>{store->partID("P10501")}));
  EXPECT_EQ(picker.currentText(), "P10501");

  picker.showPopup();
  QTest::keyClick(picker.longMenu(), Qt::Key_Escape);
  EXPECT_FALSE(picker.longMenu());
  EXPECT_EQ(picked.size(), 1u) << "Escape picks nothing";
}

// The tooltip a picker shows for the mouse over it, or empty.
QString pickerTipAt(QWidget* picker) {
  QToolTip::hideText();
  const QPoint at = picker->rect().center();
  // Sent straight to the picker, so neither a real mouse nor the hover delay is needed, and the
  // picker has answered by the time sendEvent() returns.
  QHelpEvent hover(QEvent::ToolTip, at, picker->mapToGlobal(at));
  QApplication::sendEvent(picker, &hover);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(PickListTest, ANarrowPickerShortensItsEntryAndItsMenuShowsEveryEntryWhole) {
  const int64_t workshop = store->addPlace("Workshop", std::nullopt, "");
  const int64_t shelf = store->addPlace("Shelf A with the long name", workshop, "");
  const int64_t drawer = store->addPlace("Drawer 4", shelf, "");
  const int64_t r1 = part("Resistor 4.7k 0603 1% thick film, the long one");
  PickList* places = PickList::places(model, &screen);
  PickList* parts = PickList::parts(model, &screen);
  IdPicker place(places, IdPicker::First::dash, &screen), name(parts, IdPicker::First::dash, &screen);
  IdCombo own(true, &screen);
  // An IdCombo does not know that its entries are paths, so it is told to cut in the middle; the
  // place picker below gets no such call and has to do it by itself.
  own.setElideMode(Qt::ElideMiddle);
  model.attempt([] {});
  bc::test::pump();
  place.setValue(drawer);
  name.setValue(r1);
  own.setEntries({{drawer, place.currentText()}});
  own.setValue(drawer);
  const QString path = place.currentText(), partName = name.currentText(), dots = QString::fromUtf8("\u2026");
  ASSERT_EQ(path, QString::fromUtf8("Workshop \u203A Shelf A with the long name \u203A Drawer 4"));

  struct Case {
    ElidingCombo* picker;
    QString whole;
    bool keepsEnd; // a path shows its last place
  } cases[] = {{&place, path, true}, {&own, path, true}, {&name, partName, false}};
  for (const Case& c : cases) {
    c.picker->setFixedWidth(600);
    c.picker->show();
    bc::test::pump();
    EXPECT_EQ(c.picker->shownText(), c.whole) << "room enough: whole";
    EXPECT_EQ(pickerTipAt(c.picker), QString()) << "and no tooltip";

    // Too narrow for each of the three texts, so they are cut: a path keeps both its start and
    // "Drawer 4", the part's name only its start.
    c.picker->setFixedWidth(170);
    bc::test::pump();
    const QString shown = c.picker->shownText();
    EXPECT_TRUE(shown.contains(dots)) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(c.whole.left(3))) << shown.toStdString();
    EXPECT_EQ(shown.endsWith("Drawer 4"), c.keepsEnd) << shown.toStdString();
    EXPECT_EQ(pickerTipAt(c.picker), c.whole) << "the whole entry as the tooltip";

    // The menu as wide as its widest entry, wider than the picker.
    c.picker->showPopup();
    QAbstractItemView* menu = c.picker->view();
    // The picker is still 170 wide here, so the menu cannot take its width from it.
    EXPECT_GE(menu->viewport()->width(), menu->fontMetrics().horizontalAdvance(c.whole)) << c.whole.toStdString();
    c.picker->hidePopup();
  }
  QToolTip::hideText();
}

TEST_F(PickListTest, ALongListsMenuIsAsWideAsItsWidestEntry) {
  store->begin();
  const int64_t top = store->addPlace("Store room", std::nullopt, "");
  // Enough places to pass longList, each with a short path such as "Store room › Bin 7", so the
  // widest entry is the one added next.
  for (int i = 0; i < IdPicker::longList + 10; ++i) store->addPlace("Bin " + std::to_string(i), top, "");
  const int64_t deep = store->addPlace("Drawer of the very long name at the back", store->addPlace("Cabinet", top, ""), "");
  store->end(true);
  PickList* places = PickList::places(model, &screen);
  IdPicker picker(places, IdPicker::First::dash, &screen);
  picker.setFixedWidth(150);
  picker.show();
  bc::test::pump();
  // Choosing the deepest place makes currentText() give its full path, the width the menu is
  // measured against.
  picker.setValue(deep);
  const QString whole = picker.currentText();
  picker.showPopup();
  QListView* menu = picker.longMenu();
  ASSERT_TRUE(menu);
  EXPECT_GE(menu->viewport()->width(), menu->fontMetrics().horizontalAdvance(whole));
  picker.hidePopup();
}

TEST_F(PickListTest, AHiddenOwnersListReadsNothing) {
  part("R1");
  QWidget closed;
  PickList* parts = PickList::parts(model, &closed);
  model.attempt([] {});
  bc::test::pump();
  EXPECT_EQ(parts->reads(), 0);
  closed.show();
  // No pump() comes between: showing the owner reads the list at once.
  EXPECT_EQ(parts->reads(), 1) << "read as it shows";
  EXPECT_EQ(parts->rowCount(), 1);
}

TEST_F(PickListTest, AnOnDemandListReadsWhenAMenuOpens) {
  part("R1");
  PickList* parts = PickList::parts(model, &screen);
  parts->setOnDemand(true);
  IdPicker picker(parts, IdPicker::First::none, &screen);
  bc::test::pump();
  // Even an empty attempt counts as a change, which would make an ordinary list on a visible
  // screen read again.
  model.attempt([] {});
  bc::test::pump();
  EXPECT_EQ(parts->reads(), 0) << "neither shown nor changed reads it";
  picker.showPopup();
  // The read happens inside showPopup(), before the menu is filled, so the first opening already
  // lists the part.
  EXPECT_EQ(parts->reads(), 1);
  EXPECT_EQ(picker.count(), 1) << "the menu lists what was read";
  picker.hidePopup();
  picker.showPopup();
  picker.hidePopup();
  EXPECT_EQ(parts->reads(), 1) << "read again only after a change";
  // The change only marks what was read as out of date; the second read waits for the next
  // opening.
  model.attempt([&] { part("C1"); });
  bc::test::pump();
  picker.showPopup();
  EXPECT_EQ(parts->reads(), 2);
  EXPECT_EQ(picker.count(), 2);
  picker.hidePopup();
}

TEST(WordEntries, ShowTheGroupsWordAndStandForTheValue) {
  // The first argument is the group in which each value's word is looked up; the value itself
  // becomes the entry's id, so what is stored does not depend on the wording.
  const auto entries = wordEntries("units", {"metre", "piece"});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, "metre");
  EXPECT_EQ(entries[0].text, Ui::word({"units", "metre"}));
  KeyCombo kinds(false);
  kinds.setEntries(entries);
  kinds.setValue(std::string("gram"));
  EXPECT_EQ(kinds.currentIndex(), -1) << "a value no entry stands for shows no choice";
}

} // namespace
