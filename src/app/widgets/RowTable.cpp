#include "app/widgets/RowTable.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>

#include "app/widgets/CellButtons.h"
#include "app/widgets/Ui.h"

namespace bc::app {

namespace {

// A cell of two lines: the text, and under it the second line in the
// caption font and the secondary tone.
class TwoLines : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString second = index.data(RowTableBase::secondRole).toString();
    if (second.isEmpty()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem first = option;
    initStyleOption(&first, index);
    const QString text = first.text;
    first.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &first, painter, widget); // background and selection
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &first, widget).adjusted(2, 0, -2, 0);
    const QFont small = Styles::fontOf(Styles::Font::caption, option.font);
    const int top = first.fontMetrics.height(), bottom = QFontMetrics(small).height();
    const int y = area.top() + (area.height() - top - bottom) / 2;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setFont(first.font);
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                             : first.palette.color(QPalette::Text));
    if (const QVariant brush = index.data(Qt::ForegroundRole); brush.canConvert<QBrush>() && !selected)
      painter->setPen(brush.value<QBrush>().color());
    const int align = int(first.displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    painter->drawText(QRect(area.left(), y, area.width(), top), align,
                      first.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
    painter->setFont(small);
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                             : Styles::color(Styles::Tone::secondary, option.palette));
    painter->drawText(QRect(area.left(), y + top, area.width(), bottom), align,
                      QFontMetrics(small).elidedText(second, Qt::ElideRight, area.width()));
    painter->restore();
  }
};

// Keeps a view's selection and top row by key across setRows, and the
// controls in their cells. A row's control is made when the row comes into
// view (or within a few rows of it), before the view paints it, and then
// kept with the row: a long list costs the widgets of the rows looked at,
// not one per row.
class Keeper : public QObject {
public:
  Keeper(QTableView* view, RowTableBase* rows) : QObject(view), view_(view), rows_(rows) {
    connect(rows, &RowTableBase::aboutToApply, this, &Keeper::note);
    connect(rows, &RowTableBase::applied, this, &Keeper::restore);
    for (size_t c = 0; c < rows->shapes().size(); ++c)
      if (rows->shapes()[c].control) controls_.push_back(int(c));
    if (controls_.empty()) return;
    // Whatever brings other rows into view: rows inserted, removed or
    // reset, a scroll, a resize. (Inside setRows the view is still to
    // find its top row again: restore makes them once it has.)
    const auto follow = [this] {
      if (!applying_) makeInView();
    };
    connect(rows, &QAbstractItemModel::rowsInserted, this, follow);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(rows, &QAbstractItemModel::modelReset, this, follow);
    connect(rows, &QAbstractItemModel::dataChanged, this, [this, follow](const QModelIndex& from, const QModelIndex& to) {
      showAgain(from.row(), to.row());
      follow();
    });
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    viewport_ = view->viewport();
    viewport_->installEventFilter(this);
    makeInView();
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Shown or resized: the rows in view are known before the paint. (The
    // viewport is known by its pointer: it also has events while the view
    // is taken down.)
    if (watched == viewport_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && !applying_)
      makeInView();
    return QObject::eventFilter(watched, event);
  }

private:
  // Rows on either side of the view whose controls are made too, so a
  // small scroll finds them ready.
  static constexpr int margin = 4;

  void note() {
    applying_ = true;
    const int selected = RowTableBase::selectedRow(view_);
    selected_ = selected >= 0 ? rows_->data(rows_->index(selected, 0), RowTableBase::keyRole) : QVariant();
    const int top = view_->rowAt(0);
    top_ = top >= 0 ? rows_->data(rows_->index(top, 0), RowTableBase::keyRole) : QVariant();
    topOffset_ = top >= 0 ? view_->rowViewportPosition(top) : 0;
  }

  void restore(bool toTop) {
    // The selected key stays selected wherever its row went; a key gone
    // takes the selection with it (the view would pick a neighbour).
    if (selected_.isValid() && view_->selectionModel()) {
      const int row = rows_->rowOfKey(selected_);
      if (row < 0)
        view_->selectionModel()->clear();
      else if (RowTableBase::selectedRow(view_) != row)
        view_->selectionModel()->setCurrentIndex(rows_->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                           QItemSelectionModel::Rows);
    }
    if (toTop) {
      view_->scrollToTop();
    } else if (top_.isValid()) {
      const int row = rows_->rowOfKey(top_);
      // The same row at the top, as far down as before.
      view_->doItemsLayout(); // the scroll range as the rows are now
      QScrollBar* bar = view_->verticalScrollBar();
      const int shift = view_->rowViewportPosition(row) - topOffset_;
      if (row >= 0 && shift != 0) bar->setValue(bar->value() + shift);
    }
    applying_ = false;
    if (!controls_.empty()) makeInView();
  }

  // Shows the changed rows again in the controls they have, in view or not.
  void showAgain(int first, int last) {
    for (int row = std::max(first, 0); row <= last && row < rows_->rowCount(); ++row)
      for (int column : controls_)
        if (QWidget* control = view_->indexWidget(rows_->index(row, column)))
          rows_->showControl(control, row, column);
  }

  // Makes the controls of the rows in view (and a few around) that have none.
  void makeInView() {
    const int count = rows_->rowCount();
    const int top = view_->rowAt(0);
    if (count == 0 || top < 0) return; // nothing in view
    int bottom = view_->rowAt(view_->viewport()->height() - 1);
    if (bottom < 0) bottom = count - 1; // the rows end inside the view
    const int first = std::max(top - margin, 0), last = std::min(bottom + margin, count - 1);
    for (int row = first; row <= last; ++row)
      for (int column : controls_) {
        const QModelIndex at = rows_->index(row, column);
        if (view_->indexWidget(at)) continue;
        QWidget* made = rows_->makeControl(row, column, view_->viewport());
        if (!made) continue;
        view_->setIndexWidget(at, made);
        // In its cell at once: the view places its cell widgets only at its
        // next layout, after a scroll's paint.
        made->setGeometry(view_->visualRect(at));
      }
  }

  QTableView* view_;
  RowTableBase* rows_;
  QObject* viewport_ = nullptr;
  std::vector<int> controls_;
  QVariant selected_, top_;
  int topOffset_ = 0;
  bool applying_ = false;
};

} // namespace

QVariant RowTableBase::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= shapes_.size()) return {};
  if (role == Qt::DisplayRole) return shapes_[size_t(section)].header;
  if (role == Qt::TextAlignmentRole) return QVariant(int(shapes_[size_t(section)].align));
  return {};
}

QString RowTableBase::rowControlName(const QString& control, const QString& row) {
  if (row.isEmpty()) return control;
  return Ui::word("row_control", {{"control", control.toStdString()}, {"row", row.toStdString()}});
}

bool RowTableBase::hasControl(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || size_t(column) >= shapes_.size()) return false;
  const Shape& shape = shapes_[size_t(column)];
  if (shape.field || shape.control) return true;
  if (shape.button) return !cellText(row, column).isEmpty();
  if (shape.picker) return !choicesAt(row, column).entries.empty();
  if (shape.link) return linkAt(row, column).has_value();
  return false;
}

Qt::ItemFlags RowTableBase::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int RowTableBase::selectedRow(const QTableView* view) {
  const QItemSelectionModel* chosen = view->selectionModel();
  if (!chosen) return -1;
  const QModelIndexList rows = chosen->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

QRect RowTableBase::placeInCell(const QRect& cell, int column, int height, const QAbstractItemView* view) const {
  const int width = std::min(shapes_[size_t(column)].width.ideal, cell.width());
  height = std::min(height, cell.height());
  const QRect at(cell.left(), cell.top() + (cell.height() - height) / 2, width, height);
  return QStyle::visualRect(view->layoutDirection(), cell, at);
}

std::vector<int> RowTableBase::drawColumns(bool Shape::*kind, QAbstractItemView* view,
                                           QAbstractItemDelegate* delegate) const {
  std::vector<int> columns;
  for (size_t c = 0; c < shapes_.size(); ++c)
    if (shapes_[c].*kind) {
      columns.push_back(int(c));
      view->setItemDelegateForColumn(int(c), delegate);
    }
  return columns;
}

void RowTableBase::setUp(QTableView* view, RowTableBase* rows, Selection selection) {
  view->setModel(rows);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(selection == Selection::single ? QAbstractItemView::SingleSelection
                                                        : QAbstractItemView::NoSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setContextMenuPolicy(Qt::NoContextMenu);
  view->setAlternatingRowColors(true);
  view->setShowGrid(false);
  view->setWordWrap(false);
  view->setTextElideMode(Qt::ElideRight);
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->setFrameShape(QFrame::NoFrame);

  // Rows of one fixed height: the view never measures the rows it does not
  // show, however many there are.
  bool twoLines = false, controls = false, buttons = false;
  for (const auto& shape : rows->shapes()) {
    twoLines = twoLines || shape.twoLines;
    controls = controls || shape.control;
    buttons = buttons || shape.button;
  }
  const QFontMetrics metrics(view->font());
  int height = metrics.height() + 10;
  if (twoLines) height += QFontMetrics(Styles::fontOf(Styles::Font::caption, view->font())).height();
  if (controls) height = std::max(height, metrics.height() + 16);
  CellButtons* drawn = buttons ? new CellButtons(view, rows) : nullptr;
  if (drawn) height = std::max(height, drawn->buttonSize(QStringLiteral("X")).height() + 4);
  QHeaderView* side = view->verticalHeader();
  side->hide();
  side->setSectionResizeMode(QHeaderView::Fixed);
  side->setDefaultSectionSize(height);

  QHeaderView* columns = view->horizontalHeader();
  columns->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  columns->setHighlightSections(false);
  columns->setSectionsClickable(false);
  columns->setMinimumSectionSize(40);
  for (size_t c = 0; c < rows->shapes().size(); ++c) {
    const Width& w = rows->shapes()[c].width;
    const int section = int(c);
    switch (w.mode) {
    case Width::stretch:
      columns->setSectionResizeMode(section, QHeaderView::Stretch);
      break;
    case Width::fixed:
      columns->setSectionResizeMode(section, QHeaderView::Fixed);
      columns->resizeSection(section, w.ideal);
      break;
    case Width::resizable:
      columns->setSectionResizeMode(section, QHeaderView::Interactive);
      if (w.ideal > 0) columns->resizeSection(section, w.ideal);
      break;
    }
    if (rows->shapes()[c].twoLines) view->setItemDelegateForColumn(section, new TwoLines(view));
  }
  // Without a stretching column the room left stays empty at the end.
  columns->setStretchLastSection(false);
  // The header's own minimum holds for every column; a resizable column
  // with a least width keeps it when dragged narrower.
  QObject::connect(columns, &QHeaderView::sectionResized, view, [columns, rows](int section, int, int width) {
    if (section < 0 || size_t(section) >= rows->shapes().size()) return;
    const Width& w = rows->shapes()[size_t(section)].width;
    if (w.mode == Width::resizable && width < w.least) columns->resizeSection(section, w.least);
  });
  new Keeper(view, rows);
}

} // namespace bc::app
