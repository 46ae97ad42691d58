/*
 * Turns a pasted or loaded document into matches against one order and writes the chosen ones
 * back. Text comes in by typing, chooseFile() or choosePdf(), and read() turns it into either
 * rows_ with mapping_ (kind "table") or lines_ (other kinds). From there match() asks the store
 * for matches_, and showResults() redraws from the stored state, so code that changes rows_,
 * lines_, kind_ or mapping_ must call match() afterwards. fill() works on matches_ as last shown,
 * and reports through setMessage().
 */
#include "app/buy/DocBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ColumnMapping.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/PasteBox.h"
#include "app/widgets/PdfText.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Trim.h"
#include "app/widgets/Ui.h"
#include "kit/base/Table.h"
#include "kit/buy/Buy.h"
#include "kit/base/Words.h"
#include "kit/store/Store.h"

namespace bc::app {

using Ui::word;

namespace {

// A unit's place here is its button's id in units_, and its text is the value kept in qtyIn_ and
// saved for the vendor. Changing a text would leave saved settings without a button to match.
const std::vector<std::string> units = {"pieces", "packs"};

std::vector<std::string> roles() { return {Docs::targets.begin(), Docs::targets.end()}; }

// A cell that shows its whole text where there is room and ends in "…"
// where there is not.
ElidedLabel* shortened() {
  auto* label = new ElidedLabel(nullptr, Qt::ElideRight);
  label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  return label;
}

// Plain text is set because a QLabel otherwise guesses the format, and document text that looks
// like markup would be rendered instead of shown.
QLabel* oneLine(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(false);
  return label;
}

} // namespace

// Child widgets take their starting state from the members' defaults before the signals are
// connected at the end, so building the box triggers no reading or matching. The results stay
// hidden until showResults() has something to show.
DocBox::DocBox(Model& model, Arrived arrived, QWidget* parent)
    : Section(model, word("doc_title"), parent), arrived_(std::move(arrived)) {
  column()->setSpacing(8);
  column()->setAlignment(Qt::AlignTop);
  column()->addWidget(Ui::label(word("doc_intro"), this, Styles::Tone::secondary, Styles::Font::caption, true));

  // The editor, and beside it the buttons that fill and read it.
  paste_ = new PasteBox(word("doc_paste"), 80, this);
  choose_ = ActionButton::acting(word("doc_choose"), this);
  choosePdf_ = ActionButton::acting(word("doc_choose_pdf"), this);
  read_ = ActionButton::acting(word("doc_read"), this);
  // An empty editor has nothing to read; the textChanged connection below enables the button once
  // the text is more than blanks.
  read_->setEnabled(false);
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(6);
  buttons->setAlignment(Qt::AlignTop);
  for (ActionButton* b : {choose_, choosePdf_, read_}) buttons->addWidget(b);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(paste_, 1, Qt::AlignTop);
  top->addLayout(buttons);
  column()->addLayout(top);

  kindLabel_ = Ui::label(QString(), this, Styles::Tone::secondary);
  kindLabel_->hide();
  column()->addWidget(kindLabel_);

  // What was read: the table's roles, the unit, the matches and the fill.
  results_ = new QWidget(this);
  auto* results = Ui::column(results_, 8);
  results->setAlignment(Qt::AlignTop);
  columns_ = new ColumnMapping(ColumnMapping::Shape::strip, results_);
  columns_->setRoles(wordEntries("targets", roles()));
  results->addWidget(columns_);

  unitPicker_ = new QWidget(results_);
  unitPicker_->setFixedWidth(380);
  auto* unitLine = new QHBoxLayout(unitPicker_);
  unitLine->setContentsMargins(0, 0, 0, 0);
  unitLine->setSpacing(0);
  unitLine->addWidget(Ui::label(word("doc_qty_in"), unitPicker_));
  unitLine->addSpacing(8);
  units_ = new QButtonGroup(unitPicker_);
  units_->setExclusive(true);
  // The loop index becomes the button id, which the idClicked handler uses to index units again:
  // id 1 gives "packs".
  for (size_t i = 0; i < units.size(); ++i) {
    auto* segment = new ActionButton(word({"doc_qty_units", units[i]}), unitPicker_);
    segment->setCheckable(true);
    segment->setChecked(units[i] == qtyIn_);
    units_->addButton(segment, int(i));
    unitLine->addWidget(segment, 1);
  }
  results->addWidget(unitPicker_);

  // The three functions give a row's key, build its cells once, and write a match into them. The
  // key is the position in the list, so a row may be reused for another match; the third function
  // therefore sets both text and tone in each branch and leaves nothing from the earlier match.
  grid_ = new KeyedRows<Numbered, MatchCells, size_t>(
      [](const Numbered& n) { return n.at; },
      [](const Numbered&, KeyedCells& row) {
        // A braced list is evaluated left to right, so the cells are added in the order of the
        // headers set below: line, qty, match, how.
        return MatchCells{row.add(shortened()), row.add(oneLine(nullptr)), row.add(shortened()),
                          row.add(oneLine(nullptr))};
      },
      [](const Numbered& n, MatchCells& c) {
        const DocMatch& m = n.match;
        c.line->setFullText(Ui::text(m.label));
        c.qty->setText(m.qty ? Ui::text(Words::number(*m.qty)) : QString());
        // Three cases: a part on this order shows its name in the primary tone, a known part that
        // is not on the order shows a phrase naming it, and no part shows Texts::none. The last
        // two are in the secondary tone.
        if (m.inOrder) {
          c.match->setFullText(Ui::text(m.partName.value_or("")));
          Styles::tone(c.match, Styles::Tone::primary);
        } else {
          c.match->setFullText(m.part ? word("doc_not_in_order", {{"part", m.partName.value_or("")}}) : Texts::none);
          Styles::tone(c.match, Styles::Tone::secondary);
        }
        c.how->setText(word({"how", m.how}));
        // Orange marks the matches the user should look at before filling: guessed ones and those
        // without a match.
        Styles::tone(c.how, m.how == "guess" || m.how == "none" ? Styles::Tone::orange : Styles::Tone::secondary);
      },
      results_);
  grid_->setHeaders({word({"doc_columns", "line"}), word({"doc_columns", "qty"}), word({"doc_columns", "match"}),
                     word({"doc_columns", "how"})});
  grid_->setSpacing(14, 4);
  results->addWidget(grid_);

  prices_ = new QCheckBox(word("doc_prices"), results_);
  prices_->setChecked(takePrices_);
  fill_ = ActionButton::acting(word("doc_fill"), results_);
  fill_->setProminent(true);
  fill_->setEnabled(false);
  auto* fillLine = new QHBoxLayout;
  fillLine->setSpacing(12);
  fillLine->addWidget(prices_);
  fillLine->addWidget(fill_);
  fillLine->addStretch(1);
  results->addLayout(fillLine);
  results_->hide();
  column()->addWidget(results_);

  // Below what was read, so that a PDF without text is reported before any
  // document was read as well.
  messageLabel_ = Ui::note(QString(), this);
  messageLabel_->hide();
  column()->addWidget(messageLabel_);

  connect(paste_, &QPlainTextEdit::textChanged, this, [this] { read_->setEnabled(!paste_->isBlank()); });
  connect(choose_, &QPushButton::clicked, this, &DocBox::chooseFile);
  connect(choosePdf_, &QPushButton::clicked, this, &DocBox::choosePdf);
  connect(read_, &QPushButton::clicked, this, &DocBox::read);
  // Roles are stored by header text, not by column position, so columns with the same header share
  // one entry. A new role changes how the rows are read, hence the new match.
  columns_->onPicked([this](const std::string& header, const std::string& role) {
    mapping_[header] = role;
    match();
  });
  // The unit needs no new match: match() does not use qtyIn_, which counts only when fill() runs.
  connect(units_, &QButtonGroup::idClicked, this, [this](int id) { qtyIn_ = units[size_t(id)]; });
  connect(prices_, &QCheckBox::toggled, this, [this](bool on) { takePrices_ = on; });
  connect(fill_, &QPushButton::clicked, this, &DocBox::fill);
}

// Gives null for a text that is not in units. The cast holds because the constructor puts nothing
// but ActionButtons into units_.
ActionButton* DocBox::unitButton(const std::string& unit) const {
  const auto it = std::find(units.begin(), units.end(), unit);
  return it == units.end() ? nullptr : static_cast<ActionButton*>(units_->button(int(it - units.begin())));
}

std::string DocBox::text() const { return paste_->text(); }

void DocBox::setText(const std::string& text) { paste_->setText(text); }

// Setting the same order again returns early, so what was read survives. For a new order the state
// is emptied before match(), which then finds nothing to match and hides the results.
void DocBox::setOrder(std::optional<int64_t> order) {
  if (order == order_) return;
  order_ = order;
  rows_.clear();
  lines_.clear();
  kind_ = "table";
  setMessage(std::nullopt);
  match();
}

// Matches what was already read against the store as it is now; the text is not read again, so
// roles picked by hand are kept.
void DocBox::refresh() { match(); }

// Recognition decides the path: other kinds go straight from lines_ to match(), while a table is
// parsed again as CSV and needs roles for its columns first. Each path ends in match(), so the
// screen follows the new state.
void DocBox::read() {
  if (!order_) return;
  setMessage(std::nullopt);
  const std::string document = text();
  std::pair<std::string, std::vector<DocLine>> recognized;
  try {
    recognized = Docs::recognize(document);
  } catch (const Docs::TooLarge&) {
    // Nothing of it is read: what an earlier text gave goes too, so that
    // nothing is filled from it.
    rows_.clear();
    lines_.clear();
    kind_ = "table";
    setMessage(word("doc_too_large"));
    match();
    return;
  }
  auto& [kind, lines] = recognized;
  kind_ = kind;
  lines_ = std::move(lines);
  // Recognised lines have no columns to map, so rows_ is emptied and the unit goes back to pieces,
  // whatever an earlier table used.
  if (kind_ != "table") {
    rows_.clear();
    qtyIn_ = "pieces";
    match();
    return;
  }
  rows_ = Table::readCSV(document);
  // The first row holds the headers, so one row alone has no data; showResults() keeps the results
  // hidden for it.
  if (rows_.size() < 2) {
    match();
    return;
  }
  Store& store = *model().store();
  std::string vendor;
  std::optional<DocSettings> saved;
  std::map<std::string, std::string> fields;
  // Each lookup has its own fallback, so one failure does not cost the others: the roles are still
  // guessed when the vendor, the saved settings or the fields cannot be read.
  try {
    vendor = Docs::orderVendor(store, *order_);
  } catch (...) {
    vendor.clear();
  }
  try {
    saved = Docs::settings(store, vendor);
  } catch (...) {
    saved.reset();
  }
  try {
    fields = store.fields();
  } catch (...) {
    fields.clear();
  }
  const std::vector<std::string>& headers = rows_.front();
  // The guess is the base and saved roles replace it header by header. Saved headers that this
  // table lacks are not carried over, and a header without a saved role keeps its guess.
  auto mapping = Docs::guessColumns(headers, fields);
  if (saved)
    for (const std::string& header : headers) {
      const auto it = saved->mapping.find(header); // exact text, letter case included
      if (it != saved->mapping.end()) mapping[header] = it->second;
    }
  mapping_ = std::move(mapping);
  qtyIn_ = saved ? saved->qty_in : "pieces";
  match();
}

void DocBox::chooseFile() {
  const auto path = FilePanels::openFile(this, FilePanels::tableFiles());
  if (!path) return;
  // Every encoding the table reader takes decodes to at least half as many
  // bytes (UTF-16), so a file past twice the limit is refused unread.
  std::error_code error;
  const auto bytes = std::filesystem::file_size(path->toStdString(), error);
  // With a limit of 100 bytes, a UTF-16 file of 202 bytes, a two-byte mark and 100 characters, can
  // still decode to 100 bytes and is read; 203 is refused. When the size cannot be told, the check
  // on the decoded text below decides.
  if (!error && bytes > 2 * Docs::largestText + 2) {
    setMessage(word("doc_too_large"));
    return;
  }
  const auto text = Table::readText(path->toStdString());
  if (!text) return; // an unreadable file changes nothing
  if (text->size() > Docs::largestText) {
    setMessage(word("doc_too_large")); // and the pasted text stays
    return;
  }
  setText(*text);
  read();
}

void DocBox::choosePdf() {
  const auto path = FilePanels::openFile(this, FilePanels::pdfFiles());
  if (!path) return;
  const auto pdf = PdfText::read(path->toStdString());
  if (pdf.tooLarge) {
    setMessage(word("doc_too_large"));
    return;
  }
  // Text of nothing but whitespace counts as no text, so it does not replace what was pasted.
  if (!pdf.text || Trim::whitespace(Ui::text(*pdf.text)).isEmpty()) {
    setMessage(word("doc_pdf_unreadable"));
    return;
  }
  setText(*pdf.text); // as taken, untrimmed
  read();
}

// For example 0.33333 becomes 333.33, rounds to 333 and gives 0.333.
std::string DocBox::arrivedText(double quantity) { return Words::number(std::round(quantity * 1000) / 1000); }

void DocBox::fill() {
  if (!order_) return;
  // Copied, so that a refresh during the operation, which replaces matches_, cannot change what is
  // being filled.
  const int64_t order = *order_;
  // The list the grid shows: the fill acts on what the user sees.
  const std::vector<DocMatch> matches = matches_;
  QString message;
  // The message is built inside the operation but shown only when it succeeded; after a failure
  // the earlier message stays.
  const bool done = model().attempt([&] {
    Store& store = *model().store();
    const auto fills = Docs::fill(store, order, matches, qtyIn_);
    for (const auto& [line, filled] : fills) {
      if (arrived_) arrived_(line, arrivedText(filled.arrived));
      // A line without a pricePack keeps its stored price, even with the prices box ticked.
      if (takePrices_ && filled.pricePack) Buy::setLinePrice(store, line, filled.pricePack);
    }
    // Saved in the same operation as the prices, and also when no line was filled.
    Docs::saveSettings(store, Docs::orderVendor(store, order), DocSettings{mapping_, qtyIn_});
    message = fills.empty() ? word("doc_none") : word("doc_filled", {{"lines", std::to_string(fills.size())}});
  });
  if (done) setMessage(message);
}

// A failed store read gives an empty list rather than old matches, and showResults() then disables
// the fill button.
void DocBox::match() {
  std::vector<DocMatch> matches;
  if (order_) {
    try {
      Store& store = *model().store();
      if (kind_ != "table")
        matches = Docs::match(store, *order_, lines_);
      else if (rows_.size() >= 2)
        matches = Docs::match(store, *order_, Docs::read(rows_, mapping_));
    } catch (...) {
      matches.clear();
    }
  }
  matches_ = std::move(matches);
  showResults();
}

// Redraws from the members alone, so it can be called after any change. Results show for a
// recognised document even without matches, but for a table only from two rows up.
void DocBox::showResults() {
  const bool table = kind_ == "table";
  kindLabel_->setVisible(!table);
  if (!table) kindLabel_->setText(word("doc_read_as", {{"kind", Words::t({"doc_kinds", kind_})}}));
  results_->setVisible(!table || rows_.size() >= 2);
  columns_->setVisible(table && rows_.size() >= 2);
  if (table && !rows_.empty()) {
    columns_->setColumns(rows_.front());
    columns_->setMapping(mapping_);
  }
  // Checking a button in code does not emit idClicked, so this does not write qtyIn_ back; the
  // exclusive group unchecks the other button.
  if (QAbstractButton* chosen = unitButton(qtyIn_)) chosen->setChecked(true);
  std::vector<Numbered> numbered;
  numbered.reserve(matches_.size());
  for (size_t i = 0; i < matches_.size(); ++i) numbered.push_back({i, matches_[i]});
  grid_->setValues(numbered);
  // One match on the order is enough to allow a fill.
  fill_->setEnabled(std::any_of(matches_.begin(), matches_.end(), [](const DocMatch& m) { return m.inOrder; }));
}

// No value hides the label, so that it takes no room in the column.
void DocBox::setMessage(std::optional<QString> message) {
  message_ = std::move(message);
  messageLabel_->setText(message_.value_or(QString()));
  messageLabel_->setVisible(message_.has_value());
}

} // namespace bc::app
