#pragma once
// Pickers drawn in the cells of a grid table's picker columns
// (Column::choices). A buy list of thousands of lines, each with a picker,
// cannot have a widget per line; so the view paints each cell's picker as
// a picker would look (through one hidden picker), and makes the real one
// only for the line being edited: a click on the drawn picker (which opens
// its list, as on a picker) or the keyboard focus reaching the cell. The
// real picker goes again once the focus leaves it for anything but its
// own list or another window. A row with no entries shows its column's
// text instead.
//
// The real picker is no index widget: it follows its row by key, so a reset
// of the rows (a refresh from another window) keeps it, with its list open,
// where its row is now; when its row goes, the view has handed the focus
// on before (GridTable). A choice reports at once (Column::pick); a
// refresh only shows the new value, never reports.

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVariant>
#include <vector>

#include "app/widgets/IdCombo.h"

class QAbstractItemView;

namespace bc::app {

class RowTableBase;
struct Choices;

class CellPickers : public QStyledItemDelegate {
  Q_OBJECT

public:
  CellPickers(QAbstractItemView* view, RowTableBase* rows);

  bool isPicker(int column) const;
  // The height of a picker.
  int pickerHeight() const;
  // Where the picker of a cell lies in the view's viewport; empty for a
  // cell without one (no entries).
  QRect pickerRect(const QModelIndex& index) const;
  // The real picker while a line is edited, else null; and its cell.
  IdCombo* editor() const { return editor_; }
  QModelIndex editedIndex() const;
  // Makes the real picker of a cell (dropping any other), gives it the
  // focus for this reason and returns it; null for a cell without entries.
  IdCombo* edit(const QModelIndex& index, Qt::FocusReason reason);
  // Back to drawing.
  void drop();
  // The real picker placed on its cell again, after the rows or the
  // columns moved.
  void place();
  // The chosen entry of a cell as drawn now, shortened to fit.
  QString drawnText(const QModelIndex& index) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QRect placed(const QRect& cell, int column) const;
  // The hidden picker that draws every cell.
  IdCombo* look() const;
  // The hidden picker showing a cell's chosen entry at this size.
  IdCombo* dressedLook(const QModelIndex& index, const QSize& size) const;
  // A row's entries and chosen one into a picker.
  static void fill(IdCombo* picker, const Choices& choices);
  // The edited row found again by its key, after a reset.
  void findKey();
  void showChanged(const QModelIndex& from, const QModelIndex& to);

  QAbstractItemView* view_;
  QObject* viewport_; // kept from the start, as in CellButtons
  RowTableBase* rows_;
  std::vector<int> columns_;
  QPointer<IdCombo> editor_;
  QPersistentModelIndex edited_; // the editor's cell, while its row stays
  QVariant editedKey_;           // and its row's key, across a reset
  int editedColumn_ = -1;
};

} // namespace bc::app
