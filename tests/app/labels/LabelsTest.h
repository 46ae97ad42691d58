#pragma once
// The labels screen's tests: the screen shown on a store of its own in
// memory, with a settings folder of its own, and short ways to tick rows,
// pick from a picker as the user does, and type into a field.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/labels/ChooserRows.h"
#include "app/labels/LabelsView.h"
#include "app/labels/LayoutBox.h"
#include "app/labels/PrintBox.h"
#include "app/model/LabelSettings.h"
#include "app/widgets/ActionButton.h"
#include "catalogue/CatalogueTest.h"

namespace bc::test {

class LabelsTest : public CatalogueTest {
protected:
  std::unique_ptr<app::LabelsView> view;

  app::LabelsView& screen() {
    if (!view) {
      view = std::make_unique<app::LabelsView>(model);
      view->resize(1000, 900);
      view->show();
      view->start();
      pump();
      pump();
    }
    return *view;
  }
  app::PrintBox& print() { return *screen().printBox(); }
  app::LayoutBox& layout() { return *screen().layoutBox(); }

  // Chooses the kind as a click on its segment does.
  void kind(const std::string& what) {
    screen().kindPicker()->button(what == "places" ? 1 : 0)->click();
    pump();
  }
  // Ticks or unticks the row of an id with a click on its title.
  void tick(int64_t id) {
    QTableView* table = screen().chooser();
    const int row = screen().chooserRows()->rowOf(id);
    ASSERT_GE(row, 0) << "no row for " << id;
    table->scrollTo(screen().chooserRows()->index(row, 0));
    const QRect at = table->visualRect(screen().chooserRows()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at.center());
  }
  bool ticked(int64_t id) {
    auto* rows = screen().chooserRows();
    return rows->data(rows->index(rows->rowOf(id), 0), Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
  }
  // A pick by the user, as the menu makes it.
  static void pick(app::KeyCombo* combo, const std::string& value) {
    for (size_t i = 0; i < combo->entries().size(); ++i)
      if (combo->entries()[i].id == value) {
        const int at = combo->count() - int(combo->entries().size()) + int(i);
        combo->setCurrentIndex(at);
        Q_EMIT combo->activated(at);
        return;
      }
    ADD_FAILURE() << "no entry " << value;
  }
  // Replaces a field's text key by key, as the user types it: the first
  // key replaces the whole text; an empty text is the text deleted.
  static void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
      QTest::keyClick(field, Qt::Key_Delete);
    else
      QTest::keyClicks(field, text);
  }
};

} // namespace bc::test
