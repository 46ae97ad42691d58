/*
 * Describes each column of the parts screen as a set of small functions from a PartRow to its
 * text, tone and tooltip. The constructor hands these, with the part id as row key, to the row
 * table base, which does the rest.
 */
#include "app/catalogue/PartsModel.h"

#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"

namespace bc::app {

namespace {

using Tone = Styles::Tone;

QString header(const char* key) { return Ui::word({"parts_columns", key}); }

std::vector<Column<PartRow>> columns() {
  // Sized by columnCount_ and filled by enum value, so the enum sets the column order, not the
  // order of these statements. A new enum entry needs its own assignment here, or its column stays
  // default-made, without header or text.
  std::vector<Column<PartRow>> c(PartsModel::columnCount_);
  c[PartsModel::name] = {.header = header("name"),
                         .text = [](const PartRow& p) { return Ui::text(p.name); },
                         .tone = [](const PartRow& p) { return p.low ? Tone::red : Tone::primary; },
                         .width = {Width::resizable, 220, 180}};
  c[PartsModel::value] = {.header = header("value"), .text = [](const PartRow& p) { return Ui::text(p.value); }};
  c[PartsModel::package] = {.header = header("package"), .text = [](const PartRow& p) { return Ui::text(p.package); }};
  c[PartsModel::onHand] = {
      .header = header("on_hand"),
      .text = [](const PartRow& p) { return Ui::text(Words::qtyText(p.qty, p.about, p.unit)); },
      .tone = [](const PartRow& p) { return p.low ? Tone::red : !p.qty ? Tone::secondary : Tone::primary; },
      .tooltip = [](const PartRow& p) { return p.low ? Ui::word("under_min") : QString(); }};
  // A part without a minimum gets an empty cell, not a 0.
  c[PartsModel::min] = {.header = header("min"), .text = [](const PartRow& p) {
                          return p.min ? Ui::text(Words::number(*p.min)) : QString();
                        }};
  c[PartsModel::unit] = {.header = header("unit"), .text = [](const PartRow& p) { return Texts::unit(p.unit); }};
  return c;
}

} // namespace

PartsModel::PartsModel(QObject* parent) : RowTable<PartRow>([](const PartRow& p) { return p.id; }, columns(), parent) {}

} // namespace bc::app
