#include "app/buy/VendorSheet.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Refresher.h"
#include "app/widgets/Trim.h"
#include "app/widgets/Ui.h"

namespace bc::app {

using Ui::word;

VendorSheet::VendorSheet(Model& model, std::optional<int64_t> vendor, QWidget* parent)
    : Sheet(model, vendor ? QString() : word("add_vendor"), {520, 12}, parent), vendor_(vendor) {
  // A long name goes on to a second line, not past the sheet's edge.
  title()->setWordWrap(true);
  auto label = [](const char* key) { return word({"vendor_labels", key}); };
  name_ = new QLineEdit(content());
  site_ = new QLineEdit(content());
  search_ = new QLineEdit(content());
  byWords_ = new QCheckBox(content());
  byWords_->setAccessibleName(label("by_words"));
  form()->addRow(label("name"), name_);
  form()->addRow(label("site"), site_);
  form()->addRow(label("search"), search_);
  form()->addRow(label("by_words"), byWords_);
  addSection(Ui::label(word("vendors_note"), nullptr, Styles::Tone::secondary, Styles::Font::caption, true));

  if (vendor_) {
    gone_ = addLeadingButton(word("gone"));
    connect(gone_, &QPushButton::clicked, this, &VendorSheet::markGone);
  }
  addCancelButton();
  primary_ = addPrimaryButton(word(vendor_ ? "save" : "add"));
  connect(primary_, &QPushButton::clicked, this, &VendorSheet::save);
  connect(name_, &QLineEdit::textChanged, this, &VendorSheet::update);

  // Read now, and again each time the sheet is shown while it has not been.
  load();
  refresher().onEveryShow([this] { load(); });
  update();
}

void VendorSheet::load() {
  if (loaded_ || !vendor_) return;
  std::vector<VendorRow> vendors;
  try {
    vendors = model().store()->vendorList();
  } catch (...) {
    return; // tried again on the next showing
  }
  for (const VendorRow& row : vendors) {
    if (row.id != *vendor_) continue;
    loaded_ = true;
    name_->setText(Ui::text(row.name));
    site_->setText(Ui::text(row.site));
    search_->setText(Ui::text(row.search));
    byWords_->setChecked(row.byWords);
    update();
    return;
  }
}

void VendorSheet::update() {
  // An edit sheet's title is the name as typed.
  if (vendor_) title()->setText(name_->text());
  // A vendor that could not be read has nothing to save over.
  primary_->setEnabled((!vendor_ || loaded_) && !Trim::isBlank(name_->text()));
}

void VendorSheet::save() {
  if (!primary_->isEnabled()) return;
  const std::string name = Trim::spaces(name_->text()).toStdString();
  const std::string site = site_->text().toStdString();
  const std::string search = search_->text().toStdString();
  const bool byWords = byWords_->isChecked();
  model().attempt([&] {
    Store& store = *model().store();
    if (vendor_)
      store.updateVendor(*vendor_, {{"name", name}, {"site", site}, {"search", search}, {"by_words", byWords}});
    else
      store.addVendor(name, site, search, byWords);
  });
  accept();
}

void VendorSheet::markGone() {
  if (!vendor_) return;
  const int64_t id = *vendor_;
  model().attempt([&] { model().store()->markGone("vendors", id); });
  accept();
}

} // namespace bc::app
