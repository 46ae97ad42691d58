#pragma once
// One-line text fields drawn in the cells of a grid table's field columns
// (Column::field). A list of hundreds of lines, each with a field, made the
// screen slow to show and to leave; so the view paints each cell's field as
// a line edit would, and makes the real line edit only for the line being
// edited: a click on the field (the cursor goes where the click was), or
// the keyboard focus reaching the cell (Tab, Backtab, up and down; its text
// is selected then, as Tab selects a field's text). The line edit goes again
// once the focus leaves it for anything but its own menu or another window.
//
// The line edit lies over its cell as an index widget: it moves with the
// rows, goes with its row, and keeps its text and focus while its row only
// changes; a changed row shows its text in it unless it has the focus.
// GridTable puts it on the columns that have a field; a screen names the
// field's text and connects the real field in the column (Column::field,
// Column::editField).

#include <QFont>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <vector>

class QAbstractItemView;
class QLineEdit;

namespace bc::app {

class RowTableBase;

class CellFields : public QStyledItemDelegate {
  Q_OBJECT

public:
  // The fields of the row table's field columns in the view.
  CellFields(QAbstractItemView* view, RowTableBase* rows);

  bool isField(int column) const;
  // The height of a field, as a line edit's.
  int fieldHeight() const;
  // Where the field of a cell lies in the view's viewport; empty for a cell
  // without one.
  QRect fieldRect(const QModelIndex& index) const;
  // The real field of a cell while its line is edited, else null.
  QLineEdit* editor(const QModelIndex& index) const;
  // Makes the real field of a cell (as a click or the focus does), gives it
  // the focus for this reason, and returns it.
  QLineEdit* edit(const QModelIndex& index, Qt::FocusReason reason);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The field of a cell whose rectangle is cell: at the leading edge,
  // centred in its height.
  QRect placed(const QRect& cell, int column) const;
  // The look field, showing this text at this size.
  QLineEdit* dressedLook(const QString& text, const QSize& size) const;
  // Back to drawing: the real field of this cell goes.
  void drop(const QModelIndex& index);
  // A changed row's text in the real fields that do not have the focus.
  void showChanged(const QModelIndex& from, const QModelIndex& to);

  QAbstractItemView* view_;
  QObject* viewport_; // kept from the start, as in CellButtons
  RowTableBase* rows_;
  std::vector<int> columns_;
  QLineEdit* look_; // hidden: draws every cell
  QPersistentModelIndex pressed_; // a click given on to a field just made
  // Pictures of the look field by text, for the size, pixel ratio,
  // palette, style, alignment and font they were drawn at.
  struct Pictured {
    QSize size;
    qreal ratio = 0;
    qint64 palette = 0;
    const QStyle* style = nullptr;
    int align = 0;
    QFont font;
    bool operator==(const Pictured&) const = default;
  };
  mutable Pictured pictured_;
  mutable QHash<QString, QPixmap> pictures_;
};

} // namespace bc::app
