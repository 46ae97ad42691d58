/*
 * Turns the environment into Options, sets up the windows, and lets timers take the picture and
 * end the event loop with status 0, or 1 if the file cannot be written. arrange() needs a main
 * window to exist already, and its timers fire only once the event loop runs, so it is called
 * between the two. save() is the last step on either path, with scrollSheets() before it when
 * scrolling was asked for.
 */
#include "app/shell/Shot.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "app/shell/App.h"
#include "app/shell/Appearance.h"
#include "app/shell/MainWindow.h"
#include "app/model/Model.h"
#include "app/shell/SettingsWindow.h"
#include "kit/base/Number.h"
#include "kit/base/Text.h"

namespace bc::app::Shot {

namespace {

// An unset variable and an empty one both come back as "", so callers test only for empty. The
// null check matters because a std::string cannot be built from a null pointer.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// "min", "WxH" or nothing: the size to give the main window.
std::optional<QSize> sizeOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (text == "min") return MainWindow::minimumContentSize;
  // "800x600" splits into "800" and "600" and gives QSize(800, 600). "800", "800x600x2" and
  // "ax600" give nothing, and the window keeps the size it has.
  auto parts = Text::split(text, 'x');
  if (parts.size() != 2) return std::nullopt;
  auto w = Number::readInteger(parts[0]), h = Number::readInteger(parts[1]);
  if (!w || !h) return std::nullopt;
  return QSize(int(*w), int(*h));
}

void save(QWidget* window, const std::string& path) {
  // The window as drawn, with the sheets and alerts open over it painted
  // where they stand.
  QPixmap picture = window->grab();
  {
    // The inner block ends the painter before the pixmap is written to the file.
    QPainter painter(&picture);
    for (QWidget* top : QApplication::topLevelWidgets()) {
      // Skips the window itself, hidden widgets and top-level windows without a parent, such as
      // other main windows; the next line drops those that belong to a different window.
      if (top == window || !top->isVisible() || top->parentWidget() == nullptr || top->window() == window) continue;
      if (top->parentWidget()->window() != window) continue;
      // Without a window manager there is no frame: a plain border stands in.
      const QRect at(top->geometry().topLeft() - window->geometry().topLeft(), top->size());
      // The rectangle is in the window's own coordinates: a sheet at (180, 90) over a window at
      // (100, 50) is painted at (80, 40).
      painter.fillRect(at, top->palette().color(QPalette::Window));
      painter.drawPixmap(at.topLeft(), top->grab());
      painter.setPen(top->palette().color(QPalette::Mid));
      // A one-pixel pen draws on the right and bottom edges too, so a 440-wide rectangle would
      // cover 441 pixels without the adjustment.
      painter.drawRect(at.adjusted(0, 0, -1, -1));
    }
  }
  if (!picture.save(QString::fromStdString(path), "PNG")) {
    std::fprintf(stderr, "brindlecove: could not write %s\n", path.c_str());
    QCoreApplication::exit(1);
    return;
  }
  QCoreApplication::exit(0);
}

// Scrolls the sheets open over window down by px, or to their end; without
// a sheet, the window's own pages.
void scrollSheets(QWidget* window, const std::string& scroll) {
  // "end" does not read as a number, so px stays empty and stands for the maximum below. Other
  // unreadable text scrolls nothing, but the picture is still taken.
  const auto px = Number::readInteger(scroll);
  if (scroll != "end" && !px) return;
  auto scrollAll = [&](QWidget* top) {
    for (QScrollArea* area : top->findChildren<QScrollArea*>()) {
      QScrollBar* bar = area->verticalScrollBar();
      // The bar keeps the value within its range: 5000 on a bar with a maximum of 900 stops at
      // 900.
      bar->setValue(px ? int(*px) : bar->maximum());
    }
  };
  // A visible sheet counts even if it has nothing to scroll; the window's pages behind it then
  // stay where they are.
  bool sheet = false;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == window || !top->isVisible() || !top->parentWidget() || top->parentWidget()->window() != window) continue;
    sheet = true;
    scrollAll(top);
  }
  if (!sheet) scrollAll(window);
}

} // namespace

std::optional<Options> fromEnvironment() {
  Options options;
  options.path = env("BC_SHOT");
  if (options.path.empty()) return std::nullopt;
  options.size = env("BC_SHOT_SIZE");
  options.appearance = env("BC_SHOT_APPEARANCE");
  options.settingsTab = env("BC_SHOT_SETTINGS");
  options.sheet = env("BC_SHOT_SHEET");
  options.scroll = env("BC_SHOT_SCROLL");
  // Zero is accepted; a negative or unreadable delay leaves the default of 600.
  if (auto delay = Number::readInteger(env("BC_SHOT_DELAY")); delay && *delay >= 0) options.delay = int(*delay);
  return options;
}

void arrange(App& app, const Options& options) {
  if (!options.appearance.empty()) {
    // For this run only: the model's style, and so "ui.json", stay as they are.
    Style style = app.model().style();
    style.appearance = options.appearance;
    Appearance::apply(style);
  }
  auto windows = app.windows();
  if (windows.empty()) return;
  MainWindow* main = windows.front();
  main->move(0, 0);
  if (auto size = sizeOf(options.size)) main->resize(*size);

  if (options.sheet == "start") main->startOwn();
  QWidget* target = main;
  if (!options.settingsTab.empty()) {
    SettingsWindow* settings = app.showSettings();
    settings->move(0, 0);
    if (!settings->showTab(options.settingsTab))
      std::fprintf(stderr, "brindlecove: no settings tab %s\n", options.settingsTab.c_str());
    target = settings;
  }
  // The caller's options may be gone when the timers fire: main() keeps them only for its if
  // statement, before exec() starts. The lambdas therefore hold copies.
  const std::string path = options.path;
  const std::string scroll = options.scroll;
  // With target as the timer's context, the callback is dropped if that window is destroyed first.
  QTimer::singleShot(options.delay, target, [target, path, scroll] {
    if (scroll.empty()) {
      save(target, path);
      return;
    }
    scrollSheets(target, scroll);
    // The second timer returns to the event loop, so the scrolled pages can settle before they are
    // grabbed.
    QTimer::singleShot(100, target, [target, path] { save(target, path); });
  });
}

} // namespace bc::app::Shot
