// The program: one model, one main window on it, the event loop. The
// program ends, with status 0, when its last main window closes or on Quit.

#include <QApplication>

#include "app/shell/App.h"
#include "app/model/Model.h"
#include "app/shell/Shot.h"
#include "kit/base/Memory.h"

int main(int argc, char** argv) {
  // Lists of a large store allocate and free tens of megabytes on every
  // read (the parts screen reads on every keystroke of its search).
  bc::Memory::tuneAllocator();
  QApplication application(argc, argv);
  bc::app::App::setUpApplication();

  bc::app::Model model;
  bc::app::App app(model);
  app.newWindow();
  if (auto shot = bc::app::Shot::fromEnvironment()) bc::app::Shot::arrange(app, *shot);
  return QApplication::exec();
}
