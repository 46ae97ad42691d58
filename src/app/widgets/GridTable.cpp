#include "app/widgets/GridTable.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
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
#include "app/widgets/CellLinks.h"
#include "app/widgets/CellPickers.h"
#include "app/widgets/RowTable.h"
#include "app/widgets/Styles.h"
#include "app/widgets/Texts.h"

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
  // The columns given less room than their widest texts: their texts are
  // cut short before the gap, not past it.
  void setShortened(std::vector<bool> columns) { shortened_ = std::move(columns); }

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
    const bool cut = size_t(index.column()) < shortened_.size() && shortened_[size_t(index.column())];
    const QString shown = cut ? metrics.elidedText(text, Qt::ElideRight, area.width()) : text;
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
  std::vector<bool> shortened_;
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
  if (std::any_of(shapes.begin(), shapes.end(), [](const auto& s) { return s.field; }))
    fields_ = new CellFields(this, rows);
  if (std::any_of(shapes.begin(), shapes.end(), [](const auto& s) { return s.picker; }))
    pickers_ = new CellPickers(this, rows);
  if (std::any_of(shapes.begin(), shapes.end(), [](const auto& s) { return s.link; })) {
    links_ = new CellLinks(this, rows);
    links_->setGap(across_);
  }
  if (fields_ || pickers_ || links_) {
    // Reached by Tab from cell to cell, never by a click beside its fields,
    // pickers, links and buttons (those take their clicks themselves).
    setTabKeyNavigation(true);
    setFocusPolicy(Qt::TabFocus);
  }
  if (!buttons_ && !fields_ && !pickers_ && !links_) setFocusPolicy(Qt::NoFocus); // nothing in it to act on
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Once per setRows, however many runs of rows it inserted or removed, or
  // whether it reset the rows.
  connect(rows, &RowTableBase::applied, this, &GridTable::fit);
  connect(rows, &RowTableBase::applied, this, &GridTable::handOver);
  connect(rows, &QAbstractItemModel::modelAboutToBeReset, this,
          [this] { noteGoing(0, model()->rowCount() - 1, true); });
  fit();
}

void GridTable::setHeadersWhenEmpty(bool shown) {
  headersWhenEmpty_ = shown;
  fit();
}

void GridTable::setShortening(int column) { setGivingWay({{column, GiveWay::nothing}}); }

void GridTable::setGivingWay(std::vector<GiveWay> columns) {
  giving_ = std::move(columns);
  fit();
}

bool GridTable::isEntry(int column) const {
  return (fields_ && fields_->isField(column)) || (pickers_ && pickers_->isPicker(column));
}

int GridTable::fullWidth(int column) const {
  return column >= 0 && size_t(column) < widths_.size() ? widths_[size_t(column)] : 0;
}

int GridTable::floorWidth(int column) const {
  return column >= 0 && size_t(column) < floors_.size() ? floors_[size_t(column)] : 0;
}

void GridTable::setSpacing(int horizontal, int vertical) {
  across_ = horizontal;
  down_ = vertical;
  static_cast<GridText*>(text_)->setGap(across_);
  if (links_) links_->setGap(across_);
  fit();
}

int GridTable::rowPitch() const {
  int cell = QFontMetrics(font()).height();
  if (buttons_) cell = std::max(cell, buttons_->buttonSize(QStringLiteral("X")).height());
  if (fields_) cell = std::max(cell, fields_->fieldHeight());
  if (pickers_) cell = std::max(cell, pickers_->pickerHeight());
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
    } else if (shape.field || shape.picker) {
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
  floors_ = widths_;
  int least = total;
  for (const GiveWay& way : giving_) {
    if (way.column < 0 || way.column >= columns) continue;
    const size_t c = size_t(way.column);
    floors_[c] = std::min(widths_[c], measureFloor(way) + (way.column + 1 < columns ? across_ : 0));
    least -= widths_[c] - floors_[c];
  }
  if (least == total) {
    setFixedSize(total, height);
    if (pickers_) pickers_->place();
    return;
  }
  setFixedHeight(height);
  setMinimumWidth(least);
  setMaximumWidth(total);
  updateGeometry();
  shorten();
}

int GridTable::measureFloor(const GiveWay& way) const {
  const int column = way.column;
  switch (way.floor) {
  case GiveWay::nothing:
    return 0;
  case GiveWay::ellipsis:
    return QFontMetrics(font()).horizontalAdvance(QChar(0x2026)) + 1;
  case GiveWay::title:
    return QFontMetrics(static_cast<GridHeader*>(horizontalHeader())->bold())
        .horizontalAdvance(model()->headerData(column, Qt::Horizontal).toString());
  case GiveWay::leading:
    break;
  }
  // The widest of the texts' first characters and "…", each text whole
  // where it is no longer than those.
  QFont font = this->font();
  const int count = model()->rowCount();
  if (count > 0)
    if (const QVariant f = model()->index(0, column).data(Qt::FontRole); f.isValid()) font = f.value<QFont>();
  const QFontMetricsF metrics(font);
  qreal widest = 0;
  QSet<QString> seen;
  for (int row = 0; row < count; ++row) {
    const QString text = rows_->cellText(row, column);
    qsizetype kept = way.characters;
    if (text.size() <= kept) {
      if (!seen.contains(text)) {
        seen.insert(text);
        widest = std::max(widest, metrics.horizontalAdvance(text));
      }
      continue;
    }
    if (kept > 0 && text.at(kept - 1).isHighSurrogate()) ++kept;
    const QString shown = text.left(kept) + QChar(0x2026);
    if (seen.contains(shown)) continue;
    seen.insert(shown);
    widest = std::max(widest, metrics.horizontalAdvance(shown));
  }
  // Rounded up, and a pixel more: shortening measures in whole pixels and
  // would otherwise give up the last character.
  return int(std::ceil(widest)) + 1;
}

QSize GridTable::sizeHint() const { return {fullWidth_, height()}; }

void GridTable::shorten() {
  std::vector<bool> shortened(widths_.size());
  int over = std::max(0, fullWidth_ - this->width());
  for (const GiveWay& way : giving_) {
    if (way.column < 0 || size_t(way.column) >= widths_.size()) continue;
    const size_t c = size_t(way.column);
    const int given = std::min(over, widths_[c] - floors_[c]);
    over -= given;
    const int width = widths_[c] - given;
    if (horizontalHeader()->sectionSize(way.column) != width) horizontalHeader()->resizeSection(way.column, width);
    shortened[c] = given > 0;
  }
  static_cast<GridText*>(text_)->setShortened(std::move(shortened));
  if (pickers_) pickers_->place();
}

void GridTable::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  shorten();
}

bool GridTable::focusEntryOf(int row) {
  if (row < 0 || row >= model()->rowCount()) return false;
  for (int column = 0; column < model()->columnCount(); ++column) {
    if (!isEntry(column) || !rows_->hasControl(row, column)) continue;
    // Scrolled to once the page is laid out anew, not now: rows that go
    // still take their room.
    placing_ = true;
    QWidget* editor = entryEditor(model()->index(row, column), Qt::OtherFocusReason);
    placing_ = false;
    if (!editor) continue;
    RowFocus::revealSoon(editor);
    return true;
  }
  return false;
}

bool GridTable::focusFirstEntry() {
  if (!isVisible() || !isEnabled()) return false;
  for (int row = 0; row < model()->rowCount(); ++row)
    if (focusEntryOf(row)) return true;
  return false;
}

void GridTable::noteGoing(int start, int end, bool reset) {
  if (goneAt_ >= 0) {
    // Another run goes before the place noted: the place moves up with it.
    if (end < goneAt_) goneAt_ -= end - start + 1;
    return;
  }
  if (!holdsFocus()) return;
  QWidget* focus = window()->focusWidget();
  QModelIndex held = currentIndex();
  IdCombo* picker = pickers_ ? pickers_->editor() : nullptr;
  const bool inPicker = picker && (focus == picker || picker->isAncestorOf(focus));
  if (inPicker) held = pickers_->editedIndex();
  // A field being edited is an index widget over its cell.
  if (focus != this && !inPicker)
    for (int row = start; row <= end && !held.isValid(); ++row)
      for (int column = 0; column < model()->columnCount(); ++column)
        if (QWidget* cell = indexWidget(model()->index(row, column)); cell && (cell == focus || cell->isAncestorOf(focus)))
          held = model()->index(row, column);
  if (!held.isValid() || held.row() < start || held.row() > end) return;
  goneAt_ = start;
  heldKey_ = held.data(RowTableBase::keyRole);
  // A picker is no index widget: a reset keeps it, its list open, while its
  // row stays (handOver sees).
  if (reset && inPicker) return;
  // The table keeps the focus while the row's field or picker goes with it
  // (Qt would pass it on along the window), and no cell is current, so Qt
  // moves none onto a button of the row above.
  if (focus != this) setFocus(Qt::OtherFocusReason);
  selectionModel()->clearCurrentIndex();
}

void GridTable::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  noteGoing(start, end, false);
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
  if (pickers_ && pickers_->editor()) {
    // The picker's row stayed (it found it by its key): it stays edited.
    if (const QModelIndex still = pickers_->editedIndex(); still.isValid()) {
      if (holdsFocus()) selectionModel()->setCurrentIndex(still, QItemSelectionModel::NoUpdate);
      return;
    }
  }
  if (holdsFocus() && !focusEntryOf(place) && !focusEntryOf(place - 1)) {
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    selectionModel()->clearCurrentIndex();
    RowFocus::revealSoon(this);
  }
  // A picker left on a row that went goes too.
  if (pickers_ && pickers_->editor() && !pickers_->editedIndex().isValid()) pickers_->drop();
}

bool GridTable::viewportEvent(QEvent* event) {
  // A text cut short shows whole in its tooltip, unless the cell has its own.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const int column = index.column();
    if (index.isValid() && !index.data(Qt::ToolTipRole).isValid() &&
        horizontalHeader()->sectionSize(column) < fullWidth(column)) {
      const QString text = index.data(Qt::DisplayRole).toString();
      if (!text.isEmpty()) {
        QToolTip::showText(help->globalPos(), Texts::plainTip(text), viewport(), visualRect(index));
        return true;
      }
    }
  }
  return QTableView::viewportEvent(event);
}

bool GridTable::isControl(int column) const {
  if (column < 0 || size_t(column) >= rows_->shapes().size()) return false;
  const auto& shape = rows_->shapes()[size_t(column)];
  return (buttons_ && shape.button) || (fields_ && shape.field) || (pickers_ && shape.picker) ||
         (links_ && shape.link);
}

QModelIndex GridTable::nextControl(const QModelIndex& from, bool forward) const {
  const int count = model()->rowCount(), columns = model()->columnCount();
  if (count == 0 || columns == 0) return {};
  // Cells in reading order: row by row, column by column.
  int at = from.isValid() ? from.row() * columns + from.column() : (forward ? -1 : count * columns);
  for (at += forward ? 1 : -1; at >= 0 && at < count * columns; at += forward ? 1 : -1) {
    const int row = at / columns, column = at % columns;
    if (!isControl(column) || !rows_->hasControl(row, column)) continue; // no button, picker or link there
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
  if (!fields_ && !pickers_ && !links_) {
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
  if (byKeys && hasFocus() && current.isValid() && isEntry(current.column())) editEntry(current, event->reason());
}

bool GridTable::focusNextPrevChild(bool next) {
  if (!tabKeyNavigation() || nextControl(currentIndex(), next).isValid()) {
    // Tab within the table: its drawn buttons and links show the focus
    // mark, as real ones reached by Tab do.
    if (tabKeyNavigation()) window()->setAttribute(Qt::WA_KeyboardFocusChange);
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
  // Beside the fields, pickers, links and buttons a click chooses nothing.
  if (tabKeyNavigation()) {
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
  // A field or picker the keyboard moved to is edited.
  if (!choosing_ && isEntry(current.column())) editEntry(current, Qt::TabFocusReason);
}

QWidget* GridTable::entryEditor(const QModelIndex& index, Qt::FocusReason reason) {
  if (!index.isValid() || !isEntry(index.column()) || !rows_->hasControl(index.row(), index.column())) return nullptr;
  if (fields_ && fields_->isField(index.column())) return fields_->edit(index, reason);
  return pickers_->edit(index, reason);
}

bool GridTable::editEntry(const QModelIndex& index, Qt::FocusReason reason) {
  if (!entryEditor(index, reason)) return false;
  // In view on the page, as the keyboard's moves are.
  if (QScrollArea* page = pageOf(this); page && page->widget() && reason != Qt::MouseFocusReason) {
    const QRect cell = visualRect(index).translated(viewport()->mapTo(page->widget(), QPoint()));
    page->ensureVisible(cell.center().x(), cell.center().y(), cell.width() / 2, cell.height());
  }
  return true;
}

bool GridTable::holdsFocus() const {
  // The window's focus, also while a picker's list or another window is in
  // front.
  const QWidget* focus = window()->focusWidget();
  return focus && (focus == this || isAncestorOf(focus));
}

QModelIndex GridTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // A page is what the screen's scroll area shows, not the whole list.
  QScrollArea* page = pageOf(this);
  const int count = model()->rowCount();
  if (tabKeyNavigation() && (action == MoveNext || action == MovePrevious)) {
    const QModelIndex to = nextControl(currentIndex(), action == MoveNext); // none past the ends: Tab leaves the table
    // From a real picker (no index widget) the view takes the focus first,
    // as Qt does from a field.
    if (to.isValid() && !hasFocus() && pickers_ && pickers_->editor() && pickers_->editor()->hasFocus()) {
      choosing_ = true;
      setFocus(Qt::OtherFocusReason);
      choosing_ = false;
    }
    return to;
  }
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
