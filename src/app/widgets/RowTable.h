#pragma once
// The table of a long list: a model over a vector of row values (engine
// records), described by its columns, and one call that sets a view up on it.
//
// How a screen uses it:
//
//   rows_ = new RowTable<VendorRow>([](const VendorRow& v) { return v.id; },
//       {{.header = Ui::word({"vendor_labels", "name"}),
//         .text = [](const VendorRow& v) { return Ui::text(v.name); },
//         .width = {Width::resizable, 120, 100}},
//        {.header = Ui::word({"vendor_labels", "search"}),
//         .text = [](const VendorRow& v) { return Ui::text(v.search); },
//         .tone = [](const VendorRow&) { return Styles::Tone::secondary; }}},
//       this);
//   table_ = new QTableView(this);
//   RowTableBase::setUp(table_, rows_);                  // single selection of rows
//   ...
//   void VendorsView::refresh() { rows_->setRows(read the list); }
//   rows_->keyOf(RowTableBase::selectedRow(table_))      // the selected vendor's id
//
// setRows applies only the differences, so a refresh that changes nothing
// touches nothing, a changed row is redrawn in place, and rows added or
// removed are inserted or removed: the view keeps its selection and the row
// at its top by key. Cells are worked out only when the view draws them, so
// tens of thousands of rows cost the view nothing beyond those on screen.
//
// A column may hold a control instead of text (a remove button, a part
// picker): `control` makes it for a row, `showControl` shows a changed row
// in it; it is made once per row, when the row first comes into view, and
// kept with the row. A control is a widget per row looked at: for lists of
// up to some thousands of rows. A push button
// that only acts on its row needs no widget: `button` gives its text and
// `press` what it does, and the view draws it (CellButtons), for lists of
// any length. A one-line text field works the same way: `field` gives the
// text the cell shows, drawn as a field (CellFields, in a GridTable), and
// `editField` wires the real field, made only while its row is edited. A
// picker (`choices`, `pick`; CellPickers) and a link (`link`; CellLinks) are
// drawn in a GridTable the same way. Every cell may name itself for screen
// readers (`accessible`); a control's cell is named by default by its text
// (a field's or picker's by its column's title) and the row's name, the
// text of the row's first text column: "Remove Capacitor 100nF".

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/widgets/Styles.h"
#include "app/widgets/Texts.h"

class QFontMetrics;
class QLineEdit;
class QTableView;

namespace bc::app {

// How wide a column is.
struct Width {
  enum Mode { stretch, fixed, resizable };
  Mode mode = stretch; // stretch: the columns that stretch share what is left
  int ideal = 0;       // fixed and resizable: the width it starts at
  int least = 0;       // resizable: never narrower than this when dragged
};

// The entries of a cell's picker and the one it shows chosen.
struct Choices {
  struct Entry {
    int64_t id;
    QString text;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;
  std::optional<int64_t> chosen;
  // The chosen entry (by its index) as drawn in room pixels; none: cut at its end.
  std::function<QString(int index, const QFontMetrics& metrics, int room)> shorten{};
  // The entry shown: the chosen one's index, or -1.
  int shownIndex() const {
    for (size_t i = 0; i < entries.size(); ++i)
      if (chosen && entries[i].id == *chosen) return int(i);
    return -1;
  }
};

// One column of a row table. Every function is optional.
template <typename Row>
struct Column {
  QString header{};                          // the title (a word of the table)
  std::function<QString(const Row&)> text{}; // the cell's text
  Qt::Alignment align = Qt::AlignLeading | Qt::AlignVCenter;
  std::function<Styles::Tone(const Row&)> tone{}; // the text's tone; primary when unset
  std::function<QColor(const Row&)> colour{};     // a fixed colour instead; an invalid one: the tone
  Styles::Font font = Styles::Font::body;
  bool bold = false;
  std::function<QString(const Row&)> tooltip{}; // none when empty
  std::function<QString(const Row&)> second{};  // a second line under the text, caption font, secondary
  Width width{};
  // A control in the cell: made once for a row when it comes into view,
  // shown again on each change.
  std::function<QWidget*(const Row&, QWidget* parent)> control{};
  std::function<void(QWidget* control, const Row&)> showControl{};
  // A small push button drawn in the cell: its text (none: no button in
  // that row), and what a click, or Space or Return on it, does.
  std::function<QString(const Row&)> button{};
  std::function<void(const Row&)> press{};
  // The button changes the store or opens a sheet: the focus never lands on
  // it by itself (RowFocus), only by the user's Tab, arrow keys or click.
  bool acts = false;
  // A one-line text field drawn in the cell, as wide as width.ideal: the
  // text it shows, and what the real field made for the row's edit is
  // connected to (act by the row's key: the row may change under it).
  std::function<QString(const Row&)> field{};
  std::function<void(QLineEdit* edit, const Row&)> editField{};
  // A picker drawn in the cell, as wide as width.ideal, made real only for
  // the row being edited (CellPickers, in a GridTable): its entries and the
  // chosen one (a row with none shows `text` instead, as text), and what a
  // user's choice does (act by the row's key: the row may change under it).
  std::function<Choices(const Row&)> choices{};
  std::function<void(const Row&, int64_t id)> pick{};
  // A link drawn in the cell (CellLinks): `text` is its title; a row without
  // an address shows nothing there.
  std::function<std::optional<QUrl>(const Row&)> link{};
  // The cell's name for screen readers, instead of the default above.
  std::function<QString(const Row&)> accessible{};
};

// The part of every row table that does not depend on the row's type: what
// the view and setUp need.
class RowTableBase : public QAbstractTableModel {
  Q_OBJECT

public:
  static constexpr int keyRole = Qt::UserRole;        // the row's key: qlonglong or QString
  static constexpr int secondRole = Qt::UserRole + 1; // the second line's text

  enum class Selection { single, none };
  // Where the view stands after setRows: the same row at its top (a
  // refresh), or at the first row (a new search).
  enum class Scroll { keep, top };
  // Sets the view up on the rows: whole rows selected (one) or none, no
  // editing, no grid, rows of one fixed height (two lines when a column
  // has a second line), the columns' widths, controls in their cells, the
  // buttons drawn in theirs, and the selection and the top row kept by key
  // across setRows.
  static void setUp(QTableView* view, RowTableBase* rows, Selection selection = Selection::single);
  // The selected row of a view, or -1.
  static int selectedRow(const QTableView* view);

  struct Shape {
    QString header;
    Qt::Alignment align;
    Width width;
    bool twoLines = false;
    bool control = false;
    bool button = false;
    bool field = false;
    bool acts = false; // a button that acts
    bool picker = false;
    bool link = false;
    // The row's name for screen readers comes from this column's text.
    bool names = false;
  };
  const std::vector<Shape>& shapes() const { return shapes_; }
  // The columns whose shape has `kind` set (&Shape::button, say), each
  // handed to `delegate` to draw in `view`: how a drawn kind of cell claims
  // its columns.
  std::vector<int> drawColumns(bool Shape::*kind, QAbstractItemView* view, QAbstractItemDelegate* delegate) const;
  // Where a control of this height lies in a cell of the column: its
  // column's ideal width at most, centred down the cell, at the reading
  // side of the view.
  QRect placeInCell(const QRect& cell, int column, int height, const QAbstractItemView* view) const;
  // The row showing a key (as keyRole gives it), or -1.
  virtual int rowOfKey(const QVariant& key) const = 0;
  virtual QWidget* makeControl(int row, int column, QWidget* parent) const = 0;
  virtual void showControl(QWidget* control, int row, int column) const = 0;
  // Does what the button of a row's cell does.
  virtual void press(int row, int column) const = 0;
  // Connects the real field made for a row's field cell.
  virtual void editField(QLineEdit* edit, int row, int column) const = 0;
  // A picker cell's entries, and what the user's choice of one does.
  virtual Choices choicesAt(int row, int column) const = 0;
  virtual void pick(int row, int column, int64_t id) const = 0;
  // A link cell's address, absent for none.
  virtual std::optional<QUrl> linkAt(int row, int column) const = 0;
  // Whether a cell holds a control a user can go to: a button with a text, a
  // field, a picker with entries, a link with an address.
  bool hasControl(int row, int column) const;
  // A cell's text (a button's or a field's for their columns), as the display role
  // gives it, without going through an index and a variant: for views that
  // measure every row.
  virtual QString cellText(int row, int column) const = 0;

  // A control's name for screen readers: its text or title with its row's name.
  static QString rowControlName(const QString& control, const QString& row);

  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(shapes_.size()); }
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
  // Around every setRows: the view notes its selection and top row, then
  // finds them again (the top row only unless toTop).
  void aboutToApply();
  void applied(bool toTop);

protected:
  using QAbstractTableModel::QAbstractTableModel;
  // Removes and inserts runs of rows; beyond this many runs one reset is
  // cheaper for the view than the single steps.
  static constexpr size_t mostRuns = 64;
  std::vector<Shape> shapes_;
};

template <typename Row, typename Key = int64_t>
class RowTable : public RowTableBase {
public:
  using KeyOf = std::function<Key(const Row&)>;

  RowTable(KeyOf key, std::vector<Column<Row>> columns, QObject* parent = nullptr)
      : RowTableBase(parent), key_(std::move(key)), columns_(std::move(columns)) {
    bool named = false;
    for (const auto& c : columns_) {
      const bool control = c.button || c.field || c.choices || c.link || c.control;
      shapes_.push_back({c.header, c.align, c.width, bool(c.second), bool(c.control), bool(c.button),
                         bool(c.field), c.acts, bool(c.choices), bool(c.link), !control && c.text && !named});
      named = named || shapes_.back().names;
    }
  }

  // Shows these rows, applying only what differs from the rows shown.
  void setRows(std::vector<Row> rows, Scroll scroll = Scroll::keep);
  const std::vector<Row>& rows() const { return rows_; }
  // The row value at a row, or null.
  const Row* rowAt(int row) const { return row >= 0 && size_t(row) < rows_.size() ? &rows_[size_t(row)] : nullptr; }
  std::optional<Key> keyOf(int row) const {
    if (const Row* r = rowAt(row)) return key_(*r);
    return std::nullopt;
  }
  // The row showing a key, or -1.
  int rowOf(const Key& key) const {
    if (!indexed_) {
      index_.clear();
      index_.reserve(rows_.size());
      for (size_t i = 0; i < rows_.size(); ++i) index_.emplace(key_(rows_[i]), int(i));
      indexed_ = true;
    }
    auto it = index_.find(key);
    return it != index_.end() ? it->second : -1;
  }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  int rowOfKey(const QVariant& key) const override { return rowOf(fromVariant(key)); }
  QWidget* makeControl(int row, int column, QWidget* parent) const override {
    const Row* r = rowAt(row);
    const auto& c = columns_[size_t(column)];
    if (!r || !c.control) return nullptr;
    QWidget* made = c.control(*r, parent);
    if (made && c.showControl) c.showControl(made, *r);
    return made;
  }
  void showControl(QWidget* control, int row, int column) const override {
    const Row* r = rowAt(row);
    const auto& c = columns_[size_t(column)];
    if (r && control && c.showControl) c.showControl(control, *r);
  }
  QString cellText(int row, int column) const override {
    const Row* r = rowAt(row);
    if (!r || column < 0 || size_t(column) >= columns_.size()) return {};
    return textOf(*r, columns_[size_t(column)]);
  }
  Choices choicesAt(int row, int column) const override {
    const Row* r = rowAt(row);
    if (!r || column < 0 || size_t(column) >= columns_.size() || !columns_[size_t(column)].choices) return {};
    return columns_[size_t(column)].choices(*r);
  }
  void pick(int row, int column, int64_t id) const override {
    const Row* r = rowAt(row);
    if (!r || column < 0 || size_t(column) >= columns_.size() || !columns_[size_t(column)].pick) return;
    const Row picked = *r; // what it does may replace the rows
    columns_[size_t(column)].pick(picked, id);
  }
  std::optional<QUrl> linkAt(int row, int column) const override {
    const Row* r = rowAt(row);
    if (!r || column < 0 || size_t(column) >= columns_.size() || !columns_[size_t(column)].link) return std::nullopt;
    return columns_[size_t(column)].link(*r);
  }
  void press(int row, int column) const override {
    const Row* r = rowAt(row);
    if (!r || column < 0 || size_t(column) >= columns_.size() || !columns_[size_t(column)].press) return;
    const Row pressed = *r; // what it does may replace the rows
    columns_[size_t(column)].press(pressed);
  }
  void editField(QLineEdit* edit, int row, int column) const override {
    const Row* r = rowAt(row);
    if (!r || !edit || column < 0 || size_t(column) >= columns_.size() || !columns_[size_t(column)].editField) return;
    columns_[size_t(column)].editField(edit, *r);
  }

private:
  static QVariant toVariant(const Key& key) {
    if constexpr (std::is_integral_v<Key>)
      return QVariant(qlonglong(key));
    else
      return QVariant(QString::fromStdString(key));
  }
  static Key fromVariant(const QVariant& v) {
    if constexpr (std::is_integral_v<Key>)
      return Key(v.toLongLong());
    else
      return v.toString().toStdString();
  }
  void changed(const std::vector<bool>& differs);
  // What a cell shows: a button's text, a field's, the chosen entry of a
  // picker (its text without entries), a link's title while it has an address.
  static QString textOf(const Row& r, const Column<Row>& c) {
    if (c.button) return c.button(r);
    if (c.field) return c.field(r);
    if (c.choices) {
      const Choices choices = c.choices(r);
      if (!choices.entries.empty()) {
        const int shown = choices.shownIndex();
        return shown >= 0 ? choices.entries[size_t(shown)].text : QString();
      }
    }
    if (c.link && !c.link(r)) return {};
    return c.text ? c.text(r) : QString();
  }
  // The cell's name for screen readers.
  QString accessibleOf(const Row& r, const Column<Row>& c) const;
  // Whether a cell is a field or a picker with entries (named by its column's title).
  static bool titledControl(const Row& r, const Column<Row>& c) {
    return c.field || c.control || (c.choices && !c.choices(r).entries.empty());
  }

  KeyOf key_;
  std::vector<Column<Row>> columns_;
  std::vector<Row> rows_;
  mutable std::unordered_map<Key, int> index_;
  mutable bool indexed_ = false;
};

// ---- The template's members ---------------------------------------------------------

template <typename Row, typename Key>
QVariant RowTable<Row, Key>::data(const QModelIndex& index, int role) const {
  const Row* r = index.isValid() ? rowAt(index.row()) : nullptr;
  if (!r || index.column() < 0 || size_t(index.column()) >= columns_.size()) return {};
  const Column<Row>& c = columns_[size_t(index.column())];
  switch (role) {
  case Qt::DisplayRole:
    return textOf(*r, c);
  case Qt::AccessibleTextRole:
    return accessibleOf(*r, c);
  case Qt::AccessibleDescriptionRole:
    // A field or picker is named by its column's title and its row: what it
    // holds is said apart, as a real field's or picker's value is.
    return !c.accessible && titledControl(*r, c) ? QVariant(textOf(*r, c)) : QVariant();
  case Qt::ForegroundRole: {
    if (c.colour) {
      const QColor fixed = c.colour(*r);
      if (fixed.isValid()) return QBrush(fixed);
    }
    const auto tone = c.tone ? c.tone(*r) : Styles::Tone::primary;
    if (tone == Styles::Tone::primary) return {};
    return QBrush(Styles::color(tone, QApplication::palette()));
  }
  case Qt::FontRole:
    if (c.font == Styles::Font::body && !c.bold) return {};
    {
      QFont f = Styles::fontOf(c.font, QApplication::font());
      if (c.bold) f.setBold(true);
      return f;
    }
  case Qt::ToolTipRole: {
    const QString tip = c.tooltip ? c.tooltip(*r) : QString();
    return tip.isEmpty() ? QVariant() : QVariant(Texts::plainTip(tip));
  }
  case Qt::TextAlignmentRole:
    return QVariant(int(c.align));
  case keyRole:
    return toVariant(key_(*r));
  case secondRole:
    return c.second ? QVariant(c.second(*r)) : QVariant();
  default:
    return {};
  }
}

template <typename Row, typename Key>
QString RowTable<Row, Key>::accessibleOf(const Row& r, const Column<Row>& c) const {
  if (c.accessible) return c.accessible(r);
  const QString text = textOf(r, c);
  // A field or picker is named by its column's title, a button or link by its own text.
  const bool titled = titledControl(r, c);
  bool control = titled || c.button;
  if (c.link && c.link(r)) control = true;
  if (!control || (!titled && text.isEmpty())) return text;
  QString rowName;
  for (size_t i = 0; i < columns_.size(); ++i)
    if (shapes_[i].names) rowName = textOf(r, columns_[i]);
  return rowControlName(titled ? c.header : text, rowName);
}

template <typename Row, typename Key>
void RowTable<Row, Key>::setRows(std::vector<Row> rows, Scroll scroll) {
  const bool toTop = scroll == Scroll::top;
  Q_EMIT aboutToApply();
  const size_t oldCount = rows_.size(), newCount = rows.size();
  bool sameKeys = oldCount == newCount;
  for (size_t i = 0; sameKeys && i < newCount; ++i) sameKeys = key_(rows_[i]) == key_(rows[i]);

  if (sameKeys) {
    std::vector<bool> differs(newCount);
    for (size_t i = 0; i < newCount; ++i) differs[i] = !(rows_[i] == rows[i]);
    rows_ = std::move(rows);
    changed(differs);
    Q_EMIT applied(toTop);
    return;
  }

  // Which keys stay, and whether they stay in their order: then the rows
  // that went are removed and the new ones inserted, run by run.
  // (Rows shown for the first time need no lookup: every one is new.)
  std::unordered_map<Key, size_t> after;
  if (oldCount > 0) {
    after.reserve(newCount);
    for (size_t i = 0; i < newCount; ++i) after.emplace(key_(rows[i]), i);
  }
  std::vector<bool> stays(oldCount), isNew(newCount, true);
  size_t removeRuns = 0, insertRuns = 0, lastNew = 0;
  bool inOrder = true, first = true;
  for (size_t i = 0; i < oldCount; ++i) {
    auto it = after.find(key_(rows_[i]));
    stays[i] = it != after.end() && isNew[it->second];
    if (stays[i]) {
      if (!first && it->second < lastNew) inOrder = false;
      lastNew = it->second;
      first = false;
      isNew[it->second] = false;
    } else if (i == 0 || stays[i - 1]) {
      ++removeRuns;
    }
  }
  for (size_t j = 0; j < newCount; ++j)
    if (isNew[j] && (j == 0 || !isNew[j - 1])) ++insertRuns;

  if (!inOrder || removeRuns + insertRuns > mostRuns) {
    beginResetModel();
    rows_ = std::move(rows);
    indexed_ = false;
    endResetModel();
    Q_EMIT applied(toTop);
    return;
  }

  // Removals from the last run to the first, so earlier rows keep their places.
  for (size_t end = oldCount; end > 0;) {
    if (stays[end - 1]) {
      --end;
      continue;
    }
    size_t begin = end - 1;
    while (begin > 0 && !stays[begin - 1]) --begin;
    beginRemoveRows({}, int(begin), int(end - 1));
    rows_.erase(rows_.begin() + std::ptrdiff_t(begin), rows_.begin() + std::ptrdiff_t(end));
    indexed_ = false;
    endRemoveRows();
    end = begin;
  }
  // What is left are the staying rows in the new order; the new ones go in
  // at their places, in order.
  for (size_t j = 0; j < newCount;) {
    if (!isNew[j]) {
      ++j;
      continue;
    }
    size_t end = j;
    while (end < newCount && isNew[end]) ++end;
    beginInsertRows({}, int(j), int(end - 1));
    // Moved, not copied: only the staying rows are compared below.
    rows_.insert(rows_.begin() + std::ptrdiff_t(j), std::make_move_iterator(rows.begin() + std::ptrdiff_t(j)),
                 std::make_move_iterator(rows.begin() + std::ptrdiff_t(end)));
    indexed_ = false;
    endInsertRows();
    j = end;
  }
  // The staying rows shown anew where they changed.
  std::vector<bool> differs(newCount);
  for (size_t j = 0; j < newCount; ++j) {
    if (isNew[j] || rows_[j] == rows[j]) continue;
    differs[j] = true;
    rows_[j] = std::move(rows[j]);
  }
  // A list that shrank (a search narrowing every part to a few) gives its
  // room back, as the rows it had are gone for good.
  if (rows_.capacity() / 2 > rows_.size()) rows_.shrink_to_fit();
  indexed_ = false;
  changed(differs);
  Q_EMIT applied(toTop);
}

template <typename Row, typename Key>
void RowTable<Row, Key>::changed(const std::vector<bool>& differs) {
  const int lastColumn = columnCount() - 1;
  size_t runs = 0;
  for (size_t i = 0; i < differs.size(); ++i)
    if (differs[i] && (i == 0 || !differs[i - 1])) ++runs;
  if (runs == 0 || lastColumn < 0) return;
  if (runs > mostRuns) {
    Q_EMIT dataChanged(index(0, 0), index(int(differs.size()) - 1, lastColumn));
    return;
  }
  for (size_t i = 0; i < differs.size();) {
    if (!differs[i]) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < differs.size() && differs[end]) ++end;
    Q_EMIT dataChanged(index(int(i), 0), index(int(end - 1), lastColumn));
    i = end;
  }
}

} // namespace bc::app
