#pragma once
// A picker that shows its chosen entry shortened with "…" when it is drawn
// narrower than the entry (in a small window), with the whole entry as its
// tooltip. Its menu is as wide as its widest entry (the platform's menu
// measures them), so every entry shows whole there. A place path loses its middle, so the last place still
// shows: "Workshop › … › Drawer 4".
//
//   picker->setElideMode(Qt::ElideMiddle);   // place paths; names lose their end
//   picker->setShorten([](int index, const QFontMetrics& m, int room) { ... });
//                                            // entries that say themselves what goes first

#include <QComboBox>
#include <functional>

class QFontMetrics;
class QPainter;
class QStyleOptionComboBox;

namespace bc::app {

class ElidingCombo : public QComboBox {
  Q_OBJECT

public:
  explicit ElidingCombo(QWidget* parent = nullptr);

  void setElideMode(Qt::TextElideMode mode);
  Qt::TextElideMode elideMode() const { return mode_; }
  // The chosen entry (by its index) as it is drawn in room pixels, instead
  // of the entry shortened by the elide mode; none: the elide mode.
  using Shorten = std::function<QString(int index, const QFontMetrics& metrics, int room)>;
  void setShorten(Shorten shorten);
  // The chosen entry as it is drawn now: whole, or shortened.
  QString shownText() const;
  // Draws the picker as it is now with another painter: a list of many rows
  // draws its pickers this way and makes a real one only for the row edited.
  void drawOn(QPainter& painter) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

private:
  QString elided(const QStyleOptionComboBox& option) const;

  Qt::TextElideMode mode_ = Qt::ElideRight;
  Shorten shorten_;
};

} // namespace bc::app
