// The real file dialogs (no stand-in): each starts in the user's home
// folder, whatever folder the program was started in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include "AppTest.h"
#include "app/widgets/FilePanels.h"

using namespace bc;
using namespace bc::app;

namespace {

TEST(FilePanelsDialog, EachPanelStartsInTheHomeFolder) {
  test::Scratch scratch;
  QDir(scratch.dir.path()).mkpath("home");
  QDir(scratch.dir.path()).mkpath("work");
  const QString home = QString::fromStdString(scratch.path("home"));
  test::ScopedEnv homeVar("HOME", home.toStdString());
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(scratch.path("work"))));

  struct Case {
    const char* name;
    std::function<std::optional<QString>()> open;
    QString chosen; // what the dialog holds as chosen when it opens, if anything
  } cases[] = {
      {"open", [] { return FilePanels::openFile(nullptr); }, QString()},
      {"save", [] { return FilePanels::saveFile(nullptr, "Acme.brindlecove"); }, home + "/Acme.brindlecove"},
      {"folder", [] { return FilePanels::chooseFolder(nullptr, "Choose"); }, home},
  };
  for (const auto& c : cases) {
    QString folder, chosen;
    bool seen = false;
    // The dialog runs its own loop: it is looked at, then cancelled, from there.
    QTimer::singleShot(0, [&] {
      QFileDialog* dialog = nullptr;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible()) dialog = d;
      if (!dialog) return;
      seen = true;
      folder = dialog->directory().absolutePath();
      chosen = dialog->selectedFiles().value(0);
      dialog->reject();
    });
    EXPECT_FALSE(c.open()) << c.name << ": cancelled";
    ASSERT_TRUE(seen) << c.name;
    EXPECT_EQ(folder.toStdString(), home.toStdString()) << c.name;
    EXPECT_EQ(chosen.toStdString(), c.chosen.toStdString()) << c.name;
  }
  QDir::setCurrent(before);
}

TEST(FilePanelsDialog, ASaveOfOneTypeOffersOnlyItAndAddsItsExtension) {
  QStringList filters;
  QString suffix;
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible()) {
        filters = d->nameFilters();
        suffix = d->defaultSuffix();
        d->reject();
      }
  });
  EXPECT_FALSE(FilePanels::saveFile(nullptr, "Labels A4.pdf", FilePanels::pdfFiles()));
  EXPECT_EQ(filters, FilePanels::pdfFiles());
  EXPECT_EQ(suffix, "pdf");
}

} // namespace
