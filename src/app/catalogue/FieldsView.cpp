/*
 * Lists the custom fields in a read-only table, with a text in its place when there are none, and
 * opens the sheet that adds one. refresh() reads the fields from the store and hands them to the
 * row table, whose column functions turn each FieldRow into its label, kind word and choices.
 */
#include "app/catalogue/FieldsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QTableView>

#include "app/catalogue/FieldSheet.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/SheetHost.h"
#include "app/widgets/TableOrText.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"

namespace bc::app {

namespace {

QString header(const char* key) { return Ui::word({"fields_columns", key}); }

// The word of a kind; a kind the word table does not name shows as stored.
QString kindText(const std::string& kind) {
  // Held in a local so that the iterator stays valid until the word has been read.
  const auto kinds = Words::group("field_kinds");
  auto it = kinds.find(kind);
  return it != kinds.end() ? Ui::text(it->second) : Ui::text(kind);
}

// The choices "red" and "blue" show as "red, blue"; a field without choices gets an empty cell.
QString joined(const std::vector<std::string>& choices) {
  QStringList out;
  for (const auto& choice : choices) out << Ui::text(choice);
  return out.join(QStringLiteral(", "));
}

} // namespace

FieldsView::FieldsView(Model& model, QWidget* parent) : ScreenBase(model, parent) {
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(10, 10, 10, 10);
  add_ = ActionButton::acting(Ui::word("add_field"), this);
  bar->addStretch(1);
  bar->addWidget(add_);

  // Rows are keyed by the field's text key, not by a number as vendors are. The columns stand in
  // the order of the Column enum, label, kind, choices, and the two must be changed together.
  rows_ = new FieldRows([](const FieldRow& f) { return f.key; },
                        {{.header = header("label"),
                          .text = [](const FieldRow& f) { return Ui::text(f.label); },
                          .width = {Width::resizable, 220, 120}},
                         {.header = header("kind"),
                          .text = [](const FieldRow& f) { return kindText(f.kind); },
                          .width = {Width::resizable, 140, 80}},
                         {.header = header("choices"), .text = [](const FieldRow& f) { return joined(f.choices); }}},
                        this);
  table_ = new QTableView(this);
  // Rows cannot be selected, as nothing on this screen acts on a single field.
  RowTableBase::setUp(table_, rows_, RowTableBase::Selection::none);
  table_->setAccessibleName(Ui::word({"screens", "fields"}));

  stack_ = new TableOrText(table_, Ui::word("fields_empty"), this);
  stack_->text()->setMargin(style()->pixelMetric(QStyle::PM_LayoutLeftMargin));

  auto* column = Ui::column(this, 0);
  column->addLayout(bar);
  column->addWidget(stack_, 1);

  // The id is ignored: FieldSheet only adds, so there is no existing field to pass on.
  sheets_ = new SheetHost(this, [this](std::optional<int64_t>, QWidget* parent) -> Sheet* {
    return new FieldSheet(this->model(), parent);
  });
  connect(add_, &QPushButton::clicked, this, [this] { sheets_->present(); });
}

QLabel* FieldsView::emptyText() const { return stack_->text(); }

void FieldsView::refresh() {
  std::vector<FieldRow> rows;
  try {
    rows = model().store()->fieldList();
  } catch (...) {
    rows.clear(); // shown as the empty text
  }
  // Runs after a failed read too, so rows from an earlier refresh do not linger.
  rows_->setRows(std::move(rows));
}

} // namespace bc::app
