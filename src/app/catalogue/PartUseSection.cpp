/*
 * Shows what is reserved and where the part is used, and takes or moves its stock. refresh() reads
 * the stock rows, the held quantity and the kits, then refills both source pickers from the same
 * rows. A place picked by the user is remembered apart from what a picker shows, and sourceOr()
 * joins the two for display and for the actions. take() and move() check their input, then call
 * Kits inside the model's attempt().
 */
#include "app/catalogue/PartUseSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"
#include "kit/stock/Kits.h"

namespace bc::app {

using Ui::word;

namespace {

// Keeps the order of the stock rows, so the first entry is the place sourceOr() falls back on.
std::vector<IdCombo::Entry> placesOf(const std::vector<StockRow>& stock) {
  std::vector<IdCombo::Entry> entries;
  entries.reserve(stock.size());
  for (const StockRow& s : stock) entries.push_back({s.place, Texts::placePath(s.path)});
  return entries;
}

} // namespace

std::vector<std::string> PartUseSection::reasons() {
  std::vector<std::string> out;
  for (const std::string& reason : Kits::reasons)
    if (reason != "build") out.push_back(reason);
  return out;
}

PartUseSection::PartUseSection(Model& model, int64_t part, PickList* places, UnitOf unit, QWidget* parent)
    : Section(model, QString(), parent), part_(part), unit_(std::move(unit)) {
  // Starts empty and hidden; refresh() shows it once there is a held quantity to report.
  held_ = Ui::note(QString(), this);
  held_->hide();
  column()->addWidget(held_);
  whereUsed_ = Ui::note(word("where_used_none"), this);
  column()->addWidget(whereUsed_);

  column()->addWidget(Ui::headline(word("take_title"), this));
  QHBoxLayout* takeRow = PartRows::inputRow(column());
  takeQty_ = new QuantityEdit(this);
  PartRows::titled(takeQty_, word("stock_count"), 70);
  takeRow->addWidget(takeQty_);
  takePlace_ = new IdCombo(false, this);
  takePlace_->setElideMode(Qt::ElideMiddle); // place paths: the last place shows
  takePlace_->setAccessibleName(word("take_from")); // no title shows beside it
  PartRows::narrow(takePlace_, 200);
  // Only a pick by the user sets takeFrom_. refresh() writes the picker but not this field, so a
  // place shown by default does not become a choice.
  takePlace_->onPicked([this](const std::optional<int64_t>& id) { takeFrom_ = id; });
  takeRow->addWidget(takePlace_, 1);
  reason_ = new KeyCombo(false, this);
  reason_->setAccessibleName(word("take_reason"));
  PartRows::narrow(reason_, 150);
  reason_->setEntries(wordEntries("take_reasons", reasons()));
  // The same reason that take() falls back on when the picker has no value.
  reason_->setValue(std::string("used"));
  takeRow->addWidget(reason_, 1);
  take_ = ActionButton::acting(word("take_go"), this);
  connect(take_, &QPushButton::clicked, this, &PartUseSection::take);
  takeRow->addWidget(take_);
  takeRow->addStretch(0);
  takeMessage_ = Ui::label(QString(), this, Styles::Tone::orange, Styles::Font::body, true);
  takeMessage_->hide();
  column()->addWidget(takeMessage_);

  column()->addWidget(Ui::headline(word("move_title"), this));
  QHBoxLayout* moveRow = PartRows::inputRow(column());
  moveQty_ = new QuantityEdit(this);
  PartRows::titled(moveQty_, word("stock_count"), 70);
  moveRow->addWidget(moveQty_);
  auto* fromTitle = new QLabel(word("move_from"), this);
  moveRow->addWidget(fromTitle);
  moveFrom_ = new IdCombo(false, this);
  fromTitle->setBuddy(moveFrom_);
  moveFrom_->setElideMode(Qt::ElideMiddle);
  PartRows::narrow(moveFrom_, 210);
  moveFrom_->onPicked([this](const std::optional<int64_t>& id) { moveFromChosen_ = id; });
  moveRow->addWidget(moveFrom_, 1);
  auto* toTitle = new QLabel(word("move_to"), this);
  moveRow->addWidget(toTitle);
  moveTo_ = new IdPicker(places, IdPicker::First::dash, this);
  toTitle->setBuddy(moveTo_);
  PartRows::narrow(moveTo_, 210);
  // Only the destination changes the button's state. Picking a source needs no update, since
  // sourceOr() supplies one whenever there is stock.
  moveTo_->onPicked([this](const std::optional<int64_t>&) { updateButtons(); });
  moveRow->addWidget(moveTo_, 1);
  move_ = ActionButton::acting(word("move_go"), this);
  connect(move_, &QPushButton::clicked, this, &PartUseSection::move);
  moveRow->addWidget(move_);
  moveRow->addStretch(0);
  // Runs last because it dereferences take_, move_ and moveTo_.
  updateButtons();
}

void PartUseSection::refresh() {
  Store& store = *model().store();
  // Each of the three reads has its own try block, so one that fails empties only its own part of
  // the box and the others still show.
  try {
    stock_ = store.stockFor(part_);
  } catch (...) {
    stock_.clear();
  }
  double held = 0;
  try {
    held = Kits::held(store, part_);
  } catch (...) {
    held = 0;
  }
  if (held > 0)
    held_->setText(word("held_for_builds", {{"qty", Words::qtyText(held, false, unit_())}}));
  // At 0 the label keeps its old text but is hidden; the text is set again before it next shows.
  held_->setVisible(held > 0);

  std::vector<std::string> kits;
  try {
    kits = Kits::whereUsed(store, part_);
  } catch (...) {
    kits.clear();
  }
  std::string names;
  // The separator goes before each kit but the first: kits "A" and "B" give "A, B".
  for (const std::string& kit : kits) names += (names.empty() ? "" : ", ") + kit;
  whereUsed_->setText(kits.empty() ? word("where_used_none") : word("where_used", {{"kits", names}}));

  const auto entries = placesOf(stock_);
  takePlace_->setEntries(entries);
  // With stock at places 4 and 9 and nothing picked, this shows 4. If place 4 later drops out of
  // the rows, the next refresh shows 9. Once the user picks 9, it stays 9 even when 4 is back in
  // front.
  takePlace_->setValue(sourceOr(takeFrom_));
  moveFrom_->setEntries(entries);
  moveFrom_->setValue(sourceOr(moveFromChosen_));
  updateButtons();
}

std::optional<int64_t> PartUseSection::sourceOr(const std::optional<int64_t>& chosen) const {
  if (chosen) return chosen;
  if (!stock_.empty()) return stock_.front().place;
  return std::nullopt;
}

// The typed quantities play no part here; take() and move() check them when called.
void PartUseSection::updateButtons() {
  take_->setEnabled(!stock_.empty());
  move_->setEnabled(!stock_.empty() && moveTo_->value().has_value());
}

void PartUseSection::take() {
  const std::optional<double> qty = takeQty_->positive();
  // Resolved as in refresh(), so stock leaves the place the picker shows, even if the user never
  // picked one.
  const std::optional<int64_t> place = sourceOr(takeFrom_);
  if (!qty || !place) return;
  const std::string reason = reason_->value().value_or("used");
  // Filled inside the attempt but shown only after it succeeds. If 10 are asked for and the result
  // has taken 6 and short_ 4, the line reports 6 and 4. A take with nothing short leaves message
  // empty, which hides the line.
  std::optional<QString> message;
  const bool done = model().attempt([&] {
    const TakeResult result = Kits::take(*model().store(), part_, *qty, reason, std::nullopt, *place, "");
    if (result.short_ > 0)
      message = word("take_short", {{"taken", Words::number(result.taken)}, {"short", Words::number(result.short_)}});
  });
  // Said only of a take that was stored; a failed one leaves the last line.
  if (done) {
    takeMessage_->setText(message.value_or(QString()));
    takeMessage_->setVisible(message.has_value());
  }
  takeQty_->clear();
}

void PartUseSection::move() {
  const std::optional<double> qty = moveQty_->positive();
  const std::optional<int64_t> from = sourceOr(moveFromChosen_);
  const std::optional<int64_t> to = moveTo_->value();
  // A move onto the same place is dropped before it reaches the store, and the quantity stays in
  // its field.
  if (!qty || !from || !to || *to == *from) return;
  model().attempt([&] { Kits::move(*model().store(), part_, *from, *to, *qty); });
  moveQty_->clear();
}

} // namespace bc::app
