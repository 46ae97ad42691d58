/*
 * Stacks a centred text and a table as two pages and shows the text while the table's model has no
 * rows, choosing again on each change the model signals.
 */
#include "app/widgets/TableOrText.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QTableView>

#include "app/widgets/Ui.h"

namespace bc::app {

TableOrText::TableOrText(QTableView* table, const QString& text, QWidget* parent)
    : QStackedWidget(parent), table_(table) {
  text_ = Ui::label(text, this, Styles::Tone::secondary);
  text_->setAlignment(Qt::AlignCenter);
  text_->setWordWrap(true);
  addWidget(text_);
  addWidget(table_);
  // Read once: a model set on the table later would not be connected to follow.
  QAbstractItemModel* model = table_->model();
  connect(model, &QAbstractItemModel::rowsInserted, this, &TableOrText::follow);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &TableOrText::follow);
  connect(model, &QAbstractItemModel::modelReset, this, &TableOrText::follow);
  connect(model, &QAbstractItemModel::layoutChanged, this, &TableOrText::follow);
  // No signal reports rows that are already there, so the first page is chosen here.
  follow();
}

void TableOrText::follow() {
  setCurrentWidget(table_->model()->rowCount() == 0 ? static_cast<QWidget*>(text_) : table_);
}

} // namespace bc::app
