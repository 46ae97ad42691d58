#pragma once
// The part sheet's section tests: an edit sheet open (and shown, so its
// sections read) on a part of the test's store, and ways to drive its rows
// as a user does.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <memory>

#include "app/catalogue/PartSheet.h"
#include "catalogue/CatalogueTest.h"

namespace bc::test {

class PartSheetFixture : public CatalogueTest {
protected:
  // The sheet of a part, shown and read.
  std::unique_ptr<app::PartSheet> open(int64_t part) {
    auto sheet = std::make_unique<app::PartSheet>(model, part);
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    sheet->show();
    pump();
    pump();
    return sheet;
  }
  // Replaces a field's text as typing does.
  static void type(QLineEdit* field, const QString& text) {
    field->selectAll();
    field->insert(text);
  }
  // Picks the entry with this text as the user does; false when none has it.
  static bool pick(QComboBox* picker, const QString& text) {
    const int index = picker->findText(text);
    if (index < 0) return false;
    picker->setCurrentIndex(index);
    Q_EMIT picker->activated(index);
    return true;
  }
  static QStringList entries(const QComboBox* picker) {
    QStringList out;
    for (int i = 0; i < picker->count(); ++i) out << picker->itemText(i);
    return out;
  }
  // A click and a double click, as the window system delivers a double click.
  static void doubleClick(QWidget* w) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
      const QPointF at = QRectF(w->rect()).center();
      QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(w, &event);
    }
  }
  // A place with a parent, for paths of two names.
  int64_t placeIn(int64_t parent, const std::string& name) { return store->addPlace(name, parent, ""); }
  std::optional<double> qtyAt(int64_t part, int64_t place) {
    for (const StockRow& s : store->stockFor(part))
      if (s.place == place) return s.qty;
    return std::nullopt;
  }
};

} // namespace bc::test
