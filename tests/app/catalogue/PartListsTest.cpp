// The part sheet's lists: lots (costs, opened times, opening one), nicknames,
// packs (the add row's enabling, sizes that add nothing, what stays chosen)
// and substitutes, each removal taking exactly its own row.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>

#include "app/catalogue/PartLotsSection.h"
#include "app/catalogue/PartNicknamesSection.h"
#include "app/catalogue/PartPacksSection.h"
#include "app/catalogue/PartStockSection.h"
#include "app/catalogue/PartSubstitutesSection.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "catalogue/PartSheetFixture.h"

using namespace bc;
using namespace bc::app;
using bc::test::doubleClick;

namespace {

// The rows a sheet shows are put into the store before open(), which shows the sheet and lets it
// read them. Later changes go through the sheet's own buttons and are checked both in the store
// and, after a pump, in the widgets.
class PartListsTest : public test::PartSheetFixture {
protected:
  // A lot of the part as receiving leaves it (not opened when opened is empty).
  int64_t lot(int64_t part, std::optional<int64_t> at, double qty, const std::string& received,
              std::optional<double> cost, double used = 0, const std::string& opened = "") {
    // Written by SQL so that a test can set used and opened directly. Date code and expiry are the
    // same for every lot made here; an empty opened is passed as a default SQLParam and not as an
    // empty text.
    store->db->query("INSERT INTO lots (part, place, qty, received, date_code, expiry, cost, used, opened) "
                     "VALUES (?, ?, ?, ?, '2419', '2026-01-31', ?, ?, ?)",
                     {part, at, qty, received, cost, used, opened.empty() ? SQLParam() : SQLParam(opened)});
    return store->db->lastID();
  }
  int64_t vendor(const std::string& name) { return store->addVendor(name, "", "", true); }
};

using Ui::word;

TEST_F(PartListsTest, LotsAsTheyAreShown) {
  const int64_t id = part("LED", std::nullopt, "metre");
  const int64_t shelf = place("Shelf");
  const int64_t drawer = placeIn(shelf, "Drawer 4");
  // Costs are cut to four decimals without trailing zeros: 0.012345 shows as 0.0123 and 3 as 3. An
  // opened time loses its seconds and its T and Z, so 14:03:59 becomes 14:03, while a bare date
  // stays as it is.
  struct Case {
    std::optional<double> cost;
    std::string opened;
    const char* costText;
    const char* openedText; // "" for the open button
  } cases[] = {
      {0.05, "2024-05-01T14:03:59Z", "0.05", "2024-05-01 14:03"},
      {3, "", "3", ""},
      {std::nullopt, "2024-05-02", "", "2024-05-02"},
      {0.012345, "", "0.0123", ""},
  };
  std::vector<int64_t> ids;
  // Each lot has 100 metres with 40 used, so the left column has to show 60 beside the received
  // 100.
  for (const auto& c : cases) ids.push_back(lot(id, drawer, 100, "2025-02-10", c.cost, 40, c.opened));
  auto sheet = open(id);
  PartLotsSection& lots = *sheet->lotsSection();
  for (size_t i = 0; i < ids.size(); ++i) {
    const auto* c = lots.rows()->cells(ids[i]);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->received->text(), "2025-02-10");
    EXPECT_EQ(c->qty->text(), Ui::text(Words::qtyText(100, false, "metre")));
    EXPECT_EQ(c->left->text(), Ui::text(Words::qtyText(60, false, "metre")));
    EXPECT_EQ(c->cost->text(), cases[i].costText);
    EXPECT_EQ(c->dateCode->text(), "2419");
    EXPECT_EQ(c->expiry->text(), "2026-01-31");
    EXPECT_EQ(c->place->fullText(), "Shelf" + Texts::pathSeparator + "Drawer 4");
    // Tests the first character, so an empty text means a lot not yet opened. A row shows either
    // the opened time or the open button, not both.
    const bool opened = *cases[i].openedText != 0;
    EXPECT_EQ(c->opened->isVisible(), opened) << i;
    EXPECT_EQ(c->open->isVisible(), !opened) << i;
    if (opened) {
      EXPECT_EQ(c->opened->text(), cases[i].openedText);
    }
  }
  EXPECT_TRUE(lots.costLine()->isVisible());
  const PartCosts costs = Receive::partCosts(*store, id);
  // The four lots share one received date, and the last paid cost is that of the lot added last,
  // 0.0123. The average is taken from partCosts, so here it is the wording and rounding that are
  // checked.
  EXPECT_EQ(lots.costLine()->text(), word("last_paid", {{"cost", "0.0123"}}) + ", " +
                                         word("average_paid", {{"cost", Receive::each(costs.average)}}));
  EXPECT_EQ(PartLotsSection::costText({0.5, std::nullopt}), std::nullopt) << "both costs or no line";
  EXPECT_EQ(PartLotsSection::costText({std::nullopt, 0.5}), std::nullopt);
}

TEST_F(PartListsTest, LotsWithoutCostsAndNoLots) {
  const int64_t none = part("None");
  const int64_t unpriced = part("Unpriced");
  // One lot without a cost: the list has a row, so the empty text hides, yet there is nothing to
  // base a cost line on. The part without lots shows the opposite empty text and also no cost
  // line.
  lot(unpriced, std::nullopt, 5, "2025-01-01", std::nullopt);
  auto empty = open(none);
  EXPECT_TRUE(empty->lotsSection()->rows()->emptyLabel()->isVisible());
  EXPECT_EQ(empty->lotsSection()->rows()->emptyLabel()->text(), word("lots_empty"));
  EXPECT_FALSE(empty->lotsSection()->costLine()->isVisible());
  EXPECT_EQ(empty->lotsSection()->rows()->rowCount(), 0);

  auto sheet = open(unpriced);
  EXPECT_FALSE(sheet->lotsSection()->costLine()->isVisible()) << "no lot has a cost";
  EXPECT_FALSE(sheet->lotsSection()->rows()->emptyLabel()->isVisible());
  EXPECT_EQ(sheet->lotsSection()->rows()->rowCount(), 1);
}

TEST_F(PartListsTest, OpenNowStampsTheLot) {
  const int64_t id = part("MCU");
  const int64_t l = lot(id, place("Dry box"), 10, "2025-01-01", 1.5);
  auto sheet = open(id);
  // These cells are used again after the click, so the test relies on the row keeping its widgets
  // when the list is read anew.
  auto* cells = sheet->lotsSection()->rows()->cells(l);
  const size_t before = history();
  // A double click presses the button twice, and the history below must still hold a single
  // change: the second press may not stamp the lot again.
  doubleClick(cells->open);
  test::pump();
  EXPECT_EQ(historySince(before), (std::vector<std::string>{"change lots"}));
  const std::string opened = Receive::lotsFor(*store, id)[0].opened;
  // A full stamp such as 2024-05-01T14:03:59Z has 20 characters. The check stops the test here
  // because substr(11, 5) below would throw on a text shorter than 11.
  ASSERT_EQ(opened.size(), 20u) << opened;
  EXPECT_FALSE(cells->open->isVisible());
  EXPECT_TRUE(cells->opened->isVisible());
  // The first ten characters are the date; five from position 11 are hours and minutes, which
  // skips the T at position 10.
  EXPECT_EQ(cells->opened->text(), Ui::text(opened.substr(0, 10) + " " + opened.substr(11, 5)));
}

TEST_F(PartListsTest, Nicknames) {
  const int64_t id = part("Op-amp");
  auto sheet = open(id);
  PartNicknamesSection& names = *sheet->nicknamesSection();
  auto texts = [&] {
    std::vector<std::string> out;
    for (const auto& n : store->nicknames(id)) out.push_back(n.text);
    return out;
  };
  // The rounds build on each other: after is the whole list once this text has been tried on top
  // of those before it.
  struct Case {
    const char* typed;
    bool enabled;
    std::vector<std::string> after;
  } cases[] = {
      {" \t ", false, {}},
      {"  LM358 ", true, {"LM358"}},
      {"lm-358", true, {"LM358"}},  // the same letters and digits: no second row
      {"--", true, {"LM358"}},      // no letter or digit: nothing
      {"TL072", true, {"LM358", "TL072"}},
  };
  for (const auto& c : cases) {
    type(names.newField(), QString::fromUtf8(c.typed));
    EXPECT_EQ(names.addButton()->isEnabled(), c.enabled) << c.typed;
    // For the blank text the button is disabled and click() does nothing, so the field keeps what
    // was typed. For "--" and "lm-358" the click counts as an Add and empties the field although
    // no row is added.
    names.addButton()->click();
    test::pump();
    EXPECT_EQ(texts(), c.after) << c.typed;
    EXPECT_EQ(names.newField()->text().isEmpty(), c.enabled) << "emptied after an Add, kept otherwise";
  }
  EXPECT_EQ(names.rows()->rowCount(), 2);

  // Remove takes that one nickname only.
  const auto listed = store->nicknames(id);
  const size_t before = history();
  names.rows()->cells(listed[0].id)->remove->click();
  test::pump();
  EXPECT_EQ(historySince(before), (std::vector<std::string>{"gone nicknames"}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"TL072"}));
  EXPECT_EQ(names.rows()->rowCount(), 1);
}

TEST_F(PartListsTest, PackAddRowEnablingAndClearing) {
  const int64_t id = part("Resistor");
  const int64_t voltmere = vendor("Voltmere");
  vendor("Abra");
  auto sheet = open(id);
  PartPacksSection& packs = *sheet->packsSection();
  // The first entry is the label that stands for no vendor. The vendors follow by name, Abra
  // before Voltmere, though they were added the other way round.
  EXPECT_EQ(entries(packs.vendorPicker()), (QStringList{word({"pack_labels", "vendor"}), "Abra", "Voltmere"}));

  // The button asks for a chosen vendor and a size field that is not empty. Whether the size is a
  // usable number is decided at Add, which is why a blank and "x" enable it.
  struct Enabling {
    const char* vendor;
    const char* size;
    bool enabled;
  } enabling[] = {
      {nullptr, "", false}, {nullptr, "10", false}, {"Voltmere", "", false}, {"Voltmere", " ", true}, {"Voltmere", "x", true},
  };
  for (const auto& e : enabling) {
    pick(packs.vendorPicker(), e.vendor ? QString(e.vendor) : word({"pack_labels", "vendor"}));
    type(packs.sizeField(), e.size);
    EXPECT_EQ(packs.addButton()->isEnabled(), e.enabled) << (e.vendor ? e.vendor : "-") << " " << e.size;
  }

  // Sizes that are not above 0 add nothing and keep every typed value.
  type(packs.labelField(), " Reel ");
  type(packs.vendorPNField(), "VM-1 ");
  // Voltmere is still picked from the last case above, so Add is enabled in each round and the
  // click does reach the size check. Without a vendor these rounds would pass for the wrong
  // reason.
  for (const char* size : {"0", "-1", "abc", " ", "~0"}) {
    type(packs.sizeField(), size);
    const size_t before = history();
    packs.addButton()->click();
    EXPECT_EQ(history(), before) << size;
    EXPECT_EQ(packs.sizeField()->text(), size);
    EXPECT_EQ(packs.labelField()->text(), " Reel ");
    EXPECT_EQ(packs.vendorPNField()->text(), "VM-1 ");
  }

  type(packs.sizeField(), "2500");
  packs.addButton()->click();
  test::pump();
  const auto stored = store->packsFor(id);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].vendor, voltmere);
  EXPECT_EQ(stored[0].size, 2500);
  // Label and part number are stored with their outer spaces, unlike a nickname, which is trimmed.
  EXPECT_EQ(stored[0].label, " Reel ") << "as typed";
  EXPECT_EQ(stored[0].vendorPN, "VM-1 ");
  EXPECT_TRUE(packs.labelField()->text().isEmpty());
  EXPECT_TRUE(packs.sizeField()->text().isEmpty());
  EXPECT_TRUE(packs.vendorPNField()->text().isEmpty());
  EXPECT_EQ(packs.vendorPicker()->currentText(), "Voltmere") << "kept for the next pack";
  EXPECT_EQ(packs.vendorPicker()->value(), voltmere);
  EXPECT_FALSE(packs.addButton()->isEnabled()) << "until a size is typed again";
}

TEST_F(PartListsTest, PackRowsAndRemove) {
  const int64_t id = part("LED");
  const int64_t voltmere = vendor("Voltmere");
  const int64_t gone = vendor("Gone Ltd");
  const int64_t reel = store->addPack(id, voltmere, 2500, "Reel", "VM-LED");
  const int64_t half = store->addPack(id, voltmere, 0.5, "", "");
  store->addPack(id, gone, 10, "Bag", "");
  // The pack itself is not marked gone, just its vendor; that alone has to keep it out of the
  // list.
  store->markGone("vendors", gone);
  auto sheet = open(id);
  PartPacksSection& packs = *sheet->packsSection();
  EXPECT_EQ(packs.rows()->rowCount(), 2) << "a pack of a gone vendor is not listed";
  const auto* r = packs.rows()->cells(reel);
  const auto* h = packs.rows()->cells(half);
  EXPECT_EQ(r->option->text(), word("pack_option", {{"vendor", "Voltmere"}, {"label", "Reel"}, {"size", "2500"}}));
  // A pack without a label takes a wording of its own instead of leaving a gap where the label
  // would be, and a size below one keeps its decimals.
  EXPECT_EQ(h->option->text(), word("pack_option_plain", {{"vendor", "Voltmere"}, {"size", "0.5"}}));
  EXPECT_TRUE(r->vendorPN->isVisible());
  EXPECT_EQ(r->vendorPN->text(), "VM-LED");
  EXPECT_FALSE(h->vendorPN->isVisible());

  const size_t before = history();
  packs.rows()->cells(reel)->remove->click();
  test::pump();
  EXPECT_EQ(historySince(before), (std::vector<std::string>{"gone packs"}));
  // Three packs were stored and one removed, yet one is left here: packsFor leaves out the pack of
  // the gone vendor just as the list does.
  ASSERT_EQ(store->packsFor(id).size(), 1u);
  EXPECT_EQ(store->packsFor(id)[0].id, half);
}

// Long texts of the sheet's lists keep to its width: each is shortened with
// "…", the whole text in its tooltip, so the sheet is no wider than its view.
// A place path and a pack lose their middle: the place and the pack's size
// stay in sight, and the vendor's part number keeps its usual length.
TEST_F(PartListsTest, LongTextsOfTheListsAreShortenedWholeInTheirTooltips) {
  const std::string sixty = " of sixty characters, far too long to show in full";
  const int64_t id = part("Capacitor");
  const int64_t room = place("Workshop on the ground floor" + sixty);
  // The drawer's name ends in a part that occurs nowhere else in the path, so finding ", drawer
  // 14" at the end of the label proves that the middle was cut and not the tail.
  const int64_t drawer = placeIn(placeIn(room, "Tall grey cabinet" + sixty), "Small parts rack" + sixty + ", drawer 14");
  store->setCount(id, drawer, 5, false);
  const int64_t north = vendor("Northbridge Precision Components & Distribution GmbH");
  const int64_t pack = store->addPack(id, north, 250, "Cut tape strip of the reel" + sixty, "NB-470-35-LESR");
  store->addNickname(id, "Low ESR radial electrolytic capacitor" + sixty + sixty);
  const int64_t sub = part("Electrolytic capacitor 470uF 50V high ripple" + sixty + sixty);
  store->addSubstitute(id, sub);
  auto sheet = open(id);
  const PackRow stored = store->packsFor(id).at(0);
  // An empty ends matches any text, so the tail is checked for the place path and the pack;
  // nickname and substitute may be cut at their end.
  struct Case {
    const char* what;
    ElidedLabel* label;
    QString whole, starts, ends;
  } cases[] = {
      {"place path", sheet->stockSection()->rows()->cells(drawer)->path,
       Texts::placePath(store->placesTree().back().path), "Workshop", ", drawer 14"},
      {"pack", sheet->packsSection()->rows()->cells(pack)->option, Texts::packOption(stored), "Northbridge", "(250)"},
      {"nickname", sheet->nicknamesSection()->rows()->cells(store->nicknames(id).at(0).id)->text,
       Ui::text(store->nicknames(id).at(0).text), "Low ESR", ""},
      {"substitute", sheet->substitutesSection()->rows()->cells(sub)->text,
       Ui::text("Electrolytic capacitor 470uF 50V high ripple" + sixty + sixty), "Electrolytic", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.label);
    EXPECT_EQ(c.label->fullText(), c.whole);
    EXPECT_EQ(c.label->toolTip(), Texts::plainTip(c.whole));
    EXPECT_NE(c.label->text(), c.whole) << "shortened";
    EXPECT_TRUE(c.label->text().contains(QChar(0x2026)));
    EXPECT_TRUE(c.label->text().startsWith(c.starts)) << c.label->text().toStdString();
    EXPECT_TRUE(c.label->text().endsWith(c.ends)) << c.label->text().toStdString();
  }
  EXPECT_EQ(sheet->packsSection()->rows()->cells(pack)->vendorPN->text(), "NB-470-35-LESR");
  auto* scroll = sheet->findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  // A content no wider than the viewport needs no sideways scrolling. One label that insisted on
  // its full width would break this for the whole sheet.
  EXPECT_LE(sheet->content()->width(), scroll->viewport()->width());
}

TEST_F(PartListsTest, Substitutes) {
  const int64_t id = part("LED red");
  const int64_t green = part("LED green");
  const int64_t amber = part("LED amber");
  store->addSubstitute(green, id); // the other way round: not this sheet's
  auto sheet = open(id);
  PartSubstitutesSection& subs = *sheet->substitutesSection();
  // The entries are sorted by name, so amber comes before green although green was added first.
  // The stored pair green to red does not take green out of this picker.
  EXPECT_EQ(entries(subs.partPicker()), (QStringList{Texts::none, "LED amber", "LED green"})) << "never the part itself";
  EXPECT_FALSE(subs.addButton()->isEnabled());

  // Green is picked twice. The second time Add is enabled and clears the picker as before, but the
  // pair exists already, so the list ends with two rows and not three.
  for (const char* name : {"LED green", "LED amber", "LED green"}) {
    ASSERT_TRUE(pick(subs.partPicker(), name));
    EXPECT_TRUE(subs.addButton()->isEnabled());
    subs.addButton()->click();
    test::pump();
    EXPECT_EQ(subs.partPicker()->currentText(), Texts::none) << "back to none after Add";
    EXPECT_EQ(subs.partPicker()->value(), std::nullopt);
    EXPECT_FALSE(subs.addButton()->isEnabled());
  }
  // Listed by name and not in the order of adding, in which green came first.
  EXPECT_EQ(store->substitutes(id), (std::vector<SubstituteEntry>{{amber, "LED amber"}, {green, "LED green"}}));
  EXPECT_EQ(subs.rows()->rowCount(), 2);

  const size_t before = history();
  subs.rows()->cells(green)->remove->click();
  test::pump();
  EXPECT_EQ(historySince(before), (std::vector<std::string>{"gone substitutes"}));
  EXPECT_EQ(store->substitutes(id), (std::vector<SubstituteEntry>{{amber, "LED amber"}}));
  EXPECT_EQ(store->substitutes(green), (std::vector<SubstituteEntry>{{id, "LED red"}})) << "the reverse pair stays";
  EXPECT_EQ(subs.rows()->rowCount(), 1);
}

} // namespace
