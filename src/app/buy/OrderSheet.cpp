#include "app/buy/OrderSheet.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/buy/ReceiptsBox.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/LinkButton.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Refresher.h"
#include "app/widgets/Trim.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"

namespace bc::app {

using Ui::word;

namespace {

constexpr int sheetWidth = 680;
constexpr int leastHeight = 360;
constexpr int idealHeight = 680;
constexpr int mostHeight = 900;

// A typed amount: no value for an empty text and for one that is not a
// number (which clears the stored amount); "~" and "about" are dropped.
std::optional<double> amount(const QString& text) { return readTyped(text).number(); }

QString numberText(std::optional<double> value) { return value ? Ui::text(Words::number(*value)) : QString(); }

// A stored amount as typed: only a whole number or a real shows.
QString storedNumber(const SQLValue& value) {
  const auto kind = value.kind();
  if (kind != SQLValue::Kind::int_ && kind != SQLValue::Kind::real) return {};
  return numberText(value.double_());
}

QHBoxLayout* withButton(QWidget* field, QWidget* button) {
  auto* row = new QHBoxLayout;
  row->addWidget(field, 1);
  row->addWidget(button);
  return row;
}

} // namespace

OrderSheet::OrderSheet(Model& model, int64_t order, QWidget* parent)
    : Sheet(model, word("order_title", {{"vendor", ""}}), {sheetWidth, 10, leastHeight, idealHeight, mostHeight},
            parent),
      order_(order) {
  QWidget* page = content();
  // A long vendor name goes on to a second line, not past the sheet's edge.
  title()->setWordWrap(true);
  auto label = [](const char* key) { return word({"order_labels", key}); };
  // Made in the order of the form, which is the order Tab goes through them.
  auto field = [&](const char* key) {
    auto* edit = new QLineEdit(page);
    edit->setAccessibleName(label(key));
    fields_[key] = edit;
    return edit;
  };
  form()->addRow(label("number"), field("number"));
  QLineEdit* tracking = field("tracking");
  track_ = new LinkButton(page);
  form()->addRow(label("tracking"), withButton(tracking, track_));
  // The link shows while the typed number has a tracking page: as a stop
  // beside its field it would come and go between Tracking and Paid as the
  // user types, so Tab reaches it after the receipts, before Cancel.
  setTabBeforeButtons(track_);
  for (const char* key : {"paid", "shipping", "tax"}) form()->addRow(label(key), field(key));
  QLineEdit* placed = field("placed");
  markPlaced_ = ActionButton::acting(word("mark_placed"), page);
  form()->addRow(label("placed"), withButton(placed, markPlaced_));
  form()->addRow(label("note"), field("note"));

  lines_ = new Lines(
      [](const OrderLine& l) { return l.id; },
      [this](const OrderLine& l, KeyedCells& row) {
        LineCells c{row.add(ElidedLabel::inCell()), row.add(ElidedLabel::inCell()), row.add(new QLabel),
                    row.add(new QLineEdit), row.add(ElidedLabel::inCell())};
        c.qty->setTextFormat(Qt::PlainText);
        Styles::tone(c.projects, Styles::Tone::secondary);
        // Long names give way, never the sheet's width: the projects first,
        // then the part's name; the packs keep what they need to read (the
        // pack's size), the quantity and the price stay whole.
        c.part->setLeast(120);
        c.packs->setLeast(130);
        c.projects->setLeast(40);
        c.price->setFixedWidth(80);
        c.price->setAccessibleName(word({"order_lines_columns", "price"}));
        const int64_t id = l.id;
        auto known = prices_.find(id);
        c.price->setText(known != prices_.end() ? known->second : QString());
        // Typing is kept by line, never by the line's place in the list.
        connect(c.price, &QLineEdit::textEdited, this, [this, id](const QString& text) { prices_[id] = text; });
        return c;
      },
      [this](const OrderLine& l, LineCells& c) {
        c.part->setText(Ui::text(l.partName));
        c.packs->setText(Ui::text(l.packsText));
        c.qty->setText(Ui::text(Words::qtyText(l.qty, false, l.unit)));
        c.projects->setText(Ui::text(l.projects));
        auto known = prices_.find(l.id);
        Refresher::setTextUnlessEditing(c.price, known != prices_.end() ? known->second : QString());
      },
      page);
  QStringList headers;
  for (const char* key : {"part", "packs", "qty", "price", "projects"}) headers << word({"order_lines_columns", key});
  lines_->setHeaders(headers);
  lines_->setSpacing(14, 6);
  addSection(lines_);
  addSection(Ui::label(word("cost_note"), nullptr, Styles::Tone::secondary, Styles::Font::caption, true));
  receipts_ = new ReceiptsBox(model);
  receipts_->setOrder(order_);
  addSection(receipts_);

  addCancelButton();
  save_ = addPrimaryButton(word("save"));

  connect(fields_["tracking"], &QLineEdit::textChanged, this, [this](const QString& text) {
    track_->setLink(word("track"), LinkButton::asWritten(Buy::trackingLink(text.toStdString())));
  });
  connect(markPlaced_, &QPushButton::clicked, this,
          [this] { fields_["placed"]->setText(Ui::text(Buy::today())); });
  connect(save_, &QPushButton::clicked, this, &OrderSheet::save);

  // Read now, and again each time the sheet is shown while it could not be.
  load();
  refresher().onEveryShow([this] { load(); });
  // The lines now, so the sheet opens at the height of its content.
  refresher().now();
}

QLineEdit* OrderSheet::field(const std::string& key) const {
  auto it = fields_.find(key);
  return it != fields_.end() ? it->second : nullptr;
}

std::optional<OrderRow> OrderSheet::row() const {
  try {
    return Buy::order(*model().store(), order_);
  } catch (...) {
    return std::nullopt; // as not listed
  }
}

void OrderSheet::load() {
  if (loaded_) return;
  const auto listed = row();
  if (!listed) return; // nothing loaded: tried again on the next showing
  loaded_ = true;
  fields_["number"]->setText(Ui::text(listed->number));
  fields_["tracking"]->setText(Ui::text(listed->tracking));
  fields_["placed"]->setText(Ui::text(listed->placed));
  fields_["paid"]->setText(numberText(listed->paid));

  // The note, shipping and tax are the order's own row's.
  Store& store = *model().store();
  try {
    const auto rows = store.db->query("SELECT note, shipping, tax FROM orders WHERE id = ?", {order_});
    if (!rows.empty()) {
      const SQLRow& r = rows.front();
      const SQLValue& note = r["note"];
      fields_["note"]->setText(note.kind() == SQLValue::Kind::text ? Ui::text(note.string()) : QString());
      fields_["shipping"]->setText(storedNumber(r["shipping"]));
      fields_["tax"]->setText(storedNumber(r["tax"]));
    }
  } catch (...) {
    // the three stay empty
  }

  try {
    for (const OrderLine& line : Buy::orderLines(store, order_)) prices_[line.id] = numberText(line.price);
    linesLoaded_ = true;
  } catch (...) {
    prices_.clear(); // only the prices typed from now on are saved
  }
}

void OrderSheet::refresh() {
  const auto listed = row();
  const QString title = word("order_title", {{"vendor", listed ? listed->vendorName : std::string()}});
  this->title()->setText(title);
  setWindowTitle(title);
  std::vector<OrderLine> lines;
  try {
    lines = Buy::orderLines(*model().store(), order_);
  } catch (...) {
    lines.clear();
  }
  lines_->setValues(lines);
}

void OrderSheet::save() {
  if (!loaded_) {
    // Nothing was read, so every field would overwrite the stored order.
    model().setProblem(Words::t("order_not_loaded"));
    accept();
    return;
  }
  auto trimmed = [this](const char* key) { return Trim::spaces(fields_[key]->text()).toStdString(); };
  std::map<std::string, SQLParam> changes{
      {"number", trimmed("number")},
      {"tracking", trimmed("tracking")},
      {"paid", amount(fields_["paid"]->text())},
      {"shipping", amount(fields_["shipping"]->text())},
      {"tax", amount(fields_["tax"]->text())},
      {"placed", trimmed("placed")},
      {"note", fields_["note"]->text().toStdString()},
  };
  const int64_t order = order_;
  model().attempt([&] {
    Store& store = *model().store();
    Buy::updateOrder(store, order, changes);
    std::vector<OrderLine> lines;
    try {
      lines = Buy::orderLines(store, order);
    } catch (...) {
      lines.clear();
    }
    for (const OrderLine& line : lines) {
      auto typed = prices_.find(line.id);
      // Without the prices read at the start, a field the user left alone
      // shows no price, not the stored one: that price stays.
      if (!linesLoaded_ && typed == prices_.end()) continue;
      Buy::setLinePrice(store, line.id, amount(typed != prices_.end() ? typed->second : QString()));
    }
  });
  accept();
}

} // namespace bc::app
