#pragma once
// The Stock tab: the open store's file, and the two settings kept inside
// the store, the company name and the number of places to count per week.
// Both fields are filled from the store each time the tab is shown; each
// is saved by its own button in one store change.

#include "app/shell/SettingsTab.h"

class QLineEdit;

namespace bc::app {

class ActionButton;

class StockSettings : public SettingsTab {
  Q_OBJECT

public:
  explicit StockSettings(Model& model, QWidget* parent = nullptr);

  QLineEdit* fileField() const { return file_; }
  QLineEdit* companyField() const { return company_; }
  QLineEdit* perWeekField() const { return perWeek_; }
  ActionButton* saveCompanyButton() const { return saveCompany_; }
  ActionButton* savePerWeekButton() const { return savePerWeek_; }

  void saveCompany();
  void savePerWeek();

protected:
  void refresh() override;
  void appear() override;

private:
  QLineEdit* file_;
  QLineEdit* company_;
  QLineEdit* perWeek_;
  ActionButton* saveCompany_;
  ActionButton* savePerWeek_;
};

} // namespace bc::app
