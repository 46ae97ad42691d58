// What a screen reader says of every screen, sheet and settings tab of the
// seeded store, read through the accessibility interface as a reader reads
// it: every input control has a name of its own (a picker not its value, a
// field not nothing), buttons that share a name do the same thing (the rows
// of one list), and every list and table is named.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>
#include <map>
#include <memory>

#include "AppTest.h"
#include "app/buy/VendorsView.h"
#include "app/catalogue/FieldsView.h"
#include "app/catalogue/PartsView.h"
#include "app/catalogue/PlacesView.h"
#include "app/labels/LabelsView.h"
#include "app/model/Model.h"
#include "app/model/Screen.h"
#include "app/shell/App.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SettingsWindow.h"
#include "app/stock/CountView.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Sheet.h"
#include "app/widgets/SheetHost.h"
#include "kit/base/Words.h"
#include "kit/buy/Buy.h"
#include "seed/Seed.h"

using namespace bc;
using namespace bc::app;

namespace {

QString spokenName(QWidget* w) {
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(w);
  return reader ? reader->text(QAccessible::Name).trimmed() : QString();
}

std::string whatItIs(QWidget* w) {
  std::string out = w->metaObject()->className();
  if (!w->objectName().isEmpty()) out += " #" + w->objectName().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) out += " \"" + button->text().toStdString() + "\"";
  if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->placeholderText().isEmpty())
    out += " placeholder \"" + edit->placeholderText().toStdString() + "\"";
  if (auto* picker = qobject_cast<QComboBox*>(w)) out += " showing \"" + picker->currentText().toStdString() + "\"";
  return out;
}

bool isList(const QWidget* w) {
  return qobject_cast<const QAbstractItemView*>(w) || w->inherits("bc::app::KeyedRowsBase");
}

// Whether a picker's name changes with the entry it shows. Shown another
// entry with its signals held back, so nothing the picker reports runs.
bool namedByValue(QComboBox* picker) {
  const QString name = spokenName(picker);
  if (picker->count() < 2) return name == picker->currentText().trimmed();
  const int shown = picker->currentIndex();
  const QSignalBlocker quiet(picker);
  picker->setCurrentIndex((shown + 1) % picker->count());
  const bool changed = spokenName(picker) != name;
  picker->setCurrentIndex(shown);
  return changed;
}

bool isInput(QWidget* w) {
  if (qobject_cast<QLineEdit*>(w))
    // The field inside a picker or spin box is read as part of it.
    return !qobject_cast<QComboBox*>(w->parentWidget()) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget());
  if (qobject_cast<QAbstractSlider*>(w)) return !qobject_cast<QScrollBar*>(w);
  return qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) ||
         qobject_cast<QRadioButton*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

// The list a button is a row's button of: several rows' "Remove" do the
// same thing, each to its row. None for a button standing alone.
const QWidget* listOf(const QWidget* w, const QWidget* root) {
  for (const QWidget* up = w->parentWidget(); up && up != root; up = up->parentWidget())
    if (isList(up)) return up;
  return nullptr;
}

std::vector<std::string> nameFaults(QWidget* root) {
  std::vector<std::string> faults;
  std::map<QString, std::vector<QWidget*>> buttons;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // Only what the root's window shows: a sheet open over the window is
    // read as a case of its own.
    if (w->window() != root->window() || !w->isVisibleTo(root)) continue;
    // A table's own parts (its headers, its corner) are read as the table's.
    if (qobject_cast<QAbstractItemView*>(w->parentWidget()) &&
        (qobject_cast<QHeaderView*>(w) || w->inherits("QTableCornerButton")))
      continue;
    const QString name = spokenName(w);
    if (isInput(w)) {
      if (name.isEmpty()) faults.push_back("no name: " + whatItIs(w));
      auto* picker = qobject_cast<QComboBox*>(w);
      if (picker && !name.isEmpty() && namedByValue(picker)) faults.push_back("named by its value: " + whatItIs(w));
    } else if (qobject_cast<QAbstractButton*>(w)) {
      if (name.isEmpty())
        faults.push_back("no name: " + whatItIs(w));
      else
        buttons[name].push_back(w);
    } else if (qobject_cast<QAbstractItemView*>(w)) {
      if (name.isEmpty()) faults.push_back("no name: " + whatItIs(w));
    }
  }
  for (const auto& [name, same] : buttons) {
    if (same.size() < 2) continue;
    const QWidget* list = listOf(same.front(), root);
    for (QWidget* other : same)
      if (!list || listOf(other, root) != list) {
        faults.push_back("buttons share the name \"" + name.toStdString() + "\" (" + std::to_string(same.size()) + ")");
        break;
      }
  }
  return faults;
}

// A made-up page with one fault of each kind, and the same page mended: the
// reading finds each fault, so a screen that shows none is known to be read.
TEST(ScreenReaderNames, TheReadingFindsEachFault) {
  Model model{Store::create(":memory:", "ann", "Acme"), ":memory:"};
  App app{model, false}; // reads pickers as the program does
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* title = new QLabel(QStringLiteral("Minimum"), &page);
  auto* field = new QLineEdit(&page);
  field->setPlaceholderText(QStringLiteral("Minimum"));
  auto* unitTitle = new QLabel(QStringLiteral("Unit"), &page);
  auto* unit = new QComboBox(&page);
  unit->addItems({QStringLiteral("pcs"), QStringLiteral("m")});
  auto* addNickname = new QPushButton(QStringLiteral("Add"), &page);
  auto* addPack = new QPushButton(QStringLiteral("Add"), &page);
  auto* table = new QTableView(&page);
  for (QWidget* w : std::initializer_list<QWidget*>{title, field, unitTitle, unit, addNickname, addPack, table})
    column->addWidget(w);
  page.show();
  EXPECT_EQ(nameFaults(&page).size(), 4u);

  title->setBuddy(field);
  unitTitle->setBuddy(unit);
  addNickname->setAccessibleName(QStringLiteral("Add nickname"));
  addPack->setAccessibleName(QStringLiteral("Add pack"));
  table->setAccessibleName(QStringLiteral("Parts"));
  const auto faults = nameFaults(&page);
  EXPECT_TRUE(faults.empty()) << (faults.empty() ? std::string() : faults.front());
  EXPECT_EQ(spokenName(field), QStringLiteral("Minimum"));
  EXPECT_EQ(spokenName(unit), QStringLiteral("Unit"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(unit)->text(QAccessible::Value), QStringLiteral("pcs"));
}

// The words only a screen reader says, each in the table (a missing one
// would be said as its key), their fill placed.
TEST(ScreenReaderNames, TheirWordsAreInTheTable) {
  for (const char* key : {"screen_list", "add_nickname", "add_pack", "add_substitute", "take_from", "take_reason",
                          "kit_needs", "save_company", "save_per_week"})
    EXPECT_NE(Words::t(key), key);
  for (const char* key : {"remove_nickname", "remove_pack", "remove_substitute"}) {
    const std::string text = Words::t(key, {{"name", "LM358"}});
    EXPECT_NE(text.find("LM358"), std::string::npos) << key;
    EXPECT_EQ(text.find('{'), std::string::npos) << key;
  }
}

class NamesFixture;
struct NamesCase {
  const char* name;
  // Shows the screen, sheet or tab, and returns what is read.
  std::function<QWidget*(NamesFixture&)> open;
};

void PrintTo(const NamesCase& c, std::ostream* out) { *out << c.name; }

class NamesFixture : public test::SettingsTest, public ::testing::WithParamInterface<NamesCase> {
public:
  using test::SettingsTest::scratch;
  std::string path = scratch.path("Seeded.brindlecove");
  std::shared_ptr<Store> store = test::seededStore(path);
  std::unique_ptr<Model> model;
  std::unique_ptr<App> app;
  MainWindow* window = nullptr;
  std::vector<std::unique_ptr<test::ScopedEnv>> hooks;

  void SetUp() override {
    // A custom field of every kind, so the part sheet shows each input.
    for (const char* kind : {"text", "number", "choice", "link", "yesno", "date"})
      store->addField(std::string("f_") + kind, std::string("Field ") + kind, kind,
                      std::string(kind) == "choice" ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{});
  }
  void TearDown() override {
    app.reset();
    model.reset();
  }

  void hook(const char* name, const std::string& value) { hooks.push_back(std::make_unique<test::ScopedEnv>(name, value)); }
  // The window on a screen, shown and refreshed.
  template <class View = ScreenBase>
  View* show(Screen screen) {
    if (!model) {
      model = std::make_unique<Model>(store, path);
      app = std::make_unique<App>(*model, false);
      window = app->newWindow();
      window->resize(MainWindow::defaultSize);
    }
    model->setScreen(screen);
    settle();
    auto* view = qobject_cast<View*>(window->screen());
    EXPECT_NE(view, nullptr);
    return view;
  }
  static void settle() {
    for (int i = 0; i < 4; ++i) test::pump();
  }
  // The sheet open over the window.
  QWidget* openSheet() {
    settle();
    for (Sheet* sheet : window->findChildren<Sheet*>())
      if (sheet->isVisible()) return sheet;
    ADD_FAILURE() << "no sheet open";
    return window;
  }
  QWidget* settingsTab(int index) {
    show(Screen::parts);
    SettingsWindow* settings = app->showSettings();
    settings->tabs()->setCurrentIndex(index);
    settle();
    return settings;
  }
  int64_t placeWithStock() {
    const int64_t led = *store->partID("LED green 0805");
    return store->stockFor(led).front().place;
  }
};

QWidget* screenCase(NamesFixture& f, Screen screen) {
  f.show(screen);
  return f.window;
}

const NamesCase namesCases[] = {
    {"parts", [](NamesFixture& f) { return screenCase(f, Screen::parts); }},
    {"check", [](NamesFixture& f) { return screenCase(f, Screen::check); }},
    {"check_with_results",
     [](NamesFixture& f) {
       const std::string list = f.scratch.path("bom.txt");
       test::writeFile(list, "2x 10k 0603\n1 LM358 dual op-amp\n3 unknown widget\n1 electrolytic 470uF radial\n");
       f.hook("BC_CHECK", list);
       return screenCase(f, Screen::check);
     }},
    {"kits", [](NamesFixture& f) { return screenCase(f, Screen::kits); }},
    {"buy", [](NamesFixture& f) { return screenCase(f, Screen::buy); }},
    {"receive", [](NamesFixture& f) { return screenCase(f, Screen::receive); }},
    {"receive_with_document",
     [](NamesFixture& f) {
       const std::string doc = f.scratch.path("doc.csv");
       test::writeFile(doc, "SKU,Qty\nVM-R10K,250\n");
       f.hook("BC_DOC", doc);
       return screenCase(f, Screen::receive);
     }},
    {"labels", [](NamesFixture& f) { return screenCase(f, Screen::labels); }},
    {"count", [](NamesFixture& f) { return screenCase(f, Screen::count); }},
    {"count_running",
     [](NamesFixture& f) {
       f.hook("BC_SCAN", "BC1:L" + std::to_string(f.placeWithStock()));
       return screenCase(f, Screen::count);
     }},
    {"places", [](NamesFixture& f) { return screenCase(f, Screen::places); }},
    {"fields", [](NamesFixture& f) { return screenCase(f, Screen::fields); }},
    {"vendors", [](NamesFixture& f) { return screenCase(f, Screen::vendors); }},
    {"import", [](NamesFixture& f) { return screenCase(f, Screen::import); }},
    {"import_with_table",
     [](NamesFixture& f) {
       const std::string table = f.scratch.path("parts.csv");
       test::writeFile(table, "Name,Qty,Where\n10k,5,Shelf A\n");
       f.hook("BC_IMPORT", table);
       return screenCase(f, Screen::import);
     }},
    {"part_sheet_new",
     [](NamesFixture& f) {
       f.show<PartsView>(Screen::parts)->addButton()->click();
       return f.openSheet();
     }},
    {"part_sheet_full",
     [](NamesFixture& f) {
       f.hook("BC_PART", "LED green 0805");
       f.show(Screen::parts);
       return f.openSheet();
     }},
    {"place_sheet",
     [](NamesFixture& f) {
       f.show<PlacesView>(Screen::places)->addButton()->click();
       return f.openSheet();
     }},
    {"field_sheet",
     [](NamesFixture& f) {
       f.show<FieldsView>(Screen::fields)->addButton()->click();
       return f.openSheet();
     }},
    {"vendor_sheet_new",
     [](NamesFixture& f) {
       f.show<VendorsView>(Screen::vendors)->addButton()->click();
       return f.openSheet();
     }},
    {"vendor_sheet",
     [](NamesFixture& f) {
       f.show<VendorsView>(Screen::vendors)->sheets()->present(f.store->vendorList().front().id);
       return f.openSheet();
     }},
    {"order_sheet",
     [](NamesFixture& f) {
       f.hook("BC_ORDER", std::to_string(Buy::orders(*f.store).front().id));
       f.show(Screen::buy);
       return f.openSheet();
     }},
    {"weigh_sheet",
     [](NamesFixture& f) {
       f.hook("BC_SCAN", "BC1:L" + std::to_string(f.placeWithStock()));
       f.show<CountView>(Screen::count)->weighButton()->click();
       return f.openSheet();
     }},
    {"measure_sheet",
     [](NamesFixture& f) {
       f.show<LabelsView>(Screen::labels)->customButton()->click();
       return f.openSheet();
     }},
    {"start_sheet",
     [](NamesFixture& f) {
       f.show(Screen::parts);
       f.window->startButton()->click();
       return f.openSheet();
     }},
    {"settings_general", [](NamesFixture& f) { return f.settingsTab(0); }},
    {"settings_stock", [](NamesFixture& f) { return f.settingsTab(1); }},
    {"settings_labels", [](NamesFixture& f) { return f.settingsTab(2); }},
    {"settings_sharing", [](NamesFixture& f) { return f.settingsTab(3); }},
    {"settings_backups", [](NamesFixture& f) { return f.settingsTab(4); }},
    {"settings_remembered", [](NamesFixture& f) { return f.settingsTab(5); }},
};

TEST_P(NamesFixture, EveryControlHasANameOfItsOwn) {
  QWidget* root = GetParam().open(*this);
  ASSERT_TRUE(root);
  const auto faults = nameFaults(root);
  std::string all;
  for (const auto& fault : faults) all += "\n  " + fault;
  EXPECT_TRUE(faults.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(ScreenReaderNames, NamesFixture, ::testing::ValuesIn(namesCases),
                         [](const ::testing::TestParamInfo<NamesCase>& info) { return std::string(info.param.name); });

} // namespace
