#include "app/widgets/CellFields.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <functional>

#include "app/widgets/RowTable.h"

namespace bc::app {

namespace {

// The real field of a cell: it says when the focus left it for good. A
// handler rather than a filter, so a field destroyed with its view tells
// nobody.
class CellFieldEdit : public QLineEdit {
public:
  CellFieldEdit(const QModelIndex& cell, std::function<void(const QModelIndex&)> left, QWidget* parent)
      : QLineEdit(parent), cell_(cell), left_(std::move(left)) {}

protected:
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    // Its own menu, or another window in front: the edit goes on.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
    if (cell_.isValid()) left_(cell_);
  }

private:
  QPersistentModelIndex cell_;
  std::function<void(const QModelIndex&)> left_;
};

} // namespace

CellFields::CellFields(QAbstractItemView* view, RowTableBase* rows)
    : QStyledItemDelegate(view), view_(view), viewport_(view->viewport()), rows_(rows) {
  columns_ = rows->drawColumns(&RowTableBase::Shape::field, view, this);
  look_ = new QLineEdit(view);
  look_->hide();
  look_->setFocusPolicy(Qt::NoFocus);
  look_->setAttribute(Qt::WA_DontShowOnScreen);
  view->viewport()->installEventFilter(this);
  connect(rows, &QAbstractItemModel::dataChanged, this, &CellFields::showChanged);
}

bool CellFields::isField(int column) const { return std::find(columns_.begin(), columns_.end(), column) != columns_.end(); }

int CellFields::fieldHeight() const { return look_->sizeHint().height(); }

QRect CellFields::placed(const QRect& cell, int column) const {
  return rows_->placeInCell(cell, column, fieldHeight(), view_);
}

QRect CellFields::fieldRect(const QModelIndex& index) const {
  if (!index.isValid() || !isField(index.column())) return {};
  return placed(view_->visualRect(index), index.column());
}

QLineEdit* CellFields::editor(const QModelIndex& index) const {
  if (!index.isValid() || !isField(index.column())) return nullptr;
  return qobject_cast<QLineEdit*>(view_->indexWidget(index));
}

QLineEdit* CellFields::dressedLook(const QString& text, const QSize& size) const {
  look_->setFont(view_->font());
  look_->setText(text);
  look_->setCursorPosition(0);
  look_->resize(size);
  return look_;
}

void CellFields::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (editor(index)) return; // the real field lies over it
  const QRect at = placed(option.rect, index.column());
  const QString text = index.data(Qt::DisplayRole).toString();
  const int align = index.data(Qt::TextAlignmentRole).toInt();
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
  // Drawn through a picture of the look field (a hidden widget draws only
  // into an image), one picture per text: a kit's lines mostly repeat a
  // few quantities.
  const QColor page = view_->palette().color(QPalette::Window);
  const Pictured now{at.size(), ratio, view_->palette().cacheKey(), view_->style(), align, view_->font()};
  if (!(now == pictured_)) {
    pictures_.clear();
    pictured_ = now;
  }
  auto kept = pictures_.constFind(text);
  if (kept == pictures_.constEnd()) {
    QLineEdit* look = dressedLook(text, at.size());
    look->setAlignment(Qt::Alignment(align));
    QPixmap picture(at.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    // On the page's colour, as the real field lies on the page: its corners
    // and its inner shade blend with that.
    picture.fill(page);
    look->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    if (pictures_.size() > 64) pictures_.clear();
    kept = pictures_.insert(text, picture);
  }
  painter->drawPixmap(at.topLeft(), *kept);
}

QSize CellFields::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  return {rows_->shapes()[size_t(index.column())].width.ideal, fieldHeight()};
}

void CellFields::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  editor->setGeometry(placed(option.rect, index.column()));
}

QLineEdit* CellFields::edit(const QModelIndex& index, Qt::FocusReason reason) {
  if (!index.isValid() || !isField(index.column())) return nullptr;
  QLineEdit* field = editor(index);
  if (!field) {
    field = new CellFieldEdit(index, [this](const QModelIndex& cell) { drop(cell); }, view_->viewport());
    field->setFont(view_->font());
    field->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
    field->setAccessibleName(rows_->shapes()[size_t(index.column())].header);
    field->setText(index.data(Qt::DisplayRole).toString());
    rows_->editField(field, index.row(), index.column());
    view_->setIndexWidget(index, field);
    field->setGeometry(fieldRect(index));
  }
  // Its cell is the view's current one, where Tab goes on from.
  if (view_->selectionModel() && view_->currentIndex() != index)
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  field->setFocus(reason);
  return field;
}

void CellFields::drop(const QModelIndex& index) {
  QLineEdit* field = editor(index);
  if (!field) return;
  // Out of sight and out of the focus chain at once; deleted once the event
  // that took its focus is over.
  field->hide();
  field->setFocusPolicy(Qt::NoFocus);
  view_->setIndexWidget(index, nullptr);
  view_->viewport()->update(view_->visualRect(index));
}

void CellFields::showChanged(const QModelIndex& from, const QModelIndex& to) {
  for (int row = from.row(); row <= to.row(); ++row)
    for (int column : columns_) {
      if (column < from.column() || column > to.column()) continue;
      const QModelIndex at = rows_->index(row, column);
      if (QLineEdit* field = editor(at); field && !field->hasFocus()) field->setText(at.data(Qt::DisplayRole).toString());
    }
}

bool CellFields::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport_) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      const QModelIndex index = view_->indexAt(at);
      if (mouse->button() != Qt::LeftButton || !fieldRect(index).contains(at) || editor(index)) return false;
      // The real field takes the click, as if it had been there all along.
      QLineEdit* field = edit(index, Qt::MouseFocusReason);
      pressed_ = index;
      QMouseEvent press(QEvent::MouseButtonPress, field->mapFrom(view_->viewport(), at), mouse->globalPosition(),
                        mouse->button(), mouse->buttons(), mouse->modifiers());
      QCoreApplication::sendEvent(field, &press);
      return true;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      QLineEdit* field = editor(pressed_);
      if (!field) return false;
      if (event->type() == QEvent::MouseButtonRelease) pressed_ = QPersistentModelIndex();
      QMouseEvent moved(event->type(), field->mapFrom(view_->viewport(), mouse->position().toPoint()),
                        mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers());
      QCoreApplication::sendEvent(field, &moved);
      return true;
    }
    default:
      return false;
    }
  }
  return false;
}

} // namespace bc::app
