/*
 * Edits one kit and turns it into held or finished builds. setKit() chooses the kit, and refresh()
 * reads its lines and then, through readChecks(), what the typed number of kits needs;
 * showButtons() follows from that result. Changes go to the store through the model's attempt(),
 * and what depends on their success waits for its answer. Both kinds of build, from the button and
 * from a held build, meet in buildStep(), which reports the result or asks about short parts.
 */
#include "app/stock/KitEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Ask.h"
#include "app/widgets/CellButtons.h"
#include "app/widgets/CellFields.h"
#include "app/widgets/GridTable.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Refresher.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"

namespace bc::app {

using Ui::word;

namespace {

// A typed quantity above 0, or absent.
std::optional<double> positive(const QString& text) {
  // Unlike count() below, this has no fallback: "3" gives 3, while an empty text, "0" and "-2" all
  // give nothing, so the callers can leave the store alone.
  const auto value = readTyped(text).number();
  if (value && *value > 0) return value;
  return std::nullopt;
}

QString number(double v) { return Ui::text(Words::number(v)); }

constexpr Qt::Alignment kitNumberAlign = Qt::AlignTrailing | Qt::AlignVCenter;

// The layout is made without a parent; addLayout() later hands it to the column, which then owns
// it. Zero margins keep its widgets in line with those placed directly in the column.
QHBoxLayout* row(int spacing) {
  auto* layout = new QHBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

} // namespace

// An empty field gives 1, so the needs of a single kit are shown while the user retypes the
// number. "3" gives 3, and "-2" gives 0, the value that hold(), build() and showButtons() take as
// nothing to do.
double KitEditor::count(const QString& text) {
  const std::optional<double> value = readTyped(text).number();
  if (!value) return 1; // empty, or not a number
  return *value > 0 ? *value : 0;
}

KitEditor::KitEditor(Model& model, PickList* parts, QWidget* parent) : QWidget(parent), model_(model) {
  auto* column = Ui::column(this, 12);

  name_ = Ui::label(QString(), this, Styles::Tone::primary, Styles::Font::title2, true);
  QFont bold = name_->font();
  bold.setBold(true);
  name_->setFont(bold);
  // Names are text that users write: with the label's automatic format, one that looks like markup
  // would be drawn as rich text.
  name_->setTextFormat(Qt::PlainText);
  column->addWidget(name_);

  // The lines: each quantity is stored as it is typed. A kit may have
  // hundreds of lines, so they are one drawn table, and a line's quantity
  // field is a real one only while that line is edited.
  std::vector<Column<KitLine>> lineColumns(3);
  lineColumns[partColumn] = {.header = word({"kit_columns", "part"}),
                             .text = [](const KitLine& l) { return Ui::text(l.name); },
                             .tooltip = [](const KitLine& l) { return Ui::text(l.name); }};
  lineColumns[eachColumn] = {
      .header = word("kit_each"),
      .align = kitNumberAlign,
      .width = {Width::fixed, 60},
      .field = [](const KitLine& l) { return number(l.qty); },
      .editField =
          [this](QLineEdit* edit, const KitLine& l) {
            // The id is copied because the line passed in belongs to the table's rows, which are
            // replaced while the field is open.
            const int64_t id = l.id;
            // textEdited comes from typing alone, not from setText(), so putting the old quantity
            // back below does not store anything.
            connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) { storeLineQty(id, text); });
            // A text that stored nothing ("0", letters) does not stay once
            // the field is left: the field shows what the kit holds.
            connect(edit, &QLineEdit::editingFinished, edit, [this, id, edit] {
              // A line that has gone meanwhile has no row to read, and the field is left as it is.
              if (const KitLine* shown = lines_->rowAt(lines_->rowOf(id))) edit->setText(number(shown->qty));
            });
          }};
  // Removing marks the line as gone in the store and leaves the table alone; the row disappears
  // when refresh() reads the lines again.
  lineColumns[removeColumn] = {
      .button = [](const KitLine&) { return word("remove"); },
      .press = [this](const KitLine& l) { model_.attempt([&] { model_.store()->markGone("kit_lines", l.id); }); },
      .acts = true};
  // Rows are keyed by the line's own id, which is also what the store calls and the lookups by
  // line below use.
  lines_ = new RowTable<KitLine>([](const KitLine& l) { return l.id; }, std::move(lineColumns), this);
  lineTable_ = new GridTable(lines_, this);
  lineTable_->setSpacing(14, 6);
  lineTable_->setHeadersWhenEmpty(true);
  lineTable_->setShortening(partColumn);
  lineTable_->setAccessibleName(word({"kit_columns", "part"}));
  column->addWidget(lineTable_, 0, Qt::AlignLeading);

  // The row that adds a line.
  auto* adding = row(8);
  auto* partLabel = new QLabel(word("kit_add_part"), this);
  addPart_ = new IdPicker(parts, IdPicker::First::dash, this);
  // 320 wide where there is room; narrower in a small window.
  addPart_->setMaximumWidth(320);
  addPart_->setMinimumWidth(160);
  addPart_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  addPart_->setAccessibleName(word("kit_add_part"));
  partLabel->setBuddy(addPart_);
  addQty_ = new QLineEdit(QStringLiteral("1"), this);
  addQty_->setPlaceholderText(word("kit_each"));
  addQty_->setAccessibleName(word("kit_each"));
  addQty_->setFixedWidth(60);
  addQty_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  add_ = ActionButton::acting(word("add"), this);
  adding->addWidget(partLabel);
  adding->addWidget(addPart_, 1);
  adding->addWidget(addQty_);
  adding->addWidget(add_);
  adding->addStretch(1);
  column->addLayout(adding);

  column->addWidget(Ui::divider(this));

  // How many kits, what they need and what is there.
  auto* counting = row(8);
  auto* countLabel = new QLabel(word("kit_count"), this);
  count_ = new QLineEdit(QStringLiteral("1"), this);
  count_->setFixedWidth(70);
  count_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  count_->setAccessibleName(word("kit_count"));
  countLabel->setBuddy(count_);
  counting->addWidget(countLabel);
  counting->addWidget(count_);
  counting->addStretch(1);
  column->addLayout(counting);

  std::vector<Column<KitCheck>> checkColumns(5);
  checkColumns[0] = {.header = word({"kit_columns", "part"}),
                     .text = [](const KitCheck& k) { return Ui::text(k.name); },
                     .tooltip = [](const KitCheck& k) { return Ui::text(k.name); }};
  checkColumns[1] = {.header = word({"kit_columns", "each"}),
                     .text = [](const KitCheck& k) { return number(k.each); },
                     .align = kitNumberAlign};
  checkColumns[2] = {.header = word({"kit_columns", "need"}),
                     .text = [](const KitCheck& k) { return Ui::text(Words::qtyText(k.need, false, k.unit)); },
                     .align = kitNumberAlign};
  checkColumns[3] = {.header = word({"kit_columns", "have"}),
                     .text = [](const KitCheck& k) { return Ui::text(Words::qtyText(k.have, false, k.unit)); },
                     .align = kitNumberAlign};
  // A fixed colour, the same in light and dark.
  checkColumns[4] = {.header = word({"kit_columns", "status"}),
                     .text = [](const KitCheck& k) { return word({"status", k.status}); },
                     .colour = [](const KitCheck& k) { return Texts::statusColour(k.status); },
                     .bold = true};
  checks_ = new RowTable<KitCheck>([](const KitCheck& k) { return k.part; }, std::move(checkColumns), this);
  checkTable_ = new GridTable(checks_, this);
  checkTable_->setSpacing(14, 4);
  checkTable_->setHeadersWhenEmpty(true);
  checkTable_->setShortening(0);
  checkTable_->setAccessibleName(word("kit_needs"));
  column->addWidget(checkTable_, 0, Qt::AlignLeading);

  auto* acting = row(8);
  hold_ = ActionButton::acting(word("kit_hold"), this);
  build_ = ActionButton::acting(word("kit_build"), this);
  build_->setProminent(true);
  acting->addWidget(hold_);
  acting->addWidget(build_);
  acting->addStretch(1);
  column->addLayout(acting);

  message_ = Ui::note(QString(), this);
  message_->setTextFormat(Qt::PlainText);
  message_->hide();
  column->addWidget(message_);

  // The picked id is kept here because addLine() and showButtons() read it from addPartId_, not
  // from the picker.
  addPart_->onPicked([this](const std::optional<int64_t>& id) {
    addPartId_ = id;
    showButtons();
  });
  connect(add_, &QPushButton::clicked, this, &KitEditor::addLine);
  // A new number of kits changes what is needed but not the lines, so the lines table, and a field
  // open in it, are left untouched.
  connect(count_, &QLineEdit::textEdited, this, [this] { readChecks(); });
  connect(hold_, &QPushButton::clicked, this, &KitEditor::hold);
  // A click starts with false, so short parts lead to a question first; true comes from the answer
  // to it.
  connect(build_, &QPushButton::clicked, this, [this] { build(false); });
  // With no part picked and no checks read yet, add, hold and build all start disabled.
  showButtons();
}

QLineEdit* KitEditor::lineQty(int64_t line) const {
  const int row = lines_->rowOf(line);
  return row >= 0 ? lineTable_->fields()->editor(lines_->index(row, eachColumn)) : nullptr;
}

QLineEdit* KitEditor::editLineQty(int64_t line) {
  const int row = lines_->rowOf(line);
  return row >= 0 ? lineTable_->fields()->edit(lines_->index(row, eachColumn), Qt::MouseFocusReason) : nullptr;
}

QRect KitEditor::lineRemove(int64_t line) const {
  const int row = lines_->rowOf(line);
  return row >= 0 ? lineTable_->buttons()->buttonRect(lines_->index(row, removeColumn)) : QRect();
}

// The name is set before the early return, so a renamed kit shows its new name although the same
// id reads nothing again. The kept copy in kitName_ goes into the messages of hold() and build().
void KitEditor::setKit(std::optional<int64_t> kit, const QString& name) {
  kitName_ = name;
  name_->setText(name);
  if (kit == kit_) return;
  kit_ = kit;
  refresh();
}

void KitEditor::refresh() {
  std::vector<KitLine> lines;
  try {
    if (kit_) lines = Kits::lines(*model_.store(), *kit_);
  } catch (...) {
    lines.clear(); // shown as a kit without lines
  }
  // The lines are replaced before the checks are read, and also after a failed read, so the lines
  // of the kit shown before do not stay under another name.
  lines_->setRows(std::move(lines));
  readChecks();
}

// Runs after each refresh() and each edit of the number of kits. A failed read or no kit leaves
// the list empty, which also disables hold and build through showButtons().
void KitEditor::readChecks() {
  std::vector<KitCheck> checks;
  try {
    if (kit_) checks = Kits::check(*model_.store(), *kit_, count(count_->text()), std::nullopt);
  } catch (...) {
    checks.clear();
  }
  // The list is kept beside the table because showButtons() and checks() read it from here; it
  // must be set before showButtons() is called.
  checkRows_ = std::move(checks);
  checks_->setRows(checkRows_);
  showButtons();
}

void KitEditor::showButtons() {
  add_->setEnabled(addPartId_.has_value());
  // Short parts do not disable the buttons, since a build may still go ahead after the question.
  // With checks present, an empty field counts as 1 and enables them, while "0" disables them.
  const bool canAct = !checkRows_.empty() && count(count_->text()) > 0;
  hold_->setEnabled(canAct);
  build_->setEnabled(canAct);
}

// ---- Actions ----------------------------------------------------------------------

void KitEditor::storeLineQty(int64_t line, const QString& text) {
  // Each edit that reads as a quantity is a change of its own; anything
  // else (empty, 0, not a number) stores nothing.
  const auto qty = positive(text);
  // Typing 12 into an emptied field passes here twice and stores 1, then 12.
  if (!qty) return;
  if (!model_.attempt([&] { Kits::setLineQty(*model_.store(), line, *qty); })) return;
  // Shown at once, before the refresh that follows: the field may be left
  // before that runs.
  const int row = lines_->rowOf(line);
  // This test has to come before rows is indexed with row, which is negative for a line that is
  // not in the table. A quantity already shown needs no new rows.
  const KitLine* shown = lines_->rowAt(row);
  if (!shown || shown->qty == *qty) return;
  std::vector<KitLine> rows = lines_->rows();
  rows[size_t(row)].qty = *qty;
  // Only the lines table is brought up to date here; the needs below it wait for refresh().
  lines_->setRows(std::move(rows));
}

void KitEditor::addLine() {
  if (!kit_ || !addPartId_) return;
  // The add button looks at the picked part alone, so the quantity has to be checked here.
  const auto qty = positive(addQty_->text());
  if (!qty) return; // the typed values stay for the user to mend
  // Copies, so that the operation works with the kit and part as they were at the click, whatever
  // changes in the members while it runs.
  const int64_t kit = *kit_, part = *addPartId_;
  model_.attempt([&] { Kits::addLine(*model_.store(), kit, part, *qty); });
  // Ready for the next line: the focus goes back to the part, not on to
  // whatever follows the button that is now disabled.
  if (add_->hasFocus()) addPart_->setFocus();
  // The picker and the kept id are cleared together; otherwise showButtons() would leave add
  // enabled for a part no longer shown as picked.
  addPartId_.reset();
  addPart_->setValue(std::nullopt);
  addQty_->setText(QStringLiteral("1"));
  showButtons();
}

// Repeats the conditions of the button, because the method is public and can be called without it.
// The kit and count are taken once, so the message names the number that was held.
void KitEditor::hold() {
  if (!kit_) return;
  const double n = count(count_->text());
  if (n <= 0) return;
  const int64_t kit = *kit_;
  QString text;
  const bool held = model_.attempt([&] {
    Kits::hold(*model_.store(), kit, n);
    text = word("kit_held", {{"count", Words::number(n)}, {"kit", kitName_.toStdString()}});
  });
  // After a failed hold the label keeps what it showed before, since the text is put there only on
  // success.
  if (!held) return;
  message_->setText(text);
  message_->show();
}

// The kit and the number are read afresh on each call, so a yes to the question runs the whole
// build again with allowShort set and carries nothing over from the refused try.
void KitEditor::build(bool allowShort) {
  if (!kit_) return;
  const double n = count(count_->text());
  if (n <= 0) return;
  buildStep(*kit_, n, kitName_, std::nullopt, allowShort);
}

// The kit is shown first, so the result appears under the kit it belongs to. The number comes from
// the held build and not from the count field, and its id goes along to the store. Passing true
// for allowShort skips the question.
bool KitEditor::buildHeld(const HeldBuild& held, const QString& kitName) {
  setKit(held.kit, kitName);
  return buildStep(held.kit, held.count, kitName, held.id, true);
}

// There are three ends: the operation fails and the label stays as it was, the build is recorded
// and its message shown, or it is refused for short parts and the user is asked. Only the second
// returns true.
bool KitEditor::buildStep(int64_t kit, double n, const QString& kitName, std::optional<int64_t> held,
                          bool allowShort) {
  std::vector<std::string> refused;
  bool built = false;
  QString text;
  // The operation fills refused, built and text for use after it has ended; done alone does not
  // mean built, because a refusal also ends normally.
  const bool done = model_.attempt([&] {
    const BuildResult result = Kits::build(*model_.store(), kit, n, held, allowShort);
    if (!result.built) {
      refused = result.short_; // nothing was recorded
      return;
    }
    built = true;
    text = word("kit_built", {{"count", Words::number(n)}, {"kit", kitName.toStdString()}});
    // Parts to reorder are added to the same message: Bolt with 10 and Nut with 4 become "Bolt
    // (10), Nut (4)".
    if (!result.reorders.empty()) {
      std::string parts;
      for (const auto& [name, qty] : result.reorders)
        parts += (parts.empty() ? "" : ", ") + name + " (" + Words::number(qty) + ")";
      text += QLatin1Char(' ') + word("kit_reorders", {{"parts", parts}});
    }
  });
  if (!done) return false;
  if (built) {
    message_->setText(text);
    message_->show();
    return true;
  }
  // Asked after the refused operation ended: building anyway is a store
  // operation of its own.
  std::string names;
  for (const auto& name : refused) names += (names.empty() ? "" : ", ") + name;
  const QString message =
      word("kit_short_ask", {{"count", Words::number(count(count_->text()))}, {"parts", names}});
  // The answer arrives through the callback, and the result of that second build is not passed
  // back: the caller of this one gets false either way.
  Ask::confirm(this, model_, {word("kit_build"), message, word("kit_build")}, [this] { build(true); });
  return false;
}

} // namespace bc::app
