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
    modes_->addButton(segment, int(i));
    segments->addWidget(segment);
  }
  segments->addStretch(1);
  column->addLayout(segments);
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
    grid->addWidget(swatch, i / 12, i % 12);
    swatches_.push_back(swatch);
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
  sectionsBlock_ = new QWidget(box);
  sectionsGrid_ = new QGridLayout(sectionsBlock_);
  sectionsGrid_->setContentsMargins(0, 0, 0, 0);
  sectionsGrid_->setHorizontalSpacing(14);
  sectionsGrid_->setVerticalSpacing(6);
  sectionsGrid_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  column->addWidget(sectionsBlock_);

  column->addWidget(Ui::label(word("colours_preview"), box, Styles::Tone::secondary));
  preview_ = new QHBoxLayout;
  preview_->setSpacing(14);
  column->addLayout(preview_);

  auto* defaultsRow = new QHBoxLayout;
  defaults_ = new ActionButton(word("colours_default"), box);
  defaultsRow->addWidget(defaults_);
  auto* fixed = Ui::label(word("colours_fixed"), box, Styles::Tone::secondary, Styles::Font::caption, true);
  defaultsRow->addWidget(fixed, 1);
  column->addLayout(defaultsRow);
  connect(defaults_, &QPushButton::clicked, this, [this] {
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
  order_ = new QVBoxLayout;
  order_->setSpacing(4);
  column->addLayout(order_);
  auto* standardRow = new QHBoxLayout;
  standardOrder_ = new ActionButton(word("order_standard"), box);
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
  label->setBuddy(appearance_);
  for (const auto& name : StyleData::appearances())
    appearance_->addItem(word({"appearances", name}), QString::fromStdString(name));
  row->addWidget(label);
  row->addWidget(appearance_, 1);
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
  who_->setFixedWidth(260);
  saveWho_ = new ActionButton(word("save"), box);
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

void GeneralSettings::change(const std::function<void(Style&)>& edit) {
  Style s = model().style();
  edit(s);
  model().setStyle(Style(s.mode, s.single, s.sections, s.order, s.appearance));
}

void GeneralSettings::applyHex() {
  const auto hex = StyleData::parseHex(hex_->text().toStdString());
  if (!hex) return;
  change([&](Style& s) { s.single = *hex; });
}

void GeneralSettings::saveWho() { model().setWho(who_->text().toStdString()); }

void GeneralSettings::appear() {
  hex_->setText(Ui::text(model().style().single));
  who_->setText(Ui::text(Text::trimSpaces(UISettings::load().who.value_or(""))));
}

void GeneralSettings::refresh() {
  const Style& style = model().style();
  for (size_t i = 0; i < modeNames_.size(); ++i) modes_->button(int(i))->setChecked(modeNames_[i] == style.mode);
  singleBlock_->setVisible(style.mode == "single");
  sectionsBlock_->setVisible(style.mode == "sections");
  for (Swatch* swatch : swatches_) swatch->setRinged(swatch->hex() == style.single);
  singleWell_->setColor(Colors::fromHex(style.single));
  fillSections();
  fillPreview();
  fillOrder();
  for (int i = 0; i < appearance_->count(); ++i)
    if (appearance_->itemData(i).toString().toStdString() == style.appearance) appearance_->setCurrentIndex(i);
}

void GeneralSettings::fillSections() {
  clearLayout(sectionsGrid_);
  sectionWells_.clear();
  int row = 0;
  for (Screen screen : model().screens()) {
    const std::string raw = Screens::raw(screen);
    auto* name = new QLabel(Ui::text(Screens::title(screen)), sectionsBlock_);
    auto* well = new ColorWell(sectionsBlock_);
    well->setAccessibleName(name->text());
    well->setColor(Colors::fromHex(model().style().color(raw)));
    connect(well, &ColorWell::colorChosen, this, [this, raw](const QColor& color) {
      const std::string hex = Colors::hex(color);
      change([&](Style& s) { s.sections[raw] = hex; });
    });
    sectionsGrid_->addWidget(name, row, 0);
    sectionsGrid_->addWidget(well, row, 1);
    sectionWells_.push_back(well);
    ++row;
  }
}

void GeneralSettings::fillPreview() {
  clearLayout(preview_);
  previewIcons_.clear();
  QWidget* parent = preview_->parentWidget();
  const int size = QFontMetrics(font()).height() * 3 / 2;
  for (Screen screen : model().screens()) {
    auto* icon = new QLabel(parent);
    const QColor tint = Colors::fromHex(model().style().color(Screens::raw(screen)));
    icon->setPixmap(Icons::pixmap(Screens::symbol(screen), tint, size, devicePixelRatioF()));
    icon->setToolTip(Ui::text(Screens::title(screen)));
    preview_->addWidget(icon);
    previewIcons_.push_back(icon);
  }
  preview_->addStretch(1);
}

void GeneralSettings::fillOrder() {
  clearLayout(order_);
  orderRows_.clear();
  QWidget* parent = order_->parentWidget();
  const auto& order = model().style().order;
  for (size_t i = 0; i < order.size(); ++i) {
    const std::string name = order[i];
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(parent);
    icon->setFixedWidth(22);
    icon->setPixmap(Icons::pixmap(symbolOf(name), Colors::fromHex(model().style().color(name)), 18,
                                  devicePixelRatioF()));
    auto* title = new QLabel(titleOf(name), parent);
    title->setFixedWidth(160);
    auto* up = new ActionButton(word("move_up"), parent);
    auto* down = new ActionButton(word("move_down"), parent);
    up->setSmall(true);
    down->setSmall(true);
    up->setEnabled(i > 0);
    down->setEnabled(i + 1 < order.size());
    connect(up, &QPushButton::clicked, this, [this, i] {
      change([i](Style& s) {
        if (i > 0 && i < s.order.size()) std::swap(s.order[i], s.order[i - 1]);
      });
    });
    connect(down, &QPushButton::clicked, this, [this, i] {
      change([i](Style& s) {
        if (i + 1 < s.order.size()) std::swap(s.order[i], s.order[i + 1]);
      });
    });
    row->addWidget(icon);
    row->addWidget(title);
    row->addWidget(up);
    row->addWidget(down);
    row->addStretch(1);
    order_->addLayout(row);
    orderRows_.push_back({title->text(), up, down});
  }
}

} // namespace bc::app
