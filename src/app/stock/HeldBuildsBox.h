#pragma once
// The held builds of every kit, oldest first: the number of kits and the
// kit's name, the day it was held, and the buttons that build it now or
// release the stock it holds. It reads its own list.

#include <QString>
#include <functional>
#include <vector>

#include "app/widgets/KeyedRows.h"
#include "app/widgets/Sheet.h"
#include "kit/stock/Kits.h"

class QLabel;

namespace bc::app {

class ActionButton;
class ElidedLabel;

class HeldBuildsBox : public Section {
  Q_OBJECT

public:
  explicit HeldBuildsBox(Model& model, QWidget* parent = nullptr);

  // Called with the held build whose "build now" the user clicked.
  void onBuildNow(std::function<void(const HeldBuild&)> buildNow) { buildNow_ = std::move(buildNow); }
  // The release is the box's own change.
  void release(int64_t build);

  const std::vector<HeldBuild>& builds() const { return builds_; }
  KeyedRowsBase* rows() const { return rows_; }
  ActionButton* buildNowButton(int64_t build) const;
  ActionButton* releaseButton(int64_t build) const;
  QLabel* noneLabel() const { return none_; }

protected:
  void refresh() override;

private:
  struct Cells {
    ElidedLabel* what;
    QLabel* day;
    QWidget* space;
    ActionButton* now;
    ActionButton* release;
  };
  const HeldBuild* find(int64_t build) const;

  std::vector<HeldBuild> builds_;
  QLabel* none_;
  KeyedRows<HeldBuild, Cells>* rows_;
  std::function<void(const HeldBuild&)> buildNow_;
};

} // namespace bc::app
