#pragma once
// Links drawn in the cells of a grid table's link columns (Column::link):
// the title in the link colour, underlined, shortened with "…" where the
// column is given less room than it needs, with the title and the address
// in the tooltip. A click on the title, or Space or Return while its cell
// is the current one and the view has the focus, opens the address through
// Opener, which opens web addresses only. A row without an address shows
// nothing and is passed over.

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <vector>

class QAbstractItemView;

namespace bc::app {

class RowTableBase;

class CellLinks : public QStyledItemDelegate {
  Q_OBJECT

public:
  CellLinks(QAbstractItemView* view, RowTableBase* rows);

  bool isLink(int column) const;
  // The gap the grid leaves after every column but the last.
  void setGap(int gap) { gap_ = gap; }
  // The font of a link: the view's, underlined.
  QFont linkFont() const;
  // Where a cell's title is drawn in the view's viewport (its leading part,
  // as wide as the title shown); empty for a cell without a link.
  QRect linkRect(const QModelIndex& index) const;
  // The title as drawn now: whole, or shortened.
  QString shownTitle(const QModelIndex& index) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void open(const QModelIndex& index);

  QAbstractItemView* view_;
  QObject* viewport_; // kept from the start, as in CellButtons
  RowTableBase* rows_;
  std::vector<int> columns_;
  int gap_ = 0;
  QPersistentModelIndex down_; // pressed by the mouse, not yet let go
};

} // namespace bc::app
