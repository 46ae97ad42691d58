#pragma once
// Makes the view of a screen in its default state, given nothing but the
// shared model. The main window makes a new one each time a screen is
// chosen, so a screen's typed texts and selections last only while it stays
// chosen.

#include "app/model/Screen.h"

class QWidget;

namespace bc::app {

class Model;
class ScreenBase;

namespace ScreenFactory {

ScreenBase* make(Screen screen, Model& model, QWidget* parent = nullptr);

} // namespace ScreenFactory

} // namespace bc::app
