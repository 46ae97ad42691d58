#pragma once
// A label whose text wraps at word boundaries, measured once per text and
// look: a layout asks a label its height for the same width again and
// again while it lays a page out, every screen made anew asks its labels
// the same, and a plain label lays its whole text out for every question.
// The size hints are kept as RepeatLabel keeps them; the heights for a
// width are kept the same way, for all such labels, by the text and what
// else they depend on (font, margins, indent, alignment, frame, format); a
// change of style forgets them.

#include "app/widgets/RepeatLabel.h"

namespace bc::app {

class WrapLabel : public RepeatLabel {
  Q_OBJECT

public:
  explicit WrapLabel(QWidget* parent = nullptr);

  int heightForWidth(int width) const override;

protected:
  void changeEvent(QEvent* event) override;
};

} // namespace bc::app
