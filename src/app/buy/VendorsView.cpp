/*
 * Shows the vendors in a table and opens a sheet to add or edit one. The column list tells the row
 * table how to turn a VendorRow into cells, and refresh() hands it a newly read list. The add
 * button and an activated row both go through one sheet host, without an id for a new vendor and
 * with the row's id for an existing one.
 */
#include "app/buy/VendorsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "app/buy/VendorSheet.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/SheetHost.h"
#include "app/widgets/Ui.h"

namespace bc::app {

using Ui::word;

namespace {

// The list is indexed by VendorsView::ColumnIndex, so its size must cover every enumerator; one
// added there without raising the 4 here would write past the end.
std::vector<Column<VendorRow>> columns() {
  std::vector<Column<VendorRow>> c(4);
  auto label = [](const char* key) { return word({"vendor_labels", key}); };
  c[VendorsView::name].header = label("name");
  c[VendorsView::name].text = [](const VendorRow& v) { return Ui::text(v.name); };
  c[VendorsView::name].width = {Width::resizable, 120, 100};
  c[VendorsView::site].header = label("site");
  c[VendorsView::site].text = [](const VendorRow& v) { return Ui::text(v.site); };
  c[VendorsView::site].width = {Width::resizable, 130, 100};
  c[VendorsView::search].header = label("search");
  c[VendorsView::search].text = [](const VendorRow& v) { return Ui::text(v.search); };
  c[VendorsView::search].tone = [](const VendorRow&) { return Styles::Tone::secondary; };
  c[VendorsView::byWords].header = label("by_words");
  c[VendorsView::byWords].text = [](const VendorRow& v) { return v.byWords ? QStringLiteral("\u2713") : QString(); };
  c[VendorsView::byWords].align = Qt::AlignCenter;
  c[VendorsView::byWords].width = {Width::fixed, 60};
  return c;
}

} // namespace

VendorsView::VendorsView(Model& model, QWidget* parent) : ScreenBase(model, parent) {
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(10, 10, 10, 10);
  QLabel* note = Ui::note(word("vendors_note"), this);
  bar->addWidget(note, 1);
  bar->addSpacing(12);
  add_ = ActionButton::acting(word("add_vendor"), this);
  bar->addWidget(add_, 0, Qt::AlignTop);

  // The vendor id is the row's key, which keyOf() gives back below when a row is activated.
  rows_ = new RowTable<VendorRow>([](const VendorRow& v) { return v.id; }, columns(), this);
  table_ = new QTableView(this);
  RowTableBase::setUp(table_, rows_);
  table_->setAccessibleName(word({"screens", "vendors"}));

  auto* column = Ui::column(this, 0);
  column->addLayout(bar);
  column->addWidget(table_, 1);

  // An empty id makes VendorSheet an add sheet, a set one an edit sheet.
  sheets_ = new SheetHost(this, [this](std::optional<int64_t> id, QWidget* parent) -> Sheet* {
    return new VendorSheet(this->model(), id, parent);
  });
  connect(add_, &QPushButton::clicked, this, [this] { sheets_->present(); });
  // A double-click, or Return on the current row; one sheet at a time (a
  // sheet still open is closed first).
  connect(table_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
    // An index that yields no key opens nothing.
    if (auto id = rows_->keyOf(index.row())) sheets_->present(*id);
  });
}

void VendorsView::refresh() {
  std::vector<VendorRow> rows;
  try {
    rows = model().store()->vendorList();
  } catch (...) {
    rows.clear(); // shown as an empty table
  }
  // Outside the try, so a failed read also replaces the rows shown before.
  rows_->setRows(std::move(rows));
}

} // namespace bc::app
