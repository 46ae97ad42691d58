// The label whose hints are kept per text: the hints are always those of a
// plain label with the same text and look, whatever texts it or another
// such label showed before.
#include <gtest/gtest.h>

#include <QLabel>

#include "AppTest.h"
#include "app/widgets/RepeatLabel.h"

using namespace bc::app;

namespace {

TEST(RepeatLabel, HintsAreAPlainLabelsForTheSameTextAndLook) {
  QWidget window;
  auto* label = new RepeatLabel(&window);
  auto* other = new RepeatLabel(&window); // shares what is kept, in its own font
  auto* plain = new QLabel(&window);
  for (QLabel* l : {static_cast<QLabel*>(label), static_cast<QLabel*>(other), plain}) l->setTextFormat(Qt::PlainText);
  window.show();
  const char* texts[] = {"280", "14 m", "", "280", "2.5 metre", "Ω µ ±", "電解コンデンサ", "Two\nlines", "14 m"};
  auto compare = [&](const char* step) {
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(step) + ": " + text);
      for (QLabel* l : {static_cast<QLabel*>(label), static_cast<QLabel*>(other), plain})
        l->setText(QString::fromUtf8(text));
      EXPECT_EQ(label->sizeHint(), plain->sizeHint());
      EXPECT_EQ(label->minimumSizeHint(), plain->minimumSizeHint());
    }
  };
  bc::test::sameLooksInTurn(label, plain, Qt::AlignRight, compare, [&] {
    // The other label still in the smaller font: its own hints.
    for (const char* text : texts) {
      other->setText(QString::fromUtf8(text));
      QLabel small;
      small.setTextFormat(Qt::PlainText);
      small.setText("x"); // as the other had a text before (empty, a fresh label is wider)
      small.setText(other->text());
      EXPECT_EQ(other->sizeHint(), small.sizeHint()) << text;
    }
  });
  label->setWordWrap(true);
  plain->setWordWrap(true);
  compare("wrapped");
}

} // namespace
