#include "app/stock/CheckView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>

#include "app/model/Model.h"
#include "app/stock/CheckResults.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ColumnMapping.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/PasteBox.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Trim.h"
#include "app/widgets/Ui.h"
#include "kit/base/Table.h"
#include "kit/base/Words.h"
#include "kit/buy/Buy.h"

namespace bc::app {

using Ui::word;

namespace {

// A remembered mapping of a list file is kept under this prefix and the
// file's name.
std::string mappingSource(const std::string& source) { return "check:" + source; }

std::string count(const CheckOutcome& o, const char* key) {
  auto it = o.summary.find(key);
  return std::to_string(it != o.summary.end() ? it->second : 0);
}

// The notes stay a few lines high however many there are; the rest scrolls.
constexpr int notesLines = 4;

} // namespace

CheckView::CheckView(Model& model, QWidget* parent) : ScreenBase(model, parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Ui::pageMargin, Ui::pageMargin, Ui::pageMargin, Ui::pageMargin);
  column->setSpacing(10);

  column->addWidget(Ui::label(word("check_intro"), this, Styles::Tone::primary, Styles::Font::body, true));

  // The list box, and beside it how to fill and check it.
  auto* input = new QHBoxLayout;
  input->setSpacing(10);
  list_ = new PasteBox(word("check_paste"), 90, this);
  list_->setAccessibleName(word("check_paste"));
  input->addWidget(list_, 1, Qt::AlignTop);
  auto* side = new QVBoxLayout;
  side->setSpacing(6);
  choose_ = ActionButton::acting(word("check_choose"), this);
  side->addWidget(choose_, 0, Qt::AlignLeading);
  auto* boardsRow = new QHBoxLayout;
  boardsRow->setSpacing(6);
  auto* boardsLabel = new QLabel(word("check_boards"), this);
  boards_ = new QLineEdit(QStringLiteral("1"), this);
  boards_->setFixedWidth(60);
  boards_->setAccessibleName(word("check_boards"));
  boardsLabel->setBuddy(boards_);
  boardsRow->addWidget(boardsLabel);
  boardsRow->addWidget(boards_);
  boardsRow->addStretch(1);
  side->addLayout(boardsRow);
  go_ = ActionButton::acting(word("check_go"), this);
  go_->setProminent(true);
  side->addWidget(go_, 0, Qt::AlignLeading);
  input->addLayout(side);
  input->setAlignment(side, Qt::AlignTop);
  column->addLayout(input);

  roles_ = new ColumnMapping(ColumnMapping::Shape::strip, this);
  roles_->setRoles(wordEntries("targets", roles()));
  roles_->hide();
  column->addWidget(roles_);

  // The result: summary, confirmations, the buy-list row, notes and lines.
  result_ = new QWidget(this);
  auto* inResult = Ui::column(result_, 10);
  resultColumn_ = inResult;
  summary_ = Ui::label(QString(), result_, Styles::Tone::primary, Styles::Font::body, true);
  QFont bold = summary_->font();
  bold.setBold(true);
  summary_->setFont(bold);
  inResult->addWidget(summary_);
  kept_ = Ui::note(QString(), result_);
  inResult->addWidget(kept_);

  buyRow_ = new QWidget(result_);
  auto* buy = new QHBoxLayout(buyRow_);
  buyLayout_ = buy;
  buy->setContentsMargins(0, 0, 0, 0);
  buy->setSpacing(8);
  project_ = new QLineEdit(buyRow_);
  project_->setPlaceholderText(word("check_project"));
  project_->setAccessibleName(word("check_project"));
  project_->setFixedWidth(220);
  add_ = ActionButton::acting(word("check_add"), buyRow_);
  added_ = Ui::label(QString(), buyRow_, Styles::Tone::secondary, Styles::Font::body, true);
  buy->addWidget(project_, 0, Qt::AlignVCenter);
  buy->addWidget(add_, 0, Qt::AlignVCenter);
  buy->addWidget(added_, 0, Qt::AlignVCenter);
  buy->addStretch(1);
  inResult->addWidget(buyRow_);

  notesArea_ = new QScrollArea(result_);
  notesArea_->setFrameShape(QFrame::NoFrame);
  notesArea_->setWidgetResizable(true);
  notesArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  notesArea_->viewport()->setAutoFillBackground(false);
  notes_ = Ui::note(QString(), notesArea_);
  notes_->setTextFormat(Qt::PlainText);
  notes_->setAlignment(Qt::AlignTop | Qt::AlignLeading);
  notesArea_->setWidget(notes_);
  inResult->addWidget(notesArea_);

  // Read when a line's menu opens, not on every change while a result shows.
  parts_ = PickList::parts(model, this);
  parts_->setOnDemand(true);
  results_ = new CheckResults(
      parts_, [this](const CheckResult& result, int64_t part) { keep(result, part); }, this);
  table_ = new QTableView(result_);
  RowTableBase::setUp(table_, results_, RowTableBase::Selection::none);
  table_->setAccessibleName(word({"screens", "check"}));
  table_->setFrameShape(QFrame::StyledPanel);
  inResult->addWidget(table_, 1);
  column->addWidget(result_, 1);

  none_ = Ui::note(word("check_none"), this);
  column->addWidget(none_);
  // Without a result the room left stays below the hint.
  column->addStretch(1);
  column_ = column;

  connect(list_, &QPlainTextEdit::textChanged, this, &CheckView::showButtons);
  connect(project_, &QLineEdit::textChanged, this, &CheckView::showButtons);
  connect(choose_, &QPushButton::clicked, this, &CheckView::choose);
  connect(go_, &QPushButton::clicked, this, &CheckView::go);
  connect(add_, &QPushButton::clicked, this, &CheckView::addToBuyList);
  roles_->onPicked([this](const std::string& header, const std::string& role) {
    mapping_[header] = role;
    run();
  });
  showOutcome();
}

const std::vector<std::string>& CheckView::roles() {
  static const std::vector<std::string> all = {"skip", "reference", "value", "package", "qty",
                                               "name", "mpn",       "vendor_pn", "maker", "dnp"};
  return all;
}

double CheckView::boards(const QString& text) {
  const std::optional<double> value = readTyped(text).number();
  return value && *value >= 1 ? *value : 1;
}

QString CheckView::projectOf(const std::string& source) {
  // As the platform cuts a path extension: the last "." and what follows,
  // but never the whole name of a file whose name starts with its only ".".
  const QString name = Ui::text(source);
  const auto dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.left(dot) : name;
}

// ---- Reading and checking ----------------------------------------------------------

void CheckView::read() {
  const auto store = model().store();
  const auto rows = Table::readCSV(list_->text());
  std::map<std::string, std::string> fields;
  try {
    if (store) fields = store->fields();
  } catch (...) {
    fields.clear();
  }
  tableMode_ = Check::isTable(rows, fields);
  if (tableMode_) {
    rows_ = rows;
    std::optional<std::map<std::string, std::string>> saved;
    if (!source_.empty() && store) {
      try {
        saved = store->savedMapping(mappingSource(source_));
      } catch (...) {
        saved.reset(); // unreadable counts as not remembered
      }
    }
    mapping_ = saved ? std::move(*saved) : Check::guessColumns(rows_.front(), fields);
  } else {
    rows_.clear();
  }
  picked_.clear();
  keptText_.reset();
  addedText_.reset();
  // A project name the user typed stays.
  if (project_->text().isEmpty()) project_->setText(source_.empty() ? QString() : projectOf(source_));
  if (tableMode_) {
    roles_->setColumns(rows_.front());
    roles_->setMapping(mapping_);
  }
  roles_->setVisible(tableMode_ && !rows_.empty());
}

void CheckView::run() {
  const auto store = model().store();
  if (tableMode_ && !source_.empty() && store) {
    // Straight to the store, outside any change: remembering the roles is
    // no change of stored data and raises no version.
    try {
      store->saveMapping(mappingSource(source_), mapping_);
    } catch (...) {
      // Not remembered this time; the check goes on.
    }
  }
  const auto lines = tableMode_ ? Check::linesFromTable(rows_, mapping_) : Check::linesFromText(list_->text());
  try {
    if (!store) throw std::runtime_error("no store");
    outcome_ = Check::run(*store, lines, boards(boards_->text()), picked_);
  } catch (...) {
    outcome_.reset(); // shown as before any check
  }
  showOutcome();
}

void CheckView::refresh() {
  // The store changed: a result shown follows it; nothing else is read here
  // (the pick menus' part list reads itself).
  if (outcome_) run();
}

void CheckView::shown() {
  if (outcome_) return;
  const auto path = hook("BC_CHECK");
  if (!path) return;
  const auto text = Table::readText(*path);
  if (!text) return;
  list_->setText(*text);
  source_ = std::filesystem::path(*path).filename().string();
  // Set at all, even empty, it is the boards text as given.
  if (const char* boards = std::getenv("BC_BOARDS")) boards_->setText(QString::fromUtf8(boards));
  read();
  run();
}

// ---- Actions ----------------------------------------------------------------------

void CheckView::choose() {
  const auto path = FilePanels::openFile(this, FilePanels::tableFiles());
  if (!path) return;
  const auto text = Table::readText(path->toStdString());
  if (!text) return;
  list_->setText(*text);
  source_ = QFileInfo(*path).fileName().toStdString();
  read();
  run();
}

void CheckView::go() {
  source_.clear();
  read();
  run();
}

void CheckView::keep(const CheckResult& result, int64_t part) {
  // The result lives in the table's rows, which the check replaces.
  const int64_t row = result.row;
  const std::string nickname = Check::nicknameText(result.line);
  if (nickname.empty()) {
    // Nothing to remember: the part holds for this line until the next read.
    picked_[row] = part;
    run();
    return;
  }
  QString text;
  const bool kept = model().attempt([&] {
    const auto store = model().store();
    store->addNickname(part, nickname);
    std::string name;
    try {
      name = store->part(part)["name"].string();
    } catch (...) {
      name.clear();
    }
    text = word("check_kept", {{"text", nickname}, {"name", name}});
  });
  if (kept) keptText_ = text;
  picked_.erase(row);
  // The change raises the version, which checks again: the line now
  // matches by its nickname.
  showOutcome();
}

void CheckView::addToBuyList() {
  if (!outcome_ || addedText_) return;
  const std::string project = Trim::spaces(project_->text()).toStdString();
  if (project.empty()) return;
  const CheckOutcome outcome = *outcome_;
  QString text;
  const bool added = model().attempt([&] {
    const AddedWants made = Buy::addWants(*model().store(), outcome, project);
    text = word("check_added", {{"wants", std::to_string(made.wants)},
                                {"project", project},
                                {"new", std::to_string(made.new_.size())}});
  });
  if (added) addedText_ = text;
  showOutcome();
}

// ---- Showing ----------------------------------------------------------------------

void CheckView::showOutcome() {
  none_->setVisible(!outcome_);
  result_->setVisible(outcome_.has_value());
  column_->setStretch(column_->count() - 1, outcome_ ? 0 : 1);
  if (!outcome_) {
    results_->setRows({});
    showButtons();
    return;
  }
  const CheckOutcome& o = *outcome_;
  summary_->setText(word("check_summary", {{"lines", count(o, "lines")},
                                           {"have", count(o, "have")},
                                           {"short", count(o, "short")},
                                           {"buy", count(o, "buy")},
                                           {"count", count(o, "count")}}));
  kept_->setText(keptText_.value_or(QString()));
  kept_->setVisible(keptText_.has_value());
  const auto shortOrBuy = [&] {
    int64_t n = 0;
    for (const char* key : {"short", "buy"})
      if (auto it = o.summary.find(key); it != o.summary.end()) n += it->second;
    return n;
  }();
  buyRow_->setVisible(shortOrBuy >= 1);
  placeAdded(shortOrBuy >= 1);
  added_->setText(addedText_.value_or(QString()));
  added_->setVisible(addedText_.has_value());

  QStringList notes;
  for (const auto& note : o.notes) notes.push_back(Ui::text(note));
  notes_->setText(notes.join(QLatin1Char('\n')));
  notesArea_->setVisible(!notes.isEmpty());
  const int lines = int(std::min<qsizetype>(notes.size(), notesLines));
  notesArea_->setFixedHeight(lines * notes_->fontMetrics().lineSpacing() + 4);

  results_->setRows(o.results);
  showButtons();
}

void CheckView::placeAdded(bool inRow) {
  // The wants just added often leave nothing short, which hides the row; the
  // confirmation then stands on a line of its own where the row was.
  QBoxLayout* home = inRow ? static_cast<QBoxLayout*>(buyLayout_) : resultColumn_;
  if (home->indexOf(added_) >= 0) return;
  (inRow ? static_cast<QBoxLayout*>(resultColumn_) : buyLayout_)->removeWidget(added_);
  if (inRow)
    buyLayout_->insertWidget(buyLayout_->indexOf(add_) + 1, added_, 0, Qt::AlignVCenter);
  else
    resultColumn_->insertWidget(resultColumn_->indexOf(buyRow_) + 1, added_);
}

void CheckView::showButtons() {
  go_->setEnabled(!list_->isBlank());
  add_->setEnabled(!Trim::isBlank(project_->text()) && !addedText_);
}

} // namespace bc::app
