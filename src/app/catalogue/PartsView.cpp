#include "app/catalogue/PartsView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QThread>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/catalogue/PartSheet.h"
#include "app/catalogue/PartsModel.h"
#include "app/catalogue/ShelfBox.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/IdleMemory.h"
#include "app/widgets/SheetHost.h"
#include "app/widgets/Ui.h"

namespace bc::app {

using Ui::word;

PartsView::PartsView(Model& model, QWidget* parent) : ScreenBase(model, parent) {
  shelf_ = new ShelfBox(model, this);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(10, 10, 10, 10);
  search_ = new QLineEdit(this);
  search_->setPlaceholderText(word("search"));
  search_->setAccessibleName(word("search"));
  search_->setClearButtonEnabled(true);
  search_->setMaximumWidth(320);
  add_ = ActionButton::acting(word("add_part"), this);
  bar->addWidget(search_, 1);
  bar->addStretch(0);
  bar->addWidget(add_);

  rows_ = new PartsModel(this);
  table_ = new QTableView(this);
  RowTableBase::setUp(table_, rows_);
  table_->setAccessibleName(word({"screens", "parts"}));

  auto* column = Ui::column(this, 0);
  column->addWidget(shelf_);
  column->addLayout(bar);
  column->addWidget(table_, 1);

  sheets_ = new SheetHost(this, [this](std::optional<int64_t> id, QWidget* parent) -> Sheet* {
    return new PartSheet(this->model(), id, parent);
  });

  connect(search_, &QLineEdit::textChanged, this, &PartsView::search);
  connect(add_, &QPushButton::clicked, this, [this] { sheets_->present(); });
  // A double-click, or Return on the current row.
  connect(table_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) { open(index.row()); });
}

std::optional<int64_t> PartsView::selection() const { return rows_->keyOf(RowTableBase::selectedRow(table_)); }

void PartsView::refresh() {
  shelf_->refresh();
  readRows();
}

void PartsView::search() {
  // A key typed while idle searches at once. Keys typed during a search wait
  // in the event loop's queue; a search arms a fold, a zero-delay timer, so
  // it runs after the loop has delivered them. Until then each of them only
  // changes the text, and the fold searches once for the text as it is by
  // then, instead of once per key. Keys sent from outside a running event
  // loop (a script, a test driving the field) have no queue to fold: each
  // searches at once.
  if (foldWaits_ && thread()->loopLevel() > 0) return;
  searchNow();
}

void PartsView::searchNow() {
  readRows();
  IdleMemory::afterWork(); // what the searches free goes back once typing stops
  if (foldWaits_) return;
  foldWaits_ = true;
  QTimer::singleShot(0, this, &PartsView::fold);
}

void PartsView::fold() {
  foldWaits_ = false;
  if (search_->text() != readQuery_) searchNow();
}

void PartsView::readRows() {
  const QString query = search_->text();
  std::vector<PartRow> rows;
  try {
    rows = model().store()->partsList(query.toStdString());
  } catch (...) {
    rows.clear(); // shown as an empty table
  }
  // A new search shows its first rows; a refresh keeps the row at the top.
  const bool searched = query != readQuery_;
  readQuery_ = query;
  rows_->setRows(std::move(rows), searched ? RowTableBase::Scroll::top : RowTableBase::Scroll::keep);
}

void PartsView::open(int row) {
  if (auto id = rows_->keyOf(row)) sheets_->present(*id);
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
