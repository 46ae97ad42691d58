// The main window at its smallest size on the seeded store: on every screen
// each control can be reached and each text read. Texts wrap, or are
// shortened with the whole text as a tooltip; only tables (and the column
// strips whose Parts make them scroll sideways) scroll sideways; nothing
// stands past the right edge of what shows it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QScrollArea>
#include <QScrollBar>
#include <set>

#include "AppTest.h"
#include "app/catalogue/ImportView.h"
#include "app/model/Model.h"
#include "app/model/Screen.h"
#include "app/shell/App.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ColumnMapping.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/ElidingCombo.h"
#include "app/widgets/LinkButton.h"
#include "kit/buy/Buy.h"
#include "kit/stock/Kits.h"
#include "seed/Seed.h"

using namespace bc;
using namespace bc::app;

namespace {

std::string cutWidgetName(const QWidget* w) {
  std::string out = w->metaObject()->className();
  out += " [" + std::to_string(w->width()) + " of " + std::to_string(w->minimumSizeHint().width()) + "]";
  if (auto* label = qobject_cast<const QLabel*>(w)) out += " \"" + label->text().left(40).toStdString() + "\"";
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) out += " \"" + button->text().toStdString() + "\"";
  if (!w->accessibleName().isEmpty()) out += " (" + w->accessibleName().toStdString() + ")";
  return out;
}

// Inside a table, or inside a strip that scrolls sideways by its Part.
bool mayScrollSideways(const QWidget* w, const QWidget* root) {
  for (const QWidget* up = w->parentWidget(); up && up != root; up = up->parentWidget())
    if (qobject_cast<const QAbstractItemView*>(up) || qobject_cast<const ColumnMapping*>(up)) return true;
  return false;
}

// What is cut off in root: a widget standing past the right or left edge of
// one of its parents, a one-line text wider than its label, a wrapped text
// taller than its label, a button narrower than its title, a scroll bar
// sideways outside the tables.
std::vector<std::string> cutOff(QWidget* root) {
  std::vector<std::string> found;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root) || w->isWindow()) continue;
    if (!mayScrollSideways(w, root)) {
      if (auto* area = qobject_cast<QScrollArea*>(w); area && area->horizontalScrollBar()->isVisibleTo(root))
        found.push_back("scrolls sideways: " + cutWidgetName(area->widget() ? area->widget() : area));
      // Within every parent, across.
      const int left = w->mapTo(root, QPoint(0, 0)).x(), right = left + w->width();
      for (const QWidget* up = w->parentWidget(); up && up != root->parentWidget(); up = up->parentWidget()) {
        const int upLeft = up->mapTo(root, QPoint(0, 0)).x();
        if (left < upLeft - 1 || right > upLeft + up->width() + 1) {
          found.push_back("past the edge of " + cutWidgetName(up) + ": " + cutWidgetName(w));
          break;
        }
      }
    }
    if (w->width() <= 0) continue;
    if (auto* label = qobject_cast<QLabel*>(w); label && !qobject_cast<ElidedLabel*>(w) && !label->text().isEmpty()) {
      const QRect room = label->contentsRect();
      if (!label->wordWrap()) {
        int widest = 0;
        for (const QString& line : label->text().split(QLatin1Char('\n')))
          widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        if (widest > room.width() + 1) found.push_back("text cut: " + cutWidgetName(label));
      } else if (label->heightForWidth(label->width()) > label->height() + 1 ||
                 label->minimumSizeHint().width() > label->width() + 1) {
        found.push_back("wrapped text cut: " + cutWidgetName(label));
      }
    }
    if (auto* button = qobject_cast<QPushButton*>(w); button && !qobject_cast<LinkButton*>(w)) {
      // The title within the button's frame and margins (the style's least
      // width of a button is no need of its title).
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
      const int title = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() +
                        (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
      if (title > room.width()) found.push_back("title cut: " + cutWidgetName(button));
    } else if (auto* box = qobject_cast<QAbstractButton*>(w); box && !qobject_cast<LinkButton*>(w)) {
      if (box->sizeHint().width() > box->width() + 1) found.push_back("title cut: " + cutWidgetName(box));
    }
    if (auto* picker = qobject_cast<QComboBox*>(w); picker && !qobject_cast<ElidingCombo*>(w))
      if (picker->minimumSizeHint().width() > picker->width() + 1) found.push_back("picker cut: " + cutWidgetName(picker));
  }
  return found;
}

std::string cutList(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += "\n  " + line;
  return out;
}

class SmallestWindow : public test::SettingsTest {
protected:
  std::string path = scratch.path("Seeded.brindlecove");
  Model model{test::seededStore(path), path};
  App app{model, false};
  MainWindow* window = app.newWindow();

  void SetUp() override {
    window->resize(MainWindow::minimumContentSize);
    settle();
  }
  // Shown and laid out, after the refresh a change queues.
  static void settle() {
    for (int i = 0; i < 4; ++i) test::pump();
  }
};

TEST_F(SmallestWindow, EveryScreenOfTheSeededStoreShowsEveryControl) {
  ASSERT_EQ(window->size(), MainWindow::minimumContentSize);
  for (Screen screen : model.screens()) {
    model.setScreen(screen);
    settle();
    ASSERT_TRUE(window->screen());
    const auto found = cutOff(window);
    EXPECT_TRUE(found.empty()) << Screens::raw(screen) << cutList(found);
  }
}

TEST_F(SmallestWindow, LongNamesWidenNoScreenAndNoSheet) {
  Store& store = *model.store();
  const std::string tail = ", the long one with every detail in its name";
  const int64_t led = *store.partID("LED green 0805");
  store.updatePart(led, {{"name", "LED green 0805" + tail}});
  // A vendor without orders: the order list, about to become a table, is
  // not what this looks at.
  std::set<std::string> ordered;
  for (const OrderRow& o : Buy::orders(store)) ordered.insert(o.vendorName);
  for (const VendorRow& v : store.vendorList())
    if (!ordered.count(v.name)) store.updateVendor(v.id, {{"name", v.name + tail}});
  for (const PlaceRow& p : store.placesTree()) store.renamePlace(p.id, p.name + " at the back", std::nullopt);
  for (const KitRow& k : Kits::kits(*model.store())) Kits::addLine(store, k.id, led, 1);
  Kits::addKit(store, "Kit" + tail);
  test::ScopedEnv sheet("BC_PART", "LED green 0805" + tail); // the part sheet opens on the parts screen
  model.attempt([] {});
  for (Screen screen : model.screens()) {
    model.setScreen(screen);
    settle();
    const auto found = cutOff(window);
    EXPECT_TRUE(found.empty()) << Screens::raw(screen) << cutList(found);
  }
}

TEST_F(SmallestWindow, TheControlsInACheckedListsPartCellsShowTheirName) {
  // Lines only guessed or not matched: their part cells hold a name beside
  // a Yes and a pick menu.
  const std::string list = scratch.path("bom.txt");
  test::writeFile(list, "2x 10k 0603\n1 LM358 dual op-amp\n3 unknown widget\n1 electrolytic 470uF radial\n");
  test::ScopedEnv hook("BC_CHECK", list);
  model.setScreen(Screen::check);
  settle();
  EXPECT_TRUE(cutOff(window).empty()) << cutList(cutOff(window));
}

TEST_F(SmallestWindow, ACountRunShowsALongNameAndPathWhole) {
  Store& store = *model.store();
  const int64_t cap = *store.partID("Electrolytic capacitor 100uF");
  store.updatePart(cap, {{"name", std::string("Electrolytic capacitor 100uF 35 V low ESR, radial 6.3 x 7 mm")}});
  const PlaceRow* drawer = nullptr;
  const auto places = store.placesTree();
  for (const PlaceRow& p : places)
    if (p.name == "Drawer 2") drawer = &p;
  ASSERT_TRUE(drawer);
  store.renamePlace(drawer->id, "Drawer 2, the deep one at the back on the left", std::nullopt);
  test::ScopedEnv scan("BC_SCAN", "BC1:L" + std::to_string(drawer->id));
  model.setScreen(Screen::count);
  settle();
  EXPECT_TRUE(cutOff(window).empty()) << cutList(cutOff(window));
}

TEST_F(SmallestWindow, AnImportOfABinaryFileKeepsTheImportPageInTheWindow) {
  // Headers and samples of bytes that are no text, long and without blanks.
  std::string garbage = "\x7f" "ELF\x02\x01\x01";
  for (int i = 0; i < 600; ++i) garbage += char(0x80 + i % 100) + std::string(i % 7 == 0 ? "\x01\x02" : "@");
  garbage += "\n" + garbage + "\n" + garbage + "\n";
  const std::string file = scratch.path("garbage.bin");
  test::writeFile(file, garbage);
  test::ScopedEnv hook("BC_IMPORT", file);
  model.setScreen(Screen::import);
  settle();
  auto* view = qobject_cast<ImportView*>(window->screen());
  ASSERT_TRUE(view);
  EXPECT_TRUE(cutOff(window).empty()) << "loaded" << cutList(cutOff(window));
  view->importButton()->click();
  settle();
  EXPECT_TRUE(cutOff(window).empty()) << "imported" << cutList(cutOff(window));
  for (auto* area : view->findChildren<QScrollArea*>())
    EXPECT_EQ(area->horizontalScrollBar()->value(), 0) << "not shifted sideways";
}

} // namespace
