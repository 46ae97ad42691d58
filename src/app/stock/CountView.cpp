#include "app/stock/CountView.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>

#include "app/model/Model.h"
#include "app/stock/WeighSheet.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Card.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/SheetHost.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "kit/base/Number.h"
#include "kit/base/Words.h"
#include "kit/buy/Buy.h"

namespace bc::app {

using Ui::word;

namespace {

// The application's font scaled, for the few texts larger than the font
// roles (the item's name, the count field, the unit): each factor is the
// size the screen was drawn with over a body text of 13 points.
QFont scaled(const QWidget* widget, qreal factor, bool bold) {
  QFont f = QApplication::font(widget);
  const qreal base = f.pointSizeF() > 0 ? f.pointSizeF() : 10.0;
  f.setPointSizeF(base * factor);
  f.setBold(bold);
  return f;
}

QString integer(int64_t v) { return QString::fromStdString(Number::integer(v)); }

// A table as tall as its rows, up to most rows; beyond that it scrolls.
void fitRows(QTableView* table, int rows, int most) {
  // Fixed, so the page's column keeps its items at the top.
  table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const int shown = std::clamp(rows, 1, most);
  const int header = table->horizontalHeader()->isHidden() ? 0 : table->horizontalHeader()->sizeHint().height();
  table->setFixedHeight(header + shown * table->verticalHeader()->defaultSectionSize() + 2 * table->frameWidth());
}

constexpr int dueRowsShown = 10;
constexpr int queueRowsShown = 6;

} // namespace

CountView::CountView(Model& model, QWidget* parent) : ScreenBase(model, parent), run_(model) {
  QVBoxLayout* column = Ui::scrollColumn(this, 14);
  column->setContentsMargins(Ui::pageMargin, Ui::pageMargin, Ui::pageMargin, Ui::pageMargin);
  QWidget* page = column->parentWidget();

  column->addWidget(Ui::label(word("count_intro"), page, Styles::Tone::primary, Styles::Font::body, true));

  auto* scanRow = new QHBoxLayout;
  scan_ = new QLineEdit(page);
  scan_->setPlaceholderText(word("count_scan"));
  scan_->setAccessibleName(word("count_scan"));
  scan_->setFixedWidth(320);
  scanProblem_ = Ui::label(QString(), page, Styles::Tone::orange);
  scanProblem_->setTextFormat(Qt::PlainText);
  scanProblem_->hide();
  scanRow->addWidget(scan_);
  scanRow->addWidget(scanProblem_);
  scanRow->addStretch(1);
  column->addLayout(scanRow);

  buildStartBox(page);
  buildCountBox(page);
  column->addWidget(startBox_);
  column->addWidget(countArea_);
  // A column aligned to the top is given the height of its size hint, which
  // is measured wider than the page: a long name wrapped on one more line at
  // the page's width was cut at its foot. The space left goes below instead.
  column->setAlignment(Qt::Alignment());
  column->addStretch(1);

  sheets_ = new SheetHost(this, [this](std::optional<int64_t>, QWidget* parent) -> Sheet* {
    if (!counting()) return nullptr;
    return new WeighSheet(this->model(), run_.item().unit,
                          [this](double x) { count_->setText(QString::fromStdString(Words::number(x))); }, parent);
  });
  connect(sheets_, &SheetHost::closed, this, [this] {
    if (counting()) focus(count_);
  });

  connect(scan_, &QLineEdit::returnPressed, this, &CountView::scanned);
  connect(count_, &QLineEdit::returnPressed, this, &CountView::next);
  connect(perWeek_, &QLineEdit::returnPressed, this, &CountView::storePerWeek);
  connect(start_, &QPushButton::clicked, this, [this] {
    std::vector<CountItem> list;
    try {
      list = Counting::queue(*this->model().store(), place_);
    } catch (...) {
      list.clear(); // shown as nothing to count
    }
    begin(std::move(list));
  });
  connect(dueGo_, &QPushButton::clicked, this, [this] {
    // The places due as they are now, in the order shown.
    std::vector<DuePlace> due = readDue();
    std::vector<int64_t> places;
    for (const DuePlace& d : due) places.push_back(d.place);
    std::vector<CountItem> list;
    try {
      list = Counting::queueOfPlaces(*this->model().store(), places);
    } catch (...) {
      list.clear();
    }
    showDue(std::move(due));
    begin(std::move(list));
  });
  connect(skip_, &QPushButton::clicked, this, [this] { follow(run_.skip()); });
  connect(back_, &QPushButton::clicked, this, [this] { move(-1); });
  connect(next_, &QPushButton::clicked, this, &CountView::next);
  connect(stop_, &QPushButton::clicked, this, &CountView::finish);
  connect(weigh_, &QPushButton::clicked, this, [this] {
    if (counting()) sheets_->present();
  });

  // The queue names parts and places of the store it was read from: when
  // another store opens, the run ends rather than write those ids into it.
  connect(&model, &Model::storeChanged, this, [this] {
    sheets_->close();
    if (counting()) finish();
  });

  showState();
  focus(scan_);
}

void CountView::buildStartBox(QWidget* page) {
  startBox_ = new QWidget(page);
  QVBoxLayout* box = Ui::column(startBox_, 12);

  done_ = Ui::headline(QString(), startBox_);
  done_->setWordWrap(true);
  box->addWidget(done_);

  auto* placeRow = new QHBoxLayout;
  placeRow->addWidget(new QLabel(word("count_place"), startBox_));
  // Owned by the start box, so a run (the start box hidden) reads no places.
  picker_ = new IdPicker(PickList::places(model(), startBox_, PickList::PlaceText::indented), IdPicker::First::countAll,
                         startBox_);
  picker_->setFixedWidth(360);
  picker_->setAccessibleName(word("count_place"));
  picker_->onPicked([this](const std::optional<int64_t>& id) { place_ = id; });
  start_ = ActionButton::acting(word("count_start"), startBox_);
  start_->setProminent(true);
  placeRow->addWidget(picker_);
  placeRow->addWidget(start_);
  placeRow->addStretch(1);
  box->addLayout(placeRow);

  box->addWidget(Ui::divider(startBox_));

  auto* dueTitle = new QLabel(word("count_due_title"), startBox_);
  dueTitle->setFont(scaled(dueTitle, 15.0 / 13, true));
  box->addWidget(dueTitle);
  box->addWidget(Ui::note(word("count_due_intro"), startBox_));

  auto* weekRow = new QHBoxLayout;
  weekRow->addWidget(new QLabel(word("count_per_week"), startBox_));
  perWeek_ = new QLineEdit(startBox_);
  perWeek_->setFixedWidth(50);
  perWeek_->setAccessibleName(word("count_per_week"));
  weekRow->addWidget(perWeek_);
  weekRow->addStretch(1);
  box->addLayout(weekRow);

  dueNone_ = Ui::note(word("count_due_none"), startBox_);
  box->addWidget(dueNone_);

  // One block per place: its path in bold, the reason under it.
  Column<DuePlace> place;
  place.text = [](const DuePlace& d) { return Texts::placePath(d.path); };
  place.bold = true;
  place.second = [](const DuePlace& d) { return reason(d); };
  dueRows_ = new RowTable<DuePlace>([](const DuePlace& d) { return d.place; }, {place}, this);
  dueTable_ = new QTableView(startBox_);
  RowTableBase::setUp(dueTable_, dueRows_, RowTableBase::Selection::none);
  dueTable_->setAccessibleName(word("count_due_title"));
  dueTable_->horizontalHeader()->hide();
  dueTable_->setAlternatingRowColors(false);
  dueTable_->setFocusPolicy(Qt::NoFocus);
  box->addWidget(dueTable_);

  auto* goRow = new QHBoxLayout;
  dueGo_ = ActionButton::acting(word("count_due_go"), startBox_);
  goRow->addWidget(dueGo_);
  goRow->addStretch(1);
  box->addLayout(goRow);
}

void CountView::buildCountBox(QWidget* page) {
  countArea_ = new QWidget(page);
  QVBoxLayout* area = Ui::column(countArea_, 12);

  const QMarginsF half(0.5, 0.5, 0.5, 0.5);
  auto* panel = new Card({10, half, Card::secondary(0.08), {}}, countArea_);
  QVBoxLayout* box = Ui::column(panel, 12);
  box->setContentsMargins(16, 16, 16, 16); // the card's own padding

  progress_ = Ui::label(QString(), panel, Styles::Tone::secondary);
  box->addWidget(progress_);
  // A long name or path wraps: the panel never grows wider than the window.
  name_ = new QLabel(panel);
  name_->setTextFormat(Qt::PlainText);
  name_->setWordWrap(true);
  name_->setFont(scaled(name_, 36.0 / 13, true));
  box->addWidget(name_);
  path_ = Ui::label(QString(), panel, Styles::Tone::primary, Styles::Font::title2, true);
  path_->setTextFormat(Qt::PlainText);
  box->addWidget(path_);

  auto* wasRow = new QHBoxLayout;
  was_ = new QLabel(panel);
  was_->setTextFormat(Qt::PlainText);
  countedOn_ = Ui::label(QString(), panel, Styles::Tone::secondary);
  wasRow->addWidget(was_);
  wasRow->addWidget(countedOn_);
  wasRow->addStretch(1);
  box->addLayout(wasRow);

  auto* countRow = new QHBoxLayout;
  auto* field =
      new Card({6, half, [](const QPalette& p) { return p.color(QPalette::Base); }, Card::secondary(0.5)}, panel);
  field->setFixedWidth(220);
  auto* fieldLayout = new QHBoxLayout(field);
  fieldLayout->setContentsMargins(10, 6, 10, 6);
  count_ = new QLineEdit(field);
  count_->setFrame(false);
  count_->setFont(scaled(count_, 30.0 / 13, false));
  count_->setPlaceholderText(word("count_new"));
  count_->setAccessibleName(word("count_new"));
  fieldLayout->addWidget(count_);
  unit_ = new QLabel(panel);
  unit_->setTextFormat(Qt::PlainText);
  unit_->setFont(scaled(unit_, 15.0 / 13, false));
  Styles::tone(unit_, Styles::Tone::secondary);
  weigh_ = ActionButton::acting(word("count_weigh"), panel);
  countRow->addWidget(field);
  countRow->addWidget(unit_);
  countRow->addWidget(weigh_);
  countRow->addStretch(1);
  box->addLayout(countRow);

  about_ = new QCheckBox(word("count_about"), panel);
  box->addWidget(about_);

  auto* buttons = new QHBoxLayout;
  back_ = ActionButton::acting(word("count_back"), panel);
  skip_ = ActionButton::acting(word("count_skip"), panel);
  next_ = ActionButton::acting(word("count_next"), panel);
  next_->setProminent(true);
  stop_ = ActionButton::acting(word("count_stop"), panel);
  buttons->addWidget(back_);
  buttons->addWidget(skip_);
  buttons->addWidget(next_);
  buttons->addStretch(1);
  buttons->addWidget(stop_);
  box->addLayout(buttons);
  area->addWidget(panel);

  // Every item of the run, the one shown marked and those passed dimmed.
  auto item = [this](const QueueRow& r) -> const CountItem* {
    return size_t(r.position) < run_.items().size() ? &run_.items()[size_t(r.position)] : nullptr;
  };
  auto dim = [](const QueueRow& r) {
    return r.state == QueueRow::State::passed ? Styles::Tone::secondary : Styles::Tone::primary;
  };
  Column<QueueRow> mark, part, place, was;
  mark.text = [](const QueueRow& r) { return r.state == QueueRow::State::current ? QStringLiteral("\u25B8") : QString(); };
  mark.align = Qt::AlignCenter;
  mark.width = {Width::fixed, 28};
  part.header = word({"count_queue_columns", "part"});
  part.text = [item](const QueueRow& r) { return item(r) ? Ui::text(item(r)->name) : QString(); };
  part.tone = dim;
  place.header = word({"count_queue_columns", "place"});
  place.text = [item](const QueueRow& r) { return item(r) ? Texts::placePath(*item(r)->path) : QString(); };
  place.tone = dim;
  was.header = word({"count_queue_columns", "was"});
  was.text = [item](const QueueRow& r) {
    const CountItem* i = item(r);
    return i ? QString::fromStdString(Words::qtyText(i->qty, i->about, i->unit)) : QString();
  };
  was.tone = dim;
  was.width = {Width::resizable, 140, 80};
  queueRows_ = new RowTable<QueueRow>([](const QueueRow& r) { return r.position; }, {mark, part, place, was}, this);
  queueTable_ = new QTableView(countArea_);
  RowTableBase::setUp(queueTable_, queueRows_, RowTableBase::Selection::none);
  queueTable_->setAccessibleName(word({"screens", "count"}));
  queueTable_->setFocusPolicy(Qt::NoFocus);
  fitRows(queueTable_, queueRowsShown, queueRowsShown);
  area->addWidget(queueTable_);
}

WeighSheet* CountView::weighSheet() const { return qobject_cast<WeighSheet*>(sheets_->sheet()); }

QString CountView::reason(const DuePlace& due) {
  QString text = due.days ? word("count_due_days", {{"days", Number::integer(*due.days)},
                                                    {"over", Number::integer(due.overdue.value_or(0))}})
                          : word("count_due_never");
  return text + QStringLiteral(" \u00B7 ") +
         word("count_due_busy", {{"changes", Number::integer(due.changes)}, {"interval", Number::integer(due.interval)}});
}

// ---- Reading --------------------------------------------------------------------------

void CountView::refresh() {
  // The due list belongs to the start box: a run reads nothing, and the
  // list is read again when the run ends.
  if (counting()) return;
  showDue(readDue());
}

std::vector<DuePlace> CountView::readDue() const {
  Store& store = *model().store();
  int64_t limit = 5;
  try {
    limit = Counting::perWeek(store);
  } catch (...) {
    limit = 5;
  }
  try {
    return Counting::due(store, Buy::today(), limit);
  } catch (...) {
    return {};
  }
}

void CountView::showDue(std::vector<DuePlace> due) {
  const bool none = due.empty();
  const int rows = int(due.size());
  dueRows_->setRows(std::move(due));
  dueNone_->setVisible(none);
  dueTable_->setVisible(!none);
  dueGo_->setVisible(!none);
  fitRows(dueTable_, rows, dueRowsShown);
}

void CountView::shown() {
  focus(scan_);
  int64_t perWeek = 5;
  try {
    perWeek = Counting::perWeek(*model().store());
  } catch (...) {
    perWeek = 5;
  }
  perWeek_->setText(integer(perWeek));
  // Set counts, even to nothing (ScreenBase::hook takes empty as unset).
  if (const char* code = std::getenv("BC_SCAN"); code && !counting()) {
    scan_->setText(QString::fromUtf8(code));
    scanned();
  }
}

// ---- Actions --------------------------------------------------------------------------

void CountView::scanned() {
  const QString code = scan_->text();
  scan_->clear();
  scanProblem_->clear();
  scanProblem_->hide();
  const auto read = Counting::parseScan(code.toStdString());
  if (!read) {
    scanProblem_->setText(word("count_scan_unknown", {{"code", code.toStdString()}}));
    scanProblem_->show();
    return;
  }
  std::vector<CountItem> list;
  try {
    Store& store = *model().store();
    list = read->first == "part" ? Counting::queueOfPart(store, read->second) : Counting::queue(store, read->second);
  } catch (...) {
    list.clear();
  }
  begin(std::move(list));
}

void CountView::begin(std::vector<CountItem> list) {
  if (!run_.begin(std::move(list))) {
    // A run going on goes on; the line shows once the start box does.
    showState();
    return;
  }
  count_->clear();
  about_->setChecked(false);
  showState();
  showItem();
  focus(count_);
}

void CountView::next() { follow(run_.next(count_->text(), about_->isChecked())); }

void CountView::move(int step) { follow(run_.move(step)); }

void CountView::finish() {
  run_.finish();
  showFinished();
}

void CountView::follow(CountRun::Step step) {
  if (step == CountRun::Step::stays) return;
  count_->clear();
  about_->setChecked(false);
  if (step == CountRun::Step::finished) {
    showFinished();
    return;
  }
  showItem();
  focus(count_);
}

void CountView::showFinished() {
  showState();
  focus(scan_);
  // The counts of the run change what is due.
  scheduleRefresh();
}

void CountView::storePerWeek() {
  // Digits with an optional sign and nothing else, not even blanks.
  const std::string text = perWeek_->text().toStdString();
  if (text.empty()) return;
  const auto n = Number::readInteger(text);
  if (!n) return;
  model().attempt([&] { Counting::setPerWeek(*model().store(), *n); });
}

// ---- Showing ----------------------------------------------------------------------------

void CountView::showState() {
  const bool run = counting();
  done_->setText(run_.done().value_or(QString()));
  done_->setVisible(run_.done().has_value());
  startBox_->setVisible(!run);
  countArea_->setVisible(run);
  showQueue();
}

void CountView::showItem() {
  if (!counting()) return;
  const CountItem& item = run_.item();
  const size_t index = run_.index();
  progress_->setText(word("count_progress", {{"n", Number::integer(int64_t(index) + 1)},
                                             {"total", Number::integer(int64_t(run_.items().size()))}}));
  name_->setText(Ui::text(item.name));
  path_->setText(Texts::placePath(*item.path));
  was_->setText(word("count_was", {{"was", Words::qtyText(item.qty, item.about, item.unit)}}));
  countedOn_->setVisible(!item.counted.empty());
  countedOn_->setText(item.counted.empty() ? QString()
                                           : word("count_counted_on", {{"date", Ui::text(item.counted).left(10).toStdString()}}));
  unit_->setText(Texts::unit(item.unit));
  back_->setEnabled(index > 0);
  showQueue();
}

void CountView::showQueue() {
  const size_t index = run_.index();
  std::vector<QueueRow> rows;
  rows.reserve(run_.items().size());
  for (size_t i = 0; i < run_.items().size(); ++i)
    rows.push_back({run_.serial(), int64_t(i),
                    i < index    ? QueueRow::State::passed
                    : i == index ? QueueRow::State::current
                                 : QueueRow::State::ahead});
  queueRows_->setRows(std::move(rows));
  if (counting()) queueTable_->scrollTo(queueRows_->index(int(index), 0), QAbstractItemView::EnsureVisible);
}

void CountView::focus(QWidget* field) {
  focusTarget_ = field;
  field->setFocus(Qt::OtherFocusReason);
}

void CountView::showEvent(QShowEvent* event) {
  ScreenBase::showEvent(event);
  // A field cannot take the focus while the screen is hidden: it takes it now.
  if (focusTarget_ && focusTarget_->isVisible() && !isEditing(focusTarget_)) focusTarget_->setFocus(Qt::OtherFocusReason);
}

void CountView::keyPressEvent(QKeyEvent* event) {
  // Return is the next button's while the count box shows, unless a text
  // field has taken it (the count field goes on by itself, the scan field
  // reads its code).
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const QWidget* focused = window()->focusWidget();
  if (enter && counting() && !qobject_cast<const QLineEdit*>(focused)) {
    next();
    event->accept();
    return;
  }
  ScreenBase::keyPressEvent(event);
}

} // namespace bc::app
