#pragma once
// The sheet in which one vendor is added (no id) or edited: name, site,
// search link and whether it searches by words. An edit sheet reads its
// vendor when it is shown, trying again on each showing while the read
// fails; a vendor that is no longer live leaves the sheet empty, and Save
// stays off. Add, Save and Remove close the sheet whatever the outcome (a
// failure shows in the main window's alert); Cancel and Escape close it
// writing nothing.

#include <cstdint>
#include <optional>

#include "app/widgets/Sheet.h"

class QCheckBox;
class QLineEdit;

namespace bc::app {

class ActionButton;

class VendorSheet : public Sheet {
  Q_OBJECT

public:
  VendorSheet(Model& model, std::optional<int64_t> vendor, QWidget* parent = nullptr);

  std::optional<int64_t> vendor() const { return vendor_; }
  bool loaded() const { return loaded_; }
  QLineEdit* nameField() const { return name_; }
  QLineEdit* siteField() const { return site_; }
  QLineEdit* searchField() const { return search_; }
  QCheckBox* byWordsToggle() const { return byWords_; }
  ActionButton* primaryButton() const { return primary_; }
  // Absent for a new vendor.
  ActionButton* goneButton() const { return gone_; }

  // Adds the vendor or saves the edits, in one change; then closes.
  void save();
  // Marks the vendor gone, without asking; then closes.
  void markGone();

private:
  void load();
  void update();

  std::optional<int64_t> vendor_;
  bool loaded_ = false;
  QLineEdit* name_;
  QLineEdit* site_;
  QLineEdit* search_;
  QCheckBox* byWords_;
  ActionButton* gone_ = nullptr;
  ActionButton* primary_;
};

} // namespace bc::app
