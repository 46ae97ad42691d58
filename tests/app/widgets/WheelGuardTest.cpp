// The wheel guard: a picker, a spin box or a slider never changes on the
// mouse wheel, focused or not, never takes the focus from it, and leaves the
// notch to what contains it; a scroll bar still scrolls.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "AppTest.h"
#include "app/widgets/WheelGuard.h"

using namespace bc;
using namespace bc::app;

namespace {

TEST(WheelGuard, ControlsThatAWheelWouldChangeStayAsTheyAre) {
  WheelGuard::install();
  QScrollArea page;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  auto* picker = new QComboBox;
  picker->addItems({"cut tape of 100", "reel of 5000", "tray of 250"});
  auto* spin = new QSpinBox;
  spin->setValue(5);
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setRange(0, 10);
  slider->setValue(5);
  auto* bar = new QScrollBar(Qt::Vertical);
  bar->setRange(0, 100);
  bar->setValue(50);
  auto* field = new QLineEdit;
  for (QWidget* w : std::initializer_list<QWidget*>{picker, spin, slider, bar, field}) column->addWidget(w);
  page.setWidget(content);
  page.show();
  QSignalSpy picked(picker, &QComboBox::activated);

  for (QWidget* guarded : std::initializer_list<QWidget*>{picker, spin, slider}) {
    SCOPED_TRACE(guarded->metaObject()->className());
    EXPECT_TRUE(WheelGuard::guards(guarded));
    // Qt gives the wheel's focus before any filter sees the notch.
    EXPECT_NE(guarded->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << "the wheel gives no focus";
    EXPECT_EQ(guarded->focusPolicy() & Qt::StrongFocus, Qt::StrongFocus) << "Tab and a click still do";
    for (bool focused : {false, true}) {
      if (focused) guarded->setFocus();
      EXPECT_EQ(test::turnWheel(guarded), 0) << (focused ? "focused" : "not focused");
    }
  }
  EXPECT_EQ(picker->currentIndex(), 0);
  EXPECT_EQ(picked.count(), 0) << "no choice reported";
  EXPECT_EQ(spin->value(), 5);
  EXPECT_EQ(slider->value(), 5);

  EXPECT_FALSE(WheelGuard::guards(bar));
  EXPECT_FALSE(WheelGuard::guards(field));
  EXPECT_GT(test::turnWheel(bar), 0) << "a scroll bar is what the wheel is for";
  EXPECT_NE(bar->value(), 50);
}

} // namespace
