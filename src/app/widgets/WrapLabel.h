#pragma once
// A label whose text wraps at word boundaries, with its height for a width
// remembered: a layout asks a label its height for the same width again
// and again while it lays a page out, and a plain label lays its whole
// text out anew for every question.

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QString>
#include <array>

namespace bc::app {

class WrapLabel : public QLabel {
  Q_OBJECT

public:
  explicit WrapLabel(QWidget* parent = nullptr);

  int heightForWidth(int width) const override;

private:
  // What the remembered heights were measured with; a change to any of it
  // forgets them.
  struct Measure {
    QString text;
    QFont font;
    QMargins contents;
    int margin = 0;
    int indent = 0;
    Qt::Alignment align;
    int frame = 0;
    Qt::TextFormat format = Qt::AutoText;
    bool operator==(const Measure&) const = default;
  };
  struct Height {
    int width = -1;
    int height = 0;
  };
  Measure current() const;

  mutable Measure measured_;
  mutable std::array<Height, 2> heights_; // the last two widths asked about
  mutable size_t next_ = 0;
};

} // namespace bc::app
