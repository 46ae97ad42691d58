/*
 * Turns the chosen parts or places, or a test page, into label pages and saves them as a PDF file.
 * setChoice brings in the kind and the stock, and chosenChanged follows a change of the chosen
 * ids; both end in enable, which decides what can be clicked. testPage and makeLabels draw the
 * pages first and then pass them to savePDF, so a drawing that fails never asks for a file. The
 * printer name and the nudges are written to the settings at each edit by the user, with a nudge
 * kept for each pair of printer and stock.
 */
#include "app/labels/PrintBox.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <filesystem>

#include "app/labels/LayoutBox.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/Opener.h"
#include "app/widgets/Ui.h"
#include "kit/base/Number.h"
#include "kit/base/Table.h"
#include "kit/labels/LabelPDF.h"

namespace bc::app {

using Ui::word;

namespace {

QLineEdit* field(QWidget* parent, int width, const QString& name) {
  auto* f = new QLineEdit(parent);
  f->setFixedWidth(width);
  // The visible labels beside these fields are not set as their buddies, so a screen reader gets
  // the name from here.
  f->setAccessibleName(name);
  return f;
}

QLabel* caption(const QString& text, QWidget* parent) {
  return Ui::label(text, parent, Styles::Tone::secondary, Styles::Font::caption, true);
}

// Digits with at most one point among them, after an optional sign: a
// number as people write it, and nothing a number parser would also take
// ("inf", "nan", "1e3", "0x10", blanks).
bool isDecimal(std::string_view s) {
  // One sign at most is taken off, so "+-5" fails in the loop. "-.5" and "5." pass, while "", "-"
  // and "." fail for want of a digit.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  bool digit = false, point = false;
  for (char c : s) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c == '.' && !point)
      point = true;
    else
      return false;
  }
  return digit;
}

} // namespace

PrintBox::PrintBox(Model& model, const std::set<int64_t>& chosen, QWidget* parent)
    : QWidget(parent), model_(model), chosen_(chosen), settings_(LabelSettings::load()) {
  auto* column = Ui::column(this, 8);

  auto* counts = new QHBoxLayout;
  counts->setSpacing(14);
  copies_ = field(this, 50, word("labels_copies"));
  start_ = field(this, 50, word("labels_start"));
  copies_->setText(QStringLiteral("1"));
  start_->setText(QStringLiteral("1"));
  counts->addWidget(Ui::label(word("labels_copies"), this));
  counts->addWidget(copies_);
  counts->addWidget(Ui::label(word("labels_start"), this));
  counts->addWidget(start_);
  counts->addWidget(caption(word("labels_start_note"), this), 1);
  column->addLayout(counts);

  column->addWidget(Ui::divider(this));
  column->addWidget(Ui::headline(word("labels_nudge"), this));

  auto* printerRow = new QHBoxLayout;
  printerRow->setSpacing(14);
  printer_ = field(this, 160, word("labels_printer"));
  printer_->setText(Ui::text(settings_.printer));
  // Empty for now: the numbers depend on the stock as well, and showNudge fills them in once
  // setChoice has named it.
  nudges_ = {field(this, 60, word("labels_nudge_right")), field(this, 60, word("labels_nudge_down"))};
  printerRow->addWidget(Ui::label(word("labels_printer"), this));
  printerRow->addWidget(printer_);
  printerRow->addWidget(Ui::label(word("labels_nudge_right"), this));
  printerRow->addWidget(nudges_[0]);
  printerRow->addWidget(Ui::label(word("labels_nudge_down"), this));
  printerRow->addWidget(nudges_[1]);
  printerRow->addStretch(1);
  column->addLayout(printerRow);
  column->addWidget(caption(word("labels_nudge_note"), this));

  auto* buttons = new QHBoxLayout;
  test_ = ActionButton::acting(word("labels_test"), this);
  make_ = ActionButton::acting(word("labels_make"), this);
  make_->setProminent(true);
  buttons->addWidget(test_);
  buttons->addWidget(make_);
  buttons->addStretch(1);
  column->addLayout(buttons);

  madeLabel_ = Ui::note(QString(), this);
  // The text holds a file path, which must show as it is even where it looks like markup.
  madeLabel_->setTextFormat(Qt::PlainText);
  madeLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  madeLabel_->hide();
  column->addWidget(madeLabel_);

  // Edits by the user only: text the program sets writes nothing.
  connect(printer_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // The new name has to be in settings_ before showNudge runs, because it is half of the key by
    // which the nudges are found.
    settings_ = LabelSettings::setPrinter(text.toStdString());
    showNudge();
  });
  for (int i = 0; i < 2; ++i)
    connect(nudges_[size_t(i)], &QLineEdit::textEdited, this, [this, i](const QString& text) { editNudge(i, text); });
  connect(test_, &QPushButton::clicked, this, &PrintBox::testPage);
  connect(make_, &QPushButton::clicked, this, &PrintBox::makeLabels);
  enable();
}

// Anything but an integer of 2 or more means one copy: "", "0", "-4" and "two" all give 1. There
// is no upper limit here; drawing sets it.
int64_t PrintBox::copiesOf(const QString& text) {
  const auto n = Number::readInteger(text.toStdString());
  return n && *n >= 2 ? *n : 1;
}

// People count cells from 1, the drawing from 0: "5" gives 4, and "1", "0" or an empty field gives
// the first cell, 0.
int64_t PrintBox::firstCellOf(const QString& text) {
  // Minus 1 only above 1, so the smallest integer cannot overflow.
  const auto n = Number::readInteger(text.toStdString());
  return n && *n > 1 ? *n - 1 : 0;
}

// Reads a nudge while it is being typed; was is the value in force, kept when the text is no
// number. A comma counts as the decimal point, so "1,5" gives 1.5, while "1,5.2" has two points
// and leaves was.
double PrintBox::nudgeOf(const QString& text, double was) {
  QString typed = text;
  typed.replace(QLatin1Char(','), QLatin1Char('.'));
  std::string s = typed.toStdString();
  if (isDecimal(s)) {
    if (s.front() == '+') s.erase(0, 1);
    // Too many digits for a double reads as nothing: the value stays.
    if (auto v = Number::readDouble(s)) return *v + 0.0; // no "-0" in the file
    return was;
  }
  // Typing "-2" passes through "-", which counts as 0 until the digit follows. A cleared field
  // also means no nudge.
  if (text.isEmpty() || text == QLatin1String("-")) return 0;
  return was;
}

QString PrintBox::fileName(const std::string& what, const std::string& stockName) {
  // Only the stock's name can hold characters unfit for a file name; the callers pass fixed words
  // for the rest.
  return Ui::text(what + " " + Table::safeFileName(stockName) + ".pdf");
}

void PrintBox::setChoice(const std::string& what, const std::string& stockID, const std::optional<LabelStock>& stock) {
  // All three are set before the calls below, since showNudge reads stockID_ and enable reads
  // stock_; either would otherwise act on the previous choice.
  what_ = what;
  stockID_ = stockID;
  stock_ = stock;
  showNudge();
  enable();
}

void PrintBox::chosenChanged() { enable(); }

// A test page needs only a ready stock, labels also at least one chosen id.
void PrintBox::enable() {
  const bool ready = stock_ && Labels::ready(*stock_);
  test_->setEnabled(ready);
  make_->setEnabled(ready && !chosen_.empty());
}

void PrintBox::showNudge() {
  // Shown anew only for another printer or stock, never under the typing.
  const std::string key = LabelSettings::key(settings_.printer, stockID_);
  // setChoice can come again for the same stock while the user types; setting the text then would
  // replace a half-typed "1." with the stored number.
  if (key == shownKey_) return;
  shownKey_ = key;
  const auto pair = nudge();
  for (int i = 0; i < 2; ++i) nudges_[size_t(i)]->setText(Ui::text(Words::number(pair[size_t(i)])));
}

// Changes one of the two numbers and keeps the other as it is in force. Only the nudges are taken
// back from the result, so the printer name in this box stays.
void PrintBox::editNudge(int i, const QString& text) {
  auto pair = nudge();
  pair[size_t(i)] = nudgeOf(text, pair[size_t(i)]);
  // Written on every edit, also when the value stays; the file as it is now
  // gets this one change, so nudges saved meanwhile elsewhere stay.
  settings_.nudge = LabelSettings::setNudge(settings_.printer, stockID_, pair[0], pair[1]).nudge;
}

Nudge PrintBox::nudgePair() const {
  const auto pair = nudge();
  return {pair[0], pair[1]};
}

// Gives the chosen ids in the order of the store's list, not in the numeric order of the set, and
// drops those no longer listed. With 3, 7 and 9 chosen and 9, 5, 3 listed, the result is 9, 3.
std::vector<int64_t> PrintBox::chosenIds() const {
  std::vector<int64_t> listed;
  try {
    auto store = model_.store();
    if (what_ == "parts") {
      for (const auto& part : store->partsList("")) listed.push_back(part.id);
    } else {
      for (const auto& place : store->placesTree()) listed.push_back(place.id);
    }
  } catch (...) {
    listed.clear(); // nothing to label; writing says so
  }
  std::vector<int64_t> ids;
  for (int64_t id : listed)
    if (chosen_.count(id)) ids.push_back(id);
  return ids;
}

void PrintBox::testPage() {
  if (!stock_) return;
  const LabelStock stock = *stock_;
  std::vector<LabelPage> pages;
  try {
    pages.push_back(Labels::testPage(stock, Words::t("test_page_text", {{"stock", stock.name}}), nudgePair()));
  } catch (...) {
    model_.setProblem(Model::say(std::current_exception()));
    return;
  }
  // The result is not used: the note about labels made keeps describing the last labels, not test
  // pages.
  savePDF(fileName("Test page", stock.name), pages);
}

void PrintBox::makeLabels() {
  if (!stock_) return;
  const LabelStock stock = *stock_;
  std::vector<LabelPage> pages;
  int64_t count = 0;
  try {
    // The layout is read from the store at this moment, so the labels follow what is stored and
    // not what the layout box happens to show.
    const auto items = Labels::items(*model_.store(), what_, chosenIds(), LayoutBox::current(model_, what_));
    const int64_t copies = copiesOf(copies_->text());
    pages = Labels::draw(stock, items, copies, firstCellOf(start_->text()), nudgePair());
    // Multiplied only after draw has accepted the job, because a huge number of copies could
    // overflow before that. 12 items in 3 copies count as 36.
    count = int64_t(items.size()) * copies; // at most Labels::maxLabels once drawn
  } catch (...) {
    model_.setProblem(Model::say(std::current_exception()));
    return;
  }
  const auto path = savePDF(fileName("Labels", stock.name), pages);
  // Without a saved file the note keeps its earlier text.
  if (!path) return;
  made_ = word("labels_made", {{"count", Number::integer(count)},
                               {"pages", Number::integer(int64_t(pages.size()))},
                               {"file", path->toStdString()}});
  madeLabel_->setText(*made_);
  madeLabel_->show();
}

// Returns the path only once the file is written. A cancelled dialog and a failed write both give
// nothing, but only the failure is reported as a problem.
std::optional<QString> PrintBox::savePDF(const QString& proposed, const std::vector<LabelPage>& pages) {
  const auto path = FilePanels::saveFile(this, proposed, FilePanels::pdfFiles());
  if (!path || path->isEmpty()) return std::nullopt;
  try {
    // encodeName gives the bytes Qt itself uses for file names, so names with letters outside
    // ASCII reach the same file.
    LabelPDF::write(pages, std::filesystem::path(QFile::encodeName(*path).toStdString()));
  } catch (...) {
    model_.setProblem(Model::say(std::current_exception()));
    return std::nullopt;
  }
  Opener::openFile(path->toStdString());
  return path;
}

} // namespace bc::app
