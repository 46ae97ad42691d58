#include "app/widgets/Sheet.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>
#include <vector>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Refresher.h"
#include "app/widgets/Styles.h"
#include "app/widgets/Ui.h"
#include "app/widgets/WheelGuard.h"

namespace bc::app {

namespace {

constexpr int margin = 20;

bool scrolls(const Sheet::Shape& shape) { return shape.leastHeight > 0 || shape.idealHeight > 0; }

bool typesText(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
         qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

bool takesFocus(const QWidget* w) {
  return w && w->isEnabled() && !w->isHidden() && (w->focusPolicy() & Qt::TabFocus);
}

void collectFocus(QLayout* layout, QList<QWidget*>& out);

// A widget Tab stops at, or else what it holds, in the order of its layout.
// Hidden and disabled widgets are placed too, for when they are shown.
void collectFocus(QWidget* widget, QList<QWidget*>& out) {
  if (!widget || widget->isWindow()) return;
  if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()) {
    out.append(widget);
    return;
  }
  if (QLayout* own = widget->layout()) {
    collectFocus(own, out);
    return;
  }
  for (QObject* child : widget->children())
    if (child->isWidgetType()) collectFocus(static_cast<QWidget*>(child), out);
}

void collectFocus(QLayoutItem* item, QList<QWidget*>& out) {
  if (!item) return;
  if (QWidget* widget = item->widget())
    collectFocus(widget, out);
  else if (QLayout* inner = item->layout())
    collectFocus(inner, out);
}

void collectFocus(QLayout* layout, QList<QWidget*>& out) {
  if (auto* form = qobject_cast<QFormLayout*>(layout)) {
    for (int row = 0; row < form->rowCount(); ++row)
      for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
        collectFocus(form->itemAt(row, role), out);
    return;
  }
  if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
    // Row by row, each from the leading column; the items are kept in the
    // order they were added, which is not the order of the rows.
    std::vector<std::tuple<int, int, int>> cells;
    for (int i = 0; i < grid->count(); ++i) {
      int row = 0, column = 0, rows = 0, columns = 0;
      grid->getItemPosition(i, &row, &column, &rows, &columns);
      cells.emplace_back(row, column, i);
    }
    std::sort(cells.begin(), cells.end());
    for (const auto& [row, column, i] : cells) collectFocus(grid->itemAt(i), out);
    return;
  }
  for (int i = 0; i < layout->count(); ++i) collectFocus(layout->itemAt(i), out);
}

} // namespace

Sheet::Sheet(Model& model, const QString& title, Shape shape, QWidget* parent)
    : QDialog(parent), model_(model), shape_(shape) {
  WheelGuard::install();
  setWindowModality(Qt::WindowModal);
  setAttribute(Qt::WA_DeleteOnClose);
  setSizeGripEnabled(false);
  setWindowTitle(title);

  QVBoxLayout* column = nullptr;
  if (scrolls(shape_)) {
    column = Ui::scrollColumn(this, shape_.spacing);
    content_ = column->parentWidget();
    // The scroll area is no field: the focus goes past it to the first one.
    if (auto* scroll = findChild<QScrollArea*>()) scroll->setFocusPolicy(Qt::NoFocus);
  } else {
    content_ = this;
    column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(shape_.spacing);
  }
  title_ = Ui::label(title, content_, Styles::Tone::primary, Styles::Font::title2);
  title_->setTextFormat(Qt::PlainText);
  column->addWidget(title_);
  form_ = new QFormLayout;
  form_->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  form_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  column->addLayout(form_);
  sections_ = new QVBoxLayout;
  sections_->setSpacing(shape_.spacing);
  column->addLayout(sections_);
  buttons_ = new QHBoxLayout;
  buttons_->addStretch(1);
  column->addLayout(buttons_);

  setFixedWidth(shape_.width);
  if (scrolls(shape_)) {
    setMinimumHeight(shape_.leastHeight);
    if (shape_.mostHeight > 0) setMaximumHeight(shape_.mostHeight);
  }
  refresher_ = new Refresher(model_, this, [this] { refresh(); });
  // Saving after that would write into a store the sheet never read.
  connect(&model_, &Model::otherStoreOpened, this, [this] {
    if (closesWithStore_) reject();
  });
}

void Sheet::addSection(QWidget* section) {
  section->setParent(content_);
  sections_->addWidget(section);
}

ActionButton* Sheet::addLeadingButton(const QString& text) {
  auto* button = ActionButton::acting(text, content_);
  buttons_->insertWidget(leading_++, button);
  return button;
}

ActionButton* Sheet::addCancelButton() {
  auto* button = ActionButton::acting(Ui::word("cancel"), content_);
  buttons_->addWidget(button);
  connect(button, &QPushButton::clicked, this, &QDialog::reject);
  return button;
}

ActionButton* Sheet::addPrimaryButton(const QString& text) {
  auto* button = ActionButton::acting(text, content_);
  button->setProminent(true);
  buttons_->addWidget(button);
  return button;
}

QWidget* Sheet::firstField() const {
  if (firstField_) return firstField_;
  // The form's first field that takes typing, else its first that takes focus.
  QWidget* focusable = nullptr;
  for (int row = 0; row < form_->rowCount(); ++row) {
    QLayoutItem* item = form_->itemAt(row, QFormLayout::FieldRole);
    if (!item) item = form_->itemAt(row, QFormLayout::SpanningRole);
    QWidget* field = item ? item->widget() : nullptr;
    if (!field && item && item->layout()) {
      for (int i = 0; i < item->layout()->count() && !field; ++i) field = item->layout()->itemAt(i)->widget();
    }
    if (!field) continue;
    QWidget* proxy = field->focusProxy() ? field->focusProxy() : field;
    if (takesFocus(proxy) && typesText(proxy)) return proxy;
    if (!focusable && takesFocus(proxy)) focusable = proxy;
  }
  return focusable;
}

QList<QWidget*> Sheet::focusOrder() const {
  QList<QWidget*> order;
  collectFocus(content_->layout(), order);
  if (beforeButtons_.isEmpty()) return order;
  // The exceptions' stops, taken out of where they are laid out and put in
  // front of the button row's first.
  QList<QWidget*> moved;
  for (const QPointer<QWidget>& widget : beforeButtons_) {
    if (!widget) continue;
    QList<QWidget*> stops;
    collectFocus(widget, stops);
    for (QWidget* stop : stops)
      if (order.removeAll(stop) > 0) moved.append(stop);
  }
  QList<QWidget*> buttons;
  collectFocus(buttons_, buttons);
  qsizetype at = order.size();
  for (qsizetype i = 0; i < order.size(); ++i)
    if (buttons.contains(order[i])) {
      at = i;
      break;
    }
  for (QWidget* stop : moved) order.insert(at++, stop);
  return order;
}

bool Sheet::focusNextPrevChild(bool next) {
  // Qt's chain follows the order widgets were made in, which puts rows made
  // after the buttons (custom fields, the lines of a list) after Save; and a
  // widget that hands its focus to a child stays a stop of its own there.
  const QList<QWidget*> order = focusOrder();
  const QWidget* now = focusWidget();
  qsizetype at = -1;
  for (qsizetype i = 0; i < order.size() && at < 0; ++i)
    if (now && (order[i] == now || order[i]->isAncestorOf(now))) at = i;
  if (at < 0) return QDialog::focusNextPrevChild(next);
  const qsizetype count = order.size();
  for (qsizetype step = 1; step <= count; ++step) {
    QWidget* candidate = order[((next ? at + step : at - step) % count + count) % count];
    if (candidate->isEnabled() && candidate->isVisibleTo(this)) {
      candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return false;
}

void Sheet::keyPressEvent(QKeyEvent* event) {
  // QDialog would click its default button on Return; a sheet has none.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void Sheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (opened_) return;
  opened_ = true;
  fitHeight();
  placeOverWindow();
  // Typing goes into the first field from the first key on.
  if (QWidget* field = firstField()) field->setFocus(Qt::OtherFocusReason);
}

bool Sheet::event(QEvent* event) {
  const bool done = QDialog::event(event);
  // A sheet that fits its content follows it (a part shown or hidden).
  if (event->type() == QEvent::LayoutRequest && !scrolls(shape_)) fitHeight();
  return done;
}

void Sheet::placeOverWindow() {
  // The platform centres a dialog on its parent widget before the sheet has
  // its height, which can leave the bottom row below the window (and the
  // screen). A sheet belongs to its window: centred on it, and no higher
  // than its top.
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (!owner || owner == this || !owner->isVisible()) return;
  const QRect room = owner->geometry();
  move(room.x() + (room.width() - width()) / 2, room.y() + std::max(0, (room.height() - height()) / 2));
}

void Sheet::fitHeight() {
  QLayout* own = layout();
  if (!own) return;
  if (!scrolls(shape_)) {
    const int height = own->hasHeightForWidth() ? own->totalHeightForWidth(shape_.width) : own->totalSizeHint().height();
    setFixedHeight(height);
    return;
  }
  // As tall as the content, between the least and ideal heights, and no
  // taller than the window it covers.
  int cap = shape_.idealHeight > 0 ? shape_.idealHeight : shape_.mostHeight;
  if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
    cap = std::max(shape_.leastHeight, std::min(cap, owner->height() - 40));
  if (shape_.mostHeight > 0) cap = std::min(cap, shape_.mostHeight);
  const int wanted = content_->hasHeightForWidth() ? content_->heightForWidth(shape_.width) : content_->sizeHint().height();
  resize(shape_.width, std::clamp(wanted, shape_.leastHeight, std::max(cap, shape_.leastHeight)));
}

// ---- Section --------------------------------------------------------------------

Section::Section(Model& model, const QString& heading, QWidget* parent) : QWidget(parent), model_(model) {
  column_ = Ui::column(this, 6);
  if (!heading.isEmpty()) {
    heading_ = Ui::headline(heading, this);
    column_->addWidget(heading_);
  }
  refresher_ = new Refresher(model_, this, [this] { refresh(); });
}

} // namespace bc::app
