/*
 * Draws link titles in table cells and turns clicks and keys on them into opened addresses.
 * Drawing, hit testing, the hand cursor and the tooltip share the rectangle of the shortened
 * title, so the blank rest of a cell does not react. The filter watches two objects: the viewport
 * for mouse and tooltip events, the view for keys. A click is carried from press to release in
 * down_, and both the click and key paths end in open().
 */
#include "app/widgets/CellLinks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <algorithm>

#include "app/widgets/Opener.h"
#include "app/widgets/RowTable.h"
#include "app/widgets/Texts.h"

namespace bc::app {

CellLinks::CellLinks(QAbstractItemView* view, RowTableBase* rows)
    : QStyledItemDelegate(view), view_(view), viewport_(view->viewport()), rows_(rows) {
  columns_ = rows->drawColumns(&RowTableBase::Shape::link, view, this);
  // Without tracking, Qt reports moves only while a button is held, and the hand cursor would not
  // follow a hovering pointer.
  view->viewport()->setMouseTracking(true);
  view->viewport()->installEventFilter(this);
  view->installEventFilter(this);
}

bool CellLinks::isLink(int column) const {
  return std::find(columns_.begin(), columns_.end(), column) != columns_.end();
}

QFont CellLinks::linkFont() const {
  QFont f = view_->font();
  f.setUnderline(true);
  return f;
}

// An empty result stands for "no link here"; linkRect and paint rely on it to skip such cells.
QString CellLinks::shownTitle(const QModelIndex& index) const {
  if (!index.isValid() || !isLink(index.column()) || !rows_->hasControl(index.row(), index.column())) return {};
  const QString title = index.data(Qt::DisplayRole).toString();
  const QFontMetrics metrics(linkFont());
  // Less the gap the grid leaves after every column but the last.
  int width = view_->visualRect(index).width();
  // With a gap of 8, a cell 120 wide leaves 112 for the title, while the last column uses all 120.
  // A cell narrower than the gap is clamped to 0 below.
  if (index.column() + 1 < rows_->columnCount()) width -= gap_;
  return metrics.elidedText(title, Qt::ElideRight, std::max(width, 0));
}

QRect CellLinks::linkRect(const QModelIndex& index) const {
  const QString shown = shownTitle(index);
  if (shown.isEmpty()) return {};
  const QRect cell = view_->visualRect(index);
  const QFontMetrics metrics(linkFont());
  // Centred in height: a 16 high line in a 30 high cell starts 7 below its top. It is laid out
  // from the left, then mirrored within the cell for right-to-left layouts.
  const QRect at(cell.left(), cell.top() + (cell.height() - metrics.height()) / 2, metrics.horizontalAdvance(shown),
                 metrics.height());
  return QStyle::visualRect(view_->layoutDirection(), cell, at);
}

void CellLinks::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QString shown = shownTitle(index);
  if (shown.isEmpty()) return;
  const QRect at = linkRect(index);
  painter->save();
  painter->setFont(linkFont());
  painter->setPen(option.palette.color(QPalette::Link));
  painter->drawText(at, Qt::AlignLeading | Qt::AlignVCenter, shown);
  painter->restore();
  if (view_->hasFocus() && index == view_->currentIndex()) {
    // The focus mark a link button shows.
    QStyleOptionFocusRect mark;
    mark.initFrom(view_);
    // Reached by the keyboard or not, as a focused link button shows it.
    mark.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    // Two pixels wider on each side and one above and below, so a 50 by 16 title gets a 54 by 18
    // mark.
    mark.rect = at.adjusted(-2, -1, 2, 1);
    mark.backgroundColor = option.palette.color(QPalette::Window);
    view_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &mark, painter, view_);
  }
}

void CellLinks::open(const QModelIndex& index) {
  if (const auto address = rows_->linkAt(index.row(), index.column())) Opener::openAddress(*address);
}

bool CellLinks::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport_) {
    switch (event->type()) {
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      const bool over = linkRect(view_->indexAt(at)).contains(at);
      // WA_SetCursor records whether the hand is already set, so the cursor changes only when the
      // pointer enters or leaves a title.
      if (over && !view_->viewport()->testAttribute(Qt::WA_SetCursor))
        view_->viewport()->setCursor(Qt::PointingHandCursor);
      else if (!over && view_->viewport()->testAttribute(Qt::WA_SetCursor))
        view_->viewport()->unsetCursor();
      return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      const QModelIndex index = view_->indexAt(at);
      // Off any cell the index is invalid and its rectangle empty, so the press goes on to the
      // view.
      if (mouse->button() != Qt::LeftButton || !linkRect(index).contains(at)) return false;
      // A double click opens the page once: its first click did, and the
      // release after its second press opens nothing.
      down_ = event->type() == QEvent::MouseButtonPress ? QPersistentModelIndex(index) : QPersistentModelIndex();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !down_.isValid()) return false;
      const QModelIndex pressed = down_;
      // Cleared before opening, so one press opens at most once. The persistent index follows its
      // row if rows move meanwhile, and turns invalid if the row goes.
      down_ = QPersistentModelIndex();
      const QPoint at = mouse->position().toPoint();
      // Letting go outside the pressed title cancels the click, but the release is still consumed,
      // as its press was.
      if (view_->indexAt(at) == pressed && linkRect(pressed).contains(at)) open(pressed);
      return true;
    }
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(event);
      const QModelIndex index = view_->indexAt(help->pos());
      const QRect at = linkRect(index);
      if (!at.contains(help->pos())) return false;
      const auto address = rows_->linkAt(index.row(), index.column());
      QString tip = index.data(Qt::DisplayRole).toString();
      if (address) tip += QLatin1Char('\n') + address->toDisplayString();
      QToolTip::showText(help->globalPos(), Texts::plainTip(tip), view_->viewport(), at);
      return true;
    }
    default:
      return false;
    }
  }
  if (watched == view_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool pressKey = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const QModelIndex current = view_->currentIndex();
    // The keypad's Enter carries KeypadModifier, so that one is let through; other modifiers and
    // repeats from a held key leave the event to the view.
    if (!pressKey || key->isAutoRepeat() || (key->modifiers() & ~Qt::KeypadModifier) || !current.isValid() ||
        !isLink(current.column()) || !rows_->hasControl(current.row(), current.column()))
      return false;
    open(current);
    return true;
  }
  return false;
}

} // namespace bc::app
