#pragma once
// The rows of the parts screen: a row table of PartRow in six columns (name,
// value, package, on hand, minimum, unit). Low parts show their name and
// quantity in red with the "under_min" tooltip; a part not counted shows its
// quantity dimmed and is never red.

#include "app/widgets/RowTable.h"
#include "kit/store/Store.h"

namespace bc::app {

class PartsModel : public RowTable<PartRow> {
public:
  enum Column { name, value, package, onHand, min, unit, columnCount_ };

  explicit PartsModel(QObject* parent = nullptr);
};

} // namespace bc::app
