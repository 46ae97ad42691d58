#pragma once
// A short list of editable rows (receiving lines, kit lines, order prices,
// nudges, remembered mappings) whose widgets are kept by the row's key: a
// refresh updates the rows in place, adds the new ones and drops the ones
// gone, so typing in one row survives a change made in another, and the
// focus stays where it was.
//
// How a screen uses it: name the widgets of one row in a small struct, make
// them once per key, and show a value in them on every refresh.
//
//   struct LineCells { QLabel* name; QuantityEdit* qty; ActionButton* remove; };
//   lines_ = new KeyedRows<KitLine, LineCells>(
//       [](const KitLine& l) { return l.id; },
//       [this](const KitLine& l, KeyedCells& row) {          // once per key
//         LineCells c{row.add(new QLabel), row.add(new QuantityEdit), row.add(ActionButton::acting(word("remove")))};
//         const int64_t id = l.id;                          // act by key, never by position
//         connect(c.remove, &QPushButton::clicked, this, [this, id] { ... });
//         return c;
//       },
//       [](const KitLine& l, LineCells& c) {                 // after make, and on every refresh
//         c.name->setText(Ui::text(l.name));
//         Refresher::setTextUnlessEditing(c.qty, Ui::text(Words::number(l.qty)));
//       },
//       this);
//   lines_->setHeaders({word({"kit_columns", "part"}), word("kit_each"), {}});
//   lines_->setEmptyText(word("kits_none"));
//   ...
//   void KitsView::refresh() { lines_->setValues(read the lines); }
//
// The rows are a grid: each cell of a row in its column, the columns as
// wide as their widest cell, the room left after the last column (or in
// the column setStretchColumn names). An optional header row, an optional
// text instead of the rows when there are none, optional dividers between
// rows, and an optional footer row of fixed widgets (an add row) in the
// same columns. When the row holding the focus goes, the focus goes to the
// first picker or field of the row now at its place, else of the row
// before, else on along the screen (RowFocus).

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QFrame;
class QGridLayout;
class QLabel;

namespace bc::app {

// The widgets of one row as they are made, in column order.
class KeyedCells {
public:
  explicit KeyedCells(QWidget* parent) : parent_(parent) {}
  // Takes the widget as the row's next cell (made with no parent, or any).
  template <typename W>
  W* add(W* widget, Qt::Alignment align = {}) {
    widget->setParent(parent_);
    cells_.emplace_back(widget, align);
    return widget;
  }
  const std::vector<std::pair<QWidget*, Qt::Alignment>>& cells() const { return cells_; }

private:
  QWidget* parent_;
  std::vector<std::pair<QWidget*, Qt::Alignment>> cells_;
};

// What does not depend on the row's type: the grid and its placing.
class KeyedRowsBase : public QWidget {
  Q_OBJECT

public:
  explicit KeyedRowsBase(QWidget* parent = nullptr);

  // Bold titles above the columns; shown with no rows too unless whenEmpty
  // is false.
  void setHeaders(const QStringList& headers, bool whenEmpty = true);
  // A text (secondary tone) shown instead of the rows while there are none.
  void setEmptyText(const QString& text);
  QLabel* emptyLabel() const { return empty_; }
  // Space between columns and between rows.
  void setSpacing(int horizontal, int vertical);
  // A line between rows.
  void setDividers(bool on) { dividers_ = on; }
  // The column that takes the room left (default: none, the room stays after
  // the last column).
  void setStretchColumn(int column);
  // A last row of fixed widgets (the add row), in the same columns.
  void setFooter(const std::vector<QWidget*>& cells);
  int rowCount() const { return int(order_.size()); }
  QGridLayout* grid() const { return grid_; }

protected:
  struct Line {
    std::vector<std::pair<QWidget*, Qt::Alignment>> cells;
    QFrame* divider = nullptr;
    bool operator==(const Line&) const = default;
  };
  // Places the lines in this order (moving only what moved) and drops the
  // widgets of lines no longer in it.
  void place(std::vector<std::shared_ptr<Line>> order);

private:
  void placeFixed();
  int columns() const;
  // Before the rows not in `order` go: the focus out of them.
  void handOverFocus(const std::vector<std::shared_ptr<Line>>& order);

  QGridLayout* grid_;
  QLabel* empty_;
  std::vector<QLabel*> headers_;
  bool headersWhenEmpty_ = true;
  bool dividers_ = false;
  int stretch_ = -1;
  std::vector<QWidget*> footer_;
  std::vector<std::shared_ptr<Line>> order_;
};

template <typename Value, typename Cells, typename Key = int64_t>
class KeyedRows : public KeyedRowsBase {
public:
  using KeyOf = std::function<Key(const Value&)>;
  using Make = std::function<Cells(const Value&, KeyedCells&)>;
  using Show = std::function<void(const Value&, Cells&)>;

  KeyedRows(KeyOf key, Make make, Show show, QWidget* parent = nullptr)
      : KeyedRowsBase(parent), key_(std::move(key)), make_(std::move(make)), show_(std::move(show)) {}

  // Shows these rows: a key seen before keeps its widgets and shows the new
  // value in them; a new key gets new widgets; a key gone loses its own.
  void setValues(const std::vector<Value>& values) {
    std::map<Key, Row> next;
    std::vector<std::shared_ptr<Line>> order;
    for (const Value& value : values) {
      const Key key = key_(value);
      if (next.count(key)) continue; // one row per key
      auto kept = rows_.find(key);
      Row row;
      if (kept != rows_.end()) {
        row = std::move(kept->second);
        rows_.erase(kept);
      } else {
        KeyedCells made(this);
        row.cells = std::make_shared<Cells>(make_(value, made));
        row.line = std::make_shared<Line>();
        row.line->cells = made.cells();
      }
      show_(value, *row.cells);
      order.push_back(row.line);
      next.emplace(key, std::move(row));
    }
    rows_ = std::move(next); // what is left of the old rows goes with place()
    place(std::move(order));
  }

  // The widgets of a key's row, or null.
  Cells* cells(const Key& key) const {
    auto it = rows_.find(key);
    return it != rows_.end() ? it->second.cells.get() : nullptr;
  }

private:
  struct Row {
    std::shared_ptr<Cells> cells;
    std::shared_ptr<Line> line;
  };
  KeyOf key_;
  Make make_;
  Show show_;
  std::map<Key, Row> rows_;
};

} // namespace bc::app
