#pragma once
// The Sharing tab: share the open store on the local network (on or off,
// the key with a button for a new one, the addresses others join with), or
// use a store another machine shares (address and key), or leave it again.
// Every action is one operation of the model, which reports failures in the
// main window's alert; the tab shows the state that results.

#include "app/shell/SettingsTab.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace bc::app {

class ActionButton;

class SharingSettings : public SettingsTab {
  Q_OBJECT

public:
  explicit SharingSettings(Model& model, QWidget* parent = nullptr);

  QCheckBox* shareBox() const { return share_; }
  QLabel* keyLabel() const { return key_; }
  ActionButton* newKeyButton() const { return newKey_; }
  QLabel* addressesLabel() const { return addresses_; }
  QWidget* joinFields() const { return joinFields_; }
  QLineEdit* addressField() const { return address_; }
  QLineEdit* joinKeyField() const { return joinKey_; }
  ActionButton* joinButton() const { return join_; }
  QWidget* joinedRow() const { return joinedRow_; }
  QLabel* joinedLabel() const { return joined_; }
  ActionButton* leaveButton() const { return leave_; }

  // The addresses line's fill: each address with ":" and the port, joined
  // with " or ".
  static std::string addressesText(const std::vector<std::string>& addresses, int64_t port);

protected:
  void refresh() override;
  void appear() override;

private:
  void updateJoin();

  QCheckBox* share_;
  QLabel* key_;
  ActionButton* newKey_;
  QLabel* addresses_;
  QWidget* joinFields_;
  QLineEdit* address_;
  QLineEdit* joinKey_;
  ActionButton* join_;
  QWidget* joinedRow_;
  QLabel* joined_;
  ActionButton* leave_;
};

} // namespace bc::app
