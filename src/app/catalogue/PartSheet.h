#pragma once
// The sheet in which one part is added (no id) or edited: its own fields,
// its custom field values, and, for an existing part, the Remove button. It
// reads the part once when it opens; what is typed stays in the sheet until
// Save, which writes everything in one change. An existing part also shows
// its stock, use, lots, nicknames, packs and substitutes, whose actions
// store their changes at once; their quantities are in the unit the form
// shows, saved or not. The custom fields are read
// again after every change of the store, so a field added meanwhile shows.
// Save and Remove close the sheet whatever the outcome (a failure shows in
// the main window's alert); Cancel and Escape close it writing nothing.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/IdCombo.h"
#include "app/widgets/Sheet.h"
#include "kit/store/Store.h"

class QFormLayout;
class QLabel;
class QLineEdit;

namespace bc::app {

class ActionButton;
class FieldInput;
class Model;
class PartLotsSection;
class PartNicknamesSection;
class PartPacksSection;
class PartStockSection;
class PartSubstitutesSection;
class PartUseSection;
class QuantityEdit;

class PartSheet : public Sheet {
  Q_OBJECT

public:
  // The part's own text fields, in the order of the form.
  static constexpr std::array<const char*, 5> partKeys{"name", "maker", "mpn", "value", "package"};
  // The units the picker offers, in its order.
  static constexpr std::array<const char*, 5> unitChoices{"piece", "metre", "foot", "gram", "ml"};

  PartSheet(Model& model, std::optional<int64_t> part, QWidget* parent = nullptr);

  std::optional<int64_t> part() const { return part_; }
  // The text field of a key of partKeys.
  QLineEdit* textField(const std::string& key) const;
  KeyCombo* unitPicker() const { return unit_; }
  QuantityEdit* minField() const { return min_; }
  QLineEdit* noteField() const { return note_; }
  QuantityEdit* floorLifeField() const { return floorLife_; }
  // The custom fields shown, in the store's order.
  const std::vector<FieldInput*>& fieldInputs() const { return inputs_; }
  // The custom values as edited: field key to text.
  const std::map<std::string, std::string>& extra() const { return extra_; }
  ActionButton* saveButton() const { return save_; }
  ActionButton* cancelButton() const { return cancel_; }
  // Absent for a new part.
  ActionButton* goneButton() const { return gone_; }
  // The sections of an existing part; absent for a new one.
  PartStockSection* stockSection() const { return stock_; }
  PartUseSection* useSection() const { return use_; }
  PartLotsSection* lotsSection() const { return lots_; }
  PartNicknamesSection* nicknamesSection() const { return nicknames_; }
  PartPacksSection* packsSection() const { return packs_; }
  PartSubstitutesSection* substitutesSection() const { return substitutes_; }

  // Adds or updates the part and writes the custom values that changed, in
  // one change; then closes.
  void save();
  // Marks the part gone, without asking; then closes.
  void markGone();
protected:
  // Reads the custom fields again and shows them when they changed.
  void refresh() override;

private:
  void load();
  void addSections(int64_t part);
  void updateSave();

  std::optional<int64_t> part_;
  std::map<std::string, QLineEdit*> text_;
  KeyCombo* unit_;
  QuantityEdit* min_;
  QLineEdit* note_;
  QuantityEdit* floorLife_;
  int ownRows_ = 0; // rows of the form before the custom fields
  std::vector<FieldRow> fields_;
  std::vector<FieldInput*> inputs_;
  std::map<std::string, std::string> extra_;
  PartStockSection* stock_ = nullptr;
  PartUseSection* use_ = nullptr;
  PartLotsSection* lots_ = nullptr;
  PartNicknamesSection* nicknames_ = nullptr;
  PartPacksSection* packs_ = nullptr;
  PartSubstitutesSection* substitutes_ = nullptr;
  ActionButton* gone_ = nullptr;
  ActionButton* cancel_;
  ActionButton* save_;
};

} // namespace bc::app
