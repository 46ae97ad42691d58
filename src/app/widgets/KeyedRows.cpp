/*
 * Lays out keyed rows in a grid with optional headers, empty text, dividers and footer. The
 * template's setValues hands place the lines in their new order; place first moves the focus out
 * of lines that go, then drops their widgets, then has placeFixed rebuild the grid if the order
 * changed. Lines are told apart by pointer, so a refresh that only shows new values in the same
 * rows leaves the layout alone. The setters that change what is in the grid end in placeFixed too.
 */
#include "app/widgets/KeyedRows.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>

#include "app/widgets/RowFocus.h"
#include "app/widgets/Ui.h"

namespace bc::app {

KeyedRowsBase::KeyedRowsBase(QWidget* parent) : QWidget(parent) {
  grid_ = Ui::rowGrid(this);
  empty_ = Ui::label(QString(), this, Styles::Tone::secondary, Styles::Font::body, true);
  empty_->hide();
  placeFixed();
}

// The old labels leave the list before placeFixed runs, so they are taken out of the grid and not
// put back while they wait to be deleted.
void KeyedRowsBase::setHeaders(const QStringList& headers, bool whenEmpty) {
  for (QLabel* header : headers_) header->deleteLater();
  headers_.clear();
  for (const QString& text : headers) {
    headers_.push_back(Ui::columnHeader(text, this));
  }
  headersWhenEmpty_ = whenEmpty;
  placeFixed();
}

void KeyedRowsBase::setEmptyText(const QString& text) {
  empty_->setText(text);
  placeFixed();
}

void KeyedRowsBase::setSpacing(int horizontal, int vertical) {
  grid_->setHorizontalSpacing(horizontal);
  grid_->setVerticalSpacing(vertical);
}

void KeyedRowsBase::setStretchColumn(int column) {
  stretch_ = column;
  placeFixed();
}

void KeyedRowsBase::setFooter(const std::vector<QWidget*>& cells) {
  for (QWidget* cell : cells) cell->setParent(this);
  footer_ = cells;
  placeFixed();
}

// The widest of headers, footer and rows decides: 3 headers over rows of 4 cells give 4. With none
// of them it is 0.
int KeyedRowsBase::columns() const {
  size_t n = std::max(headers_.size(), footer_.size());
  for (const auto& line : order_) n = std::max(n, line->cells.size());
  return int(n);
}

// Works on the old order, so it must run before order_ is replaced and before any cell is hidden,
// as Qt moves the focus on by itself when its widget hides. The index of the held row counts in
// both rows and stays, which are filled side by side.
void KeyedRowsBase::handOverFocus(const std::vector<std::shared_ptr<Line>>& order) {
  std::vector<std::vector<QWidget*>> rows;
  std::vector<bool> stays;
  for (const auto& line : order_) {
    std::vector<QWidget*> cells;
    for (const auto& [cell, align] : line->cells) cells.push_back(cell);
    rows.push_back(std::move(cells));
    stays.push_back(std::find(order.begin(), order.end(), line) != order.end());
  }
  const auto held = RowFocus::held(rows);
  if (!held || stays[size_t(held->row)]) return;
  if (!RowFocus::focusNear(rows, held->row, stays)) RowFocus::focusAfter(this);
}

void KeyedRowsBase::place(std::vector<std::shared_ptr<Line>> order) {
  handOverFocus(order);
  // The widgets of rows that went: hidden now, deleted once the event that
  // removed them (perhaps their own button's click) is over.
  for (const auto& old : order_) {
    if (std::find(order.begin(), order.end(), old) != order.end()) continue;
    for (const auto& [cell, align] : old->cells) {
      grid_->removeWidget(cell);
      cell->hide();
      cell->deleteLater();
    }
    if (old->divider) {
      grid_->removeWidget(old->divider);
      old->divider->deleteLater();
      old->divider = nullptr;
    }
  }
  // Compared before the move empties the argument. A line that went or came makes the orders
  // differ, so the other branch only has visibility to settle.
  const bool moved = order != order_;
  order_ = std::move(order);
  if (moved) placeFixed();
  else {
    empty_->setVisible(order_.empty() && !empty_->text().isEmpty());
    for (QLabel* header : headers_) header->setVisible(!order_.empty() || headersWhenEmpty_);
  }
}

void KeyedRowsBase::placeFixed() {
  // Every item out of the grid (the widgets stay, shown, with their focus),
  // then in again in order.
  while (QLayoutItem* item = grid_->takeAt(0)) delete item;
  const int n = columns();
  int row = 0;
  const bool anyHeader = std::any_of(headers_.begin(), headers_.end(), [](QLabel* h) { return !h->text().isEmpty(); });
  for (size_t c = 0; c < headers_.size(); ++c) grid_->addWidget(headers_[c], row, int(c));
  for (QLabel* header : headers_) header->setVisible(anyHeader && (!order_.empty() || headersWhenEmpty_));
  // The header row keeps its number even while its labels are hidden, since hidden widgets take no
  // room in the grid.
  if (!headers_.empty()) ++row;
  // The span is at least one column, because n is 0 before there are headers, rows or a footer.
  grid_->addWidget(empty_, row++, 0, 1, std::max(n, 1));
  empty_->setVisible(order_.empty() && !empty_->text().isEmpty());
  for (size_t i = 0; i < order_.size(); ++i) {
    Line& line = *order_[i];
    // A divider belongs to the line below it and is made when first needed. With rows A, B and C,
    // B and C have one; when A goes, B comes first and its divider is hidden, ready for later.
    if (dividers_ && i > 0) {
      if (!line.divider) line.divider = Ui::divider(this);
      grid_->addWidget(line.divider, row++, 0, 1, std::max(n, 1));
      line.divider->show();
    } else if (line.divider) {
      line.divider->hide();
    }
    for (size_t c = 0; c < line.cells.size(); ++c) {
      auto [cell, align] = line.cells[c];
      grid_->addWidget(cell, row, int(c), align);
      // Shows only a cell nobody has shown or hidden yet, so one that a screen hid on purpose
      // stays hidden when the grid is rebuilt.
      if (cell->isHidden() && !cell->testAttribute(Qt::WA_WState_ExplicitShowHide)) cell->show();
    }
    ++row;
  }
  for (size_t c = 0; c < footer_.size(); ++c) {
    grid_->addWidget(footer_[c], row, int(c));
    if (footer_[c]->isHidden() && !footer_[c]->testAttribute(Qt::WA_WState_ExplicitShowHide)) footer_[c]->show();
  }
  // The room left goes to the stretching column, else after the last one.
  for (int c = 0; c <= n; ++c) grid_->setColumnStretch(c, 0);
  // With 3 columns, a stretch_ of 1 gives the room to column 1, while -1 or 5 gives it to the
  // empty column 3 past the last.
  grid_->setColumnStretch(stretch_ >= 0 && stretch_ < n ? stretch_ : n, 1);
}

} // namespace bc::app
