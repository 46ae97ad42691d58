#pragma once
// What a window shows cut off: a widget standing past the right or left
// edge of what holds it, a page wider than its scroll area's view, a
// one-line text wider than its label, a wrapped text taller than its label,
// a button narrower than its title, a scroll bar sideways outside the
// tables. Texts wrap, or are shortened with the whole text as a tooltip;
// only tables (and the column strips that scroll sideways by design)
// scroll sideways. The tests of the smallest window and of long names share it.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/widgets/ColumnMapping.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/ElidingCombo.h"
#include "app/widgets/LinkButton.h"

namespace bc::test {

inline std::string cutWidgetName(const QWidget* w) {
  std::string out = w->metaObject()->className();
  out += " [" + std::to_string(w->width()) + " of " + std::to_string(w->minimumSizeHint().width()) + "]";
  if (auto* label = qobject_cast<const QLabel*>(w)) out += " \"" + label->text().left(40).toStdString() + "\"";
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) out += " \"" + button->text().toStdString() + "\"";
  if (!w->accessibleName().isEmpty()) out += " (" + w->accessibleName().toStdString() + ")";
  return out;
}

// Inside a table, or inside a strip that scrolls sideways by design.
inline bool mayScrollSideways(const QWidget* w, const QWidget* root) {
  for (const QWidget* up = w->parentWidget(); up && up != root; up = up->parentWidget())
    if (qobject_cast<const QAbstractItemView*>(up) || qobject_cast<const app::ColumnMapping*>(up)) return true;
  return false;
}

// What is cut off in root and in the windows it holds (sheets), each
// measured within its own window.
inline std::vector<std::string> cutOff(QWidget* root) {
  std::vector<std::string> found;
  // Widgets past an edge: what they hold is past it with them, and not told again.
  std::set<const QWidget*> past;
  auto inPast = [&](const QWidget* w) {
    for (const QWidget* up = w->parentWidget(); up; up = up->parentWidget())
      if (past.count(up)) return true;
    return false;
  };
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root) || w->isWindow()) continue;
    if (!mayScrollSideways(w, root) && !inPast(w)) {
      if (auto* area = qobject_cast<QScrollArea*>(w)) {
        if (area->horizontalScrollBar()->isVisibleTo(root))
          found.push_back("scrolls sideways: " + cutWidgetName(area->widget() ? area->widget() : area));
        else if (area->widget() && area->widget()->width() > area->viewport()->width())
          found.push_back("page wider than its view of " + std::to_string(area->viewport()->width()) + ": " +
                          cutWidgetName(area->widget()));
      }
      // Within every parent, across, up to its window.
      const QWidget* window = w->window();
      const int left = w->mapTo(window, QPoint(0, 0)).x(), right = left + w->width();
      for (const QWidget* up = w->parentWidget(); up && up != root->parentWidget(); up = up->parentWidget()) {
        const int upLeft = up == window ? 0 : up->mapTo(window, QPoint(0, 0)).x();
        if (left < upLeft - 1 || right > upLeft + up->width() + 1) {
          found.push_back("past the edge of " + cutWidgetName(up) + ": " + cutWidgetName(w));
          past.insert(w);
          break;
        }
        if (up == window) break;
      }
    }
    if (w->width() <= 0) continue;
    if (auto* label = qobject_cast<QLabel*>(w); label && !qobject_cast<app::ElidedLabel*>(w) && !label->text().isEmpty()) {
      const QRect room = label->contentsRect();
      if (!label->wordWrap()) {
        int widest = 0;
        for (const QString& line : label->text().split(QLatin1Char('\n')))
          widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        if (widest > room.width() + 1) found.push_back("text cut: " + cutWidgetName(label));
      } else if (label->heightForWidth(label->width()) > label->height() + 1 ||
                 label->minimumSizeHint().width() > label->width() + 1) {
        found.push_back("wrapped text cut: " + cutWidgetName(label) + " needs " +
                        std::to_string(label->heightForWidth(label->width())) + " of " + std::to_string(label->height()));
      }
    }
    if (auto* button = qobject_cast<QPushButton*>(w); button && !qobject_cast<app::LinkButton*>(w)) {
      // The title within the button's frame and margins (the style's least
      // width of a button is no need of its title).
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
      const int title = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() +
                        (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
      if (title > room.width()) found.push_back("title cut: " + cutWidgetName(button));
    } else if (auto* box = qobject_cast<QAbstractButton*>(w); box && !qobject_cast<app::LinkButton*>(w)) {
      if (box->sizeHint().width() > box->width() + 1) found.push_back("title cut: " + cutWidgetName(box));
    }
    if (auto* picker = qobject_cast<QComboBox*>(w); picker && !qobject_cast<app::ElidingCombo*>(w))
      if (picker->minimumSizeHint().width() > picker->width() + 1) found.push_back("picker cut: " + cutWidgetName(picker));
  }
  return found;
}

inline std::string cutList(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += "\n  " + line;
  return out;
}

} // namespace bc::test
