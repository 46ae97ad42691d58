#include "app/widgets/CellPickers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <functional>

#include "app/widgets/RowTable.h"
#include "app/widgets/Texts.h"

namespace bc::app {

namespace {

// The real picker of a cell: it says when the focus left it for good. A
// handler rather than a filter, so a picker destroyed with its view tells
// nobody.
class CellPicker : public IdCombo {
public:
  CellPicker(std::function<void()> left, std::function<void(IdCombo*)> gone, QWidget* parent)
      : IdCombo(false, parent), left_(std::move(left)), gone_(std::move(gone)) {}
  // Said while it is still a picker: a focus change while a widget is
  // taken down must not reach it.
  ~CellPicker() override { gone_(this); }

protected:
  void focusOutEvent(QFocusEvent* event) override {
    IdCombo::focusOutEvent(event);
    // Its own list, or another window in front: the edit goes on.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
    if (view() && view()->isVisible()) return;
    left_();
  }

private:
  std::function<void()> left_;
  std::function<void(IdCombo*)> gone_;
};

} // namespace

CellPickers::CellPickers(QAbstractItemView* view, RowTableBase* rows)
    : QStyledItemDelegate(view), view_(view), viewport_(view->viewport()), rows_(rows) {
  columns_ = rows->drawColumns(&RowTableBase::Shape::picker, view, this);
  view->viewport()->installEventFilter(this);
  connect(rows, &QAbstractItemModel::dataChanged, this, &CellPickers::showChanged);
  connect(rows, &QAbstractItemModel::modelReset, this, &CellPickers::findKey);
  // The focus gone elsewhere while the window was inactive (a list just
  // closed) reaches the picker as no focus-out: it is seen here once the
  // window is active again.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (editor_ && now && now != editor_ && !editor_->isAncestorOf(now) &&
        !(editor_->view() && editor_->view()->isVisible()))
      drop();
  });
}

namespace {
// One real picker at a time, in any table: a new one takes the place of
// one left behind while the window was inactive.
QPointer<CellPickers> editing;
} // namespace

bool CellPickers::isPicker(int column) const {
  return std::find(columns_.begin(), columns_.end(), column) != columns_.end();
}

IdCombo* CellPickers::look() const {
  // One for the window, shared by its tables (a vendor box each on the buy
  // screen): a picker is costly to make.
  static QPointer<IdCombo> shared;
  if (!shared) {
    shared = new IdCombo(false, view_->window());
    shared->setVisible(false);
    shared->setFocusPolicy(Qt::NoFocus);
    shared->setAttribute(Qt::WA_DontShowOnScreen);
  }
  return shared;
}

int CellPickers::pickerHeight() const {
  IdCombo* picker = look();
  if (picker->font() != view_->font()) picker->setFont(view_->font());
  return picker->sizeHint().height();
}

QRect CellPickers::placed(const QRect& cell, int column) const {
  return rows_->placeInCell(cell, column, pickerHeight(), view_);
}

QRect CellPickers::pickerRect(const QModelIndex& index) const {
  if (!index.isValid() || !isPicker(index.column()) || !rows_->hasControl(index.row(), index.column())) return {};
  return placed(view_->visualRect(index), index.column());
}

QModelIndex CellPickers::editedIndex() const { return editor_ ? QModelIndex(edited_) : QModelIndex(); }

void CellPickers::fill(IdCombo* picker, const Choices& choices) {
  std::vector<IdCombo::Entry> entries;
  entries.reserve(choices.entries.size());
  for (const auto& e : choices.entries) entries.push_back({e.id, e.text});
  picker->setEntries(std::move(entries));
  picker->setShorten(choices.shorten ? ElidingCombo::Shorten(choices.shorten) : ElidingCombo::Shorten());
  picker->setValue(choices.chosen);
}

IdCombo* CellPickers::dressedLook(const QModelIndex& index, const QSize& size) const {
  const Choices choices = rows_->choicesAt(index.row(), index.column());
  // Only the chosen entry: the look draws nothing else.
  Choices shown;
  const int at = choices.shownIndex();
  if (at >= 0) {
    shown.entries.push_back(choices.entries[size_t(at)]);
    shown.chosen = choices.chosen;
    if (choices.shorten)
      shown.shorten = [shorten = choices.shorten, at](int, const QFontMetrics& metrics, int room) {
        return shorten(at, metrics, room);
      };
  }
  IdCombo* picker = look();
  if (picker->font() != view_->font()) picker->setFont(view_->font());
  fill(picker, shown);
  picker->resize(size);
  return picker;
}

QString CellPickers::drawnText(const QModelIndex& index) const {
  const QRect at = pickerRect(index);
  if (at.isEmpty()) return {};
  if (editor_ && editedIndex() == index) return editor_->shownText();
  return dressedLook(index, at.size())->shownText();
}

void CellPickers::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!rows_->hasControl(index.row(), index.column())) {
    // No entries: the column's text, as a text cell shows it.
    view_->itemDelegate()->paint(painter, option, index);
    return;
  }
  if (editor_ && editedIndex() == index) return; // the real picker lies over it
  const QRect at = placed(option.rect, index.column());
  IdCombo* look = dressedLook(index, at.size());
  painter->save();
  painter->translate(at.topLeft());
  look->drawOn(*painter);
  painter->restore();
}

QSize CellPickers::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  return {rows_->shapes()[size_t(index.column())].width.ideal, pickerHeight()};
}

IdCombo* CellPickers::edit(const QModelIndex& index, Qt::FocusReason reason) {
  if (!index.isValid() || !isPicker(index.column())) return nullptr;
  if (!editor_ || editedIndex() != index) {
    const Choices choices = rows_->choicesAt(index.row(), index.column());
    if (choices.entries.empty()) return nullptr;
    drop();
    if (editing && editing != this) editing->drop();
    editing = this;
    auto* picker = new CellPicker(
        [this] { drop(); },
        [self = QPointer<CellPickers>(this)](IdCombo* gone) {
          if (self && self->editor_ == gone) self->editor_ = nullptr;
        },
        view_->viewport());
    picker->setFont(view_->font());
    fill(picker, choices);
    picker->setAccessibleName(index.data(Qt::AccessibleTextRole).toString());
    // A choice acts on the row the picker stands on now, found by its key.
    picker->onPicked([this](const std::optional<int64_t>& id) {
      const QModelIndex at = editedIndex();
      if (id && at.isValid()) rows_->pick(at.row(), at.column(), *id);
    });
    editor_ = picker;
    edited_ = index;
    editedKey_ = index.data(RowTableBase::keyRole);
    editedColumn_ = index.column();
    picker->setGeometry(pickerRect(index));
    picker->setVisible(true);
    view_->viewport()->update(view_->visualRect(index));
  }
  // Its cell is the view's current one, where Tab goes on from.
  if (view_->selectionModel() && view_->currentIndex() != index)
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  if (editor_) editor_->setFocus(reason);
  return editor_;
}

void CellPickers::drop() {
  if (!editor_) return;
  IdCombo* gone = editor_;
  const QModelIndex at = editedIndex();
  editor_ = nullptr;
  edited_ = QPersistentModelIndex();
  editedKey_ = QVariant();
  editedColumn_ = -1;
  // The table keeps a focus the picker still has: hidden with it, the
  // picker would pass it on as Tab does.
  if (gone->hasFocus()) view_->setFocus(Qt::OtherFocusReason);
  // Out of sight and out of the focus chain at once; deleted once the event
  // that took its focus is over.
  gone->setVisible(false);
  gone->setFocusPolicy(Qt::NoFocus);
  gone->deleteLater();
  if (at.isValid()) view_->viewport()->update(view_->visualRect(at));
}

void CellPickers::place() {
  if (!editor_) return;
  const QModelIndex at = editedIndex();
  if (!at.isValid()) return;
  const QRect where = pickerRect(at);
  if (editor_->geometry() != where) editor_->setGeometry(where);
}

void CellPickers::findKey() {
  if (!editor_ || !editedKey_.isValid()) return;
  const int row = rows_->rowOfKey(editedKey_);
  if (row < 0) return; // gone: the view hands the focus on and drops it
  edited_ = rows_->index(row, editedColumn_);
  fill(editor_, rows_->choicesAt(row, editedColumn_));
  place();
}

void CellPickers::showChanged(const QModelIndex& from, const QModelIndex& to) {
  const QModelIndex at = editedIndex();
  if (!at.isValid() || at.row() < from.row() || at.row() > to.row()) return;
  const Choices choices = rows_->choicesAt(at.row(), at.column());
  // Its row has nothing to pick any more: the table keeps the focus.
  if (choices.entries.empty()) {
    drop();
    return;
  }
  // The same entries again change nothing: an open list stays as it is.
  fill(editor_, choices);
}

bool CellPickers::eventFilter(QObject* watched, QEvent* event) {
  if (watched != viewport_) return false;
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    // Where the pointer is now: the rows may have moved under it.
    const QModelIndex index = view_->indexAt(at);
    if (mouse->button() != Qt::LeftButton || !pickerRect(index).contains(at)) return false;
    if (IdCombo* picker = edit(index, Qt::MouseFocusReason)) picker->showPopup();
    return true;
  }
  case QEvent::ToolTip: {
    // The whole entry while it is drawn shortened, as on the picker.
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = view_->indexAt(help->pos());
    if (!pickerRect(index).contains(help->pos())) return false;
    const Choices choices = rows_->choicesAt(index.row(), index.column());
    const int shown = choices.shownIndex();
    if (shown < 0) return false;
    const QString whole = choices.entries[size_t(shown)].text;
    if (drawnText(index) == whole) return false;
    QToolTip::showText(help->globalPos(), Texts::plainTip(whole), view_->viewport(), pickerRect(index));
    return true;
  }
  default:
    return false;
  }
}

} // namespace bc::app
