#pragma once
// One re-read per burst of changes, for everything that shows what the store
// holds: screens, sheets, sections, boxes and settings tabs.
//
// How a screen uses it: you rarely make one. ScreenBase, Sheet, Section and
// SettingsTab each own one that calls their refresh(): build your widgets
// once in the constructor and update them in refresh(). The rules it keeps:
//   - several changes in one turn of the event loop (attempts, a store
//     replaced) give one refresh, on the next turn;
//   - a widget that is not visible (a closed window, a tab not chosen) reads
//     nothing; it refreshes once when it is shown again;
//   - a widget never read refreshes when it is first shown (or on the next
//     turn of the event loop when it is on screen already).
// To follow another signal too (the style, a setting of the window), call
// refresher().follow(sender, &Sender::signal). To re-read at once, now().
// A refresh must not rebuild the field that has focus: update texts in place
// (setTextUnlessEditing), or keep rows by id (KeyedRows, RowTable).
//
// A widget that hides itself (a box with nothing to show) never sees its own
// show; let its owner's refresh() call the box's refresh instead.

#include <QObject>
#include <functional>

class QLineEdit;
class QWidget;

namespace bc::app {

class Model;

class Refresher : public QObject {
  Q_OBJECT

public:
  // Calls refresh once per burst of Model::versionChanged and
  // Model::storeChanged while owner is visible.
  Refresher(Model& model, QWidget* owner, std::function<void()> refresh);

  // Queues one refresh (dropped while the owner is hidden: it refreshes when
  // shown). Several calls before the next turn of the event loop make one.
  void schedule();
  // Refreshes at once, visible or not; a queued refresh is dropped.
  void now();
  // A refresh is queued or waits for the owner to be shown.
  bool pending() const { return stale_; }
  // How many refreshes have run (for tests).
  int count() const { return count_; }

  // Runs first, then a refresh, each time the owner is shown (not when its
  // window comes back from being minimised): the settings tabs' appear step.
  void onEveryShow(std::function<void()> first) { everyShow_ = std::move(first); }

  // Also refreshes after each emission of sender's signal.
  template <typename Sender, typename Signal>
  void follow(const Sender* sender, Signal signal) {
    connect(sender, signal, this, &Refresher::schedule);
  }

  // The widget or one inside it has the keyboard focus: the user may be
  // typing there, so a refresh leaves its text alone.
  static bool isEditing(const QWidget* widget);
  // Sets a field's text unless the user is typing in it or it says that already.
  static void setTextUnlessEditing(QLineEdit* field, const QString& text);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void fire();

  QWidget* owner_;
  std::function<void()> refresh_;
  std::function<void()> everyShow_;
  bool queued_ = false;
  bool stale_ = true; // never read, or changed since the last refresh
  int count_ = 0;
};

} // namespace bc::app
