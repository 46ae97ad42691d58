#include "app/catalogue/PartSheet.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "app/catalogue/FieldInput.h"
#include "app/catalogue/PartLotsSection.h"
#include "app/catalogue/PartNicknamesSection.h"
#include "app/catalogue/PartPacksSection.h"
#include "app/catalogue/PartStockSection.h"
#include "app/catalogue/PartSubstitutesSection.h"
#include "app/catalogue/PartUseSection.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Refresher.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Trim.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"

namespace bc::app {

using Ui::word;

namespace {

constexpr int sheetWidth = 640;
constexpr int leastHeight = 300;
constexpr int idealHeight = 700;
constexpr int mostHeight = 820;

// A typed number as the sheet stores it: no value for an empty text and for
// one that is not a number; a leading "~" or "about" is dropped.
std::optional<double> typedNumber(const QuantityEdit* field) {
  const auto reading = field->reading();
  return reading ? reading->qty : std::nullopt;
}

// A stored number as it is typed: "" for none.
QString numberText(const SQLValue& value) {
  const auto kind = value.kind();
  if (kind != SQLValue::Kind::int_ && kind != SQLValue::Kind::real) return {};
  return Ui::text(Words::number(*value.double_()));
}

QString textOf(const SQLValue& value) { return Ui::text(value.string()); }

// A form field that keeps its own width instead of the form's.
QHBoxLayout* ownWidth(QWidget* field) {
  auto* row = new QHBoxLayout;
  row->addWidget(field);
  row->addStretch(1);
  return row;
}

// A field in a row of its own (ownWidth) is not its title's buddy, as a
// field added to the form alone is: a screen reader would find no name.
void nameByTitle(QFormLayout* form, QWidget* field) {
  for (int row = 0; row < form->rowCount(); ++row) {
    QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
    if (!item || !item->layout() || item->layout()->indexOf(field) < 0) continue;
    if (auto* title = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget())) title->setBuddy(field);
  }
}

} // namespace

PartSheet::PartSheet(Model& model, std::optional<int64_t> part, QWidget* parent)
    : Sheet(model, word(part ? "edit_part" : "add_part"), {sheetWidth, 10, leastHeight, idealHeight, mostHeight},
            parent),
      part_(part) {
  QWidget* page = content();
  QFormLayout* form = this->form();
  auto label = [](const char* key) { return word({"part_labels", key}); };
  for (const char* key : partKeys) {
    auto* field = new QLineEdit(page);
    text_[key] = field;
    form->addRow(label(key), field);
  }
  unit_ = new KeyCombo(false, page);
  std::vector<KeyCombo::Entry> units;
  for (const char* choice : unitChoices) units.push_back({choice, Texts::unit(choice)});
  unit_->setEntries(std::move(units));
  unit_->setValue(std::string("piece"));
  form->addRow(label("unit"), ownWidth(unit_));
  min_ = new QuantityEdit(page);
  form->addRow(label("min"), ownWidth(min_));
  note_ = new QLineEdit(page);
  form->addRow(label("note"), note_);
  floorLife_ = new QuantityEdit(page);
  form->addRow(word("floor_life"), ownWidth(floorLife_));
  for (QWidget* field : {static_cast<QWidget*>(unit_), static_cast<QWidget*>(min_), static_cast<QWidget*>(floorLife_)})
    nameByTitle(form, field);
  ownRows_ = form->rowCount();

  if (part_) {
    addSections(*part_);
    gone_ = addLeadingButton(word("gone"));
    connect(gone_, &QPushButton::clicked, this, &PartSheet::markGone);
  }
  cancel_ = addCancelButton();
  save_ = addPrimaryButton(word("save"));
  connect(text_["name"], &QLineEdit::textChanged, this, &PartSheet::updateSave);
  connect(save_, &QPushButton::clicked, this, &PartSheet::save);

  load();
  // The custom fields now, so the sheet opens at the height of its content.
  refresher().now();
  updateSave();
}

void PartSheet::addSections(int64_t part) {
  Model& model = this->model();
  const UnitOf unit = [this] { return unit_->value().value_or(std::string("piece")); };
  // One list of places for the set-count and move pickers, one of parts.
  PickList* places = PickList::places(model, this);
  addSection(Ui::divider(content()));
  addSection(stock_ = new PartStockSection(model, part, places, unit));
  addSection(Ui::divider(content()));
  addSection(use_ = new PartUseSection(model, part, places, unit));
  addSection(lots_ = new PartLotsSection(model, part, unit));
  addSection(nicknames_ = new PartNicknamesSection(model, part));
  addSection(packs_ = new PartPacksSection(model, part));
  addSection(substitutes_ = new PartSubstitutesSection(model, part, PickList::parts(model, this)));
  // A unit chosen in the form words the quantities at once, before Save.
  unit_->onPicked([this](const std::optional<std::string>&) {
    stock_->refresher().schedule();
    use_->refresher().schedule();
    lots_->refresher().schedule();
  });
}

QLineEdit* PartSheet::textField(const std::string& key) const {
  auto it = text_.find(key);
  return it != text_.end() ? it->second : nullptr;
}

void PartSheet::load() {
  if (!part_) return;
  SQLRow row;
  try {
    row = model().store()->part(*part_);
  } catch (...) {
    return; // the form keeps its defaults, and the name stays empty
  }
  for (const char* key : partKeys) text_[key]->setText(textOf(row[key]));
  // A unit the picker does not list shows no entry and is kept on saving.
  if (row.contains("unit")) unit_->setValue(row["unit"].string());
  min_->setText(numberText(row["min"]));
  note_->setText(textOf(row["note"]));
  floorLife_->setText(numberText(row["floor_life"]));
  try {
    extra_ = model().store()->partFields(*part_);
  } catch (...) {
    extra_.clear();
  }
}

void PartSheet::refresh() {
  std::vector<FieldRow> fields;
  try {
    fields = model().store()->fieldList();
  } catch (...) {
    fields.clear();
  }
  if (fields == fields_ && inputs_.size() == fields_.size()) return;
  // Rebuilt only when the fields themselves changed, so a value being typed
  // keeps its focus through other changes; the values live in extra_.
  while (form()->rowCount() > ownRows_) form()->removeRow(form()->rowCount() - 1);
  inputs_.clear();
  fields_ = std::move(fields);
    for (const FieldRow& field : fields_) {
    const std::string key = field.key;
    FieldInput::Binding value{
        [this, key] {
          auto it = extra_.find(key);
          return it != extra_.end() ? it->second : std::string();
        },
        [this, key](const std::string& text) { extra_[key] = text; },
    };
    auto* input = new FieldInput(field, std::move(value), content());
    form()->addRow(input->title(), input);
    inputs_.push_back(input);
  }
}

void PartSheet::updateSave() { save_->setEnabled(!Trim::isBlank(text_["name"]->text())); }

void PartSheet::save() {
  if (!save_->isEnabled()) return;
  auto typed = [this](const char* key) { return text_[key]->text().toStdString(); };
  auto trimmed = [this](const char* key) { return Trim::spaces(text_[key]->text()).toStdString(); };
  const std::optional<double> min = typedNumber(min_);
  const std::optional<double> floorLife = typedNumber(floorLife_);
  const std::string unit = unit_->value().value_or(std::string());
  const std::string note = note_->text().toStdString();

  model().attempt([&] {
    Store& store = *model().store();
    int64_t id = 0;
    if (!part_) {
      // Only the name is trimmed of a new part; the rest is kept as typed.
      id = store.addPart(trimmed("name"), typed("maker"), typed("mpn"), typed("value"), typed("package"), unit, min,
                         note);
      if (floorLife) store.updatePart(id, {{"floor_life", *floorLife}});
    } else {
      id = *part_;
      std::map<std::string, SQLParam> changes{
          {"unit", unit}, {"min", min}, {"note", note}, {"floor_life", floorLife}};
      for (const char* key : partKeys) changes[key] = trimmed(key);
      store.updatePart(id, changes);
    }
    // Only values that differ from what is stored now: an emptied value is
    // written as "", an empty one with nothing stored is not written.
    const auto stored = store.partFields(id);
    for (const auto& [key, value] : extra_) {
      auto it = stored.find(key);
      if (it != stored.end() ? it->second == value : value.empty()) continue;
      store.setPartField(id, key, value);
    }
  });
  accept();
}

void PartSheet::markGone() {
  if (!part_) return;
  const int64_t id = *part_;
  model().attempt([&] { model().store()->markGone("parts", id); });
  accept();
}

} // namespace bc::app
