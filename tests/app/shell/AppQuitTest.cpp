// The program ends: closing the last main window or Quit ends the event
// loop with status 0 and takes the settings window with it, and Ctrl+Q
// quits over a sheet or an alert too, saving nothing; Ctrl+W closes the
// settings window as it closes a main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "AppTest.h"
#include "app/model/Model.h"
#include "app/catalogue/PartSheet.h"
#include "app/catalogue/PartsView.h"
#include "app/shell/App.h"
#include "app/shell/ErrorAlert.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SettingsWindow.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/SheetHost.h"
#include "kit/base/Words.h"

using namespace bc;
using namespace bc::app;

namespace {

// What the event loop returned, or the watchdog's 99 when it kept running
// 2 s after the last step.
constexpr int stillRunning = 99;

class AppQuitTest : public test::SettingsTest {
protected:
  void SetUp() override { App::setUpApplication(); }
  void TearDown() override { QApplication::setQuitOnLastWindowClosed(true); }

  // Runs the steps one event-loop turn apart, then waits up to 2 s for the
  // loop to end; returns what exec() returned.
  static int run(std::vector<std::function<void()>> steps) {
    auto* timer = new QTimer;
    size_t next = 0;
    QObject::connect(timer, &QTimer::timeout, timer, [&] {
      if (next < steps.size()) {
        steps[next++]();
        return;
      }
      timer->stop();
      QTimer::singleShot(2000, timer, [] { QCoreApplication::exit(stillRunning); });
    });
    timer->start(10);
    const int status = QApplication::exec();
    delete timer;
    return status;
  }

  static QAction* menuAction(MainWindow* window, const char* key) {
    for (QAction* menu : window->menuBar()->actions())
      for (QAction* action : menu->menu()->actions())
        if (action->text().toStdString() == Words::t(key)) return action;
    return nullptr;
  }
};

TEST_F(AppQuitTest, ClosingTheLastOfTwoMainWindowsEndsTheProgram) {
  Model model;
  App app(model);
  MainWindow* first = app.newWindow();
  MainWindow* second = app.newWindow();
  bool oneLeftRan = false;
  const int status = run({
      [&] { first->close(); },
      [&] {
        // One closed: the program goes on with the other.
        EXPECT_EQ(app.windows().size(), 1u);
        oneLeftRan = true;
        second->close();
      },
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(oneLeftRan) << "the first window alone ended the program";
  EXPECT_TRUE(app.windows().empty());
}

TEST_F(AppQuitTest, QuitWithTheSettingsWindowOpenEndsTheProgramAndClosesIt) {
  Model model;
  App app(model);
  MainWindow* window = app.newWindow();
  SettingsWindow* settings = app.showSettings();
  QAction* quit = menuAction(window, "menu_quit");
  ASSERT_TRUE(quit);
  const int status = run({[&] { quit->trigger(); }});
  EXPECT_EQ(status, 0);
  ASSERT_EQ(app.settings(), settings);
  EXPECT_FALSE(settings->isVisible());
}

TEST_F(AppQuitTest, TheLastMainWindowTakesTheSettingsWindowWithIt) {
  Model model;
  App app(model);
  MainWindow* window = app.newWindow();
  SettingsWindow* settings = app.showSettings();
  bool settingsAloneRan = false;
  const int status = run({
      [&] { settings->close(); },
      [&] {
        // Closing the settings window never ends the program.
        settingsAloneRan = true;
        app.showSettings();
      },
      [&] { menuAction(window, "menu_close_window")->trigger(); },
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(settingsAloneRan);
  EXPECT_FALSE(settings->isVisible());
}

TEST_F(AppQuitTest, CtrlQQuitsOverASheetOrAnAlertAndNothingIsWritten) {
  const std::string path = makeStore("Acme.brindlecove", "Acme");
  test::ScopedEnv store("BC_STORE", path);
  const size_t before = Store::open(path, "x")->history().size();
  for (bool sheetOpen : {true, false}) {
    SCOPED_TRACE(sheetOpen ? "a part sheet" : "the error alert");
    Model model;
    App app(model);
    MainWindow* window = app.newWindow();
    QPointer<QWidget> over;
    const int status = run({
        [&] {
          if (sheetOpen) {
            auto* parts = qobject_cast<PartsView*>(window->screen());
            ASSERT_TRUE(parts);
            parts->addButton()->click();
            auto* sheet = qobject_cast<PartSheet*>(parts->sheets()->sheet());
            ASSERT_TRUE(sheet);
            sheet->textField("name")->setText("Never saved");
            over = sheet;
          } else {
            model.setProblem("Something failed");
            over = app.alert()->box();
          }
        },
        [&] {
          ASSERT_TRUE(over);
          QApplication::setActiveWindow(over);
          QWidget* focus = over->focusWidget() ? over->focusWidget() : over.data();
          QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
        },
    });
    EXPECT_EQ(status, 0) << "Ctrl+Q ended the program";
    EXPECT_TRUE(app.windows().empty());
  }
  EXPECT_EQ(Store::open(path, "x")->history().size(), before);
  EXPECT_TRUE(Store::open(path, "x")->partsList("").empty());
}

TEST_F(AppQuitTest, CtrlWClosesTheSettingsWindow) {
  Model model;
  App app(model, false);
  app.newWindow();
  SettingsWindow* settings = app.showSettings();
  QApplication::setActiveWindow(settings);
  ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
  QTest::keyClick(settings, Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(settings->isVisible());
  EXPECT_EQ(app.windows().size(), 1u) << "the main window stays";
}

} // namespace
