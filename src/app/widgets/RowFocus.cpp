#include "app/widgets/RowFocus.h"

#include <QApplication>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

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

bool focusCell(QWidget* cell, Qt::FocusReason reason) {
  QWidget* target = tabTarget(cell);
  if (!target) return false;
  target->setFocus(reason);
  // As a scroll area does for Tab between its own widgets.
  for (QWidget* p = target->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) {
      if (QWidget* now = QApplication::focusWidget(); now && area->isAncestorOf(now)) area->ensureWidgetVisible(now);
      break;
    }
  return true;
}

bool focusRow(const std::vector<QWidget*>& cells, int cell) {
  const int n = int(cells.size());
  // The same column, then the nearest one, the next before the one before.
  for (int d = 0; d < n; ++d)
    for (int c : {cell + d, cell - d})
      if (c >= 0 && c < n && focusCell(cells[size_t(c)])) return true;
  return false;
}

void focusAfter(QWidget* list) {
  QWidget* screen = screenOf(list);
  // From where the focus is in the list (its rows' widgets are put in the
  // keyboard order where the list stands), else from the list itself; the
  // keyboard order is a ring through the whole window.
  QWidget* focus = QApplication::focusWidget();
  QWidget* from = focus && list->isAncestorOf(focus) ? focus : list;
  for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
    if (list->isAncestorOf(w) || !screen->isAncestorOf(w)) continue;
    if (takesTab(w) && w->isVisible() && !w->focusProxy()) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  if (focus && list->isAncestorOf(focus)) {
    // Nowhere on the screen: the screen itself holds it, taking no key.
    if (screen != list && !screen->isWindow()) screen->setFocus(Qt::OtherFocusReason);
    else focus->clearFocus();
  }
}

bool askHolders(QWidget* going) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !going || (focus != going && !going->isAncestorOf(focus))) return false;
  for (QWidget* w = focus; w; w = w->parentWidget()) {
    if (auto* holder = dynamic_cast<Holder*>(w); holder && holder->placeFocusElsewhere()) return true;
    if (w == going) break;
  }
  return false;
}

} // namespace bc::app::RowFocus
