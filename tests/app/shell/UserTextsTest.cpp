// Names a user typed that look like markup or hold an "&", shown on every
// screen and in the part sheet: every label shows them as plain text, and
// no button takes a keyboard shortcut from them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QTextDocument>

#include "AppTest.h"
#include "app/model/Model.h"
#include "app/model/Screen.h"
#include "app/shell/App.h"
#include "app/shell/MainWindow.h"
#include "kit/stock/Kits.h"
#include "seed/Seed.h"

using namespace bc;
using namespace bc::app;

namespace {

// The labels drawn as markup and the buttons with a shortcut, in the
// window and in the sheets open over it (its children too).
std::vector<std::string> textsNotAsTyped(QWidget* window) {
  std::vector<std::string> found;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    if (auto* label = qobject_cast<QLabel*>(w);
        label && label->textFormat() != Qt::PlainText && Qt::mightBeRichText(label->text()))
      found.push_back("markup: " + label->text().toStdString());
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && !QKeySequence::mnemonic(button->text()).isEmpty())
      found.push_back("shortcut: " + button->text().toStdString());
  }
  return found;
}

class UserTexts : public test::SettingsTest {
protected:
  std::string path = scratch.path("Seeded.brindlecove");
  std::shared_ptr<Store> store = test::seededStore(path);
  const std::string part = "<i>LED</i> green & bright";

  void SetUp() override {
    store->renameCompany("<b>Acme</b> & Sons");
    const int64_t led = *store->partID("LED green 0805");
    store->updatePart(led, {{"name", part}});
    for (const VendorRow& v : store->vendorList())
      store->updateVendor(v.id, {{"name", "R&D <b>" + v.name + "</b>"}, {"site", std::string("r&d.example")}});
    for (const PlaceRow& p : store->placesTree()) store->renamePlace(p.id, "<u>" + p.name + "</u>", std::nullopt);
    Kits::addLine(*store, Kits::addKit(*store, "<b>Amp</b>"), led, 1);
  }
};

TEST_F(UserTexts, EveryScreenAndThePartSheetShowThemAsTyped) {
  test::ScopedEnv sheet("BC_PART", part);
  Model model{store, path};
  App app{model, false};
  MainWindow* window = app.newWindow();
  window->resize(MainWindow::defaultSize);
  for (Screen screen : model.screens()) {
    model.setScreen(screen);
    for (int i = 0; i < 4; ++i) test::pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the screen before, and its sheet
    const auto found = textsNotAsTyped(window);
    std::string all;
    for (const auto& f : found) all += "\n  " + f;
    EXPECT_TRUE(found.empty()) << Screens::raw(screen) << all;
  }
}

} // namespace
