/*
 * Shows the store's tree of places as a flat table of one column and lets the user add to it or
 * mark places gone. refresh() reads the tree into rows_, and PlaceCell draws each line from the
 * row itself, turning its depth into an indent. Both buttons act on the id that selection() finds
 * for the selected row. showSelection() keeps Remove in step with it and has to run after each
 * change of the rows or the selection.
 */
#include "app/catalogue/PlacesView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

#include "app/catalogue/PlaceSheet.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/SheetHost.h"
#include "app/widgets/TableOrText.h"
#include "app/widgets/Ui.h"

namespace bc::app {

namespace {

constexpr int kindGap = 8; // between a place's name and its kind

// A place in the list: its name indented by its depth, then its kind in the
// secondary tone.
class PlaceCell : public QStyledItemDelegate {
public:
  PlaceCell(PlaceRows* rows, QObject* parent) : QStyledItemDelegate(parent), rows_(rows) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const PlaceRow* place = rows_->rowAt(index.row());
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // With its text emptied the style draws only the background and the selection; otherwise the
    // name would appear twice, once without its indent.
    cell.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget); // background and selection
    if (!place) return;
    QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).adjusted(2, 0, -2, 0);
    // A place at depth 2 starts 36 pixels further in. Deep places in a narrow list can use up the
    // whole width: 40 pixels at depth 3 leave 40 - 54 = -14, hence the floor of 0 when the name is
    // elided.
    area.setLeft(area.left() + int(place->depth) * PlacesView::indentPerLevel);
    const bool selected = option.state & QStyle::State_Selected;
    const QFontMetrics& metrics = cell.fontMetrics;
    const QString name = metrics.elidedText(Ui::text(place->name), Qt::ElideRight, std::max(area.width(), 0));
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(area, Qt::AlignLeading | Qt::AlignVCenter, name);
    // Measured on the elided name, so the kind follows what was really drawn: a name 60 pixels
    // wide puts the kind at 68. If no room is left after the gap, the kind is dropped.
    const int used = metrics.horizontalAdvance(name) + kindGap;
    if (!place->kind.empty() && used < area.width()) {
      const QRect rest = area.adjusted(used, 0, 0, 0);
      painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                               : Styles::color(Styles::Tone::secondary, option.palette));
      painter->drawText(rest, Qt::AlignLeading | Qt::AlignVCenter,
                        metrics.elidedText(Ui::text(place->kind), Qt::ElideRight, rest.width()));
    }
    painter->restore();
  }

private:
  PlaceRows* rows_;
};

} // namespace

PlacesView::PlacesView(Model& model, QWidget* parent) : ScreenBase(model, parent) {
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(10, 10, 10, 10);
  remove_ = ActionButton::acting(Ui::word("gone"), this);
  add_ = ActionButton::acting(Ui::word("add_place"), this);
  bar->addStretch(1);
  bar->addWidget(remove_);
  bar->addWidget(add_);

  // The id is each row's key, which selection() gets back through keyOf(). The tooltip gives the
  // kind in full, since the cell may cut it short or leave it out.
  rows_ = new PlaceRows([](const PlaceRow& p) { return p.id; },
                        {{.header = Ui::word({"screens", "places"}),
                          .text = [](const PlaceRow& p) { return Ui::text(p.name); },
                          .tooltip = [](const PlaceRow& p) { return Ui::text(p.kind); }}},
                        this);
  list_ = new QTableView(this);
  RowTableBase::setUp(list_, rows_);
  list_->horizontalHeader()->hide();
  list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  list_->setAlternatingRowColors(false);
  // A view does not own its delegate, so the list is made its parent and deletes it.
  list_->setItemDelegateForColumn(0, new PlaceCell(rows_, list_));
  list_->setAccessibleName(Ui::word({"screens", "places"}));

  stack_ = new TableOrText(list_, Ui::word("places_empty"), this);

  auto* column = Ui::column(this, 0);
  column->addLayout(bar);
  column->addWidget(stack_, 1);

  // The id given to present() is the parent of the new place here, not a place to edit. With no
  // row selected it is absent, and the sheet starts on the top level.
  sheets_ = new SheetHost(this, [this](std::optional<int64_t> inside, QWidget* parent) -> Sheet* {
    return new PlaceSheet(this->model(), inside, parent);
  });
  connect(add_, &QPushButton::clicked, this, [this] { sheets_->present(selection()); });
  connect(remove_, &QPushButton::clicked, this, &PlacesView::removeSelected);
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &PlacesView::showSelection);
  // No selection signal has come yet, so this first call sets Remove to off.
  showSelection();
}

QLabel* PlacesView::emptyText() const { return stack_->text(); }

std::optional<int64_t> PlacesView::selection() const { return rows_->keyOf(RowTableBase::selectedRow(list_)); }

void PlacesView::refresh() {
  std::vector<PlaceRow> rows;
  try {
    rows = model().store()->placesTree();
  } catch (...) {
    rows.clear(); // shown as the empty list
  }
  rows_->setRows(std::move(rows));
  // New rows can drop the selection without a selectionChanged signal, as a model reset does, so
  // the button is set again here.
  showSelection();
}

void PlacesView::showSelection() { remove_->setEnabled(selection().has_value()); }

void PlacesView::removeSelected() {
  // Tested again because this method is public and may be called with no row selected.
  const auto place = selection();
  if (!place) return;
  const bool done = model().attempt([&] { model().store()->markGone("places", *place); });
  // Re-read now rather than on the next turn: the place and everything below
  // it leave the list, and the selection with them, before another click
  // could mark the same place gone a second time.
  if (done) refresh();
}

} // namespace bc::app
