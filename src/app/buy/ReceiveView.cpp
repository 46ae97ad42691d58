/*
 * Shows one open order at a time and books what arrives on its lines into the store as lots.
 * refresh() reads the open orders, setOrder() chooses one, readLines() loads its lines and
 * showOrder() draws them; that order matters, as each step uses what the one before left. What the
 * user enters lives in maps keyed by line id, not in the widgets, so it outlasts a redraw; a line
 * without an entry falls back to a default. putAway() works from those maps and the same defaults,
 * then reads everything again.
 */
#include "app/buy/ReceiveView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/buy/DocBox.h"
#include "app/buy/ReceiptsBox.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/RowFocus.h"
#include "app/widgets/Card.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "kit/base/Table.h"
#include "kit/base/Words.h"

namespace bc::app {

using Ui::word;

namespace {

// The one test for whether a line counts in packs. defaultArrived() divides by the result and
// putAway() multiplies by it, so a size of 0 or less must come out as absent here; the line then
// counts in its own unit.
std::optional<double> packSize(const ReceiveLine& line) {
  if (line.size && *line.size > 0) return line.size;
  return std::nullopt;
}

} // namespace

ReceiveView::ReceiveView(Model& model, QWidget* parent) : ScreenBase(model, parent) {
  // One list of places serves the place picker of every line. It must exist before the first
  // makeLine(), and showOrder() refreshes it before the rows are drawn.
  places_ = PickList::places(model, this);

  QVBoxLayout* column = Ui::scrollColumn(this, 12);
  column->setContentsMargins(Ui::pageMargin, Ui::pageMargin, Ui::pageMargin, Ui::pageMargin);
  column->addWidget(Ui::label(word("receive_intro"), this, Styles::Tone::primary, Styles::Font::body, true));

  pickerLine_ = new QWidget(this);
  auto* pick = new QHBoxLayout(pickerLine_);
  pick->setContentsMargins(0, 0, 0, 0);
  pick->setSpacing(8);
  picker_ = new IdCombo(false, pickerLine_);
  picker_->setMaximumWidth(420);
  picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* pickTitle = Ui::label(word("receive_pick"), pickerLine_);
  pickTitle->setBuddy(picker_);
  pick->addWidget(pickTitle);
  pick->addWidget(picker_, 1);
  pick->addStretch(0);
  column->addWidget(pickerLine_);
  none_ = Ui::note(word("receive_none"), this);
  column->addWidget(none_);

  // Everything of a chosen order with lines.
  body_ = new QWidget(this);
  auto* body = Ui::column(body_, 12);
  body->setAlignment(Qt::AlignTop);
  doneLabel_ = Ui::note(QString(), body_);
  doneLabel_->hide();
  body->addWidget(doneLabel_);
  // Rows are matched by line id, the same key the entry maps use, so a row and what was typed for
  // it stay together when the lines are read again.
  rows_ = new KeyedRows<ReceiveLine, LineCells>(
      [](const ReceiveLine& l) { return l.id; },
      [this](const ReceiveLine& l, KeyedCells& row) { return makeLine(l, row); },
      [this](const ReceiveLine& l, LineCells& c) { showLine(l, c); }, body_);
  rows_->setSpacing(0, 12);
  rows_->setStretchColumn(0);
  body->addWidget(rows_);
  body->addWidget(Ui::label(word("cost_note"), body_, Styles::Tone::secondary, Styles::Font::caption, true));
  body->addWidget(Ui::divider(body_));
  // Quantities from a document go through setArrived() into the same map as typed ones, so
  // putAway() need not know where a number came from.
  docBox_ = new DocBox(model, [this](int64_t line, const std::string& text) { setArrived(line, text); }, body_);
  body->addWidget(docBox_);
  body->addWidget(Ui::divider(body_));
  receipts_ = new ReceiptsBox(model, body_);
  body->addWidget(receipts_);
  // Stays hidden until showOrder() finds a chosen order that has lines.
  body_->hide();
  column->addWidget(body_);

  // The lines are read after the order is set, because readLines() goes by order_. Picking the
  // order already chosen keeps the entries, as setOrder() then returns early, but still reads its
  // lines afresh.
  picker_->onPicked([this](const std::optional<int64_t>& id) {
    setOrder(id);
    readLines();
    showOrder();
  });
}

QString ReceiveView::title(const OrderRow& order) {
  QStringList parts;
  const std::string status = order.status.empty() ? std::string() : Words::t({"order_status", order.status});
  for (const std::string& text : {order.vendorName, order.number, status})
    if (!text.empty()) parts << Ui::text(text);
  return parts.join(QStringLiteral(" \u00B7 "));
}

// Rounds up to whole packs: with 120 left in packs of 50, 120 / 50 = 2.4 gives 3. Without a pack
// size the field gets 120 itself. The negated test also turns away a value that is not a number.
std::string ReceiveView::defaultArrived(const ReceiveLine& line) {
  if (!(line.left > 0)) return {};
  const auto size = packSize(line);
  return Words::number(size ? std::ceil(line.left / *size) : line.left);
}

// A failed read counts as no stock. The line then has no default place, and its put-away button
// stays disabled until the user picks one.
std::optional<int64_t> ReceiveView::defaultPlace(int64_t part) const {
  try {
    const auto stock = model().store()->stockFor(part);
    if (!stock.empty()) return stock.front().place;
  } catch (...) {
  }
  return std::nullopt;
}

// A chosen order that is no longer among the open ones gives way to the first that is, or to none.
// After a failed read the list is empty, so the choice and its entries go too. With no order
// chosen yet nothing is picked here; shown() does that.
void ReceiveView::refresh() {
  try {
    orders_ = Receive::openOrders(*model().store());
  } catch (...) {
    orders_.clear();
  }
  if (order_ && std::none_of(orders_.begin(), orders_.end(), [this](const OrderRow& o) { return o.id == *order_; }))
    setOrder(orders_.empty() ? std::nullopt : std::optional<int64_t>(orders_.front().id));
  readLines();
  showOrder();
}

// The launch document's text has to be in the box before setOrder() runs, since setOrder() reads
// it only when the box has text.
void ReceiveView::shown() {
  if (!docHookDone_)
    if (const auto path = hook("BC_DOC"))
      if (const auto text = Table::readText(*path)) docBox_->setText(*text);
  if (!order_ && !orders_.empty()) {
    setOrder(orders_.front().id);
    readLines();
    showOrder();
  }
}

// The early return is what lets refresh() and a repeated pick keep the user's entries. A real
// change drops them all, with the done message, as they belong to the lines of the order before.
void ReceiveView::setOrder(std::optional<int64_t> order) {
  if (order == order_) return;
  order_ = order;
  arrived_.clear();
  place_.clear();
  dateCode_.clear();
  expiry_.clear();
  done_.reset();
  docBox_->setOrder(order);
  receipts_->setOrder(order);
  // Comes after arrived_ is cleared and the box knows its order; read earlier, quantities filled
  // in through setArrived() could be wiped again. The flag is set before the read, so the document
  // is read once only.
  if (!docHookDone_ && hook("BC_DOC") && !docBox_->text().empty()) {
    docHookDone_ = true;
    docBox_->read();
  }
}

// Emptied first, so that no order or a failed read leaves no lines of an earlier order behind.
// Pointers got from line() are invalid after this.
void ReceiveView::readLines() {
  lines_.clear();
  if (!order_) return;
  try {
    lines_ = Receive::lineRows(*model().store(), *order_);
  } catch (...) {
    lines_.clear();
  }
}

void ReceiveView::showOrder() {
  std::vector<IdCombo::Entry> entries;
  for (const OrderRow& o : orders_) entries.push_back({o.id, title(o)});
  picker_->setEntries(std::move(entries));
  // The entries were just replaced, so the chosen order is set again after them.
  picker_->setValue(order_);
  pickerLine_->setVisible(!orders_.empty());
  none_->setVisible(orders_.empty());

  const bool lines = order_ && !lines_.empty();
  doneLabel_->setText(done_.value_or(QString()));
  doneLabel_->setVisible(done_.has_value());
  places_->refresh();
  // A line that goes (its order was received) takes the focus with it: it
  // returns to the order picker rather than to whatever comes next.
  const bool focusInRows = rows_->isAncestorOf(QApplication::focusWidget());
  // Must run before setValues(), while the closing inputs are still visible and hold the focus,
  // and while shown_ still lists the rows as they were.
  if (lines) handOverFromClosing();
  rows_->setValues(lines ? lines_ : std::vector<ReceiveLine>{});
  // Updated only after the rows, since handOverFromClosing() needs the previous ids to find the
  // old cells.
  shown_.clear();
  if (lines)
    for (const ReceiveLine& l : lines_) shown_.push_back(l.id);
  body_->setVisible(lines);
  // Acts only if the rows had the focus and lost it; focus held elsewhere is left alone. A hidden
  // picker line, as when no order is open, is passed over.
  if (focusInRows && !rows_->isAncestorOf(QApplication::focusWidget()) && pickerLine_->isVisible()) {
    picker_->setFocus(Qt::OtherFocusReason);
    RowFocus::revealSoon(picker_);
  }
}

void ReceiveView::handOverFromClosing() {
  // A line whose inputs go (nothing is left of it, or it went) takes the
  // focus on its put-away button with it: Qt would pass it on to the next
  // button along the window.
  std::vector<std::vector<QWidget*>> rows;
  // Runs parallel to rows: a line without cells is skipped in both, so held->row indexes either.
  // With three lines of which the second is finished, stays is true, false, true, and focus held
  // in row 1 has to move.
  std::vector<bool> stays;
  for (int64_t id : shown_) {
    const LineCells* c = rows_->cells(id);
    if (!c) continue;
    const auto now = std::find_if(lines_.begin(), lines_.end(), [id](const ReceiveLine& l) { return l.id == id; });
    rows.push_back({c->inputs});
    stays.push_back(now != lines_.end() && now->left > 0);
  }
  const auto held = RowFocus::held(rows);
  // Nothing to do when the focus is in none of the inputs, or in a line that keeps them.
  if (!held || stays[size_t(held->row)]) return;
  if (!RowFocus::focusNear(rows, held->row, stays)) RowFocus::focusAfter(rows_);
}

ReceiveView::LineCells ReceiveView::makeLine(const ReceiveLine& l, KeyedCells& row) {
  // A rounded rectangle lightly tinted with the secondary colour, so the
  // lines read as separate cards in light and dark alike.
  auto* card = row.add(new Card({8, {}, Card::secondary(0.08), {}}));
  LineCells c{};
  c.card = card;
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  // A long name or pack text ends in "…" rather than widen the screen.
  c.name = new ElidedLabel(card, Qt::ElideRight);
  Styles::font(c.name, Styles::Font::headline);
  c.packs = new ElidedLabel(card, Qt::ElideRight);
  Styles::tone(c.packs, Styles::Tone::secondary);
  for (ElidedLabel* label : {c.name, c.packs}) label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  c.progress = Ui::plain(QString(), card);
  c.status = Ui::plain(QString(), card);
  QFont bold = c.status->font();
  bold.setBold(true);
  c.status->setFont(bold);
  header->addWidget(c.name, 0, Qt::AlignBaseline);
  header->addWidget(c.packs, 0, Qt::AlignBaseline);
  header->addStretch(1);
  header->addWidget(c.progress, 0, Qt::AlignBaseline);
  header->addWidget(c.status, 0, Qt::AlignBaseline);
  column->addLayout(header);

  c.inputs = new QWidget(card);
  auto* inputs = Ui::column(c.inputs, 8);
  auto* fields = new QHBoxLayout;
  fields->setSpacing(10);
  auto* arrivedTitle = Ui::plain(word({"receive_columns", "arrived"}), c.inputs);
  c.arrived = new QLineEdit(c.inputs);
  c.arrived->setFixedWidth(60);
  c.arrived->setAccessibleName(word({"receive_columns", "arrived"}));
  arrivedTitle->setBuddy(c.arrived);
  c.unit = Ui::plain(QString(), c.inputs, Styles::Tone::secondary);
  auto* placeTitle = Ui::plain(word({"receive_columns", "place"}), c.inputs);
  c.place = new IdPicker(places_, IdPicker::First::dash, c.inputs);
  c.place->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  c.place->setMinimumWidth(140);
  c.place->setMaximumWidth(240);
  c.place->setAccessibleName(word({"receive_columns", "place"}));
  placeTitle->setBuddy(c.place);
  c.dateCode = new QLineEdit(c.inputs);
  c.dateCode->setPlaceholderText(word({"receive_columns", "date_code"}));
  c.dateCode->setAccessibleName(word({"receive_columns", "date_code"}));
  c.dateCode->setFixedWidth(90);
  c.expiry = new QLineEdit(c.inputs);
  c.expiry->setPlaceholderText(word({"receive_columns", "expiry"}));
  c.expiry->setAccessibleName(word({"receive_columns", "expiry"}));
  c.expiry->setFixedWidth(90);
  fields->addWidget(arrivedTitle);
  fields->addWidget(c.arrived);
  fields->addWidget(c.unit);
  fields->addSpacing(4);
  fields->addWidget(placeTitle);
  fields->addWidget(c.place, 1);
  fields->addWidget(c.dateCode);
  fields->addWidget(c.expiry);
  fields->addStretch(0);
  inputs->addLayout(fields);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  c.putAway = ActionButton::acting(word("put_away"), c.inputs);
  c.putAway->setProminent(true);
  c.closeRest = ActionButton::acting(word("close_rest"), c.inputs);
  buttons->addWidget(c.putAway);
  buttons->addWidget(c.closeRest);
  buttons->addStretch(1);
  inputs->addLayout(buttons);
  column->addWidget(c.inputs);

  // Every action finds its line by id.
  const int64_t id = l.id;
  // textEdited fires for the user's typing but not for setText(), so a default written by
  // showLine() never becomes an entry. The id is captured rather than the line, because lines_ is
  // replaced on each read.
  connect(c.arrived, &QLineEdit::textEdited, this, [this, id](const QString& text) { arrived_[id] = text.toStdString(); });
  connect(c.dateCode, &QLineEdit::textEdited, this, [this, id](const QString& text) { dateCode_[id] = text.toStdString(); });
  connect(c.expiry, &QLineEdit::textEdited, this, [this, id](const QString& text) { expiry_[id] = text.toStdString(); });
  c.place->onPicked([this, id](const std::optional<int64_t>& place) {
    if (place)
      place_[id] = *place;
    else
      place_.erase(id); // back to the default place
    // Drawn again at once: the put-away button depends on there being a place, and a cleared
    // choice must show the default. The line may have gone since, hence both checks.
    if (const ReceiveLine* l = line(id))
      if (LineCells* cells = rows_->cells(id)) showLine(*l, *cells);
  });
  connect(c.putAway, &QPushButton::clicked, this, [this, id] { putAway(id); });
  connect(c.closeRest, &QPushButton::clicked, this, [this, id] { closeRest(id); });
  return c;
}

void ReceiveView::showLine(const ReceiveLine& l, LineCells& c) {
  c.name->setFullText(Ui::text(l.partName));
  c.packs->setFullText(Ui::text(l.packsText));
  // The packs stay readable beside a long name; only a long pack text is cut.
  c.packs->setMinimumWidth(std::min(c.packs->sizeHint().width(), 180));
  c.packs->setVisible(!l.packsText.empty());
  c.progress->setText(word("receive_progress", {{"in", Words::qtyText(l.got, false, l.unit)},
                                                {"qty", Words::qtyText(l.qty, false, l.unit)},
                                                {"left", Words::qtyText(l.left, false, l.unit)}}));
  c.status->setText(word({"line_status", l.status}));
  Styles::tone(c.status, l.status == "done" ? Styles::Tone::primary : Styles::Tone::secondary);

  const bool open = l.left > 0;
  // With nothing left the fields are hidden and not updated; they are filled again if the line
  // ever has a rest.
  c.inputs->setVisible(open);
  if (!open) return;
  // A typed or filled entry is left as the user sees it; without one the
  // field follows the default, also while it has the focus (nothing was
  // typed into it since), so the next put-away never takes a stale rest.
  const auto entry = arrived_.find(l.id);
  // The default is written only when it differs, since setText() moves the cursor and drops the
  // selection and undo history even for equal text.
  if (entry != arrived_.end())
    setTextUnlessEditing(c.arrived, Ui::text(entry->second));
  else if (c.arrived->text() != Ui::text(defaultArrived(l)))
    c.arrived->setText(Ui::text(defaultArrived(l)));
  c.unit->setText(word(packSize(l) ? "arrived_packs" : "arrived_pieces"));
  const auto place = placeOf(l);
  c.place->setValue(place);
  const auto code = dateCode_.find(l.id);
  setTextUnlessEditing(c.dateCode, Ui::text(code != dateCode_.end() ? code->second : std::string()));
  const auto expiry = expiry_.find(l.id);
  setTextUnlessEditing(c.expiry, Ui::text(expiry != expiry_.end() ? expiry->second : std::string()));
  // The same condition under which putAway() would return without doing anything.
  c.putAway->setEnabled(place.has_value());
}

// The pointer leads into lines_ and holds only until the next readLines(); copy the line if it is
// needed beyond that.
const ReceiveLine* ReceiveView::line(int64_t id) const {
  const auto it = std::find_if(lines_.begin(), lines_.end(), [id](const ReceiveLine& l) { return l.id == id; });
  return it != lines_.end() ? &*it : nullptr;
}

// place_ holds real choices only, as clearing the picker erases the entry. A line without one
// therefore follows the stock as it is at each call.
std::optional<int64_t> ReceiveView::placeOf(const ReceiveLine& l) const {
  const auto it = place_.find(l.id);
  if (it != place_.end()) return it->second;
  return defaultPlace(l.part);
}

// Takes the arrived text from the map, or the default the field shows without an entry, so
// untouched fields can be put away as they stand.
void ReceiveView::putAway(int64_t id) {
  const ReceiveLine* found = line(id);
  if (!found) return;
  const ReceiveLine l = *found; // the lines are read again after the change
  const auto place = placeOf(l);
  if (!place) return;
  const auto entry = arrived_.find(id);
  const std::string text = entry != arrived_.end() ? entry->second : defaultArrived(l);
  // Not a number, or none above 0: the typed text stays, with no message.
  const std::optional<double> value = readTyped(text).number();
  if (!value || !(*value > 0)) return;
  // The entry is in packs when the line has a pack size, while the store gets pieces: 3 packs of
  // 25 become 75. Otherwise the number is passed on unchanged.
  const auto size = packSize(l);
  const double pieces = size ? *value * *size : *value;
  const auto code = dateCode_.find(id);
  const auto expiry = expiry_.find(id);
  const std::string dateCode = code != dateCode_.end() ? code->second : std::string();
  const std::string expires = expiry != expiry_.end() ? expiry->second : std::string();

  QString message;
  // The message is made only after receive() has returned, and done_ takes it only on success, so
  // a failed attempt announces nothing.
  const bool received = model().attempt([&] {
    Store& store = *model().store();
    Receive::receive(store, id, pieces, *place, dateCode, expires, "");
    message = word("receive_done",
                   {{"qty", Words::qtyText(pieces, false, l.unit)}, {"place", Texts::placePath(store.placePath(*place)).toStdString()}});
  });
  // Whatever the outcome the field shows its default again; the place, date
  // code and expiry stay for the rest of the line.
  arrived_.erase(id);
  if (received) done_ = message;
  // Read again at once, not on the next turn: a click that comes before
  // that turn must see what is left now, not the rest it just put away.
  refresh();
}

// Unlike putAway() this does not call refresh() itself, and it leaves the line's entries in the
// maps.
void ReceiveView::closeRest(int64_t id) {
  model().attempt([&] { Receive::closeRest(*model().store(), id); });
}

// Written to the map by hand, as setText() does not fire textEdited. If the line has no row yet,
// the text waits there until showLine() draws it.
void ReceiveView::setArrived(int64_t id, const std::string& text) {
  arrived_[id] = text;
  if (LineCells* cells = rows_->cells(id)) cells->arrived->setText(Ui::text(text));
}

} // namespace bc::app
