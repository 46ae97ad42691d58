#include "app/shell/App.h"

#include <QApplication>

#include "app/shell/Appearance.h"
#include "app/shell/ErrorAlert.h"
#include "app/shell/MainWindow.h"
#include "app/model/Model.h"
#include "app/shell/SettingsWindow.h"

namespace bc::app {

App::App(Model& model, bool quitWithLastWindow, QObject* parent)
    : QObject(parent), model_(model), quitWithLastWindow_(quitWithLastWindow) {
  Appearance::captureSystem();
  Appearance::apply(model_.style());
  connect(&model_, &Model::styleChanged, this, [this] { Appearance::apply(model_.style()); });
  alert_ = new ErrorAlert(model_, [this] { return alertWindow(); }, this);
}

App::~App() {
  delete settings_.data();
  for (auto& window : windows_) delete window.data();
}

MainWindow* App::newWindow() {
  auto* window = new MainWindow(model_);
  windows_.emplace_back(window);
  connect(window, &MainWindow::newWindowWanted, this, &App::newWindow);
  connect(window, &MainWindow::settingsWanted, this, &App::showSettings);
  connect(window, &QObject::destroyed, this, [this] {
    if (quitWithLastWindow_ && windows().empty()) QCoreApplication::quit();
  });
  window->show();
  // A problem from start-up waits for the first window.
  alert_->sync();
  return window;
}

std::vector<MainWindow*> App::windows() const {
  std::vector<MainWindow*> out;
  for (const auto& window : windows_)
    if (window) out.push_back(window.data());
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

QWidget* App::alertWindow() const {
  // Over the window the user works in, else over the newest one.
  const auto open = windows();
  for (MainWindow* window : open)
    if (window->isActiveWindow()) return window;
  return open.empty() ? nullptr : open.back();
}

} // namespace bc::app
