/*
 * Lists a part's packs and adds or removes them through the store. The constructor builds the list
 * and the input row, refresh() fills the list and the vendor picker, and updateButton() follows
 * the picker and the size field. The button's state is only a first check: add() reads both inputs
 * again and decides whether anything is written.
 */
#include "app/catalogue/PartPacksSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"

namespace bc::app {

using Ui::word;

PartPacksSection::PartPacksSection(Model& model, int64_t part, QWidget* parent)
    : Section(model, word("packs_title"), parent), part_(part) {
  rows_ = new Rows([](const PackRow& p) { return p.id; },
                   [this](const PackRow& p, KeyedCells& row) {
                     // Braced initialisers run left to right, so the columns are option 0,
                     // vendor's part number 1 and Remove 2; column 1 is the one stretched below.
                     Cells c{row.add(ElidedLabel::inCell(Qt::ElideMiddle)), row.add(ElidedLabel::inCell()),
                             row.add(PartRows::smallButton(word("remove")))};
                     // The option gives way first, down to what still names a
                     // vendor and a size; the vendor's part number after it.
                     c.option->setLeast(160);
                     c.vendorPN->setLeast(140);
                     Styles::tone(c.vendorPN, Styles::Tone::secondary);
                     // Copied for the later click, when the pack passed in here is no longer there
                     // to read.
                     const int64_t id = p.id;
                     connect(c.remove, &QPushButton::clicked, this, [this, id] {
                       this->model().attempt([&] { this->model().store()->markGone("packs", id); });
                     });
                     return c;
                   },
                   [](const PackRow& p, Cells& c) {
                     c.option->setText(Texts::packOption(p));
                     c.remove->setAccessibleName(word("remove_pack", {{"name", Texts::packOption(p).toStdString()}}));
                     c.vendorPN->setText(Ui::text(p.vendorPN));
                     c.vendorPN->setVisible(!p.vendorPN.empty());
                   },
                   this);
  rows_->setStretchColumn(1);
  column()->addWidget(rows_);

  QHBoxLayout* row = PartRows::inputRow(column());
  vendor_ = new IdCombo(true, this);
  vendor_->setNoneText(word({"pack_labels", "vendor"}));
  vendor_->setAccessibleName(word({"pack_labels", "vendor"}));
  PartRows::narrow(vendor_, 130);
  vendor_->onPicked([this](const std::optional<int64_t>&) { updateButton(); });
  row->addWidget(vendor_);
  label_ = new QLineEdit(this);
  PartRows::titled(label_, word({"pack_labels", "label"}));
  row->addWidget(label_, 1);
  size_ = new QuantityEdit(this);
  PartRows::titled(size_, word({"pack_labels", "size"}), 110);
  connect(size_, &QLineEdit::textChanged, this, &PartPacksSection::updateButton);
  row->addWidget(size_);
  vendorPN_ = new QLineEdit(this);
  PartRows::titled(vendorPN_, word({"pack_labels", "vendor_pn"}));
  row->addWidget(vendorPN_, 1);
  add_ = ActionButton::acting(word("add"), this);
  add_->setAccessibleName(word("add_pack"));
  connect(add_, &QPushButton::clicked, this, &PartPacksSection::add);
  row->addWidget(add_);
  // Sets the button's first state. It must come after add_ is created, because updateButton() uses
  // it; for the same reason nothing above may change the size's text once its signal is connected.
  updateButton();
}

void PartPacksSection::refresh() {
  Store& store = *model().store();
  std::vector<PackRow> packs;
  try {
    packs = store.packsFor(part_);
  } catch (...) {
    packs.clear();
  }
  rows_->setValues(packs);
  std::vector<IdCombo::Entry> vendors;
  // Read apart from the packs, so a failure of one list leaves the other filled. The picker is
  // refilled on every refresh and so follows changes to the vendors.
  try {
    for (const VendorRow& v : store.vendorList()) vendors.push_back({v.id, Ui::text(v.name)});
  } catch (...) {
    vendors.clear();
  }
  vendor_->setEntries(std::move(vendors));
}

// A size of blanks is not empty: it enables Add, which then adds nothing.
void PartPacksSection::updateButton() { add_->setEnabled(vendor_->value().has_value() && !size_->text().isEmpty()); }

void PartPacksSection::add() {
  const std::optional<int64_t> vendor = vendor_->value();
  const std::optional<double> size = size_->positive();
  // Returns before any field is cleared. With a vendor picked and a size of "0", Add is enabled,
  // but positive() gives no value, so nothing is stored and the label stays typed.
  if (!vendor || !size) return;
  const std::string label = label_->text().toStdString();
  const std::string vendorPN = vendorPN_->text().toStdString();
  model().attempt([&] { model().store()->addPack(part_, *vendor, *size, label, vendorPN); });
  label_->clear();
  // Emptying the size runs updateButton(), which disables Add. The vendor is left alone, so the
  // next pack needs only a size to enable it.
  size_->clear();
  vendorPN_->clear();
}

} // namespace bc::app
