#pragma once
// The base of every screen and settings tab. The screen builds its widgets
// once in its constructor; refresh() re-reads its lists from the store and
// updates those widgets in place. A burst of changes (several attempts in
// one event, a store replaced and counted) gives one refresh, on the next
// turn of the event loop. The main window calls start() when the user
// chooses the screen: one refresh at once, then shown(), where launch hooks
// (BC_PART, BC_SCAN, ...) run; a later show event (the window restored, a
// tab shown again) runs neither.

#include <QWidget>
#include <optional>
#include <string>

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
  // Whether a refresh is queued.
  bool refreshPending() const { return pending_; }

  // A launch hook: the environment variable's value when set and not empty.
  static std::optional<std::string> hook(const char* name);
  // The widget or one inside it has the keyboard focus: the user may be
  // typing there, so a refresh leaves its text alone.
  static bool isEditing(const QWidget* widget);
  // Sets a field's text unless the user is typing in it.
  static void setTextUnlessEditing(QLineEdit* field, const QString& text);
  // Takes every item out of a layout (nested layouts included). Their
  // widgets are hidden now and deleted later, so a click handler of a row
  // being replaced may still finish.
  static void clearLayout(QLayout* layout);

protected:
  // Re-reads what the screen lists. Reads for display swallow errors.
  virtual void refresh() = 0;
  // Runs once when the screen is chosen, after the first refresh.
  virtual void shown() {}
  // Queues one refresh for the next turn of the event loop.
  void scheduleRefresh();

private:
  Model& model_;
  bool pending_ = false;
};

} // namespace bc::app
