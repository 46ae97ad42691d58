// The one-line label for long texts: whole at the width it asks for, cut
// with "…" below it, the whole text as its tooltip.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <cmath>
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

// The label's heights are QLabel's for the text it shows, whatever texts
// came before it in the same label (it keeps the heights of one line).
TEST(ElidedLabel, IsAsTallAsAPlainLabelWithItsText) {
  QWidget window;
  auto* label = ElidedLabel::inCell(Qt::ElideRight, &window);
  auto* plain = new QLabel(&window);
  plain->setTextFormat(Qt::PlainText);
  window.show();
  label->resize(1000, 100); // every text shown whole
  const char* texts[] = {"Resistor 10k", "", "i", "Two\nlines", "Ω µ ± ×", "電解コンデンサ", "🙂 smile", "Resistor 10k", ""};
  auto compare = [&](const char* step) {
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(step) + ": " + text);
      label->setFullText(QString::fromUtf8(text));
      plain->setText(label->text());
      EXPECT_EQ(label->text(), label->fullText());
      EXPECT_EQ(label->sizeHint().height(), plain->sizeHint().height());
      EXPECT_EQ(label->minimumSizeHint().height(), plain->minimumSizeHint().height());
    }
  };
  bc::test::sameLooksInTurn(label, plain, Qt::AlignLeft, compare);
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

// Labels in different fonts showing the same texts, one after the other:
// each asks for its text's exact width in its own font, also once its font
// changes.
TEST(ElidedLabel, AsksForItsTextsWidthInItsOwnFont) {
  QWidget window;
  auto* small = ElidedLabel::inCell(Qt::ElideRight, &window);
  auto* large = ElidedLabel::inCell(Qt::ElideRight, &window);
  QFont larger = small->font();
  larger.setPointSizeF(larger.pointSizeF() * 2);
  large->setFont(larger);
  window.show();
  auto exact = [](const QLabel* l, const QString& t) {
    return int(std::ceil(QFontMetricsF(l->font()).horizontalAdvance(t)));
  };
  const char* texts[] = {"Resistor 10k", "AV Wa To", "Resistor 10k", "Ω µ ±", "i", "Resistor 10k"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const QString t = QString::fromUtf8(text);
    small->setFullText(t);
    large->setFullText(t);
    EXPECT_EQ(small->sizeHint().width(), exact(small, t));
    EXPECT_EQ(large->sizeHint().width(), exact(large, t));
    EXPECT_LT(small->sizeHint().width(), large->sizeHint().width());
  }
  small->setFont(larger);
  EXPECT_EQ(small->sizeHint().width(), large->sizeHint().width()) << "the same text, now in the same font";
}

} // namespace
