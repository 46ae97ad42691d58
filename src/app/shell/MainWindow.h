#pragma once
// One main window: the screen list on the left; on the right the example
// banner (while the example store is open and no other machine's store is
// used) above the chosen screen. The toolbar shows the store's company and
// the open file, and, for an own store, "Open…" and "Start own store"; the
// banner offers the same two while the example is open.

#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include "app/widgets/ScreenBase.h"

class QLabel;
class QToolBar;

namespace bc::app {

class ActionButton;
class ElidedLabel;
class ExampleBanner;
class Model;
class ScreenList;
class SheetHost;

class MainWindow : public QMainWindow {
  Q_OBJECT

public:
  explicit MainWindow(Model& model, QWidget* parent = nullptr);

  static constexpr QSize defaultSize{1180, 720};
  static constexpr QSize minimumContentSize{860, 520};
  // The keys of Quit: the platform's, or Ctrl+Q where it names none.
  static QList<QKeySequence> quitKeys();

  // The company of the open store; the word "app" when it cannot be read.
  QString title() const;
  ScreenList* screenList() const { return list_; }
  ExampleBanner* banner() const { return banner_; }
  ScreenBase* screen() const { return screen_.data(); }
  QToolBar* toolBar() const { return toolbar_; }
  // The toolbar's own "Open…" and "Start own store" buttons.
  ActionButton* openButton() const { return open_; }
  ActionButton* startButton() const { return start_; }
  QLabel* titleLabel() const;
  SheetHost* startSheets() const { return starting_; }

  // Asks for a file and opens it as the store.
  void openPanel();
  // Shows the start sheet.
  void startOwn();

Q_SIGNALS:
  void newWindowWanted();
  void settingsWanted();
  void quitWanted();

protected:
  void changeEvent(QEvent* event) override;

private:
  void buildMenu();
  void updateIcons();
  void showScreen();
  void updateTitles();
  void updateExample();

  Model& model_;
  ScreenList* list_;
  ExampleBanner* banner_;
  QWidget* detail_;
  QPointer<ScreenBase> screen_;
  QToolBar* toolbar_;
  QLabel* title_;
  ElidedLabel* subtitle_;
  ActionButton* open_;
  ActionButton* start_;
  QAction* openAction_;
  QAction* startAction_;
  SheetHost* starting_;
};

} // namespace bc::app
