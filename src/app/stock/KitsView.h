#pragma once
// Kits: named lists of parts with a quantity per kit, built again and
// again. The list of kits and a row that adds one on the left; on the
// right the selected kit's editor (its lines, what a number of kits needs
// and has, hold and build) and every held build, which can be built now or
// released.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/widgets/RowTable.h"
#include "app/widgets/ScreenBase.h"
#include "kit/stock/Kits.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace bc::app {

class ActionButton;
class HeldBuildsBox;
class KitEditor;
class PickList;

class KitsView : public ScreenBase {
  Q_OBJECT

public:
  explicit KitsView(Model& model, QWidget* parent = nullptr);

  // The new-kit action.
  void newKit();
  // Selects a kit as a click in the list does.
  void select(std::optional<int64_t> kit);
  const std::optional<int64_t>& kit() const { return kit_; }

  QTableView* kitList() const { return list_; }
  RowTable<KitRow>* kits() const { return kits_; }
  QLineEdit* nameField() const { return name_; }
  ActionButton* newButton() const { return new_; }
  KitEditor* editor() const { return editor_; }
  QLabel* noneLabel() const { return none_; }
  HeldBuildsBox* heldBox() const { return held_; }

protected:
  void refresh() override;
  void shown() override;

private:
  // The name of a kit in the kits list, or empty.
  QString nameOf(int64_t kit) const;
  // The editor, the hint and the list's selection for the kit selected.
  void showKit();
  void buildNow(const HeldBuild& held);

  std::optional<int64_t> kit_;
  bool selecting_ = false; // the list's selection is being set, not clicked

  RowTable<KitRow>* kits_;
  QTableView* list_;
  QLineEdit* name_;
  ActionButton* new_;
  PickList* parts_;
  KitEditor* editor_;
  QLabel* none_;
  HeldBuildsBox* held_;
};

} // namespace bc::app
