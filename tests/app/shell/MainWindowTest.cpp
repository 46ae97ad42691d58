// The main window: the screen list in the style's order, the chosen screen
// made fresh, the banner and toolbar of the example and of an own store, the
// titles, the start sheet and the one alert.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include "AppTest.h"
#include "app/buy/BuyView.h"
#include "app/catalogue/PartsView.h"
#include "app/shell/App.h"
#include "app/shell/ErrorAlert.h"
#include "app/shell/ExampleBanner.h"
#include "app/shell/MainWindow.h"
#include "app/model/Model.h"
#include "app/stock/CountView.h"
#include "app/shell/ScreenList.h"
#include "app/shell/StartSheet.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/FilePanels.h"
#include "kit/base/Words.h"

using namespace bc;
using namespace bc::app;
namespace fs = std::filesystem;

namespace {

// Works the window through its own buttons, fields and list rows, and checks that window, model
// and files agree. Control runs both ways: a click in the window changes the model, and a change
// made on the model shows in the window. FilePanels::Fake takes the place of the file dialogs;
// answers are queued before the click that asks for them, and a panel that finds none counts as
// cancelled. Some checks need events run first, because the toolbar's layout and the removal of
// old screens and alerts happen later than the action that causes them.
class MainWindowTest : public test::SettingsTest {
protected:
  // The model as the program makes it: the example store of the settings folder.
  Model model;
  // Stands between model and window because each is built from the one above it, and the app is
  // destroyed before the model it was given.
  App app{model, false};
  MainWindow* window = app.newWindow();

  // isVisibleTo asks whether the widget would be seen if the window were, so the answer does not
  // depend on the window being on the screen.
  bool shown(QWidget* w) { return w->isVisibleTo(window); }
  // Gives the raw names, so that the list can be compared directly with StyleData::screens().
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    for (Screen s : window->screenList()->listed()) out.push_back(Screens::raw(s));
    return out;
  }
  // Opens the file afresh and counts its history, so the number comes from the file at that path
  // and not from the store the model has open.
  int64_t historyOf(const std::string& path) { return int64_t(Store::open(path, "x")->history().size()); }
};

TEST_F(MainWindowTest, TheExampleStoreShowsTheBannerAndAnEmptyToolbar) {
  ASSERT_TRUE(model.isExample());
  EXPECT_EQ(window->size(), MainWindow::defaultSize);
  EXPECT_EQ(window->minimumSize(), MainWindow::minimumContentSize);
  EXPECT_TRUE(shown(window->banner()));
  EXPECT_FALSE(shown(window->openButton()));
  EXPECT_FALSE(shown(window->startButton()));
  EXPECT_EQ(window->titleLabel()->text(), "Example Company");
  EXPECT_EQ(window->windowTitle(), "Example Company");

  // Opening an own store: the banner goes, the toolbar gets its two actions.
  const std::string own = makeStore("Acme.brindlecove", "Acme");
  FilePanels::Fake panels;
  // The single answer is used up by the first click. The later click on the toolbar's button finds
  // none, which makes it the cancelled panel.
  panels.answers.push_back(QString::fromStdString(own));
  QTest::mouseClick(window->banner()->openButton(), Qt::LeftButton);
  ASSERT_EQ(panels.asked.size(), 1u);
  EXPECT_EQ(panels.asked[0].kind, FilePanels::Kind::openFile);
  EXPECT_TRUE(panels.asked[0].filters.isEmpty()) << "any file can be opened";
  EXPECT_EQ(model.path(), own);
  test::pump(); // the toolbar lays its buttons out on the next turn
  EXPECT_FALSE(shown(window->banner()));
  EXPECT_TRUE(shown(window->openButton()));
  EXPECT_TRUE(shown(window->startButton()));
  EXPECT_EQ(window->openButton()->text().toStdString(), Words::t("open"));
  EXPECT_EQ(window->startButton()->text().toStdString(), Words::t("start_own"));
  EXPECT_EQ(window->titleLabel()->text(), "Acme");
  EXPECT_EQ(window->findChild<QLabel*>("windowSubtitle")->toolTip().toStdString(), own);

  // A cancelled panel changes nothing.
  QTest::mouseClick(window->openButton(), Qt::LeftButton);
  EXPECT_EQ(model.path(), own);
}

TEST_F(MainWindowTest, AStoreWithoutACompanyNameHasAnEmptyTitle) {
  const std::string path = makeStore("Nameless.brindlecove", "Nameless");
  // The row is deleted through a separate handle before the model opens the file, so the model
  // meets a store that has no company from the start.
  Store::open(path, "x")->db->exec("DELETE FROM meta WHERE key = 'company'");
  model.open(path);
  EXPECT_EQ(window->titleLabel()->text(), "");
}

TEST_F(MainWindowTest, TheListFollowsTheStyleAndAlwaysHasOneScreenChosen) {
  EXPECT_EQ(listed(), StyleData::screens());
  EXPECT_TRUE(qobject_cast<PartsView*>(window->screen())) << "the parts screen comes first";

  // Choosing a row chooses the screen, made fresh.
  QPointer<ScreenBase> before = window->screen();
  // Rows count from 0, so this relies on buy being fourth in the style's order.
  window->screenList()->setCurrentRow(3);
  EXPECT_EQ(model.screen(), Screen::buy);
  EXPECT_TRUE(qobject_cast<BuyView*>(window->screen()));
  // The test body runs no event loop, so the pending deletion has to be carried out by hand. The
  // QPointer turns null once its object is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(before) << "the screen left is gone with its state";

  // Clearing the selection keeps the screen chosen.
  window->screenList()->clearSelection();
  EXPECT_EQ(model.screen(), Screen::buy);
  // The list has to select the row again by itself, since the model's screen did not change.
  ASSERT_EQ(window->screenList()->selectedItems().size(), 1);
  EXPECT_EQ(window->screenList()->selectedItems()[0]->text().toStdString(), Words::t({"screens", "buy"}));

  // A new order shows at once.
  Style style = model.style();
  // Only parts and check trade places, so check comes first while buy keeps its row.
  std::swap(style.order[0], style.order[1]);
  model.setStyle(style);
  EXPECT_EQ(listed().front(), "check");
  EXPECT_EQ(model.screen(), Screen::buy) << "the chosen screen stays chosen";
  EXPECT_EQ(window->screenList()->selectedItems()[0]->text().toStdString(), Words::t({"screens", "buy"}));
}

TEST_F(MainWindowTest, TwoWindowsShareTheChosenScreenAndOneAlert) {
  MainWindow* second = app.newWindow();
  EXPECT_EQ(app.windows().size(), 2u);
  // The row is chosen in the second window and the result is read from the first, which shows that
  // the choice travels through the shared model.
  second->screenList()->setCurrentRow(6);
  EXPECT_EQ(model.screen(), Screen::count);
  EXPECT_TRUE(qobject_cast<CountView*>(window->screen()));

  model.setProblem("First failure");
  model.setProblem("Second failure");
  // Counts visible alerts across the whole application. One box for each window, or one for each
  // problem, would give 2.
  auto boxes = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "errorAlert" && w->isVisible()) ++n;
    return n;
  };
  EXPECT_EQ(boxes(), 1);
  QMessageBox* box = app.alert()->box();
  ASSERT_TRUE(box);
  // A newer problem replaces the text of the open alert instead of waiting behind it.
  EXPECT_EQ(box->informativeText(), "Second failure");
  // Nothing tells the app about this deletion, so the app has to notice it and drop the window
  // from its list.
  delete second;
  EXPECT_EQ(app.windows().size(), 1u);
}

TEST_F(MainWindowTest, TheAlertShowsWhatWasTypedAsTyped) {
  model.setProblem("Count: <b>12</b>");
  QMessageBox* box = app.alert()->box();
  ASSERT_TRUE(box);
  model.setProblem("Count: <i>13</i>"); // the same alert, a new message
  EXPECT_EQ(box->informativeText(), "Count: <i>13</i>");
  // A QLabel guesses the format by default and would show "<i>13</i>" as an italic 13. The labels
  // are checked after the second message, so the plain format must outlast a change of text.
  for (QLabel* label : box->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(MainWindowTest, TheAlertShowsAFailedChangeAndClearsWhenClosed) {
  EXPECT_FALSE(app.alert()->box());
  // attempt catches what the function throws and turns it into the model's problem, whose text the
  // alert then shows.
  model.attempt([] { throw SQLError("The disk is full"); });
  QMessageBox* box = app.alert()->box();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text().toStdString(), Words::t("error_title"));
  EXPECT_EQ(box->informativeText(), "The disk is full");
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->buttons()[0]->text(), "OK");

  QTest::mouseClick(box->buttons()[0], Qt::LeftButton);
  // The problem is cleared at once by the click, while the box itself goes only when deferred
  // deletions are run.
  EXPECT_FALSE(model.problem());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(app.alert()->box());

  // The next failure shows it again; Escape clears it as well.
  model.attempt([] { throw SQLError("Again"); });
  ASSERT_TRUE(app.alert()->box());
  // In a message box with one button Qt lets Escape press that button, so both ways of closing end
  // in the same place.
  QTest::keyClick(app.alert()->box(), Qt::Key_Escape);
  EXPECT_FALSE(model.problem());
}

TEST_F(MainWindowTest, AProblemFromStartUpWaitsForTheFirstWindow) {
  // Must be set before the Model is made, because the constructor picks its store. The path names
  // no file, so the start fails and leaves a problem behind.
  test::ScopedEnv store("BC_STORE", scratch.path("missing.brindlecove"));
  Model started;
  ASSERT_TRUE(started.problem());
  App second(started, false);
  // The problem is already there, but with no window the app holds the alert back; newWindow below
  // brings it up.
  EXPECT_FALSE(second.alert()->box());
  second.newWindow();
  ASSERT_TRUE(second.alert()->box());
  EXPECT_EQ(second.alert()->box()->informativeText().toStdString(), *started.problem());
}

TEST_F(MainWindowTest, TheStartSheet) {
  QTest::mouseClick(window->banner()->startButton(), Qt::LeftButton);
  auto* sheet = qobject_cast<StartSheet*>(window->startSheets()->sheet());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->width(), 440);
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

  // Disabled while either field is blank (spaces, tabs, Unicode spaces).
  struct Case {
    const char* company;
    const char* who;
    bool enabled;
  } cases[] = {{"", "", false},     {"Acme", "", false},     {"", "Ann", false},       {"  ", "Ann", false},
               {"Acme", "\t", false}, {"\u00A0", "Ann", false}, {"Acme", "Ann", true}, {" A ", " B ", true}};
  // Both fields are set in each round, so no text carries over from the round before. The no-break
  // space counts as blank, and " A " with " B " is enough to enable the button.
  for (const auto& c : cases) {
    sheet->companyField()->setText(QString::fromUtf8(c.company));
    sheet->whoField()->setText(QString::fromUtf8(c.who));
    EXPECT_EQ(sheet->saveButton()->isEnabled(), c.enabled) << c.company << "|" << c.who;
  }

  // A cancelled panel keeps the sheet open with its texts; the proposal is
  // the company without its spaces.
  FilePanels::Fake panels;
  sheet->companyField()->setText("  Acme Robotics  ");
  sheet->whoField()->setText(" Ann ");
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  ASSERT_EQ(panels.asked.size(), 1u);
  EXPECT_EQ(panels.asked[0].kind, FilePanels::Kind::saveFile);
  EXPECT_EQ(panels.asked[0].proposed, "Acme Robotics.brindlecove");
  EXPECT_TRUE(window->startSheets()->isOpen());
  EXPECT_EQ(sheet->companyField()->text(), "  Acme Robotics  ");

  // A chosen place starts the store and closes the sheet.
  const std::string at = scratch.path("Acme Robotics.brindlecove");
  // The same fake is used again, now with an answer, so this second click goes through where the
  // first was cancelled.
  panels.answers.push_back(QString::fromStdString(at));
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  EXPECT_FALSE(window->startSheets()->isOpen());
  EXPECT_EQ(model.path(), at);
  EXPECT_FALSE(model.isExample());
  EXPECT_EQ(model.store()->company(), "Acme Robotics");
  // The name was typed as " Ann " and is saved without its spaces.
  EXPECT_EQ(UISettings::load().who, "Ann");
  EXPECT_FALSE(shown(window->banner()));
}

TEST_F(MainWindowTest, TheProposedFileNameIsSafeAndTheCompanyKeepsItsName) {
  struct Case {
    const char* typed;
    // The spaces at the ends go, and each /, < and > becomes a dash while & stays. So "<b>Lab</b>"
    // turns into "-b-Lab--b-", with two dashes where < and / meet. The text ".." gives the name
    // "file".
    const char* proposed;
    const char* company;
  } cases[] = {{"A/V Lab", "A-V Lab.brindlecove", "A/V Lab"},
               {" Fox & Hound <b>Lab</b> ", "Fox & Hound -b-Lab--b-.brindlecove", "Fox & Hound <b>Lab</b>"},
               {"..", "file.brindlecove", ".."}};
  for (const auto& c : cases) {
    test::pump(); // the toolbar lays its buttons out on the next turn
    // The first round starts from the example store, where the button is on the banner. Later
    // rounds have an own store open and find it on the toolbar.
    QTest::mouseClick(shown(window->banner()) ? window->banner()->startButton() : window->startButton(),
                      Qt::LeftButton);
    auto* sheet = qobject_cast<StartSheet*>(window->startSheets()->sheet());
    ASSERT_TRUE(sheet) << c.typed;
    sheet->companyField()->setText(QString::fromUtf8(c.typed));
    sheet->whoField()->setText("Ann");
    // Made anew in each round, so asked starts empty and must hold exactly one panel after the
    // click.
    FilePanels::Fake panels;
    const std::string at = scratch.path(c.proposed);
    // The proposed name is also the one answered, so the round shows that a store can be created
    // under it.
    panels.answers.push_back(QString::fromStdString(at));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_EQ(panels.asked.size(), 1u) << c.typed;
    EXPECT_EQ(panels.asked[0].proposed.toStdString(), c.proposed);
    EXPECT_EQ(model.problem(), std::nullopt) << c.typed;
    EXPECT_EQ(model.path(), at);
    EXPECT_EQ(model.store()->company(), c.company);
  }
}

TEST_F(MainWindowTest, StartingOverAnExistingFileClosesTheSheetAndShowsTheRefusal) {
  const std::string existing = makeStore("Taken.brindlecove", "Taken");
  const auto before = historyOf(existing);
  QTest::mouseClick(window->banner()->startButton(), Qt::LeftButton);
  auto* sheet = qobject_cast<StartSheet*>(window->startSheets()->sheet());
  ASSERT_TRUE(sheet);
  sheet->companyField()->setText("Taken");
  sheet->whoField()->setText("Ann");
  FilePanels::Fake panels;
  // The panel hands back a file that exists, so the refusal has to come from the model.
  panels.answers.push_back(QString::fromStdString(existing));
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  EXPECT_FALSE(window->startSheets()->isOpen());
  EXPECT_EQ(model.problem(), Words::t("error_exists"));
  ASSERT_TRUE(app.alert()->box());
  EXPECT_TRUE(model.isExample());
  // An equal count shows that the refused start added nothing to the other store's history.
  EXPECT_EQ(historyOf(existing), before);
}

TEST_F(MainWindowTest, ReturnInTheStartSheetDoesNotSave) {
  QTest::mouseClick(window->banner()->startButton(), Qt::LeftButton);
  auto* sheet = qobject_cast<StartSheet*>(window->startSheets()->sheet());
  ASSERT_TRUE(sheet);
  sheet->companyField()->setText("Acme");
  sheet->whoField()->setText("Ann");
  FilePanels::Fake panels;
  // Return in a dialog's field normally presses the default button. Both fields are filled, so a
  // disabled button cannot be the reason that nothing is saved.
  QTest::keyClick(sheet->whoField(), Qt::Key_Return);
  EXPECT_TRUE(panels.asked.empty());
  EXPECT_TRUE(window->startSheets()->isOpen());
}

} // namespace
