/*
 * Builds the settings window from six pages and finds them by name. The names and symbols stand in
 * one table, and a page belongs to the table entry with the same index. Texts, object names, icons
 * and the lookups by name all rest on that match.
 */
#include "app/shell/SettingsWindow.h"

#include <QAction>
#include <QEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/shell/BackupSettingsView.h"
#include "app/shell/GeneralSettings.h"
#include "app/shell/LabelSettingsView.h"
#include "app/model/Model.h"
#include "app/shell/RememberedSettings.h"
#include "app/shell/SharingSettings.h"
#include "app/shell/StockSettings.h"
#include "app/widgets/Icons.h"
#include "app/widgets/Ui.h"

namespace bc::app {

namespace {

// The name serves as lookup key, as object name of the page and as the last part of its text key;
// the symbol names its icon.
struct Tab {
  const char* name;
  const char* symbol;
};

// The order must be that of the addTab calls in the constructor. A tab added or moved in one place
// only would pair pages with wrong names, or read past the end of this table.
const Tab tabList[] = {
    {"general", "gearshape"}, {"stock", "shippingbox"}, {"labels", "tag"},
    {"sharing", "network"},   {"backups", "externaldrive"}, {"remembered", "list.bullet.rectangle"},
};

} // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const std::vector<std::string>& SettingsWindow::tabNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& tab : tabList) out.push_back(tab.name);
    return out;
  }();
  return names;
}

SettingsWindow::SettingsWindow(Model& model, QWidget* parent) : QWidget(parent, Qt::Window), model_(model) {
  setObjectName("settingsWindow");
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(Ui::word("settings_title"));
  tabs_ = new QTabWidget(this);
  tabs_->setDocumentMode(false);
  tabs_->setUsesScrollButtons(false);
  // The pages are added without texts; the loop below fills them in. At index 2, for example, the
  // LabelSettingsView gets the text of "labels" and that object name.
  tabs_->addTab(new GeneralSettings(model_), {});
  tabs_->addTab(new StockSettings(model_), {});
  tabs_->addTab(new LabelSettingsView(model_), {});
  tabs_->addTab(new SharingSettings(model_), {});
  tabs_->addTab(new BackupSettingsView(model_), {});
  tabs_->addTab(new RememberedSettings(model_), {});
  for (int i = 0; i < tabs_->count(); ++i) {
    tabs_->setTabText(i, Ui::word({"settings_tabs", tabList[i].name}));
    tabs_->widget(i)->setObjectName(QString::fromLatin1(tabList[i].name));
    // Every page on the window's colour, scrolling or not.
    tabs_->widget(i)->setAutoFillBackground(true);
  }
  updateIcons();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(tabs_);
  setFixedSize(fixedSize);

  // Closed as a main window is: Ctrl+W.
  auto* close = new QAction(this);
  close->setShortcuts(QKeySequence::Close);
  connect(close, &QAction::triggered, this, &QWidget::close);
  addAction(close);
}

// An unknown name leaves the current tab as it is.
bool SettingsWindow::showTab(const std::string& name) {
  for (int i = 0; i < tabs_->count(); ++i)
    if (name == tabList[i].name) {
      tabs_->setCurrentIndex(i);
      return true;
    }
  return false;
}

// Returns the page as a plain widget; tab() casts it, and the cast passes a null on.
QWidget* SettingsWindow::page(const std::string& name) const {
  for (int i = 0; i < tabs_->count(); ++i)
    if (name == tabList[i].name) return tabs_->widget(i);
  return nullptr;
}

// The icons carry the palette's text colour, so they are made anew when changeEvent sees a new
// palette.
void SettingsWindow::updateIcons() {
  const QColor text = palette().color(QPalette::WindowText);
  for (int i = 0; i < tabs_->count(); ++i) tabs_->setTabIcon(i, Icons::icon(tabList[i].symbol, text));
}

void SettingsWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) updateIcons();
}

} // namespace bc::app
