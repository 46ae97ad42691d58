#pragma once
// What each column of a table holds: per column its header, a role picker
// and, in the grid, a sample cell. The import screen uses the grid; the
// supplier-document box and the check screen the strip.
//
// How a screen uses it:
//
//   mapping_ = new ColumnMapping(ColumnMapping::Shape::strip, this);
//   mapping_->setRoles(wordEntries("targets", {"skip", "vendor_pn", "mpn", "name", "qty", "price"}));
//   mapping_->onPicked([this](const std::string& header, const std::string& role) {
//     docMapping_[header] = role;   // the screen keeps its mapping; the widget shows it
//     ...
//   });
//   ...
//   mapping_->setColumns(rows[0]);                  // the header row (grid: and rows[1] as samples)
//   mapping_->setMapping(docMapping_);
//
// The mapping is keyed by header text, so columns with equal headers show
// one role, and picking it for one shows it on both. A header without an
// entry shows the role "skip" (setAbsentRole to change it). A role that no
// entry stands for (a remembered field no longer listed) shows no choice and
// stays in the mapping until the user picks another. Setting the same
// columns, roles or mapping again changes nothing on screen; a picker keeps
// its widget while its column stays.
//
// Grid: three columns titled by setTitles (the import screen's "header",
// "sample", "target"), one row per column of the table: the header, the
// sample in the secondary tone on one line, the picker 220 wide. In a
// narrow window the header and the sample are shortened, each whole in its
// tooltip.
// Strip: a line scrolling sideways, one block per column: the header in
// bold on one line above its picker, 150 wide, 12 between blocks.

#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/widgets/IdCombo.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace bc::app {

class ElidedLabel;

class ColumnMapping : public QWidget {
  Q_OBJECT

public:
  enum class Shape { grid, strip };
  using Picked = std::function<void(const std::string& header, const std::string& role)>;

  explicit ColumnMapping(Shape shape, QWidget* parent = nullptr);

  // Grid only: the titles above its header, sample and picker columns.
  void setTitles(const QStringList& titles);
  // The entries every picker offers, in order.
  void setRoles(std::vector<KeyCombo::Entry> roles);
  // The role a header without an entry shows ("skip").
  void setAbsentRole(std::string role);
  // The table's header cells and, for the grid, the cells of its first data
  // row (a shorter row gives empty samples).
  void setColumns(const std::vector<std::string>& headers, const std::vector<std::string>& samples = {});
  // The roles to show, header text to role.
  void setMapping(std::map<std::string, std::string> mapping);
  const std::map<std::string, std::string>& mapping() const { return mapping_; }
  // Called when the user picks a role; the widget's mapping has it already.
  void onPicked(Picked picked) { picked_ = std::move(picked); }

  int columnCount() const { return int(headers_.size()); }
  // The picker of a column, or null.
  KeyCombo* picker(int column) const;

private:
  void rebuild();
  void showRoles();
  std::string roleOf(const std::string& header) const;

  Shape shape_;
  std::vector<std::string> headers_, samples_;
  std::vector<KeyCombo::Entry> roles_;
  std::string absent_ = "skip";
  std::map<std::string, std::string> mapping_;
  Picked picked_;
  QWidget* rows_ = nullptr; // the grid's keyed rows, or the strip's line
  QScrollArea* scroll_ = nullptr;
  QHBoxLayout* line_ = nullptr;
  std::vector<QWidget*> blocks_;
  std::vector<KeyCombo*> pickers_;
  std::vector<QLabel*> headerLabels_;
  std::vector<ElidedLabel*> sampleLabels_;
};

} // namespace bc::app
