#include "app/widgets/DrawnRows.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>
#include <algorithm>

#include "app/widgets/Ui.h"

namespace bc::app {

// One cell of the grid: the hints its widget would give, read once from the
// stencil, or the row's own widget while the row is being edited.
class DrawnRowsBase::Cell final : public QLayoutItem {
public:
  explicit Cell(Qt::Alignment align) : QLayoutItem(align) {}

  void measure(QWidget* stencil) {
    // The caching item, as a layout makes for a widget: it asks the widget
    // for its hints once for all three sizes, where a plain item asks again
    // for each.
    QWidgetItemV2 item(stencil);
    item.setAlignment(alignment());
    measured_ = true;
    empty_ = item.isEmpty();
    hint_ = item.sizeHint();
    least_ = item.minimumSize();
    most_ = item.maximumSize();
    expanding_ = item.expandingDirections();
  }
  void setWidget(QWidget* widget) {
    own_.reset(widget ? new QWidgetItem(widget) : nullptr);
    if (!own_) return;
    own_->setAlignment(alignment());
    if (placed_) own_->setGeometry(rect_);
  }
  // Whether the cell, drawn, asks the layout for what it asks now.
  bool asksAsDrawn() const {
    if (!own_) return true;
    return measured_ && own_->isEmpty() == empty_ &&
           (empty_ || (own_->sizeHint() == hint_ && own_->minimumSize() == least_ &&
                       own_->maximumSize() == most_ && own_->expandingDirections() == expanding_));
  }
  // Puts the stencil where this cell's widget stands.
  void place(QWidget* stencil) const {
    QWidgetItem item(stencil);
    item.setAlignment(alignment());
    item.setGeometry(rect_);
  }

  QSize sizeHint() const override { return own_ ? own_->sizeHint() : hint_; }
  QSize minimumSize() const override { return own_ ? own_->minimumSize() : least_; }
  QSize maximumSize() const override { return own_ ? own_->maximumSize() : most_; }
  Qt::Orientations expandingDirections() const override { return own_ ? own_->expandingDirections() : expanding_; }
  bool isEmpty() const override { return own_ ? own_->isEmpty() : empty_; }
  void setGeometry(const QRect& rect) override {
    rect_ = rect;
    placed_ = true;
    if (own_) own_->setGeometry(rect);
  }
  QRect geometry() const override { return rect_; }

private:
  std::unique_ptr<QWidgetItem> own_;
  QSize hint_, least_, most_;
  Qt::Orientations expanding_;
  bool measured_ = false;
  bool empty_ = true;
  bool placed_ = false;
  QRect rect_;
};

namespace {

// Shows a widget made for a row unless it hid itself, as a layout does.
void showUnlessHidden(QWidget* widget) {
  if (widget->isHidden() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) widget->show();
}

// The focus just handed over from a row that went, and what finds that
// row's key in another list of its family: kept until the event under way
// (a refresh of every list of the screen) is over.
struct HandedOver {
  QPointer<QWidget> family;
  QPointer<QWidget> at;
  int cell = 0;
  DrawnRowsBase::Finder find;
};

HandedOver& handedOver() {
  static HandedOver last;
  return last;
}

void noteHandOver(HandedOver note) {
  const bool queued = handedOver().family;
  handedOver() = std::move(note);
  if (!queued) QTimer::singleShot(0, qApp, [] { handedOver() = {}; });
}

} // namespace

DrawnRowsBase::DrawnRowsBase(QWidget* parent) : QWidget(parent) {
  grid_ = Ui::rowGrid(this);
  // Never shown: it takes this widget's font and palette, so what it draws
  // looks as a row's own widgets do.
  stencilHost_ = new QWidget(this, Qt::Window);
  stencilHost_->setAttribute(Qt::WA_WindowPropagation);
  stencilHost_->setAttribute(Qt::WA_DontShowOnScreen);
  stencilHost_->resize(4000, 400);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  // Comes after every row's widgets in the keyboard order (they are put
  // between this list and it): Shift+Tab from what follows the list reaches
  // it before a row that only the pointer gave its widgets.
  tail_ = new QWidget(this);
  tail_->setGeometry(0, 0, 0, 0);
  tail_->setFocusPolicy(Qt::NoFocus);
  tail_->installEventFilter(this);
  QWidget::setTabOrder(this, tail_);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if ((old && isAncestorOf(old)) || (now && isAncestorOf(now))) sweepSoon();
  });
}

DrawnRowsBase::~DrawnRowsBase() {
  // The grid's cells refer to row widgets deleted with this one.
  for (auto& row : cells_)
    for (Cell* cell : row) cell->setWidget(nullptr);
}

void DrawnRowsBase::setHeaders(const QStringList& headers) {
  for (QLabel* header : headers_) header->deleteLater();
  headers_.clear();
  for (const QString& text : headers) {
    headers_.push_back(Ui::columnHeader(text, this));
  }
  std::vector<CellWidgets> kept = std::move(own_);
  own_.clear();
  placeRows(std::move(kept));
}

void DrawnRowsBase::setSpacing(int horizontal, int vertical) {
  grid_->setHorizontalSpacing(horizontal);
  grid_->setVerticalSpacing(vertical);
}

void DrawnRowsBase::setStencil(CellWidgets cells) {
  stencil_ = std::move(cells);
  for (const auto& [widget, align] : stencil_) {
    showUnlessHidden(widget);
    // Nothing reaches it: it only draws.
    widget->setFocusPolicy(Qt::NoFocus);
  }
}

void DrawnRowsBase::discard(const CellWidgets& cells) {
  for (const auto& [widget, align] : cells) {
    widget->hide();
    widget->deleteLater();
  }
}

void DrawnRowsBase::widenStencil() {
  // Measured as wide as the hidden window: a label shortens nothing for a
  // width its row will not have (the drawing places each cell first).
  for (const auto& [widget, align] : stencil_) widget->resize(stencilHost_->width(), widget->height());
}

void DrawnRowsBase::measure(int row) {
  showStencil(row);
  for (size_t c = 0; c < cells_[size_t(row)].size() && c < stencil_.size(); ++c)
    cells_[size_t(row)][c]->measure(stencil_[c].first);
}

void DrawnRowsBase::placeRows(std::vector<CellWidgets> kept) {
  // Every item out of the grid (a kept row's widgets stay, shown, with
  // their focus), then in again in order.
  for (auto& row : cells_)
    for (Cell* cell : row) cell->setWidget(nullptr);
  cells_.clear();
  while (QLayoutItem* item = grid_->takeAt(0)) delete item;
  own_ = std::move(kept);

  const bool anyHeader = std::any_of(headers_.begin(), headers_.end(), [](QLabel* h) { return !h->text().isEmpty(); });
  for (size_t c = 0; c < headers_.size(); ++c) {
    grid_->addWidget(headers_[c], 0, int(c));
    headers_[c]->setVisible(anyHeader);
  }
  const size_t columns = std::max(headers_.size(), stencil_.size());
  widenStencil();
  cells_.resize(own_.size());
  for (size_t r = 0; r < own_.size(); ++r) {
    const CellWidgets& widgets = own_[r].empty() ? stencil_ : own_[r];
    auto& row = cells_[r];
    row.reserve(widgets.size());
    for (size_t c = 0; c < widgets.size(); ++c) row.push_back(new Cell(widgets[c].second));
    if (own_[r].empty()) measure(int(r));
    else
      for (size_t c = 0; c < row.size(); ++c) row[c]->setWidget(own_[r][c].first);
    for (size_t c = 0; c < row.size(); ++c) grid_->addItem(row[c], int(r) + 1, int(c), 1, 1, row[c]->alignment());
  }
  // The room left stays after the last column.
  for (size_t c = 0; c <= columns; ++c) grid_->setColumnStretch(int(c), 0);
  grid_->setColumnStretch(int(columns), 1);
  setFocusPolicy(own_.empty() ? Qt::NoFocus : Qt::TabFocus);
  tail_->setFocusPolicy(own_.empty() ? Qt::NoFocus : Qt::TabFocus);
  if (hover_ >= int(own_.size())) hover_ = -1;
  // The new cells placed now: a grid whose size stays the same would
  // otherwise keep the places of the cells it had, and the new ones none.
  grid_->invalidate();
  grid_->activate();
  update();
}

QRect DrawnRowsBase::rowRect(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  const QRect top = grid_->cellRect(row + 1, 0);
  if (!top.isValid() && top.height() < 0) return {};
  int bottom = top.bottom();
  if (row + 1 < rowCount()) bottom = std::max(bottom, grid_->cellRect(row + 2, 0).top() - 1);
  return QRect(QPoint(0, top.top()), QPoint(width() - 1, bottom));
}

int DrawnRowsBase::rowAt(int y) const {
  int low = 0, high = rowCount() - 1, found = -1;
  while (low <= high) {
    const int mid = (low + high) / 2;
    const QRect r = rowRect(mid);
    if (r.isNull()) return -1;
    if (r.top() <= y) {
      found = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  if (found >= 0 && rowRect(found).bottom() < y) return -1;
  return found;
}

int DrawnRowsBase::editedCount() const {
  return int(std::count_if(own_.begin(), own_.end(), [](const CellWidgets& w) { return !w.empty(); }));
}

int DrawnRowsBase::rowHolding(const QWidget* widget) const {
  if (!widget || !isAncestorOf(widget)) return -1;
  for (size_t r = 0; r < own_.size(); ++r)
    for (const auto& [cell, align] : own_[r])
      if (cell == widget || cell->isAncestorOf(widget)) return int(r);
  return -1;
}

void DrawnRowsBase::edit(int row) {
  if (row < 0 || row >= rowCount() || !own_[size_t(row)].empty()) return;
  CellWidgets widgets = makeRow(row);
  own_[size_t(row)] = widgets;
  auto& cells = cells_[size_t(row)];
  QWidget* before = this;
  for (size_t c = 0; c < widgets.size() && c < cells.size(); ++c) {
    QWidget* widget = widgets[c].first;
    cells[c]->setWidget(widget);
    showUnlessHidden(widget);
    // Tab goes through the row's cells in order, from this list's place
    // (setTabOrder leaves out what takes no focus).
    if (widget->focusPolicy() != Qt::NoFocus) {
      QWidget::setTabOrder(before, widget);
      before = widget;
    }
  }
  update(rowRect(row));
}

void DrawnRowsBase::drop(int row) {
  auto& widgets = own_[size_t(row)];
  if (widgets.empty()) return;
  // Measured as it is drawn now: a row that kept its widgets through a
  // refresh was placed by what they asked for, and its value may have
  // changed since it was last measured.
  measure(row);
  bool same = true;
  for (Cell* cell : cells_[size_t(row)]) same = same && cell->asksAsDrawn();
  for (Cell* cell : cells_[size_t(row)]) cell->setWidget(nullptr);
  discard(widgets);
  widgets.clear();
  forgetRow(row);
  if (!same) grid_->invalidate();
  update(rowRect(row));
}

void DrawnRowsBase::sweepSoon() {
  if (sweepDue_) return;
  sweepDue_ = true;
  QTimer::singleShot(0, this, &DrawnRowsBase::sweep);
}

void DrawnRowsBase::sweep() {
  sweepDue_ = false;
  // A picker's open menu belongs to its row.
  if (QApplication::activePopupWidget()) return;
  const int focused = rowHolding(QApplication::focusWidget());
  for (int r = 0; r < rowCount(); ++r)
    if (r != focused && r != hover_ && !own_[size_t(r)].empty()) drop(r);
}

void DrawnRowsBase::paintEvent(QPaintEvent* event) {
  if (stencil_.empty() || own_.empty()) return;
  QPainter painter(this);
  const qreal ratio = painter.device()->devicePixelRatioF();
  const QRect area = event->rect();
  for (int r = std::max(0, rowAt(area.top())); r < rowCount(); ++r) {
    const QRect band = rowRect(r);
    if (band.isNull() || band.top() > area.bottom()) break;
    if (!own_[size_t(r)].empty() || !band.intersects(area)) continue;
    showStencil(r);
    const auto& cells = cells_[size_t(r)];
    for (size_t c = 0; c < cells.size() && c < stencil_.size(); ++c) {
      if (cells[c]->isEmpty()) continue;
      QWidget* stencil = stencil_[c].first;
      cells[c]->place(stencil);
      // render() places the widget in the painter's device, in logical pixels.
      const QPointF at = painter.deviceTransform().map(QPointF(stencil->pos())) / ratio;
      stencil->render(&painter, at.toPoint(), QRegion(), QWidget::DrawChildren);
    }
  }
}

void DrawnRowsBase::mouseMoveEvent(QMouseEvent* event) {
  const int row = rowAt(event->position().toPoint().y());
  if (row != hover_) {
    hover_ = row;
    // The row under the pointer gets its widgets, so it answers the pointer
    // as they do (a press, a tooltip, its look when hovered).
    edit(row);
    sweepSoon();
  }
  QWidget::mouseMoveEvent(event);
}

void DrawnRowsBase::leaveEvent(QEvent* event) {
  hover_ = -1;
  sweepSoon();
  QWidget::leaveEvent(event);
}

void DrawnRowsBase::focusInEvent(QFocusEvent* event) {
  // Only passed through: the focus goes on to the first row's first cell
  // (the last row's last one going backwards).
  if (rowCount() == 0) return;
  const bool back = event->reason() == Qt::BacktabFocusReason;
  const int row = back ? rowCount() - 1 : 0;
  edit(row);
  const auto cells = reachable(row);
  if (cells.empty()) return;
  focusCell(back ? cells.back() : cells.front(), back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

bool DrawnRowsBase::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tail_ && event->type() == QEvent::FocusIn) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::BacktabFocusReason && rowCount() > 0) {
      const int last = rowCount() - 1;
      edit(last);
      const auto cells = reachable(last);
      if (!cells.empty()) focusCell(cells.back(), reason);
    } else if (reason == Qt::TabFocusReason) {
      focusNextPrevChild(true);
    }
  }
  return QWidget::eventFilter(watched, event);
}

std::vector<QWidget*> DrawnRowsBase::reachable(int row) const {
  std::vector<QWidget*> out;
  for (const auto& [cell, align] : own_[size_t(row)])
    if (RowFocus::tabTarget(cell)) out.push_back(cell);
  return out;
}

void DrawnRowsBase::focusCell(QWidget* cell, Qt::FocusReason reason) { RowFocus::focusCell(cell, reason); }

bool DrawnRowsBase::focusNextPrevChild(bool next) {
  QWidget* focus = QApplication::focusWidget();
  const int row = rowHolding(focus);
  if (row < 0) return QWidget::focusNextPrevChild(next);
  const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
  const auto cells = reachable(row);
  const auto at = std::find_if(cells.begin(), cells.end(), [&](QWidget* c) { return c == focus || c->isAncestorOf(focus); });
  if (at != cells.end()) {
    const auto to = at - cells.begin() + (next ? 1 : -1);
    if (to >= 0 && to < long(cells.size())) {
      focusCell(cells[size_t(to)], reason);
      return true;
    }
  }
  for (int other = row + (next ? 1 : -1); other >= 0 && other < rowCount(); other += next ? 1 : -1) {
    edit(other);
    const auto there = reachable(other);
    if (there.empty()) continue;
    focusCell(next ? there.front() : there.back(), reason);
    return true;
  }
  // Out of the list: on to what comes before or after it, past this list
  // and every row's widgets.
  std::vector<std::pair<QWidget*, Qt::FocusPolicy>> policies{{this, focusPolicy()}};
  for (QWidget* w : findChildren<QWidget*>()) policies.emplace_back(w, w->focusPolicy());
  for (const auto& [w, policy] : policies) w->setFocusPolicy(Qt::NoFocus);
  const bool moved = QWidget::focusNextPrevChild(next);
  for (const auto& [w, policy] : policies) w->setFocusPolicy(policy);
  return moved;
}

int DrawnRowsBase::cellHolding(int row, const QWidget* widget) const {
  const auto& cells = own_[size_t(row)];
  for (size_t c = 0; c < cells.size(); ++c)
    if (cells[c].first == widget || cells[c].first->isAncestorOf(widget)) return int(c);
  return 0;
}

std::vector<QWidget*> DrawnRowsBase::cellsOf(int row) const {
  std::vector<QWidget*> out;
  for (const auto& [cell, align] : own_[size_t(row)]) out.push_back(cell);
  return out;
}

void DrawnRowsBase::handOverFocus(const std::vector<bool>& stays) {
  QWidget* focus = QApplication::focusWidget();
  const int row = rowHolding(focus);
  if (row < 0 || row >= int(stays.size()) || stays[size_t(row)]) return;
  const int cell = cellHolding(row, focus);
  Finder find = finderOf(row);
  bool placed = false;
  const int to = RowFocus::successor(row, stays);
  if (to >= 0) {
    // Given its widgets now, while the rows are still those the row
    // numbers count: they stay with the row's key.
    edit(to);
    placed = RowFocus::focusRow(cellsOf(to), cell);
  }
  if (!placed) placed = focusInFamily(cell);
  if (!placed) RowFocus::focusAfter(this);
  // A row that went from here may show up in another list of the family
  // in the same refresh: the focus follows it there.
  if (family_) noteHandOver({family_, QApplication::focusWidget(), cell, std::move(find)});
}

void DrawnRowsBase::followFocus() {
  if (!family_) return;
  QWidget* focus = QApplication::focusWidget();
  Finder find;
  int cell = 0;
  // The focus where a list of the family handed it over in this refresh,
  // when its row went.
  const HandedOver& last = handedOver();
  if (last.family == family_ && last.find && focus == last.at) {
    find = last.find;
    cell = last.cell;
  }
  // Else the focus in another list of the family, on a row that this list
  // shows too now: that list has not been refreshed yet and will lose it.
  for (QWidget* w = focus && !find ? focus->parentWidget() : nullptr; w && !w->isWindow(); w = w->parentWidget())
    if (auto* other = qobject_cast<DrawnRowsBase*>(w)) {
      const int row = other->rowHolding(focus);
      if (other != this && other->family_ == family_ && row >= 0) {
        find = other->finderOf(row);
        cell = other->cellHolding(row, focus);
      }
      break;
    }
  if (!find) return;
  const int row = find(*this);
  if (row < 0) return;
  edit(row);
  if (RowFocus::focusRow(cellsOf(row), cell)) handedOver() = {};
}

bool DrawnRowsBase::focusInFamily(int cell) {
  if (!family_) return false;
  std::vector<DrawnRowsBase*> lists;
  for (DrawnRowsBase* list : family_->findChildren<DrawnRowsBase*>())
    if (list->family_ == family_ && (list == this || (list->isVisible() && list->rowCount() > 0))) lists.push_back(list);
  // In the order the screen shows them, top to bottom.
  auto top = [this](DrawnRowsBase* list) { return list->mapTo(family_, QPoint(0, 0)).y(); };
  std::stable_sort(lists.begin(), lists.end(), [&](DrawnRowsBase* a, DrawnRowsBase* b) { return top(a) < top(b); });
  const auto self = std::find(lists.begin(), lists.end(), this);
  if (self == lists.end()) return false;
  auto tryRow = [cell](DrawnRowsBase* list, int row) {
    list->edit(row);
    return RowFocus::focusRow(list->cellsOf(row), cell);
  };
  for (auto it = self + 1; it != lists.end(); ++it)
    if (tryRow(*it, 0)) return true;
  for (auto it = self; it != lists.begin();)
    if (--it, tryRow(*it, (*it)->rowCount() - 1)) return true;
  return false;
}

bool DrawnRowsBase::placeFocusElsewhere() {
  // The whole list goes (its box left the screen) with the focus in a row.
  QWidget* focus = QApplication::focusWidget();
  const int row = rowHolding(focus);
  if (row < 0) return false;
  const int cell = cellHolding(row, focus);
  Finder find = finderOf(row);
  if (!focusInFamily(cell)) return false;
  noteHandOver({family_, QApplication::focusWidget(), cell, std::move(find)});
  return true;
}

QWidget* DrawnRowsBase::setTabOrderAfter(QWidget* before) {
  if (focusPolicy() == Qt::NoFocus) return before;
  QWidget::setTabOrder(before, this);
  before = this;
  for (const auto& row : own_)
    for (const auto& [cell, align] : row)
      // The cell, or what takes the focus in it (a pack cell's picker).
      if (QWidget* target = RowFocus::tabTarget(cell)) {
        QWidget::setTabOrder(before, target);
        before = target;
      }
  QWidget::setTabOrder(before, tail_);
  return tail_;
}

void DrawnRowsBase::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  switch (event->type()) {
  case QEvent::FontChange:
  case QEvent::StyleChange:
    // The drawn rows' sizes follow the font and the style: every row's, a
    // row being edited too, which is drawn again once it lets its widgets go.
    widenStencil();
    for (int r = 0; r < rowCount(); ++r) measure(r);
    grid_->invalidate();
    update();
    break;
  case QEvent::PaletteChange:
    update();
    break;
  default:
    break;
  }
}

} // namespace bc::app
