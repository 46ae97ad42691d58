// The order sheet: what it reads (amounts as stored, once, retried while it
// could not), what Save writes (trims, amounts and prices, nothing
// untouched), a sheet that read nothing writing nothing, mark-placed, the
// tracking link and its receipts.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/buy/OrderSheet.h"
#include "app/buy/ReceiptsBox.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/LinkButton.h"
#include "app/widgets/Opener.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "buy/BuyTest.h"
#include "kit/base/Words.h"

using namespace bc;
using namespace bc::app;

namespace {

// Each test gets a fresh vendor and an order of one line, opens a sheet on it, works the fields as
// a user would, then compares the store's rows and its change history with what Save should have
// written. The history count is taken after a test's own setup writes, so only what the sheet did
// is counted.
class OrderSheetTest : public test::BuyTest {
protected:
  int64_t voltmere = vendor("Voltmere");
  // 250 wanted from packs of 100 makes 3 packs, so the line holds 300 pieces; the first test
  // expects that 300 in the quantity cell.
  int64_t orderID = order(voltmere, "Resistor", 250, 100);

  // Shows a sheet on the fixture's model unless another is given. The id need not belong to an
  // order. Deleting on close is switched off because the returned pointer owns the sheet, and
  // tests still ask it for isVisible() after Save has closed it.
  std::unique_ptr<OrderSheet> open(int64_t id, Model* on = nullptr) {
    auto sheet = std::make_unique<OrderSheet>(on ? *on : model, id);
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    sheet->show();
    test::pump();
    return sheet;
  }
  // Dereferences the result unchecked, so the id must have a row. An order marked gone still has
  // one, which a later test relies on.
  SQLRow row(int64_t id) { return *store->row("orders", "id = ?", {id}); }
  // Reads the store anew on each call, so after a Save it gives the saved prices and not those
  // from before.
  std::vector<OrderLine> lines() { return Buy::orderLines(*store, orderID); }
  // A second line of the order, for a part of its own.
  int64_t addLine(const std::string& name) {
    const int64_t p = part(name);
    // Written straight into the table with no price. The id returned is that of the last line
    // listed, so a new line must sort after the existing ones; tests that index lines() by
    // position depend on the same order.
    store->db->query("INSERT INTO order_lines (order_id, part, packs, qty, projects) VALUES (?, ?, 2, 2, 'Amp')",
                     {orderID, p});
    return lines().back().id;
  }
  // Sends real key events, which make a QLineEdit emit textEdited; setText does not. Selecting
  // everything first makes the keys replace the old text. An empty text has no keys to send, so
  // Backspace deletes the selection instead.
  static void typeKeys(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
      QTest::keyClick(field, Qt::Key_Backspace);
    else
      QTest::keyClicks(field, text);
  }
};

TEST_F(OrderSheetTest, LoadsAmountsAsStoredAndAnUntouchedSaveWritesNothing) {
  // Covers the forms an amount can take: a fraction (12.5), a whole number that must show as 3
  // without decimals, and NULL, which must show as an empty field. The note's leading blanks must
  // survive loading, or an untouched Save would count as a change.
  store->db->query("UPDATE orders SET paid = 12.5, shipping = 3, tax = NULL, note = '  fragile', number = 'VM-1', "
                   "tracking = '1Z999AA10123456784', placed = '2025-02-03' WHERE id = ?",
                   {orderID});
  Buy::setLinePrice(*store, lines()[0].id, 0.125);
  auto sheet = open(orderID);
  EXPECT_TRUE(sheet->loaded());
  EXPECT_EQ(sheet->title()->text(), Ui::word("order_title", {{"vendor", "Voltmere"}}));
  struct Case {
    const char* key;
    const char* text;
  } cases[] = {{"number", "VM-1"}, {"tracking", "1Z999AA10123456784"}, {"paid", "12.5"}, {"shipping", "3"},
               {"tax", ""},        {"placed", "2025-02-03"},           {"note", "  fragile"}};
  for (const auto& c : cases) EXPECT_EQ(sheet->field(c.key)->text(), QString::fromUtf8(c.text)) << c.key;
  auto* line = sheet->lines()->cells(lines()[0].id);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->part->text(), "Resistor");
  EXPECT_EQ(line->price->text(), "0.125");
  EXPECT_EQ(line->qty->text().toStdString(), Words::qtyText(300, false, "piece"));
  EXPECT_EQ(line->packs->text().toStdString(), lines()[0].packsText);

  // Counted after the setup's own writes, so an equal count after Save means that Save added no
  // entry.
  const size_t before = history();
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(history(), before) << "the engine finds every value as stored";
  EXPECT_EQ(row(orderID)["shipping"].double_(), 3.0);
  EXPECT_FALSE(model.problem());
}

// SQLite keeps text or a blob in a numeric column when it cannot convert it, so the sheet has to
// look at the type of each value. None of these may appear in a field or stop the sheet from
// loading.
TEST_F(OrderSheetTest, OnlyNumbersShowAsAmountsAndOnlyTextAsTheNote) {
  // Values an older copy or another program may have left in the row.
  store->db->query("UPDATE orders SET shipping = 'n/a', tax = x'00', note = NULL WHERE id = ?", {orderID});
  auto sheet = open(orderID);
  ASSERT_TRUE(sheet->loaded());
  EXPECT_EQ(sheet->field("shipping")->text(), QString());
  EXPECT_EQ(sheet->field("tax")->text(), QString());
  EXPECT_EQ(sheet->field("note")->text(), QString());
}

TEST_F(OrderSheetTest, SaveTrimsTheTextsReadsTheAmountsAndSetsThePrices) {
  // The lines now stand as typed at 0, kept at 1 and cleared at 2; the checks on after[] use these
  // positions.
  const int64_t kept = addLine("Cap");
  const int64_t cleared = addLine("Diode");
  Buy::setLinePrice(*store, kept, 4);
  Buy::setLinePrice(*store, cleared, 1.5);
  store->db->query("UPDATE orders SET paid = 20, tax = 2 WHERE id = ?", {orderID});
  auto sheet = open(orderID);
  // U+3000 is the ideographic space, so trimming has to know Unicode blanks as well as the tab and
  // the plain space.
  type(sheet->field("number"), QString::fromUtf8(" \tVM-2\u3000"));
  type(sheet->field("tracking"), "  1Z999AA10123456784 ");
  type(sheet->field("placed"), " 2025-03-01 ");
  // The note is the one text saved with its outer blanks; number, tracking and date are trimmed.
  type(sheet->field("note"), "  keep my blanks ");
  // Three ways an amount is read: "twelve" has no number and replaces the stored 20 with NULL,
  // "~6,5" gives 6.5 with the tilde passed over and the comma taken as the decimal sign, and an
  // empty field turns the stored 2 into NULL.
  type(sheet->field("paid"), "twelve");
  type(sheet->field("shipping"), "~6,5");
  type(sheet->field("tax"), "");
  typeKeys(sheet->lines()->cells(lines()[0].id)->price, "0.25");
  typeKeys(sheet->lines()->cells(cleared)->price, "");
  const size_t before = history();
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);

  const SQLRow r = row(orderID);
  EXPECT_EQ(r["number"].string(), "VM-2");
  EXPECT_EQ(r["tracking"].string(), "1Z999AA10123456784");
  EXPECT_EQ(r["placed"].string(), "2025-03-01");
  EXPECT_EQ(r["note"].string(), "  keep my blanks ");
  EXPECT_TRUE(r["paid"].isNull()) << "letters clear the amount";
  EXPECT_EQ(r["shipping"].double_(), 6.5);
  EXPECT_TRUE(r["tax"].isNull());
  const auto after = lines();
  EXPECT_EQ(after[0].price, 0.25);
  EXPECT_EQ(after[1].price, 4.0) << "an untouched line keeps its price";
  EXPECT_EQ(after[2].price, std::nullopt) << "a cleared field clears it";
  // All fields of the order go in one change, then one change follows for each of the two lines
  // whose price was edited. The kept line adds none.
  EXPECT_EQ(historySince(before),
            (std::vector<std::string>{"change orders", "change order_lines", "change order_lines"}));
  EXPECT_FALSE(model.problem());
}

// Runs through two ways of finding no order: one marked gone, whose row is still in the table, and
// an id that no order has. The empty fields on such a sheet must not be taken for values to store.
TEST_F(OrderSheetTest, ASheetThatReadNothingWritesNothing) {
  Buy::updateOrder(*store, orderID, {{"number", std::string("VM-1")}, {"paid", 9.0}});
  Buy::setLinePrice(*store, lines()[0].id, 2);
  const int64_t gone = order(voltmere, "Other");
  Buy::updateOrder(*store, gone, {{"number", std::string("VM-9")}});
  store->markGone("orders", gone);
  for (int64_t id : {gone, int64_t(999)}) {
    SCOPED_TRACE(id);
    auto sheet = open(id);
    EXPECT_FALSE(sheet->loaded());
    EXPECT_EQ(sheet->title()->text(), Ui::word("order_title", {{"vendor", ""}}));
    EXPECT_EQ(sheet->field("number")->text(), QString());
    if (id == 999) {
      EXPECT_EQ(sheet->lines()->rowCount(), 0);
      // Isolates the price heading among all labels of the table; it must be visible, as a hidden
      // one with the right text does not count.
      bool header = false;
      for (QLabel* label : sheet->lines()->findChildren<QLabel*>())
        header |= label->text() == Ui::word({"order_lines_columns", "price"}) && label->isVisible();
      EXPECT_TRUE(header) << "the header row shows without lines";
    }
    const size_t before = history();
    // Gives Save something it could write, so the unchanged history shows that the sheet refused
    // and not that there was nothing to do.
    type(sheet->field("note"), "typed");
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(history(), before);
    ASSERT_TRUE(model.problem());
    EXPECT_EQ(*model.problem(), Words::t("order_not_loaded"));
    // Cleared so that the next round's check sees a problem raised by its own Save.
    model.setProblem(std::nullopt);
    if (id == gone) {
      EXPECT_EQ(row(gone)["number"].string(), "VM-9") << "the gone order is not wiped";
    }
  }
  // The fixture's order was never opened here and must keep its amount.
  EXPECT_EQ(row(orderID)["paid"].double_(), 9.0);
}

// Uses a store of its own whose database calls a hook before running a statement, so chosen reads
// can be made to fail. The sheet goes through three showings: the order fails, then only its lines
// fail, then everything reads.
TEST_F(OrderSheetTest, AFailedReadIsTriedAgainAndFailedLinesSendOnlyTypedPrices) {
  auto counted = test::countedStore();
  Store& s = *counted.store;
  const int64_t v = s.addVendor("Voltmere", "", "", false);
  CheckOutcome wants;
  for (const char* name : {"R", "C", "L"}) {
    const int64_t p = s.addPart(name, "", "", "", "", "piece", std::nullopt, "");
    s.addPack(p, v, 10, "", "");
    CheckResult want;
    want.part = p;
    want.short_ = 5;
    wants.results.push_back(want);
  }
  Buy::addWants(s, wants, "Board");
  const int64_t id = Buy::makeOrder(s, v);
  const auto stored = Buy::orderLines(s, id);
  ASSERT_EQ(stored.size(), 3u);
  const int64_t typed = stored[0].id, cleared = stored[1].id, untouched = stored[2].id;
  // Every line starts at 3, so a line that was sent nothing (still 3) can be told from one that
  // was sent an empty price (NULL).
  for (const OrderLine& l : stored) Buy::setLinePrice(s, l.id, 3);
  Buy::updateOrder(s, id, {{"number", std::string("N-1")}});
  Model m(counted.store, ":memory:");

  // The order list cannot be read at first: nothing is loaded until a
  // later showing finds it.
  std::string failing = "FROM orders o";
  // The hook holds failing by reference, so assigning a new fragment later changes which read
  // fails. The empty check is needed because find("") matches every statement.
  counted.db->before = [&](const std::string& sql) {
    if (!failing.empty() && sql.find(failing) != std::string::npos) throw SQLError("busy");
  };
  OrderSheet sheet(m, id);
  // This sheet lives on the stack; closing it with delete-on-close set would delete an object that
  // was never allocated with new.
  sheet.setAttribute(Qt::WA_DeleteOnClose, false);
  sheet.show();
  EXPECT_FALSE(sheet.loaded());
  sheet.hide();
  failing = "l.price, l.projects"; // the order's lines alone
  sheet.show();
  // loaded() depends on the order's row alone, so it is true here although the read of the lines
  // has just failed.
  EXPECT_TRUE(sheet.loaded()) << "the row is read on the next showing";
  EXPECT_EQ(sheet.field("number")->text(), "N-1");
  failing.clear();
  sheet.hide();
  sheet.show();
  for (int64_t line : {typed, cleared, untouched}) {
    ASSERT_TRUE(sheet.lines()->cells(line)) << "the lines are read again on showing";
    // An empty field here means that the price is unknown, not that there is none: the store still
    // holds 3 for each line.
    EXPECT_EQ(sheet.lines()->cells(line)->price->text(), QString()) << "the price was not read";
  }

  type(sheet.field("number"), "N-2");
  typeKeys(sheet.lines()->cells(typed)->price, "2.5");
  // Typing 9 and removing it leaves the field as empty as the untouched one. Only the fact that it
  // was typed in separates the two, and it decides whether Save clears the price or leaves it at
  // 3.
  typeKeys(sheet.lines()->cells(cleared)->price, "9");
  typeKeys(sheet.lines()->cells(cleared)->price, "");
  QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
  EXPECT_EQ((*s.row("orders", "id = ?", {id}))["number"].string(), "N-2");
  const auto saved = Buy::orderLines(s, id);
  EXPECT_EQ(saved[0].price, 2.5) << "typed after the failed read";
  EXPECT_EQ(saved[1].price, std::nullopt) << "typed, then cleared";
  EXPECT_EQ(saved[2].price, 3.0) << "no price sent for a line never read nor typed in";
  EXPECT_FALSE(m.problem());
}

TEST_F(OrderSheetTest, TabGoesDownTheFormAndThePricesWithTheButtonsLast) {
  const int64_t second = addLine("Capacitor");
  const int64_t first = lines()[0].id;
  auto sheet = open(orderID);
  test::pump();
  std::vector<QWidget*> expected;
  for (const char* key : {"number", "tracking", "paid", "shipping", "tax", "placed"})
    expected.push_back(sheet->field(key));
  expected.push_back(sheet->markPlacedButton());
  expected.push_back(sheet->field("note"));
  expected.push_back(sheet->lines()->cells(first)->price);
  expected.push_back(sheet->lines()->cells(second)->price);
  expected.push_back(sheet->receipts()->addButton());
  // Cancel is picked out by its label among the sheet's buttons.
  ActionButton* cancel = nullptr;
  for (ActionButton* button : sheet->findChildren<ActionButton*>())
    if (button->text() == Ui::word("cancel")) cancel = button;
  expected.push_back(cancel);
  expected.push_back(sheet->saveButton());
  // The track link shows only for a tracking number it knows.
  EXPECT_EQ(test::tabChain(sheet.get()), expected);
}

TEST_F(OrderSheetTest, LongNamesFitTheSheetAndNothingSlidesWhenAFieldTakesTheFocus) {
  // A fresh store's order of parts and for a project with long names; the
  // project's "<b>" is text, never markup. Enough lines that the sheet
  // scrolls over the smaller window.
  const QString partName = "LM358 dual op-amp & comparator";
  const QString project = "Sensor <b>board</b> & co";
  const int64_t kestrel = vendor("Kestrel Electronics and Precision Components Wholesale Europe");
  const int64_t amp = part(partName.toStdString());
  pack(amp, kestrel, 10, "tube");
  want(amp, 25, project.toStdString());
  for (const char* other : {"Electrolytic capacitor 470uF 25V low ESR radial", "Thin film resistor 10k 0.1% 0805"}) {
    const int64_t p = part(other);
    pack(p, kestrel, 100, "cut tape");
    want(p, 1700, project.toStdString());
  }
  const int64_t id = Buy::makeOrder(*store, kestrel);
  const auto all = Buy::orderLines(*store, id);
  ASSERT_EQ(all.size(), 3u);
  // all keeps the order in which the lines are listed, for finding the first price by Tab; stored
  // is cut down to the line of the named part, for checking its texts. The two need not start with
  // the same line.
  auto stored = all;
  std::erase_if(stored, [&](const OrderLine& l) { return l.partName != partName.toStdString(); });
  // A long file name, so that the receipts row has to fit the width as well.
  Receive::attach(*store, id, "Invoice LM358 dual op-amp & comparator for Sensor <b>board</b> & co.pdf", Bytes{1});

  // Over the main window at its default and at its least size.
  for (const QSize size : {QSize(1180, 720), QSize(860, 520)}) {
    SCOPED_TRACE(size.height());
    QWidget window;
    window.resize(size);
    window.show();
    OrderSheet sheet(model, id, &window);
    sheet.setAttribute(Qt::WA_DeleteOnClose, false);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    test::pump();
    auto* scroll = sheet.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    QWidget* view = scroll->viewport();
    // Makes sure the view has a real width, since the comparisons below would say little about a
    // collapsed one.
    ASSERT_GT(view->width(), 600);
    EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), size.height() < 720) << "scrolls over the smaller window";
    EXPECT_LE(sheet.content()->width(), view->width());
    // What is shown lies inside the sheet's width, whole.
    auto inside = [&](QWidget* w) {
      // QRect::right() is left + width - 1, so a widget 80 wide at x 520 ends at 599 and just fits
      // a view of 600. Only the sides are checked, as the sheet may scroll up and down.
      const QRect at(w->mapTo(view, QPoint(0, 0)), w->size());
      return at.left() >= 0 && at.right() < view->width();
    };
    for (QWidget* w : sheet.content()->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(&sheet)) continue;
      EXPECT_TRUE(inside(w)) << w->metaObject()->className() << " " << w->x() << "+" << w->width();
    }
    for (QPushButton* button :
         {static_cast<QPushButton*>(sheet.saveButton()), static_cast<QPushButton*>(sheet.receipts()->addButton()),
          static_cast<QPushButton*>(sheet.markPlacedButton())}) {
      // A button could also fit by shrinking until its label is cut, so it must keep at least the
      // width it asks for.
      EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
      EXPECT_TRUE(inside(button)) << button->text().toStdString();
    }
    EXPECT_GT(sheet.title()->height(), sheet.title()->fontMetrics().height()) << "the long title wraps";
    OrderSheet::LineCells* line = sheet.lines()->cells(stored[0].id);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->price->width(), 80);
    EXPECT_TRUE(inside(line->price));
    const std::pair<QLabel*, QString> texts[] = {
        {line->part, partName}, {line->packs, Ui::text(stored[0].packsText)}, {line->projects, project}};
    for (const auto& [label, whole] : texts) {
      // A QLabel left on its automatic format would take "<b>" in the project's name for markup
      // and drop it from the text. Tooltips guess in the same way, hence the tip made by plainTip.
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
      EXPECT_EQ(label->toolTip(), Texts::plainTip(whole)) << "the whole text, as text";
    }

    // Tab from the note into the price, and on through the sheet: only ever
    // scrolled up or down.
    sheet.field("note")->setFocus();
    QTest::keyClick(sheet.field("note"), Qt::Key_Tab);
    EXPECT_EQ(sheet.focusWidget(), sheet.lines()->cells(all[0].id)->price);
    // Moving the focus makes a scroll area bring the focused widget into view, which could shift
    // the content sideways. The position is checked before each Tab, so the first price is covered
    // too.
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(sheet.content()->x(), 0) << sheet.focusWidget()->metaObject()->className();
      EXPECT_EQ(scroll->horizontalScrollBar()->value(), 0);
      QTest::keyClick(sheet.focusWidget(), Qt::Key_Tab);
    }
  }
}

TEST_F(OrderSheetTest, MarkPlacedFillsTodayAndWritesOnlyOnSave) {
  // An old date, so that today's can be told from the stored one both in the field and in the row.
  Buy::updateOrder(*store, orderID, {{"placed", std::string("2025-01-01")}});
  auto sheet = open(orderID);
  QTest::mouseClick(sheet->markPlacedButton(), Qt::LeftButton);
  EXPECT_EQ(sheet->field("placed")->text().toStdString(), Buy::today());
  sheet->reject();
  EXPECT_EQ(row(orderID)["placed"].string(), "2025-01-01") << "cancelled";

  auto again = open(orderID);
  QTest::mouseClick(again->markPlacedButton(), Qt::LeftButton);
  // In a dialog, Return in a line edit usually presses the default button, which would save
  // half-finished input.
  QTest::keyClick(again->field("placed"), Qt::Key_Return);
  EXPECT_TRUE(again->isVisible()) << "Return neither saves nor closes";
  EXPECT_EQ(row(orderID)["placed"].string(), "2025-01-01");
  QTest::mouseClick(again->saveButton(), Qt::LeftButton);
  EXPECT_EQ(row(orderID)["placed"].string(), Buy::today());
}

TEST_F(OrderSheetTest, TheTrackLinkFollowsTheTypedNumber) {
  auto sheet = open(orderID);
  // isHidden() asks about the link itself, whereas isVisible() would also be false if only the
  // sheet were not showing.
  EXPECT_TRUE(sheet->trackLink()->isHidden());
  type(sheet->field("tracking"), "not a number");
  EXPECT_TRUE(sheet->trackLink()->isHidden());
  // Lower case and a blank inside are accepted, and the address must equal the one made from the
  // tidy form of the number.
  type(sheet->field("tracking"), "1z999aa1 0123456784");
  ASSERT_FALSE(sheet->trackLink()->isHidden()) << "shown at once";
  EXPECT_EQ(sheet->trackLink()->text(), Ui::word("track"));
  const QUrl page(QString::fromStdString(Buy::trackingLink("1Z999AA10123456784")));
  EXPECT_EQ(sheet->trackLink()->address(), page);
  // Takes the place of the real opener while in scope, so the click records the address and starts
  // no browser.
  Opener::Fake opened;
  QTest::mouseClick(sheet->trackLink(), Qt::LeftButton);
  EXPECT_EQ(opened.opened, (std::vector<QUrl>{page}));
}

TEST_F(OrderSheetTest, TheTrackLinkIsTabbedToBeforeCancelSoTheFieldsKeepTheirOrderWhileTyping) {
  auto sheet = open(orderID);
  QApplication::setActiveWindow(sheet.get());
  ASSERT_TRUE(sheet->trackLink()->isHidden());
  // Taken while the link is hidden; the later chain must be this one with the link added and
  // nothing else moved.
  const std::vector<QWidget*> without = test::tabChain(sheet.get());

  // Typing a number that has a tracking page, then Tab and the amount paid:
  // the amount goes into Paid, not into the link that just showed.
  QLineEdit* tracking = sheet->field("tracking");
  tracking->setFocus();
  QTest::keyClicks(tracking, "1Z999AA10123456784");
  ASSERT_FALSE(sheet->trackLink()->isHidden());
  QTest::keyClick(tracking, Qt::Key_Tab);
  EXPECT_EQ(sheet->focusWidget(), sheet->field("paid"));
  QTest::keyClicks(sheet->focusWidget(), "12.5");
  EXPECT_EQ(sheet->field("paid")->text(), "12.5");

  // The same order of the fields, the link after the receipts, before Cancel.
  sheet->field("number")->setFocus();
  const std::vector<QWidget*> with = test::tabChain(sheet.get());
  auto isCancel = [](QWidget* w) {
    auto* button = qobject_cast<ActionButton*>(w);
    return button && button->text() == Ui::word("cancel");
  };
  std::vector<QWidget*> expected = without;
  const auto cancel = std::find_if(expected.begin(), expected.end(), isCancel);
  ASSERT_NE(cancel, expected.end());
  // The next check reads the entry before Cancel, which would be out of range if Cancel came
  // first.
  ASSERT_NE(cancel, expected.begin());
  EXPECT_EQ(*(cancel - 1), sheet->receipts()->addButton());
  // Comes after the check on the entry before Cancel, because inserting into the vector may
  // invalidate that iterator.
  expected.insert(cancel, sheet->trackLink());
  EXPECT_EQ(with, expected);

  // Shift+Tab from Cancel comes back to the link.
  const auto cancelButton = std::find_if(with.begin(), with.end(), isCancel);
  ASSERT_NE(cancelButton, with.end());
  (*cancelButton)->setFocus();
  // Qt delivers Shift+Tab as Key_Backtab.
  QTest::keyClick(*cancelButton, Qt::Key_Backtab);
  EXPECT_EQ(sheet->focusWidget(), sheet->trackLink());
}

TEST_F(OrderSheetTest, ShowsTheOrdersReceiptsAndKeepsTypedPricesThroughChanges) {
  auto sheet = open(orderID);
  EXPECT_EQ(sheet->receipts()->order(), orderID);
  // Typed but not saved, so the 7 exists only in the field when the change below makes the sheet
  // refresh.
  typeKeys(sheet->lines()->cells(lines()[0].id)->price, "7");
  model.attempt([&] { Receive::attach(*store, orderID, "invoice.pdf", Bytes{1, 2}); });
  test::pump();
  EXPECT_EQ(sheet->receipts()->rows()->rowCount(), 1) << "a receipt attached shows at once";
  // The cells are looked up again instead of held from before, as a refresh may replace them. The
  // stored line has no price, so copying the stored value into the field would have emptied it.
  EXPECT_EQ(sheet->lines()->cells(lines()[0].id)->price->text(), "7") << "typing survives the change";
}

} // namespace
