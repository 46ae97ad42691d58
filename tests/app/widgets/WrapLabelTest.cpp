// The wrapping label that remembers its heights: the height for a width is
// always a plain wrapping label's, whatever it or another such label was
// asked before and however its text, font, margins or indent changed in
// between.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>

#include "AppTest.h"
#include "app/widgets/Ui.h"
#include "app/widgets/WrapLabel.h"

using namespace bc::app;

namespace {

TEST(WrapLabel, HeightForAWidthIsAPlainWrappingLabels) {
  QWidget window;
  auto* label = new WrapLabel(&window);
  auto* plain = new QLabel(&window);
  // Another such label that keeps the look it was made with, beside a
  // plain label of that look: what the first one learns must not leak.
  auto* other = new WrapLabel(&window);
  auto* otherPlain = new QLabel(&window);
  for (QLabel* l : {plain, otherPlain}) l->setWordWrap(true);
  for (QLabel* l : {static_cast<QLabel*>(label), plain, static_cast<QLabel*>(other), otherPlain})
    l->setTextFormat(Qt::PlainText);
  window.show();
  const char* texts[] = {
      "What is wanted and not yet ordered, summed per part and rounded up to whole packs, one box per vendor.",
      "",
      "short",
      "Ω µ ± 電解コンデンサ with a long tail of words that wraps more than once at narrow widths",
      "Two\nlines",
      "What is wanted and not yet ordered, summed per part and rounded up to whole packs, one box per vendor.",
  };
  // Widths asked again and in turn, as a layout does, so remembered heights
  // are given back and a third width pushes the oldest out.
  const int widths[] = {400, 120, 400, 120, 60, 400, 800, 120};
  auto compare = [&](const char* look) {
    for (const char* text : texts) {
      for (QLabel* l : {static_cast<QLabel*>(label), plain, static_cast<QLabel*>(other), otherPlain})
        l->setText(QString::fromUtf8(text));
      for (int width : widths) {
        EXPECT_EQ(label->heightForWidth(width), plain->heightForWidth(width)) << look << ": " << text << " at " << width;
        EXPECT_EQ(other->heightForWidth(width), otherPlain->heightForWidth(width))
            << "beside " << look << ": " << text << " at " << width;
      }
    }
  };
  bc::test::sameLooksInTurn(label, plain, Qt::AlignLeft, compare);
  // With an indent, the side it lies on and a frame count too.
  for (QLabel* l : {static_cast<QLabel*>(label), plain}) l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  compare("centred");
  for (QLabel* l : {static_cast<QLabel*>(label), plain}) {
    l->setIndent(-1);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setLineWidth(3);
  }
  compare("framed");
  // A label made afresh and given the same look in the same steps.
  {
    auto* fresh = new WrapLabel(&window);
    fresh->setTextFormat(Qt::PlainText);
    fresh->setFont(label->font());
    fresh->setMargin(5);
    fresh->setContentsMargins(1, 2, 3, 4);
    fresh->setIndent(-1);
    fresh->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    fresh->setFrameStyle(QFrame::Box | QFrame::Plain);
    fresh->setLineWidth(3);
    fresh->setText(QString::fromUtf8(texts[0]));
    plain->setText(fresh->text());
    fresh->show();
    for (int width : widths) EXPECT_EQ(fresh->heightForWidth(width), plain->heightForWidth(width)) << "fresh " << width;
  }
  // A rich text, then a picture and back to text: measured as any label.
  for (QLabel* l : {static_cast<QLabel*>(label), plain}) {
    l->setTextFormat(Qt::RichText);
    l->setText("<b>bold</b> and plain words that wrap at a narrow width");
  }
  for (int width : widths) EXPECT_EQ(label->heightForWidth(width), plain->heightForWidth(width)) << "rich " << width;
  QPixmap picture(30, 70);
  picture.fill(Qt::red);
  for (QLabel* l : {static_cast<QLabel*>(label), plain}) l->setPixmap(picture);
  for (int width : widths) EXPECT_EQ(label->heightForWidth(width), plain->heightForWidth(width)) << "picture " << width;
  for (QLabel* l : {static_cast<QLabel*>(label), plain}) l->setText("plain words again, and wrapped");
  for (int width : widths) EXPECT_EQ(label->heightForWidth(width), plain->heightForWidth(width)) << "again " << width;
}

TEST(WrapLabel, WrappedLabelsOfAPageAreThem) {
  QWidget page;
  EXPECT_NE(qobject_cast<WrapLabel*>(Ui::note("a note", &page)), nullptr);
  EXPECT_NE(qobject_cast<WrapLabel*>(Ui::label("wraps", &page, Styles::Tone::primary, Styles::Font::body, true)), nullptr);
  EXPECT_EQ(qobject_cast<WrapLabel*>(Ui::label("one line", &page)), nullptr);
}

} // namespace
