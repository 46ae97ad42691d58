#pragma once
// A long list of editable rows (a buy list of thousands of lines) laid out
// as KeyedRows lays out its rows, whose rows have no widgets of their own
// until the user goes to one: the others are drawn. A row gets its widgets
// when the pointer is over it or the keyboard focus reaches it (Tab goes
// from row to row as through a grid of widgets), and they go again once it
// has neither. A row's widgets look exactly as its drawing: both are made
// and shown by the same two functions, the drawing through one set of
// widgets kept out of sight that shows each row in turn.
//
//   lines_ = new DrawnRows<BuyLine, LineCells>(
//       [](const BuyLine& l) { return l.part; },
//       [this](const BuyLine& l, KeyedCells& row) { ... },   // as for KeyedRows
//       [this](const BuyLine& l, LineCells& c) { ... },      // shows a value; no side effects
//       this);
//   lines_->setHeaders(headers);
//   lines_->setValues(lines);          // on every refresh
//   lines_->cells(part);               // the widgets of a row being edited, or null
//   lines_->edit(part);                // gives the row its widgets (as the focus does)
//
// The show function is called for the drawing as often as rows are laid
// out and painted, so it only shows what it is given.
//
// When the row holding the focus goes, the focus goes to the same cell of
// the next row, else of the row before (RowFocus). Lists of one family
// (setFamily: the lines of every vendor box of a screen, keys unique among
// them) are one list to the focus: a row that moves to another list of the
// family takes the focus with it, and from a list that goes as a whole the
// focus goes to the next list's first row, else the last row of the list
// before.

#include <QLayoutItem>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "app/widgets/KeyedRows.h"
#include "app/widgets/RowFocus.h"

class QGridLayout;
class QLabel;

namespace bc::app {

class DrawnRowsBase : public QWidget, public RowFocus::Holder {
  Q_OBJECT

public:
  using CellWidgets = std::vector<std::pair<QWidget*, Qt::Alignment>>;
  // Finds the row of one key in a list (-1 for none).
  using Finder = std::function<int(const DrawnRowsBase&)>;

  explicit DrawnRowsBase(QWidget* parent = nullptr);
  ~DrawnRowsBase() override;

  // Bold titles above the columns, shown while there are rows.
  void setHeaders(const QStringList& headers);
  // Space between columns and between rows.
  void setSpacing(int horizontal, int vertical);
  int rowCount() const { return int(own_.size()); }
  QGridLayout* grid() const { return grid_; }
  // The row at this height (its gap below included), or -1.
  int rowAt(int y) const;
  // Where a row lies, the gap below it included; empty before the first layout.
  QRect rowRect(int row) const;
  // How many rows have their widgets now.
  int editedCount() const;
  // The lists (this one among them) whose rows the focus follows from one
  // to another; null (the default) for none.
  void setFamily(QWidget* family) { family_ = family; }
  // Puts the list, the widgets of its rows being edited and its end after
  // `before` in the keyboard order; returns the last of them (`before`
  // while the list has no rows).
  QWidget* setTabOrderAfter(QWidget* before);

  bool placeFocusElsewhere() override;

protected:
  // Shows a row's value in the stencil widgets.
  virtual void showStencil(int row) = 0;
  // Makes a row's widgets, showing its value; called with the row drawn.
  virtual CellWidgets makeRow(int row) = 0;
  // The row's widgets went.
  virtual void forgetRow(int row) = 0;
  // Finds the row of the key row `row` shows now in another list of the
  // same type (-1 for none).
  virtual Finder finderOf(int row) const = 0;

  // Before rows go (stays[r] false): when the row holding the focus goes,
  // the focus goes to the next row that stays, else the one before, else
  // to the family's next list, else past the list.
  void handOverFocus(const std::vector<bool>& stays);
  // After the rows were placed: the focus in (or just handed over from) a
  // row of another list of the family whose key this list now shows goes
  // to that row here.
  void followFocus();

  // The hidden widgets that draw every row, made (once) by the row type.
  bool hasStencil() const { return !stencil_.empty(); }
  QWidget* stencilHost() const { return stencilHost_; }
  void setStencil(CellWidgets cells);
  // Lays out these many rows; kept[i] holds the widgets row i keeps (empty
  // for a drawn row).
  void placeRows(std::vector<CellWidgets> kept);
  // Hides and deletes (once the event under way is over) a row's widgets.
  static void discard(const CellWidgets& cells);
  // Gives a row its widgets, unless it has them.
  void edit(int row);

  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  class Cell;
  // The row whose widgets hold this widget, or -1.
  int rowHolding(const QWidget* widget) const;
  // The column of a row's cell that holds this widget, or 0.
  int cellHolding(int row, const QWidget* widget) const;
  std::vector<QWidget*> cellsOf(int row) const;
  // The focus on a cell of the first row of the family's next list, else
  // the last row of the list before; false for none.
  bool focusInFamily(int cell);
  // The cells of a row that Tab can reach, in order.
  std::vector<QWidget*> reachable(int row) const;
  // Puts the keyboard focus on a cell (or the part of it that takes it).
  void focusCell(QWidget* cell, Qt::FocusReason reason);
  // Drops, once the event under way is over, the rows with neither the
  // pointer nor the focus.
  void sweepSoon();
  void sweep();
  void drop(int row);
  // The row's cells' hints, read from the stencil.
  void measure(int row);
  void widenStencil();

  QGridLayout* grid_;
  // Takes Shift+Tab from below the list, past the widgets of a row under
  // the pointer, and hands it to the last row.
  QWidget* tail_;
  std::vector<QLabel*> headers_;
  QWidget* stencilHost_;
  CellWidgets stencil_;
  std::vector<std::vector<Cell*>> cells_; // per row, per column; owned by the grid
  std::vector<CellWidgets> own_;         // per row: its widgets, or none
  int hover_ = -1;                       // the row under the pointer
  bool sweepDue_ = false;
  QPointer<QWidget> family_;
};

template <typename Value, typename Cells, typename Key = int64_t>
class DrawnRows : public DrawnRowsBase {
public:
  using KeyOf = std::function<Key(const Value&)>;
  using Make = std::function<Cells(const Value&, KeyedCells&)>;
  using Show = std::function<void(const Value&, Cells&)>;

  DrawnRows(KeyOf key, Make make, Show show, QWidget* parent = nullptr)
      : DrawnRowsBase(parent), key_(std::move(key)), make_(std::move(make)), show_(std::move(show)) {}

  // Shows these rows (one per key): a row being edited keeps its widgets and
  // shows the new value in them; the widgets of a row gone go with it.
  void setValues(const std::vector<Value>& values) {
    std::vector<Value> next;
    std::map<Key, int> at;
    next.reserve(values.size());
    for (const Value& v : values)
      if (at.emplace(key_(v), int(next.size())).second) next.push_back(v);
    std::vector<bool> stays(values_.size());
    for (size_t r = 0; r < values_.size(); ++r) stays[r] = at.count(key_(values_[r])) > 0;
    handOverFocus(stays);
    std::vector<CellWidgets> kept(next.size());
    for (auto it = live_.begin(); it != live_.end();) {
      auto found = at.find(it->first);
      if (found == at.end()) {
        discard(it->second.widgets);
        it = live_.erase(it);
        continue;
      }
      show_(next[found->second], *it->second.cells);
      kept[found->second] = it->second.widgets;
      ++it;
    }
    values_ = std::move(next);
    at_ = std::move(at);
    if (!hasStencil() && !values_.empty()) {
      KeyedCells made(stencilHost());
      stencil_ = std::make_unique<Cells>(make_(values_.front(), made));
      setStencil(made.cells());
    }
    placeRows(std::move(kept));
    followFocus();
  }

  // The widgets of a key's row while it is being edited, else null.
  Cells* cells(const Key& key) const {
    auto it = live_.find(key);
    return it != live_.end() ? it->second.cells.get() : nullptr;
  }
  // Gives the key's row its widgets (as the pointer or the focus does) and
  // returns them; null for a key not shown.
  Cells* edit(const Key& key) {
    auto it = at_.find(key);
    if (it == at_.end()) return nullptr;
    DrawnRowsBase::edit(it->second);
    return cells(key);
  }
  const std::vector<Value>& values() const { return values_; }
  // The row that shows a key, or -1.
  int rowOf(const Key& key) const {
    auto it = at_.find(key);
    return it != at_.end() ? it->second : -1;
  }

protected:
  void showStencil(int row) override { show_(values_[size_t(row)], *stencil_); }
  CellWidgets makeRow(int row) override {
    const Value& value = values_[size_t(row)];
    KeyedCells made(this);
    Live live{std::make_shared<Cells>(make_(value, made)), made.cells()};
    show_(value, *live.cells);
    live_[key_(value)] = live;
    return live.widgets;
  }
  void forgetRow(int row) override { live_.erase(key_(values_[size_t(row)])); }
  Finder finderOf(int row) const override {
    return [key = key_(values_[size_t(row)])](const DrawnRowsBase& list) {
      const auto* same = dynamic_cast<const DrawnRows*>(&list);
      return same ? same->rowOf(key) : -1;
    };
  }

private:
  struct Live {
    std::shared_ptr<Cells> cells;
    CellWidgets widgets;
  };
  KeyOf key_;
  Make make_;
  Show show_;
  std::vector<Value> values_;
  std::map<Key, int> at_;
  std::map<Key, Live> live_;
  std::unique_ptr<Cells> stencil_;
};

} // namespace bc::app
