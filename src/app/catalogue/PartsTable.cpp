/*
 * Serves part rows to a Qt view from a vector held in memory. setRows() swaps the whole vector
 * under a model reset, and data() then works out text, colour or tooltip for one cell per call.
 * idAt() and rowOf() translate between row numbers and part ids.
 */
#include "app/catalogue/PartsTable.h"

#include <QApplication>
#include <QBrush>

#include "app/widgets/Styles.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"

namespace bc::app {

namespace {

// Indexed by column number in headerData(), so the order and length must match the Column enum.
const char* const headers[] = {"name", "value", "package", "on_hand", "min", "unit"};

} // namespace

// The unit names are read once, here, and kept for the life of the model.
PartsTable::PartsTable(QObject* parent) : QAbstractTableModel(parent), units_(Words::group("units")) {}

void PartsTable::setRows(std::vector<PartRow> rows) {
  // The swap must stay between the begin and end calls, since views drop their indexes and
  // selection on a reset.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

std::optional<int64_t> PartsTable::idAt(int row) const {
  // The negative test comes first: cast to size_t, -1 would become a huge number. A caller may
  // thus pass -1 for "no row".
  if (row < 0 || size_t(row) >= rows_.size()) return std::nullopt;
  return rows_[size_t(row)].id;
}

// Scans from the top, so the cost grows with the number of rows.
int PartsTable::rowOf(int64_t id) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].id == id) return int(i);
  return -1;
}

// A valid parent is a cell, and cells of a flat table have no children.
int PartsTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int PartsTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QString PartsTable::unitText(const std::string& unit, const std::map<std::string, std::string>& units) {
  auto it = units.find(unit);
  return Ui::text(it != units.end() ? it->second : unit);
}

QString PartsTable::text(const PartRow& part, int column) const {
  switch (column) {
  case name: return Ui::text(part.name);
  case value: return Ui::text(part.value);
  case package: return Ui::text(part.package);
  case onHand: return Ui::text(Words::qtyText(part.qty, part.about, part.unit));
  case min: return part.min ? Ui::text(Words::number(*part.min)) : QString();
  case unit: return unitText(part.unit, units_);
  }
  return {};
}

QVariant PartsTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || size_t(index.row()) >= rows_.size()) return {};
  const PartRow& part = rows_[size_t(index.row())];
  const int column = index.column();
  switch (role) {
  case Qt::DisplayRole:
    return text(part, column);
  case Qt::ForegroundRole: {
    // Low parts in red: the name and the quantity; a part not counted shows
    // its quantity dimmed and is never red, whatever its minimum.
    auto tone = Styles::Tone::primary;
    if (column == name && part.low) tone = Styles::Tone::red;
    if (column == onHand) tone = part.low ? Styles::Tone::red : !part.qty ? Styles::Tone::secondary : tone;
    // No brush means the view uses its own text colour.
    if (tone == Styles::Tone::primary) return {};
    return QBrush(Styles::color(tone, QApplication::palette()));
  }
  case Qt::ToolTipRole:
    if (column == onHand && part.low) return Ui::word("under_min");
    return {};
  default:
    return {};
  }
}

QVariant PartsTable::headerData(int section, Qt::Orientation orientation, int role) const {
  // The section is checked before it indexes headers. Vertical headers get no text, so rows are
  // not numbered.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount_) return {};
  return Ui::word({"parts_columns", headers[section]});
}

} // namespace bc::app
