#include "app/widgets/GridTable.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/widgets/CellButtons.h"
#include "app/widgets/CellFields.h"
#include "app/widgets/RowTable.h"
#include "app/widgets/Styles.h"

namespace bc::app {

namespace {

// A text cell as a label in a grid shows it: the text alone, aligned in
// the cell as the column says (the gap after it left out) and centred in
// its height, in the column's font and tone (the window's text colour for
// the primary tone), no margin. A text is cut short only where it would
// run past the gap too.
class GridText : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void setGap(int gap) { gap_ = gap; }
  // The column given less room than its widest text: its texts are cut
  // short before the gap, not past it.
  void setShortened(int column) { shortened_ = column; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    QFont font = option.font;
    if (const QVariant f = index.data(Qt::FontRole); f.isValid()) font = f.value<QFont>();
    QColor colour = option.palette.color(QPalette::WindowText);
    if (const QVariant brush = index.data(Qt::ForegroundRole); brush.canConvert<QBrush>())
      colour = brush.value<QBrush>().color();
    int align = Qt::AlignLeading;
    if (const QVariant a = index.data(Qt::TextAlignmentRole); a.isValid()) align = a.toInt() & Qt::AlignHorizontal_Mask;
    QRect area = option.rect;
    if (index.column() + 1 < index.model()->columnCount()) area.setWidth(std::max(0, area.width() - gap_));
    area = QStyle::visualRect(option.direction, option.rect, area);
    const QFontMetrics metrics(font);
    // Every text fits its column (fit() measured the widest), unless the
    // column was given less room.
    const QString shown = index.column() == shortened_ ? metrics.elidedText(text, Qt::ElideRight, area.width()) : text;
    if (align & (Qt::AlignRight | Qt::AlignTrailing)) {
      // As a label of its own width at the end of the cell: the text starts
      // at a whole pixel.
      const int width = std::min(metrics.size(0, shown).width(), area.width());
      area = QStyle::visualRect(option.direction, area,
                                QRect(area.right() + 1 - width, area.top(), width, area.height()));
      align = Qt::AlignLeading;
    }
    painter->save();
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(area, align | Qt::AlignVCenter, shown);
    painter->restore();
  }

private:
  int gap_ = 0;
  int shortened_ = -1;
};

// The column titles in bold, as labels above a grid: no bevel, no fill.
class GridHeader : public QHeaderView {
public:
  explicit GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

  QFont bold() const { return Styles::fontOf(Styles::Font::headline, font()); }
  // The title's line and the gap under it that belongs to the header.
  void setGap(int gap) {
    gap_ = gap;
    updateGeometry();
  }
  QSize sizeHint() const override { return {QHeaderView::sizeHint().width(), QFontMetrics(bold()).height() + gap_}; }

protected:
  void paintSection(QPainter* painter, const QRect& rect, int section) const override {
    if (!model()) return;
    const QString text = model()->headerData(section, orientation(), Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    const QFont font = bold();
    QRect line(rect.left(), rect.top(), rect.width(), QFontMetrics(font).height());
    painter->save();
    painter->setFont(font);
    painter->setPen(palette().color(QPalette::WindowText));
    painter->drawText(QStyle::visualRect(layoutDirection(), rect, line), Qt::AlignLeading | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(text, Qt::ElideRight, line.width()));
    painter->restore();
  }

private:
  int gap_ = 0;
};

// The scroll area a widget lies in, or null.
QScrollArea* pageOf(const QWidget* widget) {
  for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(up)) return area;
  return nullptr;
}

} // namespace

GridTable::GridTable(RowTableBase* rows, QWidget* parent) : QTableView(parent), rows_(rows) {
  auto* header = new GridHeader(this);
  setHorizontalHeader(header);
  setModel(rows);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setContextMenuPolicy(Qt::NoContextMenu);
  setAlternatingRowColors(false);
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setTabKeyNavigation(false);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The page shows through, as behind labels.
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  header->viewport()->setAutoFillBackground(false);
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(0);
  header->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView* side = verticalHeader();
  side->hide();
  side->setMinimumSectionSize(0);
  side->setSectionResizeMode(QHeaderView::Fixed);
  auto* text = new GridText(this);
  text->setGap(across_);
  text_ = text;
  setItemDelegate(text_);

  const auto& shapes = rows->shapes();
  if (std::any_of(shapes.begin(), shapes.end(), [](const auto& s) { return s.button; }))
    buttons_ = new CellButtons(this, rows);
  if (std::any_of(shapes.begin(), shapes.end(), [](const auto& s) { return s.field; })) {
    fields_ = new CellFields(this, rows);
    // Reached by Tab from cell to cell, never by a click beside its fields
    // and buttons (those take their clicks themselves).
    setTabKeyNavigation(true);
    setFocusPolicy(Qt::TabFocus);
  }
  if (!buttons_ && !fields_) setFocusPolicy(Qt::NoFocus); // nothing in it to act on
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Once per setRows, however many runs of rows it inserted or removed, or
  // whether it reset the rows.
  connect(rows, &RowTableBase::applied, this, &GridTable::fit);
  connect(rows, &RowTableBase::applied, this, &GridTable::handOver);
  connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { noteGoing(0, model()->rowCount() - 1); });
  fit();
}

void GridTable::setHeadersWhenEmpty(bool shown) {
  headersWhenEmpty_ = shown;
  fit();
}

void GridTable::setShortening(int column) {
  shortening_ = column;
  fit();
}

void GridTable::setSpacing(int horizontal, int vertical) {
  across_ = horizontal;
  down_ = vertical;
  static_cast<GridText*>(text_)->setGap(across_);
  fit();
}

int GridTable::rowPitch() const {
  int cell = QFontMetrics(font()).height();
  if (buttons_) cell = std::max(cell, buttons_->buttonSize(QStringLiteral("X")).height());
  if (fields_) cell = std::max(cell, fields_->fieldHeight());
  return cell + down_;
}

int GridTable::widestText(int column) const {
  const QAbstractItemModel* rows = model();
  const int count = rows->rowCount();
  if (count == 0) return 0;
  QFont font = this->font();
  if (const QVariant f = rows->index(0, column).data(Qt::FontRole); f.isValid()) font = f.value<QFont>();
  const QFontMetricsF metrics(font);
  // Laying out every text of a long list would cost more than reading it.
  // A text's width is at most its characters' advances added up (kerning
  // and ligatures only take away, give or take a fraction of a pixel that
  // the cell's gap takes up),
  // so only the texts whose sum passes the widest width measured so far are
  // laid out, each distinct text once and a few dozen at most: past those,
  // the largest sum left stands for them all. Texts of other scripts than
  // Latin, Greek and Cyrillic, or with combining marks, are laid out at once.
  struct Bound {
    qreal width;
    int row;
    bool exact;
  };
  std::vector<Bound> bounds;
  bounds.reserve(size_t(count));
  auto narrower = [](const Bound& a, const Bound& b) { return a.width < b.width; };
  std::array<qreal, 0x590> advance;
  advance.fill(-1);
  QString previous;
  for (int row = 0; row < count; ++row) {
    const QString text = rows_->cellText(row, column);
    if (row > 0 && text == previous) { // a run of equal texts, as a list's dates
      bounds.push_back({bounds.back().width, row, bounds.back().exact});
      continue;
    }
    previous = text;
    qreal sum = 0;
    bool simple = true;
    for (QChar ch : text) {
      const char16_t u = ch.unicode();
      if (u >= advance.size() || (u >= 0x300 && u < 0x370)) {
        simple = false;
        break;
      }
      if (advance[u] < 0) advance[u] = metrics.horizontalAdvance(ch);
      sum += advance[u];
    }
    bounds.push_back(simple ? Bound{sum, row, false} : Bound{metrics.horizontalAdvance(text), row, true});
  }
  // The text of the largest bound laid out first; then only the texts whose
  // bound passes its width can be wider, widest bound first.
  const Bound* largest = &*std::max_element(bounds.begin(), bounds.end(), narrower);
  QSet<QString> seen;
  qreal widest = largest->width;
  if (!largest->exact) {
    const QString text = rows_->cellText(largest->row, column);
    seen.insert(text);
    widest = metrics.horizontalAdvance(text);
  }
  std::vector<Bound> wider;
  for (const Bound& b : bounds)
    if (b.width > widest && &b != largest) wider.push_back(b);
  std::sort(wider.begin(), wider.end(), [&](const Bound& a, const Bound& b) { return narrower(b, a); });
  constexpr int mostLaidOut = 32;
  int laidOut = 1;
  for (const Bound& b : wider) {
    if (b.width <= widest) break;
    if (b.exact) {
      widest = b.width;
      continue;
    }
    if (laidOut == mostLaidOut) {
      widest = b.width;
      break;
    }
    const QString text = rows_->cellText(b.row, column);
    if (seen.contains(text)) continue;
    seen.insert(text);
    ++laidOut;
    widest = std::max(widest, metrics.horizontalAdvance(text));
  }
  return int(std::ceil(widest));
}

void GridTable::fit() {
  fittedFont_ = font();
  fittedStyle_ = style();
  const QAbstractItemModel* rows = model();
  const int count = rows->rowCount(), columns = rows->columnCount();
  auto* header = static_cast<GridHeader*>(horizontalHeader());
  const bool headed = count > 0 || headersWhenEmpty_;
  // Only on a change: a header told to show again lays its table out again.
  if (header->isHidden() == headed) header->setVisible(headed);
  header->setGap(down_ - down_ / 2);
  const QFontMetrics bold(header->bold());
  widths_.assign(size_t(std::max(columns, 0)), 0);
  int total = 0;
  for (int c = 0; c < columns; ++c) {
    const auto& shape = rows_->shapes()[size_t(c)];
    int width = bold.horizontalAdvance(rows->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    if (buttons_ && shape.button) {
      QString last;
      for (int row = 0; row < count; ++row) {
        const QString text = rows_->cellText(row, c);
        if (text.isEmpty() || text == last) continue;
        last = text;
        width = std::max(width, buttons_->buttonSize(text).width());
      }
    } else if (shape.field) {
      if (count > 0) width = std::max(width, shape.width.ideal);
    } else {
      width = std::max(width, widestText(c));
    }
    if (c + 1 < columns) width += across_;
    header->resizeSection(c, width);
    widths_[size_t(c)] = width;
    total += width;
  }
  fullWidth_ = total;
  verticalHeader()->setDefaultSectionSize(rowPitch());
  // The header's gap and each row's, half above and half below its cells;
  // the last row's lower half is left out. Titles alone are as tall as
  // their line.
  const int height = count > 0 ? header->sizeHint().height() + count * rowPitch() - down_ / 2
                     : headed  ? bold.height()
                               : 0;
  if (shortening_ < 0 || shortening_ >= columns) {
    setFixedSize(total, height);
    return;
  }
  // Narrower down to the shortening column's gap.
  const int gap = shortening_ + 1 < columns ? across_ : 0;
  setFixedHeight(height);
  setMinimumWidth(total - widths_[size_t(shortening_)] + gap);
  setMaximumWidth(total);
  updateGeometry();
  shorten();
}

QSize GridTable::sizeHint() const { return {fullWidth_, height()}; }

void GridTable::shorten() {
  if (shortening_ < 0 || size_t(shortening_) >= widths_.size()) return;
  const int full = widths_[size_t(shortening_)];
  const int gap = size_t(shortening_) + 1 < widths_.size() ? across_ : 0;
  const int width = std::max(gap, full - std::max(0, fullWidth_ - this->width()));
  if (horizontalHeader()->sectionSize(shortening_) != width) horizontalHeader()->resizeSection(shortening_, width);
  static_cast<GridText*>(text_)->setShortened(width < full ? shortening_ : -1);
}

void GridTable::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  shorten();
}

bool GridTable::isEntry(int column) const {
  if (column < 0 || size_t(column) >= rows_->shapes().size()) return false;
  return fields_ && rows_->shapes()[size_t(column)].field;
}

bool GridTable::focusEntryOf(int row) {
  if (row < 0 || row >= model()->rowCount()) return false;
  for (int column = 0; column < model()->columnCount(); ++column) {
    if (!isEntry(column)) continue;
    const QModelIndex at = model()->index(row, column);
    if (fields_ && fields_->isField(column)) {
      placing_ = true;
      QWidget* field = fields_->edit(at, Qt::OtherFocusReason);
      placing_ = false;
      RowFocus::revealSoon(field);
      return field != nullptr;
    }
  }
  return false;
}

bool GridTable::focusFirstEntry() {
  if (!isVisible() || !isEnabled()) return false;
  for (int row = 0; row < model()->rowCount(); ++row)
    if (focusEntryOf(row)) return true;
  return false;
}

void GridTable::noteGoing(int start, int end) {
  if (goneAt_ >= 0) {
    // Another run goes before the place noted: the place moves up with it.
    if (end < goneAt_) goneAt_ -= end - start + 1;
    return;
  }
  QWidget* focus = QApplication::focusWidget();
  if (!focus || (focus != this && !isAncestorOf(focus))) return;
  QModelIndex held = currentIndex();
  // A field being edited is an index widget over its cell.
  if (focus != this)
    for (int row = start; row <= end && !held.isValid(); ++row)
      for (int column = 0; column < model()->columnCount(); ++column)
        if (QWidget* cell = indexWidget(model()->index(row, column)); cell && (cell == focus || cell->isAncestorOf(focus)))
          held = model()->index(row, column);
  if (!held.isValid() || held.row() < start || held.row() > end) return;
  goneAt_ = start;
  heldKey_ = held.data(RowTableBase::keyRole);
  // The table keeps the focus while the row's field goes with it (Qt would
  // pass it on along the window), and no cell is current, so Qt moves none
  // onto a button of the row above.
  if (focus != this) setFocus(Qt::OtherFocusReason);
  selectionModel()->clearCurrentIndex();
}

void GridTable::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  noteGoing(start, end);
  QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void GridTable::rowsInserted(const QModelIndex& parent, int start, int end) {
  if (goneAt_ >= 0 && start < goneAt_) goneAt_ += end - start + 1;
  QTableView::rowsInserted(parent, start, end);
}

void GridTable::handOver() {
  if (goneAt_ < 0) return;
  int place = goneAt_;
  goneAt_ = -1;
  // After a reset the row may still be there, elsewhere.
  if (const int kept = rows_->rowOfKey(heldKey_); kept >= 0) place = kept;
  heldKey_ = QVariant();
  if (!hasFocus()) return; // the user went elsewhere meanwhile
  if (focusEntryOf(place) || focusEntryOf(place - 1)) return;
  selectionModel()->clearCurrentIndex();
  RowFocus::revealSoon(this);
}

bool GridTable::isControl(int column) const {
  if (column < 0 || size_t(column) >= rows_->shapes().size()) return false;
  const auto& shape = rows_->shapes()[size_t(column)];
  return (buttons_ && shape.button) || (fields_ && shape.field);
}

QModelIndex GridTable::nextControl(const QModelIndex& from, bool forward) const {
  const int count = model()->rowCount(), columns = model()->columnCount();
  if (count == 0 || columns == 0) return {};
  // Cells in reading order: row by row, column by column.
  int at = from.isValid() ? from.row() * columns + from.column() : (forward ? -1 : count * columns);
  for (at += forward ? 1 : -1; at >= 0 && at < count * columns; at += forward ? 1 : -1) {
    const int row = at / columns, column = at % columns;
    if (!isControl(column)) continue;
    if (rows_->shapes()[size_t(column)].button && rows_->cellText(row, column).isEmpty()) continue; // no button there
    return model()->index(row, column);
  }
  return {};
}

void GridTable::focusInEvent(QFocusEvent* event) {
  // Put here by anything but the user's keys or click (a row that went),
  // the table finds no cell current: Qt would choose the first.
  const auto reason = event->reason();
  const bool byUser = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                      reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
  const bool hadCurrent = currentIndex().isValid();
  const auto noneChosen = [&] {
    if (!byUser && !hadCurrent && currentIndex().isValid()) selectionModel()->clearCurrentIndex();
  };
  if (!fields_) {
    QTableView::focusInEvent(event);
    noneChosen();
    return;
  }
  // Tab comes in at the first field or button, Backtab at the last; a field
  // reached so is edited at once.
  const bool byKeys = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  choosing_ = true;
  if (byKeys)
    if (const QModelIndex to = nextControl({}, event->reason() == Qt::TabFocusReason); to.isValid())
      selectionModel()->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
  QTableView::focusInEvent(event);
  noneChosen();
  choosing_ = false;
  const QModelIndex current = currentIndex();
  if (byKeys && hasFocus() && current.isValid() && fields_->isField(current.column()))
    fields_->edit(current, event->reason());
}

bool GridTable::focusNextPrevChild(bool next) {
  if (!fields_ || nextControl(currentIndex(), next).isValid()) {
    // Tab within the table: its drawn buttons show the focus mark, as a
    // real button reached by Tab does.
    if (fields_) window()->setAttribute(Qt::WA_KeyboardFocusChange);
    return QTableView::focusNextPrevChild(next);
  }
  // Past its last or first field or button: on to what follows or precedes
  // the table, never back into it (its fields are in the chain too).
  QWidget* at = this;
  for (QWidget* w = next ? nextInFocusChain() : previousInFocusChain(); w && w != this;
       w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
    if (isAncestorOf(w)) continue;
    if (w->isVisibleTo(window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
      at = w;
      break;
    }
  }
  if (at == this) return false;
  at->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void GridTable::mousePressEvent(QMouseEvent* event) {
  // Beside the fields and buttons a click chooses nothing.
  if (fields_) {
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
}

void GridTable::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (!current.isValid() || !hasFocus()) return;
  // The page scrolls to the cell the keyboard moved to; a cell the focus is
  // handed to waits until the page is laid out anew (RowFocus).
  QScrollArea* page = placing_ ? nullptr : pageOf(this);
  if (page && page->widget()) {
    const QRect cell = visualRect(current).translated(viewport()->mapTo(page->widget(), QPoint()));
    page->ensureVisible(cell.center().x(), cell.center().y(), cell.width() / 2, cell.height());
  }
  // A field the keyboard moved to is edited.
  if (fields_ && !choosing_ && fields_->isField(current.column())) fields_->edit(current, Qt::TabFocusReason);
}

QModelIndex GridTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // A page is what the screen's scroll area shows, not the whole list.
  QScrollArea* page = pageOf(this);
  const int count = model()->rowCount();
  if (fields_ && (action == MoveNext || action == MovePrevious))
    return nextControl(currentIndex(), action == MoveNext); // none past the ends: Tab leaves the table
  if ((action != MovePageDown && action != MovePageUp) || !page || count == 0)
    return QTableView::moveCursor(action, modifiers);
  const QModelIndex current = currentIndex();
  const int step = std::max(1, page->viewport()->height() / rowPitch() - 1);
  const int from = current.isValid() ? current.row() : 0;
  const int row = std::clamp(action == MovePageDown ? from + step : from - step, 0, count - 1);
  return model()->index(row, current.isValid() ? current.column() : 0);
}

void GridTable::updateGeometries() {
  QTableView::updateGeometries();
  // The table is as tall and wide as its rows, less the last row's lower
  // gap: the rows never move inside it, and a wheel over it, which it
  // cannot use, goes on to the page around it.
  verticalScrollBar()->setRange(0, 0);
  horizontalScrollBar()->setRange(0, 0);
}

void GridTable::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  // Measured again only when what it was measured in changed: a widget
  // hears of its font and style when it is placed and polished too.
  if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) &&
      (font() != fittedFont_ || style() != fittedStyle_))
    fit();
}

} // namespace bc::app
