/*
 * Takes a table file from choosing through column matching to the import and its report. load()
 * sets the state the rest works on: the source name, the rows, the mapping from header to target,
 * and no report. Picks in the grid change the mapping, runImport() passes rows and mapping to the
 * store, and showTable() and showReport() derive what is visible from that state. They must
 * therefore be called after each change to it.
 */
#include "app/catalogue/ImportView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <filesystem>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ColumnMapping.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/Ui.h"
#include "kit/base/Table.h"

namespace bc::app {

namespace {

// A button at its own width at the leading edge of the column.
QWidget* leading(QWidget* button, QWidget* parent) {
  // The row is returned rather than the button, so hiding the row, as showTable() does with
  // importRow_, takes the button and its space away together.
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  button->setParent(row);
  line->addWidget(button);
  line->addStretch(1);
  return row;
}

} // namespace

ImportView::ImportView(Model& model, QWidget* parent) : ScreenBase(model, parent) {
  QVBoxLayout* column = Ui::scrollColumn(this, 12);
  column->setContentsMargins(Ui::pageMargin, Ui::pageMargin, Ui::pageMargin, Ui::pageMargin);
  // The widget that holds the column; the controls are made its children so that they belong to
  // the page and not to the screen around it.
  QWidget* page = column->parentWidget();

  auto* intro = Ui::label(Ui::word("import_intro"), page, Styles::Tone::primary, Styles::Font::body, true);
  choose_ = ActionButton::acting(Ui::word("import_choose"), page);
  sourceLabel_ = ElidedLabel::inCell(Qt::ElideMiddle, page); // a file's name, however long
  Styles::font(sourceLabel_, Styles::Font::headline);
  match_ = Ui::note(Ui::word("import_match"), page);
  grid_ = new ColumnMapping(ColumnMapping::Shape::grid, page);
  grid_->setTitles({Ui::word({"import_columns", "header"}), Ui::word({"import_columns", "sample"}),
                    Ui::word({"import_columns", "target"})});
  import_ = ActionButton::acting(Ui::word("import_go"), page);
  import_->setProminent(true);
  none_ = Ui::note(Ui::word("import_none"), page);
  done_ = Ui::label(QString(), page, Styles::Tone::primary, Styles::Font::body, true);
  notes_ = Ui::note(QString(), page);
  notes_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

  column->addWidget(intro);
  column->addWidget(leading(choose_, page));
  column->addWidget(sourceLabel_);
  column->addWidget(match_);
  column->addWidget(grid_);
  column->addWidget(importRow_ = leading(import_, page));
  column->addWidget(none_);
  column->addWidget(done_);
  column->addWidget(notes_);

  // A pick goes straight into mapping_, which runImport() reads. The header text is the key, so
  // two columns with the same header share one target, the last one picked.
  grid_->onPicked([this](const std::string& header, const std::string& target) { mapping_[header] = target; });
  connect(choose_, &QPushButton::clicked, this, &ImportView::choose);
  connect(import_, &QPushButton::clicked, this, &ImportView::runImport);
  // With no source and no report yet, these two calls hide everything below the choose button.
  showTable();
  showReport();
}

void ImportView::refresh() {
  // The pickers' entries: the fixed targets, then the live custom fields.
  std::vector<KeyCombo::Entry> entries = wordEntries("targets", {targets.begin(), targets.end()});
  std::vector<FieldRow> fields;
  try {
    fields = model().store()->fieldList();
  } catch (...) {
    fields.clear(); // no field targets
  }
  // A field with the key "colour" becomes the target "field:colour", while the user sees a phrase
  // made from its label.
  for (const FieldRow& field : fields)
    entries.push_back({"field:" + field.key, Ui::word("field_target", {{"name", field.label}})});
  grid_->setRoles(std::move(entries));
}

void ImportView::shown() {
  // Each time the screen is shown with nothing loaded yet.
  if (!source_.empty()) return;
  const auto path = hook("BC_IMPORT");
  if (!path) return;
  // A file that cannot be read leaves source_ empty, so the next showing tries again.
  if (auto text = Table::readText(std::filesystem::path(*path)))
    load(*text, std::filesystem::path(*path).filename().string());
}

void ImportView::choose() {
  const auto path = FilePanels::openFile(this, FilePanels::tableFiles());
  if (!path) return;
  // A cancelled panel or an unreadable file leaves the table, mapping and report already on the
  // screen untouched.
  if (auto text = Table::readText(std::filesystem::path(path->toStdString())))
    load(*text, QFileInfo(*path).fileName().toStdString());
}

// Both callers pass the bare file name as source, and the saved mapping is looked up by it, so
// files of the same name in different folders find the same mapping. A saved mapping wins over a
// guessed one.
void ImportView::load(const std::string& text, const std::string& source) {
  source_ = source;
  rows_ = Table::readCSV(text);
  // Dropping the old report is what lets showReport() enable Import again for the new file.
  report_.reset();
  std::optional<std::map<std::string, std::string>> remembered;
  try {
    remembered = model().store()->savedMapping(source_);
  } catch (...) {
    remembered.reset(); // an unreadable memory counts as none
  }
  if (remembered) {
    mapping_ = std::move(*remembered);
  } else {
    // An empty file has no first row, and front() on an empty list is undefined, so the guess then
    // gets no headers.
    const std::vector<std::string> headers = rows_.empty() ? std::vector<std::string>{} : rows_.front();
    try {
      mapping_ = Table::guessColumns(headers, model().store()->fields());
    } catch (...) {
      mapping_.clear();
    }
  }
  showTable();
  showReport();
}

void ImportView::runImport() {
  // One import per load: a report already there stops a second run over the same rows. Two rows
  // are the least that can be imported, a header and one line of data.
  if (report_ || rows_.size() < 2) return;
  std::optional<ImportReport> made;
  const bool stored = model().attempt([&] { made = model().store()->importRows(rows_, mapping_, source_); });
  // A report of an import that was rolled back (its commit failed) would
  // claim rows the store does not hold.
  if (stored && made) report_ = std::move(made);
  showReport();
}

// A non-empty source_ means a file was loaded, even one without usable rows. A file with only a
// header has one row, so its name and the "none" note show while the grid and the import button
// stay hidden.
void ImportView::showTable() {
  const bool loaded = !source_.empty();
  const bool table = rows_.size() >= 2;
  sourceLabel_->setText(Ui::text(source_));
  sourceLabel_->setVisible(loaded);
  match_->setVisible(loaded && table);
  grid_->setVisible(loaded && table);
  importRow_->setVisible(loaded && table);
  none_->setVisible(loaded && !table);
  // The first row gives the headers and the second the samples; both exist only when table is
  // true. The mapping is set afterwards so that it applies to the new columns.
  if (table) grid_->setColumns(rows_[0], rows_[1]);
  grid_->setMapping(mapping_);
}

void ImportView::showReport() {
  import_->setEnabled(!report_);
  done_->setVisible(report_.has_value());
  notes_->setVisible(report_ && !report_->notes.empty());
  // Without a report the old texts stay in the labels, which were hidden just above.
  if (!report_) return;
  const ImportReport& r = *report_;
  done_->setText(Ui::word("import_done", {{"added", std::to_string(r.partsAdded)},
                                          {"matched", std::to_string(r.partsMatched)},
                                          {"places", std::to_string(r.placesAdded)},
                                          {"vendors", std::to_string(r.vendorsAdded)},
                                          {"counts", std::to_string(r.counts)}}));
  // One note per line, in the report's order; the label was already hidden above if there are
  // none.
  QStringList lines;
  for (const auto& note : r.notes) lines << Ui::text(note);
  notes_->setText(lines.join(QLatin1Char('\n')));
}

} // namespace bc::app
