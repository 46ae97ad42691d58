/*
 * Builds the main window and keeps it in step with the shared model. The constructor lays out the
 * toolbar, the screen list, the banner and the detail area, connects the model's signals, and then
 * runs each update once by hand. After that control goes in a circle: the user's choices go to the
 * model, and the model's signals call showScreen, updateTitles and updateExample, which read the
 * new state back from it. The chosen screen is the one part that is replaced rather than updated.
 */
#include "app/shell/MainWindow.h"

#include <QAction>
#include <QEvent>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/shell/ExampleBanner.h"
#include "app/model/Model.h"
#include "app/shell/ScreenFactory.h"
#include "app/shell/ScreenList.h"
#include "app/shell/StartSheet.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/Icons.h"
#include "app/widgets/ScreenBase.h"
#include "app/widgets/Styles.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"

namespace bc::app {

using Ui::word;

MainWindow::MainWindow(Model& model, QWidget* parent) : QMainWindow(parent), model_(model) {
  // Closing deletes the window, so a plain pointer to it must not be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(minimumContentSize);
  resize(defaultSize);
  setUnifiedTitleAndToolBarOnMac(true);

  // The toolbar: the title and the open file, then the two store actions.
  toolbar_ = new QToolBar(this);
  toolbar_->setObjectName("mainToolBar");
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  // A hidden toggle action, together with the blocked context menu on the next line, leaves the
  // user no menu entry that could hide the toolbar.
  toolbar_->toggleViewAction()->setVisible(false);
  toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
  auto* titles = new QWidget(toolbar_);
  auto* titleColumn = new QVBoxLayout(titles);
  titleColumn->setContentsMargins(8, 4, 8, 4);
  titleColumn->setSpacing(0);
  title_ = new QLabel(titles);
  title_->setTextFormat(Qt::PlainText); // the company's name as typed
  title_->setObjectName("windowTitle");
  Styles::font(title_, Styles::Font::headline);
  subtitle_ = new ElidedLabel(titles);
  subtitle_->setObjectName("windowSubtitle");
  subtitle_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Styles::font(subtitle_, Styles::Font::caption);
  Styles::tone(subtitle_, Styles::Tone::secondary);
  titleColumn->addWidget(title_);
  titleColumn->addWidget(subtitle_);
  // The titles take all the spare width, which pushes the two buttons to the right end.
  titles->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  toolbar_->addWidget(titles);
  open_ = ActionButton::acting(word("open"), toolbar_);
  start_ = ActionButton::acting(word("start_own"), toolbar_);
  // A widget in a toolbar is shown and hidden through the action that addWidget returns, not
  // through the widget itself, so both actions are kept for updateExample.
  openAction_ = toolbar_->addWidget(open_);
  startAction_ = toolbar_->addWidget(start_);
  addToolBar(Qt::TopToolBarArea, toolbar_);
  connect(open_, &QPushButton::clicked, this, &MainWindow::openPanel);
  connect(start_, &QPushButton::clicked, this, &MainWindow::startOwn);

  // The screen list beside the detail: the banner above the screen.
  list_ = new ScreenList(model_, this);
  detail_ = new QWidget(this);
  auto* column = Ui::column(detail_, 0);
  banner_ = new ExampleBanner(detail_);
  column->addWidget(banner_);
  connect(banner_, &ExampleBanner::startOwn, this, &MainWindow::startOwn);
  connect(banner_, &ExampleBanner::open, this, &MainWindow::openPanel);

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName("mainSplit");
  split->setChildrenCollapsible(false);
  split->setHandleWidth(1);
  split->addWidget(list_);
  split->addWidget(detail_);
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  // At the default width of 1180 the list gets 180 and the detail 1000. The stretch factors then
  // give the width gained by resizing to the detail.
  split->setSizes({180, defaultSize.width() - 180});
  setCentralWidget(split);

  // The host calls this to make a sheet. The start sheet is about no stored record, so the
  // optional number is ignored.
  starting_ = new SheetHost(this, [this](std::optional<int64_t>, QWidget* parent) -> Sheet* {
    return new StartSheet(model_, parent);
  });

  buildMenu();

  connect(&model_, &Model::screenChanged, this, &MainWindow::showScreen);
  connect(&model_, &Model::versionChanged, this, &MainWindow::updateTitles);
  connect(&model_, &Model::storeChanged, this, &MainWindow::updateTitles);
  connect(&model_, &Model::pathChanged, this, &MainWindow::updateTitles);
  connect(&model_, &Model::joinedChanged, this, &MainWindow::updateTitles);
  connect(&model_, &Model::isExampleChanged, this, &MainWindow::updateExample);
  connect(&model_, &Model::joinedChanged, this, &MainWindow::updateExample);

  // The signals report only later changes, so the first state is filled in here. These calls need
  // every widget made above.
  updateTitles();
  updateExample();
  updateIcons();
  showScreen();
}

// New window, settings and quit only emit signals, since they concern more than this window; only
// closing is done here. The menu roles let macOS move settings and quit to its application menu.
void MainWindow::buildMenu() {
  QMenu* menu = menuBar()->addMenu(word("app"));
  QAction* another = menu->addAction(word("menu_new_window"), this, &MainWindow::newWindowWanted);
  another->setShortcut(QKeySequence::New);
  QAction* settings = menu->addAction(word("menu_settings"), this, &MainWindow::settingsWanted);
  settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  settings->setMenuRole(QAction::PreferencesRole);
  menu->addSeparator();
  QAction* close = menu->addAction(word("menu_close_window"), this, &QWidget::close);
  close->setShortcut(QKeySequence::Close);
  QAction* quit = menu->addAction(word("menu_quit"), this, &MainWindow::quitWanted);
  quit->setShortcuts(quitKeys());
  quit->setMenuRole(QAction::QuitRole);
}

// Some platforms have no standard key for Quit and return an empty list, which would leave the
// menu item without a shortcut.
QList<QKeySequence> MainWindow::quitKeys() {
  QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
  if (keys.isEmpty()) keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
  return keys;
}

QLabel* MainWindow::titleLabel() const { return title_; }

QString MainWindow::title() const {
  const auto& company = model_.company();
  return company ? QString::fromStdString(*company) : word("app");
}

// An unread company already arrives from title() as the word "app". A company stored as an empty
// text leaves the label blank, but the window's title still falls back to that word.
void MainWindow::updateTitles() {
  const QString company = title();
  title_->setText(company);
  subtitle_->setFullText(QString::fromStdString(model_.placeLabel()));
  // The platform adds the program's name to the window's title itself.
  setWindowTitle(company.isEmpty() ? word("app") : company);
}

// Runs for both isExampleChanged and joinedChanged. Model::join emits joinedChanged while
// isExample is still true, so the first call hides the banner and the second brings the toolbar
// buttons back.
void MainWindow::updateExample() {
  const bool example = model_.isExample() && !model_.joined();
  banner_->setVisible(example);
  // While the example is open the banner holds the two actions instead.
  openAction_->setVisible(!model_.isExample());
  startAction_->setVisible(!model_.isExample());
}

// The icons are made in a fixed colour taken from the palette, so changeEvent has to make them
// again when the palette changes.
void MainWindow::updateIcons() {
  const QColor text = palette().color(QPalette::ButtonText);
  open_->setIcon(Icons::icon("folder", text));
  start_->setIcon(Icons::icon("doc.badge.plus", text));
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) updateIcons();
}

void MainWindow::showScreen() {
  // The screen left goes with everything typed or chosen on it.
  if (ScreenBase* left = screen_.data()) {
    // The old screen leaves the layout and the display at once but is deleted later, because the
    // change can come from a handler of that screen which is still running.
    detail_->layout()->removeWidget(left);
    left->hide();
    left->deleteLater();
  }
  ScreenBase* screen = ScreenFactory::make(model_.screen(), model_, detail_);
  screen->setObjectName("screen");
  // The cast relies on Ui::column having given detail_ a vertical box layout. The stretch of 1
  // gives the screen the height that the banner leaves.
  static_cast<QVBoxLayout*>(detail_->layout())->addWidget(screen, 1);
  screen_ = screen;
  // Started last, when the screen is in the layout and screen() already returns it.
  screen->start();
}

// Without a chosen path the open store stays as it is. The titles and the banner are not touched
// here; they follow the model's signals.
void MainWindow::openPanel() {
  const auto path = FilePanels::openFile(this);
  if (!path) return;
  model_.open(path->toStdString());
}

void MainWindow::startOwn() { starting_->present(); }

} // namespace bc::app
