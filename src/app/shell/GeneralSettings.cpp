/*
 * Edits the program's style and the user name. The style controls go through change(), which edits
 * a copy of the model's style and hands the result to the model; its styleChanged signal then
 * leads to refresh(), which sets the controls from the style. The controls therefore show the
 * style but are not where it is kept. The two text fields stand apart: refresh() leaves them
 * alone, appear() fills them, and their text counts only once it is submitted.
 */
#include "app/shell/GeneralSettings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "app/model/Model.h"
#include "app/model/Screen.h"
#include "app/model/UISettings.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ColorWell.h"
#include "app/widgets/Colors.h"
#include "app/widgets/Icons.h"
#include "app/widgets/Ui.h"
#include "kit/base/Text.h"
#include "kit/store/Settings.h"

namespace bc::app {

using Ui::word;

namespace {

// The icon of a screen name, "circle" for a name that is no screen.
std::string symbolOf(const std::string& name) {
  auto screen = Screens::fromRaw(name);
  return screen ? Screens::symbol(*screen) : "circle";
}

// A name that is no screen is shown as it stands, so an unknown entry in the stored order still
// gets a row that can be read and moved.
QString titleOf(const std::string& name) {
  auto screen = Screens::fromRaw(name);
  return Ui::text(screen ? Screens::title(*screen) : name);
}

} // namespace

// ---- Swatch -------------------------------------------------------------------

Swatch::Swatch(QString name, std::string hex, QWidget* parent) : QAbstractButton(parent), hex_(std::move(hex)) {
  setToolTip(name);
  setAccessibleName(name);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(34, 32);
}

void Swatch::setRinged(bool ringed) {
  // refresh() calls this on every swatch, so the early return limits repaints to those whose ring
  // really changes.
  if (ringed_ == ringed) return;
  ringed_ = ringed;
  update();
}

void Swatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = QRectF(rect()).center();
  p.setPen(Qt::NoPen);
  p.setBrush(Colors::fromHex(hex_));
  p.drawEllipse(centre, 13, 13);
  if (ringed_) {
    p.setPen(QPen(palette().color(QPalette::WindowText), 2));
    p.setBrush(Qt::NoBrush);
    // The line is 2 wide around radius 16 and so covers 15 to 17, which leaves a gap of 2 between
    // the ring and the disc of radius 13.
    p.drawEllipse(centre, 16, 16);
  }
}

// ---- The tab ------------------------------------------------------------------

GeneralSettings::GeneralSettings(Model& model, QWidget* parent) : SettingsTab(model, parent) {
  QVBoxLayout* column = Ui::scrollColumn(this, 16);
  QWidget* page = column->parentWidget();
  column->addWidget(buildColours(page));
  column->addWidget(Ui::divider(page));
  column->addWidget(buildOrder(page));
  column->addWidget(Ui::divider(page));
  column->addWidget(buildAppearance(page));
  column->addWidget(Ui::divider(page));
  column->addWidget(buildWho(page));
  // Comes after the builders: refresh() uses widgets from the three style sections, and their
  // pointers have no value until those builders have run.
  refresher().follow(&model, &Model::styleChanged);
}

QWidget* GeneralSettings::buildColours(QWidget* page) {
  auto* box = new QWidget(page);
  auto* column = Ui::column(box, 16);
  column->addWidget(Ui::headline(word("colours_title"), box));

  // The mode picker: one segment per mode.
  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  modes_ = new QButtonGroup(box);
  modes_->setExclusive(true);
  modeNames_ = StyleData::modes();
  for (size_t i = 0; i < modeNames_.size(); ++i) {
    auto* segment = new ActionButton(word({"colours_modes", modeNames_[i]}), box);
    segment->setCheckable(true);
    // The button's id is its index in modeNames_; the click handler, refresh() and modeButtons()
    // all rely on that. Ids from 0 up also avoid -1, which QButtonGroup takes as a request to pick
    // an id itself.
    modes_->addButton(segment, int(i));
    segments->addWidget(segment);
  }
  segments->addStretch(1);
  column->addLayout(segments);
  // idClicked comes from a click, not from the setChecked() calls in refresh(), so showing a mode
  // never stores it again.
  connect(modes_, &QButtonGroup::idClicked, this, [this](int id) {
    const std::string mode = modeNames_[size_t(id)];
    change([&](Style& s) { s.mode = mode; });
  });

  // Mode "single": the swatches, a colour well and a free colour field.
  singleBlock_ = new QWidget(box);
  auto* single = Ui::column(singleBlock_, 12);
  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(8);
  int i = 0;
  for (const auto& [name, hex] : StyleData::swatches()) {
    auto* swatch = new Swatch(Ui::text(name), hex, singleBlock_);
    // Twelve swatches to a row: i = 13 gives row 13 / 12 = 1 and column 13 % 12 = 1, the second
    // place of the second row.
    grid->addWidget(swatch, i / 12, i % 12);
    swatches_.push_back(swatch);
    // The handler needs a copy of its own, since hex refers to an element of the list and the
    // click comes long after the loop.
    const std::string picked = hex;
    connect(swatch, &QAbstractButton::clicked, this, [this, picked] { change([&](Style& s) { s.single = picked; }); });
    ++i;
  }
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addLayout(grid);
  centred->addStretch(1);
  single->addLayout(centred);
  auto* own = new QHBoxLayout;
  singleWell_ = new ColorWell(singleBlock_);
  singleWell_->setAccessibleName(word("colours_title"));
  hex_ = new QLineEdit(singleBlock_);
  hex_->setPlaceholderText(word("colours_any"));
  hex_->setAccessibleName(word("colours_any")); // a placeholder is no name to a screen reader
  hex_->setFixedWidth(150);
  own->addWidget(singleWell_);
  own->addWidget(hex_);
  own->addStretch(1);
  single->addLayout(own);
  connect(singleWell_, &ColorWell::colorChosen, this, [this](const QColor& color) {
    const std::string hex = Colors::hex(color);
    change([&](Style& s) { s.single = hex; });
  });
  connect(hex_, &QLineEdit::returnPressed, this, &GeneralSettings::applyHex);
  column->addWidget(singleBlock_);

  // Mode "sections": one colour well per screen.
  sectionsBlock_ = new SectionRows(
      [](const ScreenColour& s) { return s.name; },
      [this](const ScreenColour& s, KeyedCells& row) {
        SectionCells cells{row.add(new QLabel), row.add(new ColorWell)};
        // Only the raw name is captured. It identifies the screen for as long as the row exists,
        // while the title and colour in s are those of the moment.
        const std::string raw = s.name;
        connect(cells.well, &ColorWell::colorChosen, this, [this, raw](const QColor& color) {
          const std::string hex = Colors::hex(color);
          // Adds an entry for a screen that has none yet, or replaces the one it has; the other
          // screens keep theirs.
          change([&](Style& st) { st.sections[raw] = hex; });
        });
        return cells;
      },
      [](const ScreenColour& s, SectionCells& cells) {
        cells.name->setText(s.title);
        cells.well->setAccessibleName(s.title);
        cells.well->setColor(s.colour);
      },
      box);
  sectionsBlock_->setSpacing(14, 6);
  column->addWidget(sectionsBlock_);

  column->addWidget(Ui::label(word("colours_preview"), box, Styles::Tone::secondary));
  preview_ = new QHBoxLayout;
  preview_->setSpacing(14);
  // This stretch has to stay the last item: fillPreview() inserts each new icon at the index equal
  // to the number of icons so far, which is just in front of it.
  preview_->addStretch(1);
  column->addLayout(preview_);

  auto* defaultsRow = new QHBoxLayout;
  defaults_ = ActionButton::acting(word("colours_default"), box);
  defaultsRow->addWidget(defaults_);
  auto* fixed = Ui::label(word("colours_fixed"), box, Styles::Tone::secondary, Styles::Font::caption, true);
  defaultsRow->addWidget(fixed, 1);
  column->addLayout(defaultsRow);
  connect(defaults_, &QPushButton::clicked, this, [this] {
    // Resets only the three colour fields, so the order of the screens and the appearance survive.
    // Clearing the sections drops the colours picked per screen, even those not in use in the
    // current mode.
    change([](Style& s) {
      s.mode = "single";
      s.single = StyleData::brass();
      s.sections.clear();
    });
  });
  return box;
}

QWidget* GeneralSettings::buildOrder(QWidget* page) {
  auto* box = new QWidget(page);
  auto* column = Ui::column(box, 8);
  column->addWidget(Ui::headline(word("screens_order_title"), box));
  order_ = new OrderRows(
      [](const OrderItem& item) { return item.name; },
      [this](const OrderItem& item, KeyedCells& row) {
        // Braced initialisation runs from left to right, so the four add() calls happen in the
        // order of the fields: icon, title, up, down. With ordinary function arguments that order
        // would not be guaranteed.
        OrderCells cells{row.add(new QLabel), row.add(new QLabel), row.add(ActionButton::acting(word("move_up"))),
                         row.add(ActionButton::acting(word("move_down")))};
        cells.icon->setFixedWidth(22);
        cells.title->setFixedWidth(160);
        cells.up->setSmall(true);
        cells.down->setSmall(true);
        // By name, at the time of the click: the row may have moved since it was made.
        const std::string name = item.name;
        connect(cells.up, &QPushButton::clicked, this, [this, name] { move(name, -1); });
        connect(cells.down, &QPushButton::clicked, this, [this, name] { move(name, +1); });
        return cells;
      },
      [this](const OrderItem& item, OrderCells& cells) {
        cells.icon->setPixmap(Icons::pixmap(symbolOf(item.name), item.colour, 18, devicePixelRatioF()));
        cells.title->setText(titleOf(item.name));
        cells.up->setEnabled(item.index > 0);
        // The last row cannot go down: with 5 screens, index 4 gives 4 + 1 < 5, which is false. A
        // single row has both buttons disabled. move() checks the range again for itself.
        cells.down->setEnabled(item.index + 1 < item.count);
      },
      box);
  order_->setSpacing(6, 4);
  column->addWidget(order_);
  auto* standardRow = new QHBoxLayout;
  standardOrder_ = ActionButton::acting(word("order_standard"), box);
  standardRow->addWidget(standardOrder_);
  standardRow->addStretch(1);
  column->addSpacing(8);
  column->addLayout(standardRow);
  connect(standardOrder_, &QPushButton::clicked, this,
          [this] { change([](Style& s) { s.order = StyleData::screens(); }); });
  return box;
}

QWidget* GeneralSettings::buildAppearance(QWidget* page) {
  auto* box = new QWidget(page);
  box->setFixedWidth(360);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(word("appearance_title"), box);
  appearance_ = new QComboBox(box);
  // The buddy link ties the label to the picker, so that assistive tools can tell what the picker
  // is for.
  label->setBuddy(appearance_);
  // Each item carries the raw name as its data, apart from the text shown. The handler and
  // refresh() work with that data, so the wording can change without touching what is stored.
  for (const auto& name : StyleData::appearances())
    appearance_->addItem(word({"appearances", name}), QString::fromStdString(name));
  row->addWidget(label);
  row->addWidget(appearance_, 1);
  // Activated, not currentIndexChanged: the setCurrentIndex() call in refresh() must not count as
  // a pick by the user.
  connect(appearance_, &QComboBox::activated, this, [this](int index) {
    const std::string picked = appearance_->itemData(index).toString().toStdString();
    change([&](Style& s) { s.appearance = picked; });
  });
  return box;
}

QWidget* GeneralSettings::buildWho(QWidget* page) {
  auto* box = new QWidget(page);
  auto* column = Ui::column(box, 10);
  column->addWidget(Ui::headline(word("who_title"), box));
  auto* row = new QHBoxLayout;
  who_ = new QLineEdit(box);
  who_->setPlaceholderText(word("who_placeholder"));
  who_->setAccessibleName(word("who_placeholder"));
  who_->setFixedWidth(260);
  saveWho_ = ActionButton::acting(word("save"), box);
  row->addWidget(who_);
  row->addWidget(saveWho_);
  row->addStretch(1);
  column->addLayout(row);
  column->addWidget(Ui::label(word("who_note"), box, Styles::Tone::secondary, Styles::Font::caption, true));
  connect(who_, &QLineEdit::returnPressed, this, &GeneralSettings::saveWho);
  connect(saveWho_, &QPushButton::clicked, this, &GeneralSettings::saveWho);
  return box;
}

std::vector<QAbstractButton*> GeneralSettings::modeButtons() const {
  std::vector<QAbstractButton*> out;
  for (size_t i = 0; i < modeNames_.size(); ++i) out.push_back(modes_->button(int(i)));
  return out;
}

// The edit works on a copy, so the model's style stays as it is until setStyle(). The fields then
// pass through the constructor of Style again, so an edit may write them plainly and leave
// normalising to it. The call names each field: one added to Style has to be added here too, or
// changes made on this tab would not carry it over.
void GeneralSettings::change(const std::function<void(Style&)>& edit) {
  Style s = model().style();
  edit(s);
  model().setStyle(Style(s.mode, s.single, s.sections, s.order, s.appearance));
}

void GeneralSettings::applyHex() {
  const auto hex = StyleData::parseHex(hex_->text().toStdString());
  // Text that does not parse as a colour is ignored, and the field keeps it so that it can be
  // corrected. Otherwise the form that parseHex() returns is stored, not the text as typed.
  if (!hex) return;
  change([&](Style& s) { s.single = *hex; });
}

void GeneralSettings::saveWho() { model().setWho(who_->text().toStdString()); }

// These fields may hold unfinished typing, so they are filled here and not in refresh(); otherwise
// picking a colour or moving a screen would wipe a half-typed name. With no user name stored, the
// field is empty.
void GeneralSettings::appear() {
  hex_->setText(Ui::text(model().style().single));
  who_->setText(Ui::text(Text::trimSpaces(UISettings::load().who.value_or(""))));
}

void GeneralSettings::refresh() {
  const Style& style = model().style();
  // An exclusive group does not let its checked button be unchecked directly, so false has no
  // effect on the old mode's button. It is the true for the new mode that releases it.
  for (size_t i = 0; i < modeNames_.size(); ++i) modes_->button(int(i))->setChecked(modeNames_[i] == style.mode);
  singleBlock_->setVisible(style.mode == "single");
  sectionsBlock_->setVisible(style.mode == "sections");
  // The colours are compared as text. A single colour that is not among the swatches leaves them
  // all without a ring.
  for (Swatch* swatch : swatches_) swatch->setRinged(swatch->hex() == style.single);
  singleWell_->setColor(Colors::fromHex(style.single));
  fillSections();
  fillPreview();
  fillOrder();
  // An appearance that is not in the list leaves the picker on its present entry.
  for (int i = 0; i < appearance_->count(); ++i)
    if (appearance_->itemData(i).toString().toStdString() == style.appearance) appearance_->setCurrentIndex(i);
}

void GeneralSettings::move(const std::string& name, int by) {
  change([&](Style& s) {
    auto at = std::find(s.order.begin(), s.order.end(), name);
    if (at == s.order.end()) return;
    // The positions are signed so that a step off the front can be seen. For the order A, B, C,
    // moving C by -1 gives i = 2 and j = 1, so A, C, B; moving A by -1 gives j = -1 and swaps
    // nothing. In that case, as for an unknown name, change() still hands the unaltered style to
    // the model.
    const auto i = at - s.order.begin(), j = i + by;
    if (j >= 0 && j < std::ptrdiff_t(s.order.size())) std::swap(s.order[size_t(i)], s.order[size_t(j)]);
  });
}

void GeneralSettings::fillSections() {
  std::vector<ScreenColour> colours;
  for (Screen screen : model().screens()) {
    const std::string raw = Screens::raw(screen);
    // The colour is asked of the style, not looked up in its sections, so a screen without an
    // entry there still has one to show. The rows are filled in every mode and are ready when the
    // block becomes visible.
    colours.push_back({raw, Ui::text(Screens::title(screen)), Colors::fromHex(model().style().color(raw))});
  }
  sectionsBlock_->setValues(colours);
}

void GeneralSettings::fillPreview() {
  // One icon per screen, kept and drawn again: the row never jumps.
  const auto screens = model().screens();
  // One and a half times the text height in whole pixels: a height of 17 gives 17 * 3 / 2 = 25.
  // The multiplication has to come first, as 3 / 2 alone is 1.
  const int size = QFontMetrics(font()).height() * 3 / 2;
  // This is the box made in buildColours(), which also holds the preview row.
  QWidget* parent = sectionsBlock_->parentWidget();
  while (previewIcons_.size() < screens.size()) {
    auto* icon = new QLabel(parent);
    preview_->insertWidget(int(previewIcons_.size()), icon);
    previewIcons_.push_back(icon);
  }
  while (previewIcons_.size() > screens.size()) {
    // The label itself goes later, from the event loop, but its pointer leaves the list at once,
    // so the loop below does not touch a label about to be deleted.
    previewIcons_.back()->deleteLater();
    previewIcons_.pop_back();
  }
  for (size_t i = 0; i < screens.size(); ++i) {
    const QColor tint = Colors::fromHex(model().style().color(Screens::raw(screens[i])));
    previewIcons_[i]->setPixmap(Icons::pixmap(Screens::symbol(screens[i]), tint, size, devicePixelRatioF()));
    previewIcons_[i]->setToolTip(Ui::text(Screens::title(screens[i])));
  }
}

// Index and count travel with each item because the function that fills a row sees only its own
// item, and needs both to decide which move buttons are enabled.
void GeneralSettings::fillOrder() {
  std::vector<OrderItem> items;
  const auto& order = model().style().order;
  for (size_t i = 0; i < order.size(); ++i)
    items.push_back({order[i], Colors::fromHex(model().style().color(order[i])), i, order.size()});
  order_->setValues(items);
}

// Follows the order of the style and looks the cells up by name. A name that has no row is
// skipped, so the result can be shorter than the order.
std::vector<GeneralSettings::OrderRow> GeneralSettings::orderRows() const {
  std::vector<OrderRow> out;
  for (const auto& name : model().style().order)
    if (const OrderCells* cells = order_->cells(name)) out.push_back({cells->title->text(), cells->up, cells->down});
  return out;
}

std::vector<ColorWell*> GeneralSettings::sectionWells() const {
  std::vector<ColorWell*> out;
  for (Screen screen : model().screens())
    if (const SectionCells* cells = sectionsBlock_->cells(Screens::raw(screen))) out.push_back(cells->well);
  return out;
}

} // namespace bc::app
