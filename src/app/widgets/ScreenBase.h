#pragma once
// The base of every screen (and of the settings tabs).
//
// How a screen uses it: derive, build the widgets once in the constructor,
// and re-read the store's lists in refresh(), updating the widgets in place
// (RowTable, KeyedRows and the pickers apply only what changed). The main
// window calls start() when the user chooses the screen: one refresh at
// once, then shown(), where launch hooks (BC_PART, BC_SCAN, ...) run. After
// that the screen's Refresher calls refresh() once per burst of changes
// while the screen is visible, and once when it is shown again after
// changes made while it was hidden. A change is one model().attempt(...).
//
//   class VendorsView : public ScreenBase {
//   public:
//     explicit VendorsView(Model& model, QWidget* parent = nullptr);
//   protected:
//     void refresh() override;   // rows_->setRows(read the vendors)
//   };

#include <QWidget>
#include <optional>
#include <string>

#include "app/widgets/Refresher.h"

class QLayout;
class QLineEdit;

namespace bc::app {

class Model;

class ScreenBase : public QWidget {
  Q_OBJECT

public:
  explicit ScreenBase(Model& model, QWidget* parent = nullptr);

  Model& model() const { return model_; }
  // The first refresh and the launch hooks of a screen just chosen.
  void start();
  // Whether a refresh is queued or waits for the screen to be shown.
  bool refreshPending() const { return refresher_->pending(); }
  Refresher& refresher() const { return *refresher_; }

  // A launch hook: the environment variable's value when set and not empty.
  static std::optional<std::string> hook(const char* name);
  // See Refresher: whether the user may be typing in the widget, and a
  // field's text set unless so.
  static bool isEditing(const QWidget* widget) { return Refresher::isEditing(widget); }
  static void setTextUnlessEditing(QLineEdit* field, const QString& text) {
    Refresher::setTextUnlessEditing(field, text);
  }
  // Takes every item out of a layout (nested layouts included). Their
  // widgets are hidden now and deleted later, so a click handler of a row
  // being replaced may still finish. Rows the user edits belong in
  // KeyedRows instead, which keeps them.
  static void clearLayout(QLayout* layout);

protected:
  // Re-reads what the screen lists. Reads for display swallow errors.
  virtual void refresh() = 0;
  // Runs once when the screen is chosen, after the first refresh.
  virtual void shown() {}
  // Queues one refresh for the next turn of the event loop.
  void scheduleRefresh() { refresher_->schedule(); }

private:
  Model& model_;
  Refresher* refresher_;
};

} // namespace bc::app
