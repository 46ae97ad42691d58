#pragma once
// A table that gives its place to a short text (centred, wrapped, in the
// secondary tone) while its model has no rows, as a screen with nothing to
// list says so instead of showing an empty grid. It follows the model's
// rows itself: nothing to call after a refresh.
//
//   table_ = new QTableView(this);
//   RowTableBase::setUp(table_, rows_);
//   lists_ = new TableOrText(table_, word("fields_empty"), this);
//   column->addWidget(lists_, 1);

#include <QStackedWidget>

class QLabel;
class QTableView;

namespace bc::app {

class TableOrText : public QStackedWidget {
  Q_OBJECT

public:
  // Takes the table, whose model is set already.
  TableOrText(QTableView* table, const QString& text, QWidget* parent = nullptr);

  QLabel* text() const { return text_; }

private:
  void follow();

  QTableView* table_;
  QLabel* text_;
};

} // namespace bc::app
