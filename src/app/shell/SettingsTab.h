#pragma once
// A tab of the settings window. Each time the tab is shown (not when its
// window comes back from being minimised) it runs its appear step, which
// may fill its fields from the files and the store, and reads everything it
// lists again, like a screen after a change.

#include <QShowEvent>

#include "app/widgets/ScreenBase.h"

namespace bc::app {

class SettingsTab : public ScreenBase {
  Q_OBJECT

public:
  using ScreenBase::ScreenBase;

protected:
  // Fills the fields that take their value each time the tab is shown.
  virtual void appear() {}

  void showEvent(QShowEvent* event) override {
    ScreenBase::showEvent(event);
    if (event->spontaneous()) return;
    appear();
    refresh();
  }
};

} // namespace bc::app
