#include "app/shell/App.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStyleFactory>
#include <algorithm>

#include "app/shell/Appearance.h"
#include "app/shell/ErrorAlert.h"
#include "app/shell/MainWindow.h"
#include "app/model/Model.h"
#include "app/shell/SettingsWindow.h"
#include "app/widgets/PickerNames.h"
#include "app/widgets/Sheet.h"
#include "kit/base/Words.h"

namespace bc::app {

App::App(Model& model, bool quitWithLastWindow, QObject* parent)
    : QObject(parent), model_(model), quitWithLastWindow_(quitWithLastWindow) {
  PickerNames::install();
  Appearance::captureSystem();
  Appearance::apply(model_.style());
  connect(&model_, &Model::styleChanged, this, [this] { Appearance::apply(model_.style()); });
  alert_ = new ErrorAlert(model_, [this] { return alertWindow(); }, this);
  qApp->installEventFilter(this);
}

void App::setUpApplication() {
  QApplication::setApplicationName(QStringLiteral("Brindlecove"));
  QApplication::setApplicationDisplayName(QString::fromStdString(Words::t("app")));
  QApplication::setDesktopFileName(QStringLiteral("brindlecove"));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setQuitOnLastWindowClosed(false);
}

App::~App() {
  delete settings_.data();
  const auto open = windows();
  windows_.clear();
  for (MainWindow* window : open) {
    window->disconnect(this); // their going is no reason to end the program now
    delete window;
  }
}

MainWindow* App::newWindow() {
  auto* window = new MainWindow(model_);
  windows_.push_back({window, window});
  connect(window, &MainWindow::newWindowWanted, this, &App::newWindow);
  connect(window, &MainWindow::settingsWanted, this, &App::showSettings);
  connect(window, &MainWindow::quitWanted, this, &App::quit);
  connect(window, &QObject::destroyed, this, &App::windowGone);
  window->show();
  // A problem from start-up waits for the first window.
  alert_->sync();
  return window;
}

std::vector<MainWindow*> App::windows() const {
  std::vector<MainWindow*> out;
  for (const auto& open : windows_) out.push_back(open.window);
  return out;
}

SettingsWindow* App::showSettings() {
  if (!settings_) settings_ = new SettingsWindow(model_);
  settings_->show();
  settings_->raise();
  settings_->activateWindow();
  return settings_.data();
}

SettingsWindow* App::settings() const { return settings_.data(); }

void App::windowGone(QObject* window) {
  // Called from the window's destructor: the list is cleared of it by
  // identity.
  std::erase_if(windows_, [window](const Open& open) { return open.object == window; });
  if (!quitWithLastWindow_ || !windows_.empty()) return;
  if (settings_) settings_->close();
  QCoreApplication::exit(0);
}

void App::quit() {
  if (settings_) settings_->close();
  // Oldest first; each is deleted when it closes.
  for (MainWindow* window : windows()) window->close();
  QCoreApplication::exit(0);
}

bool App::eventFilter(QObject* watched, QEvent* event) {
  // A modal window blocks the shortcuts of the window below it, so Ctrl+Q
  // reaches a sheet or an alert as a plain key press.
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
  if (!MainWindow::quitKeys().contains(pressed)) return false;
  if (!blocksMainWindow(static_cast<QWidget*>(watched)->window())) return false;
  quit();
  return true;
}

bool App::blocksMainWindow(const QWidget* window) const {
  if (!qobject_cast<const Sheet*>(window) && !qobject_cast<const QMessageBox*>(window)) return false;
  if (window->windowModality() == Qt::NonModal || !window->parentWidget()) return false;
  const QWidget* below = window->parentWidget()->window();
  return std::any_of(windows_.begin(), windows_.end(), [below](const Open& open) { return open.window == below; });
}

QWidget* App::alertWindow() const {
  // Over the window the user works in, else over the newest one.
  const auto open = windows();
  for (MainWindow* window : open)
    if (window->isActiveWindow()) return window;
  return open.empty() ? nullptr : open.back();
}

} // namespace bc::app
