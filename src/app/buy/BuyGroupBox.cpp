#include "app/buy/BuyGroupBox.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "app/buy/PackCell.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/KeptByLook.h"
#include "app/widgets/LinkButton.h"
#include "app/widgets/RepeatLabel.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"

namespace bc::app {

using Ui::word;

namespace {

// The columns of a line, as the box's grid holds them.
enum LineColumn {
  partColumn, projectsColumn, needColumn, packColumn, packsColumn, linkColumn, removeColumn, columnCount
};

// A part's name, shortened no further than its first 12 characters.
class PartNameLabel final : public ElidedLabel {
public:
  static constexpr int leastCharacters = 12;

  PartNameLabel() : ElidedLabel(nullptr, Qt::ElideRight) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }

  QSize minimumSizeHint() const override {
    QSize least = ElidedLabel::minimumSizeHint();
    least.setWidth(std::min(sizeHint().width(), leastWidth()));
    return least;
  }

private:
  struct Look {
    qreal dpi;
    QFont font;
    bool operator==(const Look&) const = default;
  };

  // The width of the first characters and "…", kept per text for all
  // lines: a buy list shows thousands of names, again at each refresh.
  int leastWidth() const {
    const QString& name = fullText();
    if (name.size() <= leastCharacters) return sizeHint().width();
    qsizetype kept = leastCharacters;
    if (name.at(kept - 1).isHighSurrogate()) ++kept;
    const QString shown = name.left(kept) + QChar(0x2026);
    static KeptByLook<Look, int> widths(8, 4096);
    const QFontMetricsF metrics(font());
    // Rounded up, and a pixel more: shortening measures in whole pixels
    // and would otherwise give up the last character.
    return widths.get({metrics.fontDpi(), font()}, shown,
                      [&] { return int(std::ceil(metrics.horizontalAdvance(shown))) + 1; });
  }
};

} // namespace

std::optional<QUrl> siteURL(const std::string& site) {
  if (site.empty()) return std::nullopt;
  // Compared letter for letter: "HTTP://..." gets "https://" before it too.
  const std::string address = site.rfind("http", 0) == 0 ? site : "https://" + site;
  return LinkButton::asWritten(address);
}

// A rounded panel in the secondary colour at 8 % over the page.
IdCombo* BuyGroupBox::packLook(QWidget* parent) {
  auto* look = new IdCombo(false, parent);
  look->setFixedWidth(PackCell::pickerWidth);
  look->setAccessibleName(word({"buy_columns", "buy_from"}));
  look->hide();
  return look;
}

BuyGroupBox::BuyGroupBox(Model& model, IdCombo* packLook, QWidget* parent)
    : Card({8, QMarginsF(0.5, 0.5, 0.5, 0.5), Card::secondary(0.08), {}}, parent), model_(model), packLook_(packLook) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(6);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  // Texts that do not fit the window are shortened, each whole in its
  // tooltip: the box never grows wider than the window.
  title_ = ElidedLabel::inCell(Qt::ElideRight, this);
  Styles::font(title_, Styles::Font::headline);
  makeOrder_ = ActionButton::acting(QString(), this);
  makeOrder_->setProminent(true);
  top->addWidget(title_, 1);
  top->addWidget(makeOrder_);
  column->addLayout(top);

  lines_ = new Lines(
      [](const BuyLine& l) { return l.part; },
      [this](const BuyLine& l, KeyedCells& row) {
        const int64_t part = l.part;
        LineCells c{row.add(new PartNameLabel),
                    row.add(ElidedLabel::inCell()),
                    row.add(new RepeatLabel),
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr};
        // The part's packs as they are now; none when they cannot be read.
        c.pack = row.add(new PackCell(packLook_, [this, part] { return model_.store()->packsFor(part); }));
        RowFocus::markEntry(c.pack);
        c.packs = row.add(ElidedLabel::inCell());
        c.link = row.add(new LinkButton);
        c.remove = row.add(ActionButton::acting(word("remove")));
        Styles::tone(c.projects, Styles::Tone::secondary);
        // How far each column gives way in a narrow window (see fitColumns):
        // the link to "…", the projects to their title, what to buy to a
        // few characters, the part's name to its first 12 (PartNameLabel).
        c.packs->setLeast(packsLeast);
        c.need->setTextFormat(Qt::PlainText);
        c.remove->setSmall(true);
        // As wide as its word: the style's least button width would squeeze the row.
        c.remove->setFixedWidth(c.remove->fontMetrics().horizontalAdvance(c.remove->text()) + 24);
        // Acts by the part, never by the row's place in the list.
        c.pack->onPicked([this, part](const std::optional<int64_t>& pack) {
          if (!pack) return;
          const int64_t chosen = *pack;
          model_.attempt([&] { Buy::setWantPack(*model_.store(), part, chosen); });
        });
        connect(c.remove, &QPushButton::clicked, this,
                [this, part] { model_.attempt([&] { Buy::removeWant(*model_.store(), part); }); });
        return c;
      },
      [this](const BuyLine& l, LineCells& c) { showLine(l, c); }, this);
  QStringList headers;
  for (const char* key : {"part", "projects", "need", "buy_from", "packs"}) headers << word({"buy_columns", key});
  headers << QString() << QString();
  lines_->setHeaders(headers);
  lines_->setSpacing(14, 6);
  lines_->installEventFilter(this);
  column->addWidget(lines_);

  connect(makeOrder_, &QPushButton::clicked, this, &BuyGroupBox::order);
}

void BuyGroupBox::setGroup(const BuyGroup& group, const std::vector<VendorRow>& vendors) {
  group_ = group;
  site_.reset();
  if (group_.vendor)
    for (const VendorRow& v : vendors)
      if (v.id == *group_.vendor) site_ = v.site;
  const std::string vendorName = group_.vendorName.value_or("");
  title_->setText(group_.vendor ? Ui::text(vendorName) : word("no_vendor"));
  makeOrder_->setText(Texts::plainTitle(word("make_order", {{"vendor", vendorName}})));
  makeOrder_->setVisible(group_.vendor.has_value());
  // Every line's packs in one read; a line's picker reads its own afresh
  // when the user goes to it.
  std::vector<int64_t> parts;
  parts.reserve(group_.lines.size());
  for (const BuyLine& l : group_.lines) parts.push_back(l.part);
  try {
    packs_ = model_.store()->packsForParts(parts);
  } catch (...) {
    packs_.clear();
  }
  lines_->setValues(group_.lines);
  fitColumns();
}

bool BuyGroupBox::eventFilter(QObject* watched, QEvent* event) {
  // After the grid's own handling: a new width, or rows measured anew (a
  // line given its widgets, another font).
  if (watched == lines_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) fitColumns();
  return Card::eventFilter(watched, event);
}

void BuyGroupBox::fitColumns() {
  // A grid shortens every column alike when its row does not fit, so the
  // width of each column is set here, the columns giving way one after the
  // other. Read from the grid's own items: what the rows measured.
  QGridLayout* grid = lines_->grid();
  std::array<int, columnCount> natural{}, least{};
  std::array<bool, columnCount> used{};
  for (int i = 0; i < grid->count(); ++i) {
    QLayoutItem* item = grid->itemAt(i);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
    if (!item || item->isEmpty() || column < 0 || column >= columnCount || columnSpan != 1) continue;
    used[size_t(column)] = true;
    natural[size_t(column)] = std::max(natural[size_t(column)], item->sizeHint().width());
    least[size_t(column)] = std::max(least[size_t(column)], item->minimumSize().width());
  }
  const int shown = int(std::count(used.begin(), used.end(), true));
  const int gaps = std::max(shown - 1, 0) * grid->horizontalSpacing();
  // The columns that give way, in the order they do: the link, the
  // projects, what to buy, the part's name. The others keep their width.
  constexpr std::array<LineColumn, 4> giving{linkColumn, projectsColumn, packsColumn, partColumn};
  std::array<int, columnCount> width = natural;
  int over = std::accumulate(natural.begin(), natural.end(), 0) + gaps - lines_->width();
  int narrowest = std::accumulate(natural.begin(), natural.end(), 0) + gaps;
  for (LineColumn c : giving) {
    const int give = std::max(natural[c] - least[c], 0);
    narrowest -= give;
    const int given = std::clamp(over, 0, give);
    width[c] -= given;
    over -= given;
  }
  if (lines_->minimumWidth() != narrowest) lines_->setMinimumWidth(narrowest);
  for (int c = 0; c < columnCount; ++c)
    if (grid->columnMinimumWidth(c) != width[size_t(c)]) grid->setColumnMinimumWidth(c, width[size_t(c)]);
}

void BuyGroupBox::showLine(const BuyLine& line, LineCells& c) {
  QStringList projects;
  for (const auto& p : line.projects) projects << Ui::text(p);
  c.part->setText(Ui::text(line.partName));
  c.projects->setText(projects.join(QStringLiteral(", ")));
  c.need->setText(Ui::text(Words::qtyText(line.qty, false, line.unit)));
  c.packs->setText(Ui::text(line.packsText));

  std::vector<PackRow> packs;
  if (auto read = packs_.find(line.part); read != packs_.end()) packs = read->second;
  // The line's pack, else the first: shown only, nothing is written.
  std::optional<int64_t> shown = line.pack;
  if (!shown && !packs.empty()) shown = packs.front().id;
  c.pack->setPacks(std::move(packs), shown);

  const std::string vendorName = group_.vendorName.value_or("");
  if (auto search = line.link.empty() ? std::nullopt : LinkButton::asWritten(line.link))
    c.link->setLink(word("search_vendor", {{"vendor", vendorName}}), search);
  else if (site_)
    c.link->setLink(word("visit", {{"site", *site_}}), siteURL(*site_));
  else
    c.link->setLink(QString(), std::nullopt);
}

void BuyGroupBox::order() {
  if (!group_.vendor) return;
  const int64_t vendor = *group_.vendor;
  int64_t made = 0;
  if (model_.attempt([&] { made = Buy::makeOrder(*model_.store(), vendor); }) && ordered_) ordered_(made);
}

bool BuyGroupBox::focusFirstEntry() {
  if (group_.lines.empty() || !isVisible()) return false;
  LineCells* first = lines_->edit(group_.lines.front().part);
  return first && first->pack->hasPacks() && RowFocus::focusRow({first->pack});
}

} // namespace bc::app
