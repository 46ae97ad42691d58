// Light and dark changed while the windows are open: every text of the main
// window's screens and of the settings window's tabs then shows the colours
// of a window made after the change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>

#include "AppTest.h"
#include "app/model/Model.h"
#include "app/model/Screen.h"
#include "app/shell/App.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SettingsWindow.h"
#include "kit/store/Settings.h"
#include "seed/Seed.h"

using namespace bc;
using namespace bc::app;

namespace {

// The colours one widget draws its texts and grounds in, by its place in
// the window's tree of widgets.
struct InkOf {
  std::string where;
  std::string colours; // "#rrggbb" of each role,, in the order of the roles below
};

void collectInks(QWidget* widget, const std::string& where, std::vector<InkOf>& out) {
  static constexpr QPalette::ColorRole roles[] = {QPalette::WindowText, QPalette::Text,   QPalette::ButtonText,
                                                  QPalette::Window,     QPalette::Base,   QPalette::Button,
                                                  QPalette::PlaceholderText, QPalette::Highlight};
  InkOf ink{where, {}};
  const QPalette p = widget->palette();
  for (auto group : {QPalette::Active, QPalette::Disabled})
    for (auto role : roles) ink.colours += p.color(group, role).name(QColor::HexArgb).toStdString() + " ";
  out.push_back(std::move(ink));
  int i = 0;
  for (QObject* child : widget->children())
    if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
      collectInks(w, where + "/" + w->metaObject()->className() + "#" + std::to_string(i++), out);
}

std::vector<InkOf> inksOf(QWidget* window) {
  std::vector<InkOf> out;
  collectInks(window, window->metaObject()->className(), out);
  return out;
}

class AppearanceChange : public test::SettingsTest {
protected:
  QPalette saved = QApplication::palette();
  std::string path = scratch.path("Seeded.brindlecove");
  Model model{test::seededStore(path), path};
  ~AppearanceChange() override { QApplication::setPalette(saved); }

  void setAppearance(const std::string& appearance) {
    Style style = model.style();
    style.appearance = appearance;
    model.setStyle(style);
    test::pump();
  }

  // The two windows of an app, showing a screen and a settings tab.
  struct Windows {
    std::unique_ptr<App> app;
    MainWindow* main;
    SettingsWindow* settings;
  };
  Windows open(Screen screen, const std::string& tab) {
    Windows w{std::make_unique<App>(model, false), nullptr, nullptr};
    model.setScreen(screen);
    w.main = w.app->newWindow();
    w.settings = w.app->showSettings();
    w.settings->showTab(tab);
    test::pump();
    return w;
  }
};

TEST_F(AppearanceChange, EveryTextFollowsAChangeMadeWhileTheWindowsAreOpen) {
  const auto tabs = SettingsWindow::tabNames();
  const auto screens = model.screens();
  for (size_t i = 0; i < std::max(tabs.size(), screens.size()); ++i) {
    const Screen screen = screens[i % screens.size()];
    const std::string tab = tabs[i % tabs.size()];
    for (const char* to : {"dark", "light"}) {
      setAppearance(std::string(to) == "dark" ? "light" : "dark");
      Windows lived = open(screen, tab);
      setAppearance(to);
      const auto mainInks = inksOf(lived.main), settingsInks = inksOf(lived.settings);
      lived.app.reset();
      test::pump();
      Windows fresh = open(screen, tab);
      const auto freshMain = inksOf(fresh.main), freshSettings = inksOf(fresh.settings);
      const std::string at = Screens::raw(screen) + ", " + tab + ", to " + to;
      for (const auto& [before, after] : {std::pair{&mainInks, &freshMain}, std::pair{&settingsInks, &freshSettings}}) {
        ASSERT_EQ(before->size(), after->size()) << at;
        for (size_t k = 0; k < before->size(); ++k) {
          ASSERT_EQ((*before)[k].where, (*after)[k].where) << at;
          EXPECT_EQ((*before)[k].colours, (*after)[k].colours) << at << ": " << (*before)[k].where;
        }
      }
    }
  }
}

} // namespace
