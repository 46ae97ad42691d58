#pragma once
// The rows of the parts screen as a table model: one PartRow per row, its
// cells worked out only when the view asks for them, so a store of tens of
// thousands of parts costs the view nothing beyond the rows on screen.

#include <QAbstractTableModel>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/store/Store.h"

namespace bc::app {

class PartsTable : public QAbstractTableModel {
  Q_OBJECT

public:
  enum Column { name, value, package, onHand, min, unit, columnCount_ };

  explicit PartsTable(QObject* parent = nullptr);

  // Replaces every row; the view keeps nothing of the rows before.
  void setRows(std::vector<PartRow> rows);
  const std::vector<PartRow>& rows() const { return rows_; }
  // The part shown in a row, absent outside the rows.
  std::optional<int64_t> idAt(int row) const;
  // The row showing a part, or -1.
  int rowOf(int64_t id) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The unit's display name: its entry of the word group "units", else the
  // unit as stored.
  static QString unitText(const std::string& unit, const std::map<std::string, std::string>& units);

private:
  QString text(const PartRow& part, int column) const;

  std::vector<PartRow> rows_;
  std::map<std::string, std::string> units_;
};

} // namespace bc::app
