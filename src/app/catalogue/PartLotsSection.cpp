/*
 * Shows a part's lots in a grid under a cost line and refills both from the store. The constructor
 * builds the widgets once and gives the keyed rows three callbacks: one names a row by its lot id,
 * one creates its cells, one fills them. refresh() reads the lots first and the costs after, then
 * hands both to the widgets. A click on a row's button goes through openLot() to the store and
 * touches no widget, so the row changes only when lots are next handed over.
 */
#include "app/catalogue/PartLotsSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"
#include "kit/stock/Kits.h"

namespace bc::app {

using Ui::word;

// The unit comes as a function because the form's choice can change while the section lives; it is
// called again whenever a row is filled.
PartLotsSection::PartLotsSection(Model& model, int64_t part, UnitOf unit, QWidget* parent)
    : Section(model, word("lots_title"), parent), part_(part), unit_(std::move(unit)) {
  cost_ = Ui::label(QString(), this);
  cost_->hide();
  column()->addWidget(cost_);

  const auto numeric = Qt::AlignRight | Qt::AlignVCenter;
  rows_ = new Rows([](const LotRow& l) { return l.id; },
                   [this, numeric](const LotRow& l, KeyedCells& row) {
                     Cells c{};
                     c.received = row.add(Ui::plain());
                     c.qty = row.add(Ui::plain(), numeric);
                     c.left = row.add(Ui::plain(), numeric);
                     c.cost = row.add(Ui::plain(), numeric);
                     c.dateCode = row.add(Ui::plain());
                     c.expiry = row.add(Ui::plain());
                     // Cut at its left end, so the end of the path stays readable when the column
                     // is narrow.
                     c.place = row.add(new ElidedLabel(nullptr, Qt::ElideLeft));
                     // The opened time and the button that sets it share one cell.
                     auto* cell = row.add(new QWidget);
                     auto* both = new QHBoxLayout(cell);
                     both->setContentsMargins(0, 0, 0, 0);
                     c.opened = Ui::plain();
                     c.open = PartRows::smallButton(word("lot_open_now"));
                     both->addWidget(c.opened);
                     both->addWidget(c.open);
                     // The id is copied because the click comes long after this callback's
                     // reference to the lot has ended.
                     const int64_t id = l.id;
                     connect(c.open, &QPushButton::clicked, this, [this, id] { openLot(id); });
                     return c;
                   },
                   [this](const LotRow& l, Cells& c) {
                     const std::string unit = unit_();
                     c.received->setText(Ui::text(l.received));
                     c.qty->setText(Ui::text(Words::qtyText(l.qty, false, unit)));
                     c.left->setText(Ui::text(Words::qtyText(l.left, false, unit)));
                     c.cost->setText(Ui::text(Receive::each(l.cost)));
                     c.dateCode->setText(Ui::text(l.dateCode));
                     c.expiry->setText(Ui::text(l.expiry));
                     c.place->setFullText(Texts::placePath(l.path));
                     c.opened->setText(openedText(l.opened));
                     // Exactly one of the two shows: an empty time shows the button, any other
                     // text the label.
                     c.opened->setVisible(!l.opened.empty());
                     c.open->setVisible(l.opened.empty());
                   },
                   this);
  // The titles follow the order of the row.add calls above. Counted from 0, received is 0 and
  // place is 6, the column stretched below, so a new column must be added in step in all three.
  rows_->setHeaders({word({"lots_columns", "received"}), word({"lots_columns", "qty"}), word("lots_left"),
                     word({"lots_columns", "cost"}), word({"lots_columns", "date_code"}),
                     word({"lots_columns", "expiry"}), word({"lots_columns", "place"}), word("lot_opened")},
                    false);
  rows_->setEmptyText(word("lots_empty"));
  rows_->setSpacing(12, 4);
  // The place takes what room is left and gives it up first.
  rows_->setStretchColumn(6);
  column()->addWidget(rows_);
}

std::optional<QString> PartLotsSection::costText(const PartCosts& costs) {
  if (!costs.last || !costs.average) return std::nullopt;
  return word("last_paid", {{"cost", Receive::each(costs.last)}}) + ", " +
         word("average_paid", {{"cost", Receive::each(costs.average)}});
}

// A text shorter than 16 characters is kept whole: "2024-05-01" stays as it is.
QString PartLotsSection::openedText(const std::string& opened) {
  return Ui::text(opened).left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
}

void PartLotsSection::refresh() {
  Store& store = *model().store();
  std::vector<LotRow> lots;
  try {
    lots = Receive::lotsFor(store, part_);
  } catch (...) {
    lots.clear();
  }
  std::optional<QString> cost;
  // Without lots the costs are not read. A failure here drops only the cost line; the grid still
  // gets its lots.
  if (!lots.empty()) {
    try {
      cost = costText(Receive::partCosts(store, part_));
    } catch (...) {
      cost.reset();
    }
  }
  cost_->setText(cost.value_or(QString()));
  cost_->setVisible(cost.has_value());
  rows_->setValues(lots);
}

void PartLotsSection::openLot(int64_t lot) {
  model().attempt([&] { Kits::openLot(*model().store(), lot, ""); });
}

} // namespace bc::app
