#pragma once
// The editor of one kit on the kits screen: its name, its lines (each
// quantity stored as it is typed), the row that adds a line, the number of
// kits with what they need and what is available, and the hold and build
// buttons with the result of the last hold or build.
//
// A build that finds lines short asks whether to build anyway; a held build
// is built without asking. Its owner shows it for the selected kit and
// calls refresh() when the store changed.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "app/widgets/RowTable.h"
#include "kit/stock/Kits.h"

class QLabel;
class QLineEdit;

namespace bc::app {

class ActionButton;
class GridTable;
class IdPicker;
class Model;
class PickList;

class KitEditor : public QWidget {
  Q_OBJECT

public:
  KitEditor(Model& model, PickList* parts, QWidget* parent = nullptr);

  // The kit to show, and its name as the kits list gives it (empty when the
  // kit is not there). Reads its lines when it is another kit.
  void setKit(std::optional<int64_t> kit, const QString& name);
  const std::optional<int64_t>& kit() const { return kit_; }
  // Reads the kit's lines and availability again.
  void refresh();

  // The buttons' actions.
  void addLine();
  void hold();
  void build(bool allowShort);
  // Builds a held build: its own count, never refused. The editor shows its
  // kit first. Whether it was built.
  bool buildHeld(const HeldBuild& held, const QString& kitName);

  // The number of kits a typed text stands for: 1 for an empty text or one
  // that is no number, 0 for a number of 0 or less.
  static double count(const QString& text);

  // The columns of the lines table.
  static constexpr int partColumn = 0, eachColumn = 1, removeColumn = 2;

  QLabel* nameLabel() const { return name_; }
  RowTable<KitLine>* lines() const { return lines_; }
  GridTable* lineTable() const { return lineTable_; }
  // A line's quantity field while the line is edited, else null.
  QLineEdit* lineQty(int64_t line) const;
  // Makes a line's quantity field, as a click on it or the focus does, and
  // returns it (null without the line).
  QLineEdit* editLineQty(int64_t line);
  // Where a line's remove button lies in the lines table's viewport; empty
  // without the line.
  QRect lineRemove(int64_t line) const;
  IdPicker* addPicker() const { return addPart_; }
  QLineEdit* addQtyField() const { return addQty_; }
  ActionButton* addButton() const { return add_; }
  QLineEdit* countField() const { return count_; }
  RowTable<KitCheck>* availability() const { return checks_; }
  GridTable* availabilityTable() const { return checkTable_; }
  const std::vector<KitCheck>& checks() const { return checkRows_; }
  ActionButton* holdButton() const { return hold_; }
  ActionButton* buildButton() const { return build_; }
  QLabel* messageLabel() const { return message_; }

private:
  void readChecks();
  void showButtons();
  void storeLineQty(int64_t line, const QString& text);
  // One build in one store operation; a refusal asks whether to build
  // anyway. Whether it was built.
  bool buildStep(int64_t kit, double count, const QString& kitName, std::optional<int64_t> held, bool allowShort);

  Model& model_;
  std::optional<int64_t> kit_;
  QString kitName_;
  std::optional<int64_t> addPartId_;
  std::vector<KitCheck> checkRows_;

  QLabel* name_;
  RowTable<KitLine>* lines_;
  GridTable* lineTable_;
  IdPicker* addPart_;
  QLineEdit* addQty_;
  ActionButton* add_;
  QLineEdit* count_;
  RowTable<KitCheck>* checks_;
  GridTable* checkTable_;
  ActionButton* hold_;
  ActionButton* build_;
  QLabel* message_;
};

} // namespace bc::app
