#include "app/labels/MeasureSheet.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/Trim.h"
#include "app/widgets/Ui.h"
#include "kit/base/Number.h"
#include "kit/base/Table.h"

namespace bc::app {

using Ui::word;

namespace {

constexpr double mmPerInch = 25.4;

std::optional<double> LabelStock::*lengthOf(const std::string& key) {
  static const std::map<std::string, std::optional<double> LabelStock::*> lengths = {
      {"page_w", &LabelStock::pageW}, {"page_h", &LabelStock::pageH}, {"label_w", &LabelStock::labelW},
      {"label_h", &LabelStock::labelH}, {"top", &LabelStock::top},    {"left", &LabelStock::left},
      {"gap_x", &LabelStock::gapX},     {"gap_y", &LabelStock::gapY}};
  return lengths.at(key);
}

// Rounded half away from zero to so many decimals; a number too large to
// scale stays as it is.
double rounded(double v, double scale) {
  const double scaled = v * scale;
  return std::isfinite(scaled) ? std::round(scaled) / scale : v;
}

// The whole part of a number, toward zero; absent beyond 64 bits.
std::optional<int64_t> whole(std::optional<double> v) {
  if (!v) return std::nullopt;
  const double t = std::trunc(*v);
  if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return std::nullopt;
  return int64_t(t);
}

} // namespace

MeasureSheet::MeasureSheet(Model& model, const LabelStock& stock, Saved saved, QWidget* parent)
    : Sheet(model, word("measure_title"), {480, 10}, parent), given_(stock), saved_(std::move(saved)) {
  form()->addRow(Ui::note(word("measure_intro"), content()));

  name_ = new QLineEdit(content());
  form()->addRow(word({"measure_labels", "name"}), name_);
  kindPicker_ = new KeyCombo(false, content());
  kindPicker_->setEntries(wordEntries("measure_kinds", {"sheet", "roll"}));
  form()->addRow(word({"measure_labels", "kind"}), kindPicker_);
  unitPicker_ = new KeyCombo(false, content());
  unitPicker_->setEntries(wordEntries("measure_units", {"in", "mm"}));
  form()->addRow(word({"measure_labels", "unit"}), unitPicker_);
  for (const char* key : fieldKeys) {
    auto* f = new QLineEdit(content());
    f->setFixedWidth(120);
    f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fields_[key] = f;
    form()->addRow(word({"measure_labels", key}), f);
  }

  addCancelButton();
  save_ = addPrimaryButton(word("save"));

  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) { save_->setEnabled(!Trim::isBlank(text)); });
  kindPicker_->onPicked([this](const std::optional<std::string>& kind) {
    if (kind) setKind(*kind);
  });
  unitPicker_->onPicked([this](const std::optional<std::string>& unit) {
    if (unit) convert(*unit);
  });
  connect(save_, &QPushButton::clicked, this, &MeasureSheet::save);

  // Once: the sheet keeps what the user types until it closes.
  load();
}

void MeasureSheet::load() {
  name_->setText(Ui::text(given_.name));
  save_->setEnabled(!Trim::isBlank(name_->text()));
  // The stock's lengths are inches.
  unitPicker_->setValue(unit_);
  for (const char* key : lengthKeys) {
    const auto v = given_.*lengthOf(key);
    fields_.at(key)->setText(v ? Ui::text(Words::number(rounded(*v, 10000))) : QString());
  }
  fields_.at("cols")->setText(given_.cols ? Ui::text(Number::integer(*given_.cols)) : QString());
  fields_.at("rows")->setText(given_.rows ? Ui::text(Number::integer(*given_.rows)) : QString());
  setKind(given_.kind);
}

void MeasureSheet::setKind(const std::string& kind) {
  kind_ = kind;
  kindPicker_->setValue(kind_);
  // The texts of fields hidden stay, for a change back.
  for (const auto& [key, f] : fields_) form()->setRowVisible(f, isShown(key));
}

bool MeasureSheet::isShown(const std::string& key) const {
  return kind_ != "roll" || key == "label_w" || key == "label_h";
}

void MeasureSheet::convert(const std::string& unit) {
  if (unit == unit_) return;
  for (const char* key : lengthKeys) {
    QLineEdit* f = fields_.at(key);
    std::optional<double> v;
    try {
      v = Table::readNumber(f->text().toStdString()).first;
    } catch (const Table::NotANumber&) {
      v.reset();
    }
    if (!v) continue; // empty, or not a number: left as typed
    const double inches = unit_ == "mm" ? *v / mmPerInch : *v;
    const double x = rounded(unit == "mm" ? inches * mmPerInch : inches, 1000);
    if (std::isfinite(x)) f->setText(Ui::text(Words::number(x)));
  }
  unit_ = unit;
  unitPicker_->setValue(unit_);
}

std::optional<double> MeasureSheet::num(const std::string& key) const {
  try {
    return Table::readNumber(fields_.at(key)->text().toStdString()).first;
  } catch (const Table::NotANumber&) {
    return std::nullopt;
  }
}

LabelStock MeasureSheet::stock() const {
  LabelStock s;
  s.id = given_.id;
  s.name = Trim::whitespace(name_->text()).toStdString();
  s.kind = kind_;
  auto length = [this](const char* key) {
    auto v = num(key);
    if (v && unit_ == "mm") *v /= mmPerInch;
    return v;
  };
  s.labelW = length("label_w");
  s.labelH = length("label_h");
  // Everything but a roll is drawn as a sheet, with the fields shown for one.
  if (kind_ != "roll") {
    for (const char* key : {"page_w", "page_h", "top", "left", "gap_x", "gap_y"}) s.*lengthOf(key) = length(key);
    // Counts are never converted; one too large to hold counts as none.
    s.cols = whole(num("cols"));
    s.rows = whole(num("rows"));
  }
  return s;
}

void MeasureSheet::save() {
  if (Trim::isBlank(name_->text())) return;
  const LabelStock s = stock();
  std::string id;
  // The id is known before the commit, which may still fail: only a stored
  // stock is handed back to be selected.
  const bool stored = model().attempt([&] { id = Labels::saveStock(*model().store(), s); });
  if (stored && !id.empty() && saved_) saved_(id);
  // Closed whatever the outcome; a failure shows in the main window.
  accept();
}

} // namespace bc::app
