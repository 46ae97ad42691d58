// The table that gives its place to a text while it has no rows: it follows
// every way the model's rows change, with nothing called after them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <functional>

#include "AppTest.h"
#include "app/widgets/TableOrText.h"

using namespace bc::app;

namespace {

TEST(TableOrText, ShowsTheTextExactlyWhileTheModelHasNoRows) {
  QStandardItemModel model;
  auto* table = new QTableView;
  table->setModel(&model);
  TableOrText stack(table, "Nothing here yet.");
  EXPECT_EQ(stack.text()->text(), "Nothing here yet.");
  EXPECT_EQ(stack.currentWidget(), stack.text()) << "empty from the start";

  auto row = [] { return QList<QStandardItem*>{new QStandardItem("R1")}; };
  struct Case {
    const char* name;
    std::function<void()> change;
    bool rows;
  } cases[] = {
      {"a row added", [&] { model.appendRow(row()); }, true},
      {"a second row", [&] { model.appendRow(row()); }, true},
      {"one of two removed", [&] { model.removeRow(0); }, true},
      {"the last removed", [&] { model.removeRow(0); }, false},
      {"three rows at once", [&] { model.setRowCount(3); }, true},
      {"a reset to none", [&] { model.clear(); }, false},
  };
  for (const auto& c : cases) {
    c.change();
    EXPECT_EQ(stack.currentWidget(), c.rows ? static_cast<QWidget*>(table) : stack.text()) << c.name;
  }
}

} // namespace
