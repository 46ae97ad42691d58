/*
 * Shows one vendor's share of the buy list as a table whose cells are computed on demand from the
 * group handed to setGroup. That call refills the group, the vendor's site and the packs by part,
 * and the column callbacks set up in the constructor read this state whenever a cell is drawn or
 * used. Picking a pack, removing a line and making an order each write to the store through the
 * model's attempt, and the box does not change its own rows afterwards: new values come with the
 * next setGroup. The free functions turn a site text into an address and shorten a pack's label to
 * a width.
 */
#include "app/buy/BuyGroupBox.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/GridTable.h"
#include "app/widgets/LinkButton.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"

namespace bc::app {

using Ui::word;

std::optional<QUrl> siteURL(const std::string& site) {
  if (site.empty()) return std::nullopt;
  // Compared letter for letter: "HTTP://..." gets "https://" before it too.
  const std::string address = site.rfind("http", 0) == 0 ? site : "https://" + site;
  return LinkButton::asWritten(address);
}

// Only the vendor's name is shortened, by a binary search over how many of its characters stay.
// Each try builds the full label through Texts::packOption, so the shortened label keeps the same
// form as the whole one.
QString fittedPack(const PackRow& pack, const QFontMetrics& metrics, int room) {
  const QString whole = Texts::packOption(pack);
  if (metrics.horizontalAdvance(whole) <= room) return whole;
  const QString vendor = Ui::text(pack.vendorName);
  if (vendor.isEmpty()) return metrics.elidedText(whole, Qt::ElideRight, room);
  // The label with the first `kept` characters of the vendor's name and "…".
  auto keeping = [&](qsizetype kept) {
    // A cut right after a high surrogate would leave half a character, so it moves one back.
    // Spaces before the cut then go too: of "Harbour Parts", 8 kept characters become 7 and give
    // "Harbour…".
    if (kept > 0 && vendor.at(kept - 1).isHighSurrogate()) --kept;
    while (kept > 0 && vendor.at(kept - 1).isSpace()) --kept;
    PackRow shortened = pack;
    shortened.vendorName = (vendor.left(kept) + QChar(0x2026)).toStdString();
    return Texts::packOption(shortened);
  };
  // The most of the name that fits.
  qsizetype low = 0, high = vendor.size() - 1, best = -1;
  // Counts up to best fit and counts above high do not. With the 13 characters of "Harbour Parts",
  // high starts at 12: 6 fits, 9 is too wide, then 7 and 8 fit, and best ends at 8.
  while (low <= high) {
    const qsizetype mid = (low + high) / 2;
    if (metrics.horizontalAdvance(keeping(mid)) <= room) {
      best = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  // best is still -1 when even "…" in place of the name is too wide; the label itself is then cut
  // at its end.
  if (best >= 0) return keeping(best);
  return metrics.elidedText(keeping(0), Qt::ElideRight, room);
}

// The columns below must stand in the order of LineColumn, since cellOf and the giving-way list
// address them by those numbers.
BuyGroupBox::BuyGroupBox(Model& model, QWidget* parent)
    : Card({8, QMarginsF(0.5, 0.5, 0.5, 0.5), Card::secondary(0.08), {}}, parent), model_(model) {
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

  // Every cell acts by the line's part, never by its place in the list.
  lines_ = new Lines(
      [](const BuyLine& l) { return l.part; },
      {{.header = word({"buy_columns", "part"}), .text = [](const BuyLine& l) { return Ui::text(l.partName); }},
       {.header = word({"buy_columns", "projects"}),
        .text =
            [](const BuyLine& l) {
              QStringList projects;
              for (const auto& p : l.projects) projects << Ui::text(p);
              return projects.join(QStringLiteral(", "));
            },
        .tone = [](const BuyLine&) { return Styles::Tone::secondary; }},
       {.header = word({"buy_columns", "need"}),
        .text = [](const BuyLine& l) { return Ui::text(Words::qtyText(l.qty, false, l.unit)); }},
       {.header = word({"buy_columns", "buy_from"}),
        .text = [none = word("no_packs")](const BuyLine&) { return none; },
        .tone = [](const BuyLine&) { return Styles::Tone::secondary; },
        .width = {Width::fixed, pickerWidth},
        .choices = [this](const BuyLine& l) { return choicesOf(l); },
        .pick =
            [this](const BuyLine& l, int64_t pack) {
              // The id is copied first, so neither the write nor the signal depends on l, a
              // reference into rows that setGroup replaces.
              const int64_t part = l.part;
              if (model_.attempt([&] { Buy::setWantPack(*model_.store(), part, pack); })) Q_EMIT picked(part);
            }},
       {.header = word({"buy_columns", "packs"}), .text = [](const BuyLine& l) { return Ui::text(l.packsText); }},
       {.text = [this](const BuyLine& l) { return linkTitle(l); },
        .link = [this](const BuyLine& l) { return linkOf(l); }},
       {.button = [remove = word("remove")](const BuyLine&) { return remove; },
        .press =
            [this](const BuyLine& l) {
              const int64_t part = l.part;
              model_.attempt([&] { Buy::removeWant(*model_.store(), part); });
            },
        .acts = true}},
      this);
  table_ = new GridTable(lines_, this);
  table_->setSpacing(14, 6);
  table_->setGivingWay({{linkColumn, GridTable::GiveWay::ellipsis},
                        {projectsColumn, GridTable::GiveWay::title},
                        {partColumn, GridTable::GiveWay::leading, nameLeast},
                        {packsColumn, GridTable::GiveWay::ellipsis}});
  column->addWidget(table_);

  connect(makeOrder_, &QPushButton::clicked, this, &BuyGroupBox::order);
}

Choices BuyGroupBox::choicesOf(const BuyLine& line) const {
  // A part without packs, or any part after a failed read, gets no entries; this check also keeps
  // front() below valid.
  auto read = packs_.find(line.part);
  if (read == packs_.end() || read->second.empty()) return {};
  const std::vector<PackRow>& packs = read->second;
  Choices c;
  c.entries.reserve(packs.size());
  for (const PackRow& p : packs) c.entries.push_back({p.id, Texts::packOption(p)});
  // The line's pack, else the first: shown only, nothing is written.
  c.chosen = line.pack ? line.pack : std::optional<int64_t>(packs.front().id);
  // The closure holds its own copy of the packs, because packs_ is replaced at the next setGroup.
  // Its index counts in the same order as the entries.
  c.shorten = [packs](int index, const QFontMetrics& metrics, int room) {
    if (index < 0 || size_t(index) >= packs.size()) return QString();
    return fittedPack(packs[size_t(index)], metrics, room);
  };
  return c;
}

std::optional<QUrl> BuyGroupBox::linkOf(const BuyLine& line) const {
  // A link that does not read as a web address counts as none, and the vendor's site is tried
  // instead.
  if (auto search = line.link.empty() ? std::nullopt : LinkButton::asWritten(line.link)) return search;
  if (site_) return siteURL(*site_);
  return std::nullopt;
}

QString BuyGroupBox::linkTitle(const BuyLine& line) const {
  // The same test as in linkOf, so the title speaks of a search just when the link opens one.
  if (!line.link.empty() && LinkButton::asWritten(line.link))
    return word("search_vendor", {{"vendor", group_.vendorName.value_or("")}});
  if (site_) return word("visit", {{"site", *site_}});
  return {};
}

// The group, site and packs are set before the rows, because the cells' callbacks read them.
void BuyGroupBox::setGroup(const BuyGroup& group, const std::vector<VendorRow>& vendors) {
  group_ = group;
  // Cleared first, so a vendor missing from the list does not keep the previous group's site.
  site_.reset();
  if (group_.vendor)
    for (const VendorRow& v : vendors)
      if (v.id == *group_.vendor) site_ = v.site;
  const std::string vendorName = group_.vendorName.value_or("");
  title_->setText(group_.vendor ? Ui::text(vendorName) : word("no_vendor"));
  // The lines read as the box's, after its title.
  table_->setAccessibleName(title_->fullText());
  makeOrder_->setText(Texts::plainTitle(word("make_order", {{"vendor", vendorName}})));
  makeOrder_->setVisible(group_.vendor.has_value());
  // Every line's packs in one read.
  std::vector<int64_t> parts;
  parts.reserve(group_.lines.size());
  for (const BuyLine& l : group_.lines) parts.push_back(l.part);
  try {
    packs_ = model_.store()->packsForParts(parts);
  } catch (...) {
    // After a failed read the lines still show, with no packs to pick from.
    packs_.clear();
  }
  lines_->setRows(group_.lines);
  // The pickers are drawn from the packs just read, which a line that did
  // not change does not redraw.
  table_->viewport()->update();
}

QModelIndex BuyGroupBox::cellOf(int64_t part, LineColumn column) const {
  const int row = lines_->rowOf(part);
  return row >= 0 ? lines_->index(row, column) : QModelIndex();
}

// Does nothing for the box without a vendor. The callback gets the new id only when the attempt
// succeeded, so a failed one reports no order.
void BuyGroupBox::order() {
  if (!group_.vendor) return;
  const int64_t vendor = *group_.vendor;
  int64_t made = 0;
  if (model_.attempt([&] { made = Buy::makeOrder(*model_.store(), vendor); }) && ordered_) ordered_(made);
}

} // namespace bc::app
