#pragma once
// The receiving screen's tests: a store in memory with a vendor, a shelf and
// orders made line by line, a model on it, and the screen shown offscreen
// with short ways to type, click and pick in a line.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <memory>
#include <ostream>
#include <optional>
#include <string>

#include "AppTest.h"
#include "app/buy/DocBox.h"
#include "app/buy/ReceiveView.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/PasteBox.h"
#include "kit/buy/BuyFixture.h"
#include "kit/buy/Receive.h"

// Texts as text in the messages of failed expectations.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace bc::test {

class ReceiveTest : public SettingsTest {
protected:
  BuyFixture f;
  app::Model model{f.s, ":memory:"};
  std::unique_ptr<app::ReceiveView> view;
  const int64_t vendor = f.vendor("Voltmere");
  const int64_t shelf = f.s->addPlace("Shelf", std::nullopt, "");

  // A part with a pack of size pieces from the vendor (vendor part number vendorPN).
  struct Packed {
    int64_t part;
    int64_t pack;
  };
  Packed packed(const std::string& name, double size, const std::string& vendorPN = "") {
    const int64_t part = f.part(name);
    return {part, f.pack(part, vendor, size, "reel", vendorPN)};
  }
  // A placed order of the vendor.
  int64_t order(const std::string& number = "") {
    const int64_t o = f.order(vendor, "2025-01-02");
    if (!number.empty()) f.sql("UPDATE orders SET number = ? WHERE id = ?", {number, o});
    return o;
  }
  // A line of packs × size pieces.
  int64_t line(int64_t order, const Packed& p, double packs, double size) {
    return f.line(order, p.part, packs, packs * size, SQLParam(), p.pack);
  }

  app::ReceiveView& open() {
    view = std::make_unique<app::ReceiveView>(model);
    view->resize(900, 800);
    view->show();
    view->start();
    pump();
    pump();
    return *view;
  }
  app::ReceiveView::LineCells& cells(int64_t line) {
    auto* c = view->cells(line);
    if (!c) throw std::runtime_error("no row for line " + std::to_string(line));
    return *c;
  }
  app::DocBox& box() { return *view->docBox(); }

  static void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }
  static void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    pump();
    pump();
  }
  // Two clicks as the window system delivers a double click.
  static void doubleClick(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                      QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    }
    pump();
    pump();
  }
  // Picks the entry showing text, as the user would from the menu.
  static void pick(QComboBox* picker, const QString& text) {
    const int index = picker->findText(text);
    if (index < 0) throw std::runtime_error("no entry " + text.toStdString());
    picker->setCurrentIndex(index);
    Q_EMIT picker->activated(index);
    pump();
    pump();
  }
  // The pieces of the part's lots, oldest first.
  std::vector<double> lots(int64_t part) {
    std::vector<double> out;
    for (const LotRow& lot : Receive::lotsFor(*f.s, part)) out.push_back(lot.qty);
    return out;
  }
  void paste(const std::string& text) {
    box().paste()->setText(text);
    pump();
  }
  void readTable(const std::string& text) {
    paste(text);
    click(box().readButton());
  }
  void chooseUnit(const std::string& unit) { click(box().unitButton(unit)); }
  // The grid's cells of the match at a position, as shown.
  QStringList shown(size_t at) {
    auto* c = box().grid()->cells(at);
    if (!c) return {};
    for (int i = 0; i < 5; ++i) pump();
    // Shown whole: the screen is wide enough for the short texts of the tests.
    return {c->line->text(), c->qty->text(), c->match->text(), c->how->text()};
  }
};

} // namespace bc::test
