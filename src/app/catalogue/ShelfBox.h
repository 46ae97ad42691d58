#pragma once
// The warnings about lots whose shelf life is over or nearly over, at the top
// of the parts screen: expired lots, lots expiring soon (orange) and lots open
// longer than their part's floor life (red), one line each. With nothing to
// warn about it is hidden and takes no room at all. It has no actions.

#include <QWidget>
#include <vector>

#include "app/widgets/Card.h"
#include "app/widgets/Styles.h"
#include "kit/stock/Kits.h"

class QLabel;
class QListView;

namespace bc::app {

class Model;
class ShelfLines;

class ShelfBox : public Card {
  Q_OBJECT

public:
  explicit ShelfBox(Model& model, QWidget* parent = nullptr);

  // Reads the warnings again (a failure reads as none) and shows them.
  void refresh();

  const std::vector<ShelfWarning>& warnings() const;
  QLabel* heading() const { return heading_; }
  QListView* lines() const { return lines_; }

  // A warning's line: the part, ": " and its kind's words with every fill.
  static QString lineText(const ShelfWarning& warning);
  // Orange for a lot expiring soon, red for every other kind.
  static Styles::Tone tone(const ShelfWarning& warning);

  // Lines shown before the list scrolls within the box.
  static constexpr int visibleLines = 6;

private:
  void fitLines();

  Model& model_;
  QLabel* heading_;
  QListView* lines_;
  ShelfLines* rows_;
};

} // namespace bc::app
