#pragma once
// The sheet in which a label stock is measured: its name, a sheet of labels
// or a roll, and its lengths in inches or millimetres. It reads the stock
// once, when it is made (lengths to 4 decimals); switching the unit
// converts the length fields (to 3 decimals) and never the columns and
// rows. Save stores the stock in inches, in one attempt, hands its id to
// saved (for a new stock the id the store gave it) and closes the sheet,
// whatever the outcome; a roll keeps only its label size.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/widgets/IdCombo.h"
#include "app/widgets/Sheet.h"
#include "kit/labels/Labels.h"

class QLineEdit;

namespace bc::app {

class ActionButton;

class MeasureSheet : public Sheet {
  Q_OBJECT

public:
  using Saved = std::function<void(const std::string& id)>;

  MeasureSheet(Model& model, const LabelStock& stock, Saved saved, QWidget* parent = nullptr);

  // The eight length fields, in the order shown.
  static constexpr std::array<const char*, 8> lengthKeys = {"page_w", "page_h", "label_w", "label_h",
                                                            "top",    "left",   "gap_x",   "gap_y"};
  // Every field, in the order shown: the lengths with columns and rows.
  static constexpr std::array<const char*, 10> fieldKeys = {"page_w", "page_h", "label_w", "label_h", "cols",
                                                            "rows",   "top",    "left",    "gap_x",   "gap_y"};

  // The length fields in unit ("in" or "mm"); texts that are not numbers stay.
  void convert(const std::string& unit);
  // The stock as Save stores it (lengths in inches).
  LabelStock stock() const;
  void save();
  // A field's number, or absent when it is empty or not a number.
  std::optional<double> num(const std::string& key) const;

  const std::string& unit() const { return unit_; }
  const std::string& kind() const { return kind_; }
  QLineEdit* nameField() const { return name_; }
  QLineEdit* field(const std::string& key) const { return fields_.at(key); }
  // Whether a field is shown for the kind chosen now.
  bool isShown(const std::string& key) const;
  KeyCombo* kindPicker() const { return kindPicker_; }
  KeyCombo* unitPicker() const { return unitPicker_; }
  ActionButton* saveButton() const { return save_; }

private:
  void load();
  void setKind(const std::string& kind);

  const LabelStock given_;
  Saved saved_;
  std::string kind_ = "sheet";
  std::string unit_ = "in";
  QLineEdit* name_;
  KeyCombo* kindPicker_;
  KeyCombo* unitPicker_;
  std::map<std::string, QLineEdit*> fields_;
  ActionButton* save_;
};

} // namespace bc::app
