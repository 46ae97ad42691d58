#include "app/stock/KitEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/Ask.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/Refresher.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "kit/base/Table.h"
#include "kit/base/Words.h"

namespace bc::app {

using Ui::word;

namespace {

// A typed quantity above 0, or absent.
std::optional<double> positive(const QString& text) {
  try {
    const auto value = Table::readNumber(text.toStdString()).first;
    if (value && *value > 0) return value;
  } catch (const Table::NotANumber&) {
  }
  return std::nullopt;
}

QString number(double v) { return Ui::text(Words::number(v)); }

QLabel* cell(QWidget* parent = nullptr) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A part's name: shortened in a narrow window, whole in its tooltip.
ElidedLabel* nameCell() { return ElidedLabel::inCell(); }

QHBoxLayout* row(int spacing) {
  auto* layout = new QHBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

} // namespace

double KitEditor::count(const QString& text) {
  std::optional<double> value;
  try {
    value = Table::readNumber(text.toStdString()).first;
  } catch (const Table::NotANumber&) {
    return 1;
  }
  if (!value) return 1;
  return *value > 0 ? *value : 0;
}

KitEditor::KitEditor(Model& model, PickList* parts, QWidget* parent) : QWidget(parent), model_(model) {
  auto* column = Ui::column(this, 12);

  name_ = Ui::label(QString(), this, Styles::Tone::primary, Styles::Font::title2, true);
  QFont bold = name_->font();
  bold.setBold(true);
  name_->setFont(bold);
  name_->setTextFormat(Qt::PlainText);
  column->addWidget(name_);

  // The lines: each quantity is stored as it is typed.
  lines_ = new KeyedRows<KitLine, LineCells>(
      [](const KitLine& l) { return l.id; },
      [this](const KitLine& l, KeyedCells& cells) {
        LineCells c{cells.add(nameCell()), cells.add(new QLineEdit), cells.add(new ActionButton(word("remove")))};
        c.qty->setFixedWidth(60);
        c.qty->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        c.qty->setAccessibleName(word("kit_each"));
        c.remove->setSmall(true);
        const int64_t id = l.id;
        connect(c.qty, &QLineEdit::textEdited, this, [this, id](const QString& text) { storeLineQty(id, text); });
        // A text that stored nothing ("0", letters) does not stay once the
        // field is left: the field shows what the kit holds.
        connect(c.qty, &QLineEdit::editingFinished, this, [this, id] {
          if (LineCells* shown = lines_->cells(id)) shown->qty->setText(number(shown->stored));
        });
        connect(c.remove, &QPushButton::clicked, this,
                [this, id] { model_.attempt([&] { model_.store()->markGone("kit_lines", id); }); });
        return c;
      },
      [](const KitLine& l, LineCells& c) {
        c.name->setText(Ui::text(l.name));
        c.stored = l.qty;
        Refresher::setTextUnlessEditing(c.qty, number(l.qty));
      },
      this);
  lines_->setHeaders({word({"kit_columns", "part"}), word("kit_each"), QString()});
  lines_->setSpacing(14, 6);
  column->addWidget(lines_, 0, Qt::AlignLeading);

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
  add_ = new ActionButton(word("add"), this);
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

  checks_ = new KeyedRows<KitCheck, CheckCells>(
      [](const KitCheck& c) { return c.part; },
      [](const KitCheck&, KeyedCells& cells) {
        CheckCells c{cells.add(nameCell()), cells.add(cell(), Qt::AlignTrailing), cells.add(cell(), Qt::AlignTrailing),
                     cells.add(cell(), Qt::AlignTrailing), cells.add(cell())};
        QFont bold = c.status->font();
        bold.setBold(true);
        c.status->setFont(bold);
        return c;
      },
      [](const KitCheck& k, CheckCells& c) {
        c.name->setText(Ui::text(k.name));
        c.each->setText(number(k.each));
        c.need->setText(Ui::text(Words::qtyText(k.need, false, k.unit)));
        c.have->setText(Ui::text(Words::qtyText(k.have, false, k.unit)));
        c.status->setText(word({"status", k.status}));
        // A fixed colour, the same in light and dark.
        QPalette palette = c.status->palette();
        palette.setColor(QPalette::WindowText, Texts::statusColour(k.status));
        c.status->setPalette(palette);
      },
      this);
  checks_->setHeaders({word({"kit_columns", "part"}), word({"kit_columns", "each"}), word({"kit_columns", "need"}),
                       word({"kit_columns", "have"}), word({"kit_columns", "status"})});
  checks_->setSpacing(14, 4);
  column->addWidget(checks_, 0, Qt::AlignLeading);

  auto* acting = row(8);
  hold_ = new ActionButton(word("kit_hold"), this);
  build_ = new ActionButton(word("kit_build"), this);
  build_->setProminent(true);
  acting->addWidget(hold_);
  acting->addWidget(build_);
  acting->addStretch(1);
  column->addLayout(acting);

  message_ = Ui::note(QString(), this);
  message_->setTextFormat(Qt::PlainText);
  message_->hide();
  column->addWidget(message_);

  addPart_->onPicked([this](const std::optional<int64_t>& id) {
    addPartId_ = id;
    showButtons();
  });
  connect(add_, &QPushButton::clicked, this, &KitEditor::addLine);
  connect(count_, &QLineEdit::textEdited, this, [this] { readChecks(); });
  connect(hold_, &QPushButton::clicked, this, &KitEditor::hold);
  connect(build_, &QPushButton::clicked, this, [this] { build(false); });
  showButtons();
}

QLineEdit* KitEditor::lineQty(int64_t line) const {
  const LineCells* c = lines_->cells(line);
  return c ? c->qty : nullptr;
}

ActionButton* KitEditor::lineRemove(int64_t line) const {
  const LineCells* c = lines_->cells(line);
  return c ? c->remove : nullptr;
}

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
  lines_->setValues(lines);
  readChecks();
}

void KitEditor::readChecks() {
  std::vector<KitCheck> checks;
  try {
    if (kit_) checks = Kits::check(*model_.store(), *kit_, count(count_->text()), std::nullopt);
  } catch (...) {
    checks.clear();
  }
  checkRows_ = std::move(checks);
  checks_->setValues(checkRows_);
  showButtons();
}

void KitEditor::showButtons() {
  add_->setEnabled(addPartId_.has_value());
  const bool canAct = !checkRows_.empty() && count(count_->text()) > 0;
  hold_->setEnabled(canAct);
  build_->setEnabled(canAct);
}

// ---- Actions ----------------------------------------------------------------------

void KitEditor::storeLineQty(int64_t line, const QString& text) {
  // Each edit that reads as a quantity is a change of its own; anything
  // else (empty, 0, not a number) stores nothing.
  const auto qty = positive(text);
  if (!qty) return;
  // Known at once, before the refresh that follows: the field may be left
  // before that runs.
  if (model_.attempt([&] { Kits::setLineQty(*model_.store(), line, *qty); }))
    if (LineCells* shown = lines_->cells(line)) shown->stored = *qty;
}

void KitEditor::addLine() {
  if (!kit_ || !addPartId_) return;
  const auto qty = positive(addQty_->text());
  if (!qty) return; // the typed values stay for the user to mend
  const int64_t kit = *kit_, part = *addPartId_;
  model_.attempt([&] { Kits::addLine(*model_.store(), kit, part, *qty); });
  // Ready for the next line: the focus goes back to the part, not on to
  // whatever follows the button that is now disabled.
  if (add_->hasFocus()) addPart_->setFocus();
  addPartId_.reset();
  addPart_->setValue(std::nullopt);
  addQty_->setText(QStringLiteral("1"));
  showButtons();
}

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
  if (!held) return;
  message_->setText(text);
  message_->show();
}

void KitEditor::build(bool allowShort) {
  if (!kit_) return;
  const double n = count(count_->text());
  if (n <= 0) return;
  buildStep(*kit_, n, kitName_, std::nullopt, allowShort);
}

void KitEditor::buildHeld(const HeldBuild& held, const QString& kitName) {
  setKit(held.kit, kitName);
  buildStep(held.kit, held.count, kitName, held.id, true);
}

void KitEditor::buildStep(int64_t kit, double n, const QString& kitName, std::optional<int64_t> held,
                          bool allowShort) {
  std::vector<std::string> refused;
  bool built = false;
  QString text;
  const bool done = model_.attempt([&] {
    const BuildResult result = Kits::build(*model_.store(), kit, n, held, allowShort);
    if (!result.built) {
      refused = result.short_; // nothing was recorded
      return;
    }
    built = true;
    text = word("kit_built", {{"count", Words::number(n)}, {"kit", kitName.toStdString()}});
    if (!result.reorders.empty()) {
      std::string parts;
      for (const auto& [name, qty] : result.reorders)
        parts += (parts.empty() ? "" : ", ") + name + " (" + Words::number(qty) + ")";
      text += QLatin1Char(' ') + word("kit_reorders", {{"parts", parts}});
    }
  });
  if (!done) return;
  if (built) {
    message_->setText(text);
    message_->show();
    return;
  }
  // Asked after the refused operation ended: building anyway is a store
  // operation of its own.
  std::string names;
  for (const auto& name : refused) names += (names.empty() ? "" : ", ") + name;
  const QString message =
      word("kit_short_ask", {{"count", Words::number(count(count_->text()))}, {"parts", names}});
  Ask::confirm(this, model_, {word("kit_build"), message, word("kit_build")}, [this] { build(true); });
}

} // namespace bc::app
