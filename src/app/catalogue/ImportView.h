#pragma once
// The import screen: a table file (comma- or tab-separated, or plain text)
// is loaded, each column gets a target (the mapping remembered for a file of
// that name, else a guess from its header), and Import hands the whole table
// to the engine, which adds or matches parts, field values, places, counts,
// vendors and packs, remembers the mapping and reports what it did. The
// launch variable BC_IMPORT names a file loaded when the screen is shown
// with nothing loaded.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/ScreenBase.h"
#include "kit/store/Store.h"

class QLabel;
class QWidget;

namespace bc::app {

class ActionButton;
class ElidedLabel;
class ColumnMapping;

class ImportView : public ScreenBase {
  Q_OBJECT

public:
  // The fixed targets, in the order the pickers offer them; then one per
  // custom field ("field:" and its key).
  static constexpr std::array<const char*, 13> targets{"skip",  "name",  "maker", "mpn",   "value",  "package",  "unit",
                                                       "min",   "note",  "place", "qty",   "vendor", "vendor_pn"};

  explicit ImportView(Model& model, QWidget* parent = nullptr);

  // Asks for a table file and loads it; a cancel or an unreadable file
  // changes nothing.
  void choose();
  // Loads a table's text under a source name (the file's name): its rows,
  // the remembered mapping or a guess, and no report. Reads only.
  void load(const std::string& text, const std::string& source);
  // Imports the loaded table with the mapping in one change; the report
  // shows only when that change was stored.
  void runImport();

  const std::string& source() const { return source_; }
  const std::vector<std::vector<std::string>>& tableRows() const { return rows_; }
  const std::map<std::string, std::string>& mapping() const { return mapping_; }
  const std::optional<ImportReport>& report() const { return report_; }

  ActionButton* chooseButton() const { return choose_; }
  ElidedLabel* sourceLabel() const { return sourceLabel_; }
  QLabel* matchText() const { return match_; }
  QLabel* noneText() const { return none_; }
  ColumnMapping* mappingGrid() const { return grid_; }
  ActionButton* importButton() const { return import_; }
  QLabel* reportText() const { return done_; }
  // The report's notes, one line each.
  QLabel* notesText() const { return notes_; }

protected:
  void refresh() override;
  void shown() override;

private:
  void showTable();
  void showReport();

  std::string source_;
  std::vector<std::vector<std::string>> rows_;
  std::map<std::string, std::string> mapping_;
  std::optional<ImportReport> report_;

  ActionButton* choose_;
  ElidedLabel* sourceLabel_;
  QLabel* match_;
  ColumnMapping* grid_;
  QWidget* importRow_;
  ActionButton* import_;
  QLabel* none_;
  QLabel* done_;
  QLabel* notes_;
};

} // namespace bc::app
