#pragma once
// Push buttons drawn in the cells of a row table's button columns: the view
// paints a small button with the cell's text in each row it shows, and no
// widget is made per row, so a list of any length costs only the rows on
// screen. A button is pressed by a click on it, or by Space or Return while
// its cell is the view's current cell and the view has the keyboard focus;
// a double click presses it once, as ActionButton does. Up and down go from
// button to button (or a drawn field, CellFields); Tab comes in at the first
// button. The focus put in the view by anything but the user's keys or click
// finds no button current, so Space and Return press nothing. A focused
// button reached by the keyboard shows the focus mark a real one shows.
//
// RowTableBase::setUp (and GridTable) put it on the columns that have a
// button; a screen only names the button's text and what it does in the
// column (Column::button, Column::press).

#include <QFont>
#include <QPersistentModelIndex>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>
#include <vector>

class QAbstractItemView;
class QStyleOptionButton;

namespace bc::app {

class RowTableBase;

class CellButtons : public QStyledItemDelegate {
  Q_OBJECT

public:
  // The buttons of the row table's button columns in the view.
  CellButtons(QAbstractItemView* view, RowTableBase* rows);

  // The font of a button in the platform's small control size.
  static QFont smallFont();
  // The size of a small button with this text, in the view's style.
  QSize buttonSize(const QString& text) const;
  // Where the button of a cell lies in the view's viewport; empty for a
  // cell without one.
  QRect buttonRect(const QModelIndex& index) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool isButton(int column) const;
  // Whether the table has field, picker or link columns too: then the view
  // chooses the cell the focus comes in at.
  bool hasFields() const;
  // The button of a cell whose rectangle is cell: at the leading edge,
  // centred in its height.
  QRect placed(const QRect& cell, const QString& text) const;
  void press(const QModelIndex& index);
  bool isControl(const QModelIndex& index) const;
  // Keeps the current cell on a button while the keys go from button to button.
  void toButton(const QModelIndex& current, const QModelIndex& before);

  QAbstractItemView* view_;
  // The view's viewport, kept from the start: the filter also sees the
  // events of a view already being destroyed, whose own members must not
  // be called then.
  QObject* viewport_;
  RowTableBase* rows_;
  std::vector<int> columns_;
  QPersistentModelIndex down_; // pressed by the mouse, not yet let go
  // The last size measured, with what it was measured for: a column's
  // buttons mostly share one text, and each painted button is placed by it.
  struct Sized {
    QString text;
    QFont font;
    const QStyle* style = nullptr;
    QSize size;
  };
  mutable Sized sized_;
};

} // namespace bc::app
