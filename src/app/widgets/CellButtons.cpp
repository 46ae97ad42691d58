#include "app/widgets/CellButtons.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <algorithm>

#include "app/widgets/RowFocus.h"
#include "app/widgets/RowTable.h"

namespace bc::app {

namespace {

// A button's text as the style draws it: an "&" is shown, never taken as
// the mark of a shortcut letter.
QString shown(const QString& text) { return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")); }

} // namespace

CellButtons::CellButtons(QAbstractItemView* view, RowTableBase* rows) : QStyledItemDelegate(view), view_(view), viewport_(view->viewport()), rows_(rows) {
  columns_ = rows->drawColumns(&RowTableBase::Shape::button, view, this);
  view->viewport()->setAttribute(Qt::WA_Hover);
  view->viewport()->installEventFilter(this);
  view->installEventFilter(this);
  if (QItemSelectionModel* current = view->selectionModel())
    connect(current, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) { toButton(now, before); });
}

QFont CellButtons::smallFont() {
  // As ActionButton::setSmall makes it.
  QFont f = QApplication::font("QPushButton");
  if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() * 0.9);
  return f;
}

QSize CellButtons::buttonSize(const QString& text) const {
  const QFont font = smallFont();
  QStyle* style = view_->style();
  if (sized_.style == style && sized_.text == text && sized_.font == font) return sized_.size;
  // As QPushButton::sizeHint measures a button with this text.
  QStyleOptionButton option;
  option.initFrom(view_);
  option.fontMetrics = QFontMetrics(font);
  option.text = shown(text);
  const QSize content = option.fontMetrics.size(Qt::TextShowMnemonic, option.text);
  const QSize size = style->sizeFromContents(QStyle::CT_PushButton, &option, content, view_);
  sized_ = {text, font, style, size};
  return size;
}

QRect CellButtons::placed(const QRect& cell, const QString& text) const {
  const QSize size = buttonSize(text).boundedTo(cell.size());
  QRect at(QPoint(cell.left(), cell.top() + (cell.height() - size.height()) / 2), size);
  return QStyle::visualRect(view_->layoutDirection(), cell, at);
}

QRect CellButtons::buttonRect(const QModelIndex& index) const {
  if (!index.isValid() || !isButton(index.column())) return {};
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty()) return {};
  return placed(view_->visualRect(index), text);
}

bool CellButtons::isButton(int column) const {
  return std::find(columns_.begin(), columns_.end(), column) != columns_.end();
}

void CellButtons::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty()) return;
  QStyleOptionButton button;
  button.initFrom(view_);
  button.rect = placed(option.rect, text);
  button.text = shown(text);
  button.fontMetrics = QFontMetrics(smallFont());
  // The focus frame on the current cell's button only, the hover on the
  // hovered one, pressed while the mouse holds it.
  button.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
  button.state |= QStyle::State_Raised;
  if (view_->hasFocus() && index == view_->currentIndex()) button.state |= QStyle::State_HasFocus;
  if (option.state & QStyle::State_MouseOver) button.state |= QStyle::State_MouseOver;
  if (down_.isValid() && index == down_) button.state |= QStyle::State_Sunken;
  painter->save();
  painter->setFont(smallFont());
  view_->style()->drawControl(QStyle::CE_PushButton, &button, painter, view_);
  painter->restore();
}

QSize CellButtons::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  return text.isEmpty() ? QSize() : buttonSize(text);
}

bool CellButtons::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport_) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      const QModelIndex index = view_->indexAt(at);
      if (mouse->button() != Qt::LeftButton || !buttonRect(index).contains(at)) return false;
      if (event->type() == QEvent::MouseButtonDblClick) {
        // The second press of a double click has pressed the button again;
        // let go of it, so the release after it presses nothing: one
        // action per double click.
        down_ = QPersistentModelIndex();
      } else {
        down_ = index;
        view_->setFocus(Qt::MouseFocusReason);
        if (QItemSelectionModel* current = view_->selectionModel())
          current->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
      }
      view_->viewport()->update(view_->visualRect(index));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !down_.isValid()) return false;
      const QModelIndex pressed = down_;
      down_ = QPersistentModelIndex();
      view_->viewport()->update(view_->visualRect(pressed));
      const QPoint at = mouse->position().toPoint();
      if (view_->indexAt(at) == pressed && buttonRect(pressed).contains(at)) press(pressed);
      return true;
    }
    default:
      return false;
    }
  }
  if (watched == view_) {
    if (event->type() == QEvent::StyleChange) sized_ = {}; // a new style may lie where the old one did
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool pressKey = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      const QModelIndex current = view_->currentIndex();
      if (!pressKey || key->isAutoRepeat() || (key->modifiers() & ~Qt::KeypadModifier) || !buttonRect(current).isValid())
        return false;
      press(current);
      return true;
    }
    // Tab comes in at the first button; the focus put here by anything else
    // (a row that went, a window brought back) finds no button current.
    if (event->type() == QEvent::FocusIn && !view_->currentIndex().isValid() && view_->model() &&
        view_->model()->rowCount() > 0 && view_->selectionModel() && !hasFields()) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
        view_->selectionModel()->setCurrentIndex(view_->model()->index(0, columns_.front()),
                                                 QItemSelectionModel::NoUpdate);
    }
  }
  return false;
}

void CellButtons::press(const QModelIndex& index) { rows_->press(index.row(), index.column()); }

bool CellButtons::hasFields() const {
  const auto& shapes = rows_->shapes();
  return std::any_of(shapes.begin(), shapes.end(), [](const auto& s) { return s.field || s.picker || s.link; });
}

bool CellButtons::isControl(const QModelIndex& index) const {
  // A field's, picker's or link's cell (CellFields, CellPickers, CellLinks)
  // is as good as a button's.
  if (!index.isValid() || size_t(index.column()) >= rows_->shapes().size()) return false;
  const auto& shape = rows_->shapes()[size_t(index.column())];
  return isButton(index.column()) || shape.field || shape.picker || shape.link;
}

void CellButtons::toButton(const QModelIndex& current, const QModelIndex& before) {
  // Reached by the keyboard, the drawn button shows the focus mark a real
  // one shows after Tab.
  if (current.isValid() && isButton(current.column()) && view_->hasFocus() && RowFocus::byKeyboard())
    view_->window()->setAttribute(Qt::WA_KeyboardFocusChange);
  // Up and down from a button go from button to button. A row made current
  // with no button current (a row put in the focus's way, a text cell) stays
  // so: Space and Return then press nothing.
  if (!current.isValid() || isControl(current) || columns_.empty() || !isControl(before)) return;
  view_->selectionModel()->setCurrentIndex(current.sibling(current.row(), columns_.front()), QItemSelectionModel::NoUpdate);
}

} // namespace bc::app
