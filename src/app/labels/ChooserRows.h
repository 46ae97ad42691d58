#pragma once
// The parts or places the labels screen can label, each with a checkbox:
// the row table over a shared pick list (every live part by name, or every
// live place as a tree), its rows ticked while their id is in the screen's
// set of chosen ids. A click anywhere on a row, or Space on the current
// row, ticks or unticks it. Ids stay chosen when their rows go (a part
// marked gone); whoever makes labels keeps only the ids still listed.

#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string_view>
#include <string>
#include <vector>

#include "app/widgets/Pickers.h"
#include "app/widgets/RowTable.h"

class QTableView;

namespace bc::app {

// A row: an entry of the list followed, its text where the list keeps it.
struct ChooserRow {
  int64_t id;
  std::string_view title; // in the entries the rows hold
  std::string_view text() const { return title; }
  // The same only where both view the same text: a row of a later read is
  // always taken in, so no row views the texts of a read let go.
  bool operator==(const ChooserRow& other) const {
    return id == other.id && title.data() == other.title.data() && title.size() == other.title.size();
  }
};

class ChooserRows : public RowTable<ChooserRow> {
public:
  // chosen is the screen's set, shared by the parts and the places table;
  // toggled runs after each tick or untick by the user.
  ChooserRows(std::set<int64_t>& chosen, std::function<void()> toggled, QObject* parent = nullptr);

  // Follows the list: its rows now, and again after each change of it.
  void follow(PickList* list);
  // Shows every row's tick again (after the set was emptied).
  void showChosen();
  // Ticks or unticks the row's id, as a click does.
  void toggle(int row);

  // A table set up on these rows: one column, no header, and the click
  // that ticks.
  static QTableView* makeView(ChooserRows* rows, QWidget* parent);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  // The list's entries the rows show: the rows point into them, so they are
  // held until the rows change (a part picker's list holds every part).
  std::shared_ptr<const std::vector<PickList::Entry>> shown_;
  std::set<int64_t>& chosen_;
  std::function<void()> toggled_;
};

} // namespace bc::app
