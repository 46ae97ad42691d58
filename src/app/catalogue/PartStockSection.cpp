/*
 * Lists the part's stock places and stores a typed count for one of them. refresh() reads the rows
 * from the store into stock_ and hands them to the keyed row list, which builds and fills the
 * labels. Setting a count runs the other way: picking a place enables the button, and the button
 * passes field, tick box and place to the store through the model's attempt().
 */
#include "app/catalogue/PartStockSection.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"

namespace bc::app {

using Ui::word;

PartStockSection::PartStockSection(Model& model, int64_t part, PickList* places, UnitOf unit, QWidget* parent)
    : Section(model, word("stock_title"), parent), part_(part), unit_(std::move(unit)) {
  // Rows are keyed by place id. The first lambda gives the key, the second builds a row's two
  // labels, and the third fills them from a StockRow. unit_ is called anew at every fill, so the
  // quantity takes the unit current at that moment.
  rows_ = new Rows([](const StockRow& s) { return s.place; },
                   [](const StockRow&, KeyedCells& row) {
                     // A long path loses its middle, so the place itself still shows.
                     Cells c{row.add(ElidedLabel::inCell(Qt::ElideMiddle)),
                             row.add(new QLabel, Qt::AlignRight | Qt::AlignVCenter)};
                     c.path->setLeast(120);
                     return c;
                   },
                   [this](const StockRow& s, Cells& c) {
                     c.path->setText(Texts::placePath(s.path));
                     c.qty->setText(Ui::text(Words::qtyText(s.qty, s.about, unit_())));
                     Styles::tone(c.qty, s.qty ? Styles::Tone::primary : Styles::Tone::secondary);
                   },
                   this);
  rows_->setEmptyText(word("no_place"));
  rows_->setStretchColumn(0);
  column()->addWidget(rows_);

  QHBoxLayout* row = PartRows::inputRow(column());
  auto* placeTitle = new QLabel(word("stock_place"), this);
  row->addWidget(placeTitle);
  place_ = new IdPicker(places, IdPicker::First::dash, this);
  placeTitle->setBuddy(place_);
  place_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  place_->onPicked([this](const std::optional<int64_t>&) { updateButton(); });
  row->addWidget(place_, 1);
  count_ = new QuantityEdit(this);
  PartRows::titled(count_, word("stock_count"), 80);
  row->addWidget(count_);
  about_ = new QCheckBox(word("stock_about"), this);
  row->addWidget(about_);
  set_ = ActionButton::acting(word("set_count"), this);
  connect(set_, &QPushButton::clicked, this, &PartStockSection::setCount);
  row->addWidget(set_);
  // Must come after set_ is created, because updateButton() dereferences it. With no place picked,
  // the button starts disabled.
  updateButton();
}

void PartStockSection::refresh() {
  try {
    stock_ = model().store()->stockFor(part_);
  } catch (...) {
    // A failed read leaves no rows from an earlier read behind, so the list shows its empty text.
    stock_.clear();
  }
  rows_->setValues(stock_);
}

void PartStockSection::updateButton() { set_->setEnabled(place_->value().has_value()); }

void PartStockSection::setCount() {
  const std::optional<int64_t> place = place_->value();
  // setCount() is public and can be called without the button, so the place is checked here too.
  if (!place) return;
  const QString typed = count_->text();
  const TypedNumber read = readTyped(typed);
  if (read.kind == TypedNumber::Kind::notANumber) {
    // Nothing is stored; what was typed stays to be mended.
    model().setProblem(Words::t("stock_count") + ": " + typed.toStdString());
    return;
  }
  // An empty field stores "not counted".
  const bool about = read.about || about_->isChecked();
  model().attempt([&] { model().store()->setCount(part_, *place, read.number(), about); });
  // Reached whether or not the store took the count. The place picker keeps its value, so the
  // button stays enabled for another count there.
  count_->clear();
  about_->setChecked(false);
}

} // namespace bc::app
