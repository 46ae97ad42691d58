// A double click on an action button runs its action once: the platform
// delivers it as press, release, press, double click, release.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "app/widgets/ActionButton.h"

using namespace bc::app;

namespace {

void send(QWidget* w, QEvent::Type type) {
  const QPointF at = QRectF(w->rect()).center();
  QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

TEST(ActionButton, ADoubleClickRunsTheActionOnce) {
  ActionButton button("Remove");
  button.resize(100, 30);
  QSignalSpy clicks(&button, &QPushButton::clicked);

  // As the window system delivers it.
  send(&button, QEvent::MouseButtonPress);
  send(&button, QEvent::MouseButtonRelease);
  send(&button, QEvent::MouseButtonPress);
  send(&button, QEvent::MouseButtonDblClick);
  send(&button, QEvent::MouseButtonRelease);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_FALSE(button.isDown());

  // As the test library delivers it.
  clicks.clear();
  QTest::mouseDClick(&button, Qt::LeftButton);
  EXPECT_LE(clicks.count(), 1);

  // Two separate clicks are two actions.
  clicks.clear();
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 2);
}

TEST(ActionButton, ADoubleClickOnAButtonThatClearsItsRowActsOnceOnTheRowItWasFor) {
  // The fault this guards against: a "remove" whose first click removes row
  // 0, after which the second click would remove what moved up into row 0.
  std::vector<std::string> rows{"R1", "R2", "R3"};
  ActionButton remove("Remove");
  remove.resize(100, 30);
  QObject::connect(&remove, &QPushButton::clicked, [&] { rows.erase(rows.begin()); });
  send(&remove, QEvent::MouseButtonPress);
  send(&remove, QEvent::MouseButtonRelease);
  send(&remove, QEvent::MouseButtonPress);
  send(&remove, QEvent::MouseButtonDblClick);
  send(&remove, QEvent::MouseButtonRelease);
  EXPECT_EQ(rows, (std::vector<std::string>{"R2", "R3"}));
}

TEST(ActionButton, NeverTheDefaultButtonOfADialog) {
  ActionButton button("Save");
  EXPECT_FALSE(button.autoDefault());
  EXPECT_FALSE(button.isDefault());
}

} // namespace
