#include "app/buy/BuyGroupBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/buy/PackCell.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/LinkButton.h"
#include "app/widgets/RepeatLabel.h"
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
  makeOrder_ = new ActionButton(QString(), this);
  makeOrder_->setProminent(true);
  top->addWidget(title_, 1);
  top->addWidget(makeOrder_);
  column->addLayout(top);

  lines_ = new Lines(
      [](const BuyLine& l) { return l.part; },
      [this](const BuyLine& l, KeyedCells& row) {
        const int64_t part = l.part;
        LineCells c{row.add(ElidedLabel::inCell()),
                    row.add(ElidedLabel::inCell()),
                    row.add(new RepeatLabel),
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr};
        // The part's packs as they are now; none when they cannot be read.
        c.pack = row.add(new PackCell(packLook_, [this, part] {
          std::vector<IdCombo::Entry> entries;
          for (const PackRow& p : model_.store()->packsFor(part)) entries.push_back({p.id, Texts::packOption(p)});
          return entries;
        }));
        c.packs = row.add(ElidedLabel::inCell());
        c.link = row.add(new LinkButton);
        c.remove = row.add(new ActionButton(word("remove")));
        Styles::tone(c.projects, Styles::Tone::secondary);
        // In a narrow window the projects and the link give way first, then
        // the part's name; the packs to buy keep what they need to read.
        c.part->setLeast(60);
        c.packs->setLeast(85);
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
}

void BuyGroupBox::showLine(const BuyLine& line, LineCells& c) {
  QStringList projects;
  for (const auto& p : line.projects) projects << Ui::text(p);
  c.part->setText(Ui::text(line.partName));
  c.projects->setText(projects.join(QStringLiteral(", ")));
  c.need->setText(Ui::text(Words::qtyText(line.qty, false, line.unit)));
  c.packs->setText(Ui::text(line.packsText));

  std::vector<IdCombo::Entry> entries;
  auto read = packs_.find(line.part);
  if (read != packs_.end())
    for (const PackRow& p : read->second) entries.push_back({p.id, Texts::packOption(p)});
  // The line's pack, else the first: shown only, nothing is written.
  std::optional<int64_t> shown = line.pack;
  if (!shown && !entries.empty()) shown = entries.front().id;
  c.pack->setPacks(std::move(entries), shown);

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
  model_.attempt([&] { Buy::makeOrder(*model_.store(), vendor); });
}

} // namespace bc::app
