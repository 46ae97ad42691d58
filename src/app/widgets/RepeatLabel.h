#pragma once
// A plain label whose size hints are kept per text, for the labels of long
// lists and pages: the same few texts over and over, while a plain label
// lays its text out again at every change of text. The hints
// are QLabel's own, kept for all such labels by what they depend on (font,
// margins, alignment, wrapping, format); a change of style forgets them.

#include <QLabel>

namespace bc::app {

class RepeatLabel : public QLabel {
  Q_OBJECT

public:
  explicit RepeatLabel(QWidget* parent = nullptr) : QLabel(parent) {}

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void changeEvent(QEvent* event) override;

private:
  struct Hints {
    QSize hint, least;
  };
  Hints hints() const;
};

} // namespace bc::app
