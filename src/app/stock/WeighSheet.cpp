/*
 * Turns the numbers typed into its fields into a count and hands that to a callback. Each edit
 * runs update, which puts the result on the button and enables it only when there is one; confirm
 * works the result out again before handing it over and closing the sheet.
 */
#include "app/stock/WeighSheet.h"

#include <QFormLayout>
#include <QLabel>

#include "app/widgets/ActionButton.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"
#include "kit/stock/Counting.h"

namespace bc::app {

using Ui::word;

namespace {

// A weight as typed: its value without the approximate mark; none when the
// field is empty or does not read as a number.
std::optional<double> weight(const QuantityEdit* field) {
  // The sample fields stay null for grams, and a null field counts as one left empty.
  if (!field) return std::nullopt;
  const auto reading = field->reading();
  return reading ? reading->qty : std::nullopt;
}

} // namespace

WeighSheet::WeighSheet(Model& model, std::string unit, Use use, QWidget* parent)
    : Sheet(model, word("weigh_title"), {420, 10}, parent), unit_(std::move(unit)), handBack_(std::move(use)) {
  const bool grams = unit_ == "gram";
  form()->addRow(Ui::note(word(grams ? "weigh_grams_intro" : "weigh_intro"), content()));
  auto field = [this](const char* key) {
    auto* edit = new QuantityEdit(content());
    edit->setAccessibleName(word({"weigh_labels", key}));
    form()->addRow(word({"weigh_labels", key}), edit);
    connect(edit, &QLineEdit::textChanged, this, &WeighSheet::update);
    return edit;
  };
  // The unit "gram" gives two fields, "piece" gives all four.
  if (!grams) {
    sampleN_ = field("sample_n");
    sampleW_ = field("sample_w");
  }
  total_ = field("total_w");
  tare_ = field("tare_w");

  addCancelButton();
  use_ = addPrimaryButton(QString());
  connect(use_, &QPushButton::clicked, this, &WeighSheet::confirm);
  // The button was made without text and no field has changed yet, so this first call gives it its
  // label and state.
  update();
}

std::optional<double> WeighSheet::result() const {
  try {
    return Counting::weigh(weight(sampleN_), weight(sampleW_), weight(total_), weight(tare_), unit_);
  } catch (...) {
    return std::nullopt; // weights that give no finite count fill nothing
  }
}

void WeighSheet::update() {
  const auto count = result();
  use_->setText(word("weigh_use", {{"count", count ? Words::number(*count) : Texts::none.toStdString()}}));
  use_->setEnabled(count.has_value());
}

void WeighSheet::confirm() {
  const auto count = result();
  if (!count) return;
  // The number is handed over before the sheet closes; an empty callback is skipped.
  if (handBack_) handBack_(*count);
  accept();
}

} // namespace bc::app
