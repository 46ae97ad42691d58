// The one-line label for long texts: whole at the width it asks for, cut
// with "…" below it, the whole text as its tooltip.
#include <gtest/gtest.h>

#include "AppTest.h"
#include "app/widgets/ElidedLabel.h"

using namespace bc::app;

namespace {

TEST(ElidedLabel, ShowsItsWholeTextAtTheWidthItAsksFor) {
  QWidget window;
  auto* label = new ElidedLabel(&window, Qt::ElideRight);
  window.show();
  for (const char* text : {"VM-R10K", "Capacitor 1u, not in this order", "Workshop › Shelf A › Drawer 4", "i", ""}) {
    label->setFullText(QString::fromUtf8(text));
    label->resize(label->sizeHint());
    bc::test::pump();
    EXPECT_EQ(label->text(), QString::fromUtf8(text));
    EXPECT_EQ(label->toolTip(), QString::fromUtf8(text));
    if (label->width() < 20) continue; // too narrow for "…" itself
    label->resize(label->sizeHint().width() - 3, label->height());
    bc::test::pump();
    EXPECT_TRUE(label->text().endsWith(QString::fromUtf8("…"))) << text;
  }
}

} // namespace
