// The one-line label for long texts: whole at the width it asks for, cut
// with "…" below it, the whole text as its tooltip.
#include <gtest/gtest.h>

#include <memory>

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

namespace {

TEST(ElidedLabel, MarkupShowsAsTypedAndALeastWidthIsKept) {
  auto* label = ElidedLabel::inCell();
  std::unique_ptr<QLabel> owner(label);
  label->setText("<b>Amp</b> kit, the long one"); // as setFullText
  EXPECT_EQ(label->fullText(), "<b>Amp</b> kit, the long one");
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_NE(label->toolTip(), label->fullText()) << "a tooltip that looks like markup is escaped";
  EXPECT_TRUE(label->toolTip().contains("&lt;b&gt;Amp"));
  EXPECT_EQ(label->minimumSizeHint().width(), 0);
  label->setLeast(40);
  EXPECT_EQ(label->minimumSizeHint().width(), 40);
  label->setText("i");
  EXPECT_EQ(label->minimumSizeHint().width(), label->sizeHint().width()) << "a shorter text: its own width";
}

} // namespace
