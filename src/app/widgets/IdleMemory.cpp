#include "app/widgets/IdleMemory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "kit/base/Memory.h"

namespace bc::app::IdleMemory {

namespace {

// Long enough that keys typed in a row, each a search, keep what the last
// search freed for the next one; short enough that a pause gives it back.
int delay = 1000;
int count = 0;

} // namespace

void afterWork() {
  static QPointer<QTimer> timer; // goes with the application
  if (!timer) {
    if (!QCoreApplication::instance()) return;
    timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [] {
      Memory::giveBack();
      ++count;
    });
  }
  timer->start(delay);
}

void setDelay(int milliseconds) { delay = milliseconds; }

int givenBack() { return count; }

} // namespace bc::app::IdleMemory
