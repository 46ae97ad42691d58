#pragma once
// A tab of the settings window. Each time the tab is shown (the window
// opened, the tab chosen; not when the window comes back from being
// minimised) it runs its appear step, which may fill its fields from the
// files and the store, and then refreshes. While the tab is hidden, or its
// window closed, it reads nothing.

#include "app/widgets/ScreenBase.h"

namespace bc::app {

class SettingsTab : public ScreenBase {
  Q_OBJECT

public:
  explicit SettingsTab(Model& model, QWidget* parent = nullptr) : ScreenBase(model, parent) {
    refresher().onEveryShow([this] { appear(); });
  }

protected:
  // Fills the fields that take their value each time the tab is shown.
  virtual void appear() {}
};

} // namespace bc::app
