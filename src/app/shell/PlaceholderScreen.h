#pragma once
// What the main window shows for a screen that is not built yet: the
// screen's name, and nothing else.

#include "app/model/Screen.h"
#include "app/widgets/ScreenBase.h"

class QLabel;

namespace bc::app {

class PlaceholderScreen : public ScreenBase {
  Q_OBJECT

public:
  PlaceholderScreen(Model& model, Screen screen, QWidget* parent = nullptr);
  Screen screen() const { return screen_; }

protected:
  // There is nothing to read; the name is fixed.
  void refresh() override {}

private:
  Screen screen_;
};

} // namespace bc::app
