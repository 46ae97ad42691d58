#include "app/catalogue/PartsView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/catalogue/PartSheet.h"
#include "app/catalogue/PartsTable.h"
#include "app/catalogue/ShelfBox.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/SheetHost.h"
#include "app/widgets/Ui.h"

namespace bc::app {

using Ui::word;

namespace {
constexpr int leastNameWidth = 180;
}

PartsView::PartsView(Model& model, QWidget* parent) : ScreenBase(model, parent) {
  shelf_ = new ShelfBox(model, this);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(10, 10, 10, 10);
  search_ = new QLineEdit(this);
  search_->setPlaceholderText(word("search"));
  search_->setAccessibleName(word("search"));
  search_->setClearButtonEnabled(true);
  search_->setMaximumWidth(320);
  add_ = new ActionButton(word("add_part"), this);
  bar->addWidget(search_, 1);
  bar->addStretch(0);
  bar->addWidget(add_);

  rows_ = new PartsTable(this);
  table_ = new QTableView(this);
  table_->setModel(rows_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setContextMenuPolicy(Qt::NoContextMenu);
  table_->setAlternatingRowColors(true);
  table_->setShowGrid(false);
  table_->setWordWrap(false);
  table_->setTextElideMode(Qt::ElideRight);
  table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setFrameShape(QFrame::NoFrame);
  // Rows of one fixed height: the view never measures the rows it does not
  // show, however many there are.
  QHeaderView* rowsHeader = table_->verticalHeader();
  rowsHeader->hide();
  rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
  rowsHeader->setDefaultSectionSize(fontMetrics().height() + 10);
  // The name is wide and can be resized; the other columns share the rest.
  QHeaderView* columns = table_->horizontalHeader();
  columns->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  columns->setHighlightSections(false);
  columns->setSectionsClickable(false);
  columns->setMinimumSectionSize(40);
  columns->setSectionResizeMode(QHeaderView::Stretch);
  columns->setSectionResizeMode(PartsTable::name, QHeaderView::Interactive);
  columns->resizeSection(PartsTable::name, 220);
  // The header's own minimum holds for every column; the name alone keeps
  // room for a readable name when dragged narrower.
  connect(columns, &QHeaderView::sectionResized, this, [columns](int section, int, int width) {
    if (section == PartsTable::name && width < leastNameWidth) columns->resizeSection(section, leastNameWidth);
  });

  auto* column = Ui::column(this, 0);
  column->addWidget(shelf_);
  column->addLayout(bar);
  column->addWidget(table_, 1);

  sheets_ = new SheetHost(this, [this](std::optional<int64_t> id, QWidget* parent) -> Sheet* {
    return new PartSheet(this->model(), id, parent);
  });

  connect(search_, &QLineEdit::textChanged, this, &PartsView::readRows);
  connect(add_, &QPushButton::clicked, this, [this] { sheets_->present(); });
  // A double-click, or Return on the current row.
  connect(table_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) { open(index.row()); });
}

std::optional<int64_t> PartsView::selection() const {
  const QModelIndexList chosen = table_->selectionModel()->selectedRows();
  if (chosen.isEmpty()) return std::nullopt;
  return rows_->idAt(chosen.front().row());
}

void PartsView::refresh() {
  shelf_->refresh();
  readRows();
}

void PartsView::readRows() {
  std::vector<PartRow> rows;
  try {
    rows = model().store()->partsList(search_->text().toStdString());
  } catch (...) {
    rows.clear(); // shown as an empty table
  }
  const auto chosen = selection();
  rows_->setRows(std::move(rows));
  if (!chosen) return;
  if (const int row = rows_->rowOf(*chosen); row >= 0)
    table_->selectionModel()->select(rows_->index(row, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void PartsView::open(int row) {
  if (auto id = rows_->idAt(row)) sheets_->present(*id);
}

void PartsView::shown() {
  // On the next turn of the event loop, once the window around the screen
  // is up and at its size, so the sheet opens centred over it.
  if (hook("BC_PART")) QTimer::singleShot(0, this, &PartsView::openNamedPart);
}

void PartsView::openNamedPart() {
  // Every time the screen is shown, unless a sheet is open already.
  const auto name = hook("BC_PART");
  if (!name || sheets_->isOpen()) return;
  std::optional<int64_t> id;
  try {
    id = model().store()->partID(*name);
  } catch (...) {
    id.reset();
  }
  if (id) sheets_->present(*id);
}

} // namespace bc::app
