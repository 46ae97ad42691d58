/*
 * Describes how a check result becomes table cells and carries the user's choice of a part back
 * through keep_. "Yes" in a part cell calls keep_ with the guessed part. The pick button goes
 * through openMenu(), which notes the line in menuRow_ and opens the shared picker, whose callback
 * then calls keep_. Both ways hold the line's key and look the result up again at the click,
 * because a new check can replace the rows while a control or menu is showing.
 */
#include "app/stock/CheckResults.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QStylePainter>
#include <QStyleOptionComboBox>

#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"

namespace bc::app {

using Ui::word;

namespace {

QString partName(const CheckResult& r) { return r.partName ? Ui::text(*r.partName) : Texts::none; }

} // namespace

// "picked" is included so that a choice made by hand can still be changed. An unlisted word counts
// as a sure match and gets no control.
bool CheckResults::offersPick(const CheckResult& r) { return r.how == "guess" || r.how == "none" || r.how == "picked"; }

// Having a part is not enough: a "picked" line has been decided already, and a "guess" without a
// part leaves nothing to confirm.
bool CheckResults::offersYes(const CheckResult& r) { return r.how == "guess" && r.part.has_value(); }

// The constructor passes this before the object is fully built, so self may only be stored here;
// the part column's lambda uses it later, when a cell is made.
std::vector<Column<CheckResult>> CheckResults::columns(CheckResults* self) {
  using Row = CheckResult;
  // The entries are placed by the Columns enum, so its order is the order on screen. A new column
  // needs an enum value and a larger count here.
  std::vector<Column<Row>> c(7);
  c[line] = {.header = word({"check_columns", "line"}),
             .text = [](const Row& r) { return Ui::text(r.label); },
             .tooltip = [](const Row& r) { return Ui::text(r.label); },
             .width = {Width::resizable, 110, 80}};
  c[need] = {.header = word({"check_columns", "need"}),
             .text = [](const Row& r) { return Ui::text(Words::number(r.need)); },
             .align = Qt::AlignTrailing | Qt::AlignVCenter,
             .width = {Width::fixed, 50}};
  c[status] = {.header = word({"check_columns", "status"}),
               .text = [](const Row& r) { return word({"status", r.status}); },
               .colour = [](const Row& r) { return Texts::statusColour(r.status); },
               .bold = true,
               .second = [](const Row& r) { return r.use ? word("check_use", {{"name", *r.use}}) : QString(); },
               .width = {Width::resizable, 110, 80}};
  // A line without a part stays blank, which keeps "no such part" apart from a part with nothing
  // in stock.
  c[have] = {.header = word({"check_columns", "have"}),
             .text = [](const Row& r) { return r.part ? Ui::text(Words::qtyText(r.have, r.about, r.unit)) : QString(); },
             .width = {Width::resizable, 80, 60}};
  // A line that offers the menu shows its name in the control.
  c[part] = {.header = word({"check_columns", "part"}),
             .text = [](const Row& r) { return offersPick(r) ? QString() : partName(r); },
             .width = {Width::resizable, 260, 200},
             .control = [self](const Row& r, QWidget* parent) { return self->makeCell(r, parent); },
             .showControl = [](QWidget* cell, const Row& r) { static_cast<CheckPartCell*>(cell)->showResult(r); }};
  // Orange marks the lines still waiting for a decision. "picked" is not among them, though its
  // cell still offers the menu.
  c[how] = {.header = word({"check_columns", "how"}),
            .text = [](const Row& r) { return word({"how", r.how}); },
            .tone = [](const Row& r) {
              return r.how == "guess" || r.how == "none" ? Styles::Tone::orange : Styles::Tone::secondary;
            },
            .width = {Width::resizable, 170, 120}};
  c[package] = {.header = word({"check_columns", "package"}),
                .text = [](const Row& r) { return Ui::text(Check::package(r.package)); },
                .width = {Width::resizable, 80, 60}};
  return c;
}

CheckResults::CheckResults(PickList* parts, Keep keep, QWidget* owner)
    : RowTable<CheckResult>([](const CheckResult& r) { return r.row; }, columns(this), owner), keep_(std::move(keep)) {
  // The picker is a child of owner, not of a cell, so it outlives the cells and can be placed over
  // any line's button.
  picker_ = new IdPicker(parts, IdPicker::First::none, owner);
  picker_->hide();
  picker_->onPicked([this](const std::optional<int64_t>& picked) {
    const std::optional<int64_t> id = picked; // the picker's own value, reset next
    picker_->setValue(std::nullopt);
    // Clearing the picker lets the same part be picked again for the next line. An empty value, or
    // a pick before a menu was opened for a line, does nothing.
    if (!menuRow_ || !id) return;
    // The line may have gone while the menu was open, so the lookup can fail. The result must not
    // be used after keep_ returns, since keeping a part can run the check again and replace the
    // rows it points into.
    if (const CheckResult* r = current(*menuRow_)) keep_(*r, *id);
  });
}

// The key is stored before the popup opens, because the picker's callback has no other way to know
// which line it serves.
void CheckResults::openMenu(int64_t row, QWidget* under) {
  menuRow_ = row;
  // The hidden picker stands where the line's button is, so its menu opens there.
  QWidget* owner = picker_->parentWidget();
  // mapTo() needs under to lie inside owner, at any depth. A button of 80 by 24 found at (300,
  // 120) in owner puts the picker at that very place and size.
  picker_->setGeometry(QRect(under->mapTo(owner, QPoint(0, 0)), under->size()));
  picker_->setValue(std::nullopt);
  picker_->showPopup();
}

// Goes from the key to the present position and from there to the row. Callers test for null, as
// the key may no longer be in the table.
const CheckResult* CheckResults::current(int64_t row) const { return rowAt(rowOf(row)); }

QWidget* CheckResults::makeCell(const CheckResult& result, QWidget* parent) {
  // No control is made for a surely matched line; the column's text shows the part name instead.
  if (!offersPick(result)) return nullptr;
  auto* cell = new CheckPartCell(parent);
  // Only the key is captured, since the result passed in may be replaced before a click comes. The
  // cell is left unfilled here: showResult() does that through the column's showControl.
  const int64_t row = result.row;
  connect(cell->yes(), &QPushButton::clicked, this, [this, row] {
    // The part is tested again because the line may have been checked anew since the button
    // appeared.
    if (const CheckResult* r = current(row); r && r->part) keep_(*r, *r->part);
  });
  CheckPickButton* button = cell->pick();
  // The callback is stored in the button it captures, so that pointer cannot outlive its target.
  button->onOpen([this, row, button] { openMenu(row, button); });
  return cell;
}

CheckPickButton::CheckPickButton(QWidget* parent) : QComboBox(parent) {
  const QString title = word("check_pick");
  setPlaceholderText(title);
  setAccessibleName(title);
  // With a fixed policy the layout gives the button exactly its sizeHint(), leaving spare width to
  // the name.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CheckPickButton::showPopup() {
  // The base method is not called, so the combo box's own empty list never opens. Without a
  // callback the button does nothing.
  if (open_) open_();
}

QSize CheckPickButton::sizeHint() const {
  // Its title's size: it holds no entries to measure.
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QFontMetrics metrics = fontMetrics();
  const QSize text(metrics.horizontalAdvance(placeholderText()), metrics.height());
  // The style adds its frame and arrow around the text, so the button fits the title in whichever
  // style is in use.
  return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
}

void CheckPickButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // No entry is ever chosen, so currentText would be empty; with the title put there the style
  // draws it as it would a chosen entry.
  option.currentText = placeholderText();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

CheckPartCell::CheckPartCell(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(6);
  // Shortened beside the buttons when the column is narrow, whole in its tooltip.
  name_ = ElidedLabel::inCell(Qt::ElideRight, this);
  yes_ = ActionButton::acting(word("check_yes"), this);
  yes_->setSmall(true);
  // As wide as its word: the style's least button width would squeeze the name.
  yes_->setFixedWidth(yes_->fontMetrics().horizontalAdvance(yes_->text()) + 24);
  pick_ = new CheckPickButton(this);
  // The name alone stretches, so it takes the width the two buttons leave and is the part that
  // gets shortened.
  row->addWidget(name_, 1);
  row->addWidget(yes_);
  row->addWidget(pick_);
}

void CheckPartCell::showResult(const CheckResult& r) {
  // A line matched surely since (a nickname kept) shows as plain text
  // under an empty control.
  const bool pick = CheckResults::offersPick(r);
  // The name is cleared for a surely matched line because the column's text draws it then, and it
  // would appear twice. A "guess" with a part shows the name and both buttons; "none" and "picked"
  // show the name and the menu button.
  name_->setFullText(pick ? partName(r) : QString());
  yes_->setVisible(CheckResults::offersYes(r));
  pick_->setVisible(pick);
}

} // namespace bc::app
