/*
 * Lists the entries of a pick list with a tick on each row. No tick is stored in a row: data()
 * works it out from chosen_, a set that belongs to the caller and has to outlive this object.
 * Clicks and keys reach toggle() through the delegate, and setData() ends there too. toggle()
 * changes the set, has the view redraw the tick and then calls toggled_, so the caller sees the
 * set already changed.
 */
#include "app/labels/ChooserRows.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>

#include "app/widgets/Ui.h"

namespace bc::app {

namespace {

// A tick box with its title: a click anywhere on the row ticks it, as a
// click on a checkbox's title does; Space ticks the current row.
class TickAnywhere : public QStyledItemDelegate {
public:
  TickAnywhere(ChooserRows* rows, QObject* parent) : QStyledItemDelegate(parent), rows_(rows) {}

  // The base class is not called on purpose: it handles clicks on the check box itself and would
  // flip the same tick back.
  bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) return false;
      rows_->toggle(index.row());
      return true;
    }
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
      rows_->toggle(index.row());
      return true;
    }
    default:
      return false;
    }
  }

private:
  ChooserRows* rows_;
};

} // namespace

namespace {

// One column: the part's name, or the place's name indented by its depth.
std::vector<Column<ChooserRow>> titleColumn() {
  Column<ChooserRow> title;
  title.text = [](const ChooserRow& r) { return Ui::text(r.text()); };
  return {title};
}

} // namespace

ChooserRows::ChooserRows(std::set<int64_t>& chosen, std::function<void()> toggled, QObject* parent)
    : RowTable<ChooserRow>([](const ChooserRow& r) { return r.id; }, titleColumn(), parent),
      chosen_(chosen), toggled_(std::move(toggled)) {}

void ChooserRows::follow(PickList* list) {
  auto take = [this, list] {
    // The rows point into the list's entries, never copying their texts;
    // the entries shown before stay until the rows no longer point there.
    auto before = std::move(shown_);
    shown_ = list->sharedEntries();
    std::vector<ChooserRow> rows;
    rows.reserve(shown_->size());
    for (const PickList::Entry& e : *shown_) rows.push_back({e.id, e.text});
    setRows(std::move(rows));
  };
  // Either signal takes all the rows afresh. Inserted or removed rows are not listened for, so the
  // list has to announce such changes with a reset.
  connect(list, &QAbstractItemModel::modelReset, this, take);
  connect(list, &QAbstractItemModel::dataChanged, this, take);
  take();
}

void ChooserRows::showChosen() {
  // Without rows there is no valid first or last index to name, so nothing is sent. Five rows give
  // the range 0 to 4, for the tick alone.
  if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

void ChooserRows::toggle(int row) {
  const auto id = keyOf(row);
  if (!id) return;
  // erase() returns how many ids it removed: 1 means the row was ticked and now is not, 0 means it
  // was not ticked, so the id goes in.
  if (!chosen_.erase(*id)) chosen_.insert(*id);
  Q_EMIT dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
  if (toggled_) toggled_();
}

QTableView* ChooserRows::makeView(ChooserRows* rows, QWidget* parent) {
  auto* view = new QTableView(parent);
  RowTableBase::setUp(view, rows);
  view->horizontalHeader()->hide();
  view->setItemDelegate(new TickAnywhere(rows, view));
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return view;
}

QVariant ChooserRows::data(const QModelIndex& index, int role) const {
  if (role == Qt::CheckStateRole) {
    const auto id = index.isValid() ? keyOf(index.row()) : std::nullopt;
    if (!id) return {};
    return chosen_.count(*id) ? Qt::Checked : Qt::Unchecked;
  }
  return RowTable<ChooserRow>::data(index, role);
}

bool ChooserRows::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid()) return false;
  const auto id = keyOf(index.row());
  if (!id) return false;
  const bool on = value.value<Qt::CheckState>() == Qt::Checked;
  // Asking for the state the row already has succeeds without a toggle, so toggled_ does not run.
  // A partly checked value counts as unticked.
  if (on == bool(chosen_.count(*id))) return true;
  toggle(index.row());
  return true;
}

Qt::ItemFlags ChooserRows::flags(const QModelIndex& index) const {
  const Qt::ItemFlags base = RowTable<ChooserRow>::flags(index);
  return index.isValid() ? base | Qt::ItemIsUserCheckable : base;
}

} // namespace bc::app
