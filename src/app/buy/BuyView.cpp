#include "app/buy/BuyView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <utility>

#include "app/buy/BuyGroupBox.h"
#include "app/buy/OrderSheet.h"
#include "app/buy/YearBox.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/CellPickers.h"
#include "app/widgets/GridTable.h"
#include "app/widgets/RowFocus.h"
#include "app/widgets/SheetHost.h"
#include "app/widgets/Ui.h"
#include "kit/base/Number.h"
#include "kit/base/Words.h"
#include "kit/stock/Kits.h"

namespace bc::app {

using Ui::word;

namespace {

// The words of the order statuses, looked up once for the whole list.
std::map<std::string, QString> statusWords() {
  std::map<std::string, QString> words;
  for (const char* status : {"open", "placed", "partial", "received"}) words[status] = word({"order_status", status});
  return words;
}

} // namespace

BuyView::BuyView(Model& model, QWidget* parent) : ScreenBase(model, parent) {
  QVBoxLayout* column = Ui::scrollColumn(this, 14);
  column_ = column;
  column->setContentsMargins(Ui::pageMargin, Ui::pageMargin, Ui::pageMargin, Ui::pageMargin);
  QWidget* page = column->parentWidget();

  column->addWidget(Ui::label(word("buy_intro"), page, Styles::Tone::primary, Styles::Font::body, true));

  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(Ui::label(word("to_buy_title"), page, Styles::Tone::primary, Styles::Font::title2));
  titleRow->addStretch(1);
  reorder_ = ActionButton::acting(word("reorder_go"), page);
  titleRow->addWidget(reorder_);
  column->addLayout(titleRow);

  note_ = Ui::note(QString(), page);
  note_->setTextFormat(Qt::PlainText);
  note_->hide();
  column->addWidget(note_);
  empty_ = Ui::note(word("buy_empty"), page);
  empty_->hide();
  column->addWidget(empty_);

  groups_ = new Groups(
      [](const BuyGroup& g) { return g.id(); },
      [this](const BuyGroup&, KeyedCells& row) {
        auto* box = row.add(new BuyGroupBox(this->model()));
        // A line whose new pack moves it to another vendor's box keeps the focus.
        connect(box, &BuyGroupBox::picked, this, [this](int64_t part) { followed_ = part; });
        box->onOrdered([this](int64_t order) { ordered_ = order; });
        return GroupCells{box};
      },
      [this](const BuyGroup& g, GroupCells& c) { c.box->setGroup(g, vendors_); }, page);
  groups_->setSpacing(0, 14);
  groups_->setStretchColumn(0);
  column->addWidget(groups_);

  column->addWidget(Ui::divider(page));
  column->addWidget(Ui::label(word("orders_title"), page, Styles::Tone::primary, Styles::Font::title2));

  // A table of cells rather than widgets: a workshop keeps thousands of
  // orders, and a widget per cell would make the screen slow to show and
  // far slower to leave.
  orders_ = new Orders(
      [](const OrderRow& o) { return o.id; },
      {{.header = word({"orders_columns", "vendor"}),
        .text = [](const OrderRow& o) { return Ui::text(o.vendorName); },
        .tooltip = [](const OrderRow& o) { return Ui::text(o.vendorName); }},
       {.header = word({"orders_columns", "made"}),
        .text = [](const OrderRow& o) { return Ui::text(o.made.substr(0, 10)); }},
       {.header = word({"orders_columns", "number"}), .text = [](const OrderRow& o) { return Ui::text(o.number); }},
       {.header = word({"orders_columns", "status"}),
        .text = [words = statusWords()](const OrderRow& o) {
          auto it = words.find(o.status);
          return it != words.end() ? it->second : word({"order_status", o.status});
        },
        .tone = [](const OrderRow& o) { return o.status == "open" ? Styles::Tone::secondary : Styles::Tone::primary; }},
       {.header = word({"orders_columns", "lines"}),
        .text = [](const OrderRow& o) { return Ui::text(Number::integer(o.lines)); },
        .align = Qt::AlignRight | Qt::AlignVCenter},
       {.button = [see = word("see_order")](const OrderRow&) { return see; },
        .press = [this](const OrderRow& o) { sheets_->present(o.id); },
        .acts = true}},
      this);
  ordersEmpty_ = Ui::note(word("orders_empty"), page);
  ordersEmpty_->setTextFormat(Qt::PlainText);
  column->addWidget(ordersEmpty_);
  ordersTable_ = new GridTable(orders_, page);
  ordersTable_->setSpacing(16, 6);
  // A long vendor's name gives way, never the page's width.
  ordersTable_->setShortening(vendor);
  ordersTable_->setAccessibleName(word("orders_title"));
  ordersTable_->hide();
  column->addWidget(ordersTable_);

  column->addWidget(Ui::divider(page));
  year_ = new YearBox(model, page);
  column->addWidget(year_);

  sheets_ = new SheetHost(this, [this](std::optional<int64_t> id, QWidget* parent) -> Sheet* {
    if (!id) return nullptr;
    return new OrderSheet(this->model(), *id, parent);
  });
  connect(reorder_, &QPushButton::clicked, this, &BuyView::reorder);
}

BuyGroupBox* BuyView::box(std::optional<int64_t> vendor) const {
  auto* cells = groups_->cells(vendor.value_or(-1));
  return cells ? cells->box : nullptr;
}

void BuyView::refresh() {
  std::vector<BuyGroup> groups;
  std::vector<OrderRow> orders;
  std::vector<VendorRow> vendors;
  Store& store = *model().store();
  try {
    groups = Buy::buyList(store);
  } catch (...) {
    groups.clear(); // shown as nothing to buy
  }
  try {
    orders = Buy::orders(store);
  } catch (...) {
    orders.clear();
  }
  try {
    vendors = store.vendorList();
  } catch (...) {
    vendors.clear();
  }
  // Newest first: the engine lists them oldest first.
  std::reverse(orders.begin(), orders.end());
  vendors_ = std::move(vendors);
  // A widget shown on a visible page lays the whole page out at once, its
  // wrapped texts measured anew; the page is laid out once instead, when
  // all is in place.
  column_->setEnabled(false);
  empty_->setVisible(groups.empty());
  // An order just made: its box goes, and the focus goes to the order, not
  // on to the next box's make-order button.
  const auto ordered = std::exchange(ordered_, std::nullopt);
  QWidget* focus = QApplication::focusWidget();
  const bool focusOnScreen = !focus || isAncestorOf(focus);
  if (ordered && focus && groups_->isAncestorOf(focus)) column_->parentWidget()->setFocus(Qt::OtherFocusReason);
  groups_->setValues(groups);
  const bool anyOrders = !orders.empty();
  orders_->setRows(std::move(orders)); // measured while the table may still be hidden
  ordersEmpty_->setVisible(!anyOrders);
  ordersTable_->setVisible(anyOrders);
  column_->setEnabled(true);
  tabInScreenOrder(groups);
  if (ordered && focusOnScreen) focusOrder(*ordered);
  follow(groups);
}

void BuyView::focusOrder(int64_t order) {
  const int row = orders_->rowOf(order);
  if (row < 0 || ordersTable_->isHidden()) return;
  // The row current before the table has the focus: no button cell is
  // current, so Space and Return press nothing, and the page does not jump
  // before it is laid out anew.
  ordersTable_->selectionModel()->setCurrentIndex(orders_->index(row, vendor), QItemSelectionModel::NoUpdate);
  ordersTable_->setFocus(Qt::OtherFocusReason);
  RowFocus::revealSoon(ordersTable_);
}

void BuyView::follow(const std::vector<BuyGroup>& groups) {
  if (!followed_) return;
  const int64_t part = *followed_;
  followed_.reset();
  for (const BuyGroup& g : groups) {
    BuyGroupBox* b = box(g.vendor);
    if (!b) continue;
    const QModelIndex cell = b->cellOf(part, BuyGroupBox::packColumn);
    if (!cell.isValid()) continue;
    // Still in its box, its picker kept the focus; moved, it is given it
    // there (also while a list just closed leaves the window inactive: the
    // focus is the window's own when it is active again).
    if (!b->table()->pickers() || b->table()->pickers()->editedIndex() != cell)
      b->table()->editEntry(cell, Qt::OtherFocusReason);
    return;
  }
}

void BuyView::tabInScreenOrder(const std::vector<BuyGroup>& groups) {
  // The boxes are made at each refresh, after the rest of the screen, and
  // so would come last. The page's scroll area stays the first stop: with
  // the focus there, the keys scroll a list too long to tab through.
  QWidget* at = reorder_;
  for (const BuyGroup& g : groups) {
    BuyGroupBox* b = box(g.vendor);
    if (!b) continue;
    if (!b->makeOrderButton()->isHidden()) {
      QWidget::setTabOrder(at, b->makeOrderButton());
      at = b->makeOrderButton();
    }
    QWidget::setTabOrder(at, b->table());
    at = b->table();
  }
  for (QWidget* next : {static_cast<QWidget*>(ordersTable_), static_cast<QWidget*>(year_->yearField()),
                        static_cast<QWidget*>(year_->goButton())}) {
    QWidget::setTabOrder(at, next);
    at = next;
  }
}

void BuyView::reorder() {
  std::vector<std::pair<std::string, double>> added;
  // The note tells of a committed change only.
  if (!model().attempt([&] { added = Kits::reorder(*model().store(), std::nullopt); })) return;
  if (added.empty()) {
    note_->setText(word("reorder_none"));
  } else {
    QStringList parts;
    for (const auto& [name, qty] : added)
      parts << Ui::text(name) + QStringLiteral(" (") + Ui::text(Words::number(qty)) + QStringLiteral(")");
    note_->setText(word("kit_reorders", {{"parts", parts.join(QStringLiteral(", ")).toStdString()}}));
  }
  note_->show();
}

std::optional<int64_t> BuyView::orderID(const std::string& text) { return Number::readInteger(text); }

void BuyView::shown() {
  // On the next turn of the event loop, once the window around the screen
  // is up and at its size, so the sheet opens centred over it.
  if (hook("BC_ORDER")) QTimer::singleShot(0, this, &BuyView::openNamedOrder);
}

void BuyView::openNamedOrder() {
  const auto text = hook("BC_ORDER");
  if (!text || sheets_->isOpen()) return;
  if (auto id = orderID(*text)) sheets_->present(*id);
}

} // namespace bc::app
