#include "app/widgets/RowFocus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "app/widgets/ActionButton.h"
#include "app/widgets/LinkButton.h"
#include "app/widgets/ScreenBase.h"

namespace bc::app::RowFocus {

namespace {

bool takesTab(const QWidget* widget) {
  return (widget->focusPolicy() & Qt::TabFocus) && !widget->isHidden() && widget->isEnabled();
}

// The screen a widget is on, else its window: the focus never leaves it.
QWidget* screenOf(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (qobject_cast<ScreenBase*>(w) || w->isWindow()) return w;
  }
  return widget;
}

// The scroll area a widget lies in, or null.
QScrollArea* pageOf(const QWidget* widget) {
  for (QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(up)) return area;
  return nullptr;
}

// A control whose Space or Return changes nothing stored and opens nothing:
// a picker, a field, a list, a check box or a segment that chooses.
bool onlyChoosesOrShows(const QWidget* widget) {
  if (acts(widget)) return false;
  if (isEntry(widget) || qobject_cast<const QAbstractItemView*>(widget)) return true;
  if (auto* button = qobject_cast<const QAbstractButton*>(widget))
    return !qobject_cast<const QPushButton*>(button) || button->isCheckable();
  return false;
}

// Noted for every key and click the application gets.
class InputWatch : public QObject {
public:
  using QObject::QObject;
  bool keys = false;
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
      keys = true;
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      keys = false;
      break;
    default:
      break;
    }
    return false;
  }
};

InputWatch* watch() {
  static QPointer<InputWatch> made;
  if (!made && qApp) {
    made = new InputWatch(qApp);
    qApp->installEventFilter(made);
  }
  return made;
}

void give(QWidget* widget) {
  widget->setFocus(Qt::OtherFocusReason);
  revealSoon(widget);
}

// The focus on the first picker or field in a cell (the cell itself, or one
// inside it); a widget that draws its entries places it itself.
bool focusEntryIn(QWidget* cell) {
  if (!cell || cell->isHidden() || !cell->isEnabled()) return false;
  if (auto* drawn = dynamic_cast<DrawnEntries*>(cell)) return drawn->focusFirstEntry();
  if (isEntry(cell)) {
    if (!takesTab(cell)) return false;
    give(cell);
    return true;
  }
  const auto inside = [](QWidget* w, const std::vector<QWidget*>& within) {
    return std::any_of(within.begin(), within.end(), [w](QWidget* d) { return d->isAncestorOf(w); });
  };
  std::vector<QWidget*> drawnOnes; // their own widgets are theirs to choose
  for (QWidget* child : cell->findChildren<QWidget*>()) {
    if (!child->isVisibleTo(cell) || !child->isEnabled() || inside(child, drawnOnes)) continue;
    if (auto* drawn = dynamic_cast<DrawnEntries*>(child)) {
      drawnOnes.push_back(child);
      if (drawn->focusFirstEntry()) return true;
      continue;
    }
    if (isEntry(child) && takesTab(child) && !child->focusProxy()) {
      give(child);
      return true;
    }
  }
  return false;
}

} // namespace

std::optional<Held> held(const std::vector<std::vector<QWidget*>>& rows) {
  const QWidget* focus = QApplication::focusWidget();
  if (!focus) return std::nullopt;
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const QWidget* cell = rows[r][c];
      if (cell && (cell == focus || cell->isAncestorOf(focus))) return Held{int(r), int(c)};
    }
  return std::nullopt;
}

int successor(int from, const std::vector<bool>& stays) {
  for (int r = from + 1; r < int(stays.size()); ++r)
    if (stays[size_t(r)]) return r;
  for (int r = std::min(from, int(stays.size())) - 1; r >= 0; --r)
    if (stays[size_t(r)]) return r;
  return -1;
}

QWidget* tabTarget(QWidget* cell) {
  if (!cell || cell->isHidden() || !cell->isEnabled()) return nullptr;
  if (takesTab(cell)) return cell;
  for (QWidget* child : cell->findChildren<QWidget*>())
    if (takesTab(child) && child->isVisibleTo(cell)) return child;
  return nullptr;
}

bool acts(const QWidget* widget) {
  if (!widget) return false;
  if (qobject_cast<const LinkButton*>(widget)) return true;
  const auto* button = qobject_cast<const ActionButton*>(widget);
  return button && button->acts();
}

bool isEntry(const QWidget* widget) {
  if (!widget) return false;
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
         qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
         qobject_cast<const QPlainTextEdit*>(widget);
}

bool focusCell(QWidget* cell, Qt::FocusReason reason) {
  QWidget* target = tabTarget(cell);
  if (!target) return false;
  target->setFocus(reason);
  // As a scroll area does for Tab between its own widgets.
  if (QScrollArea* area = pageOf(target))
    if (QWidget* now = QApplication::focusWidget(); now && area->isAncestorOf(now)) area->ensureWidgetVisible(now);
  return true;
}

bool focusRow(const std::vector<QWidget*>& cells, int) {
  for (QWidget* cell : cells)
    if (focusEntryIn(cell)) return true;
  return false;
}

bool focusNear(const std::vector<std::vector<QWidget*>>& rows, int from, const std::vector<bool>& stays) {
  const int n = int(std::min(rows.size(), stays.size()));
  for (int r = from + 1; r < n; ++r)
    if (stays[size_t(r)]) {
      if (focusRow(rows[size_t(r)])) return true;
      break;
    }
  for (int r = std::min(from, n) - 1; r >= 0; --r)
    if (stays[size_t(r)]) return focusRow(rows[size_t(r)]);
  return false;
}

void focusAfter(QWidget* list) {
  QWidget* screen = screenOf(list);
  // From where the focus is in the list (its rows' widgets are put in the
  // keyboard order where the list stands), else from the list itself; the
  // keyboard order is a ring through the whole window.
  QWidget* focus = QApplication::focusWidget();
  const bool inList = focus && (focus == list || list->isAncestorOf(focus));
  QWidget* from = inList ? focus : list;
  for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
    if (w == list || list->isAncestorOf(w) || !screen->isAncestorOf(w)) continue;
    if (takesTab(w) && w->isVisible() && !w->focusProxy() && onlyChoosesOrShows(w)) {
      give(w);
      return;
    }
  }
  if (!inList) return;
  // Nowhere on the screen: its page holds it, taking no key.
  QScrollArea* area = pageOf(list);
  QWidget* page = area && screen->isAncestorOf(area) && area->widget() ? area->widget() : screen;
  if (page != list && !page->isWindow()) page->setFocus(Qt::OtherFocusReason);
  else focus->clearFocus();
}

void watchInput() { watch(); }

bool byKeyboard() {
  const InputWatch* w = watch();
  return w && w->keys;
}

void revealSoon(QWidget* widget) {
  if (!widget || !byKeyboard()) return;
  // The rows that went are still in the page's layout: only once it is laid
  // out anew does the focus lie where it will stay.
  QTimer::singleShot(0, widget, [widget] {
    for (int i = 0; i < 3; ++i) QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != widget && !widget->isAncestorOf(focus))) return; // it went on since
    auto* view = qobject_cast<QAbstractItemView*>(focus);
    if (view && view->currentIndex().isValid()) view->scrollTo(view->currentIndex());
    QScrollArea* area = pageOf(focus);
    if (!area || !area->widget()) return;
    QRect part = focus->rect();
    if (view && view->currentIndex().isValid()) part = view->visualRect(view->currentIndex()).translated(view->viewport()->pos());
    const QRect inPage(focus->mapTo(area->widget(), part.topLeft()), part.size());
    area->ensureVisible(inPage.center().x(), inPage.center().y(), inPage.width() / 2 + 4, inPage.height() / 2 + 4);
  });
}

} // namespace bc::app::RowFocus
