// The receiving screen: open orders, their lines with what arrived, places,
// putting away into lots and closing the rest, and what an order change
// empties.
#include <gtest/gtest.h>

#include <QLabel>

#include "ReceiveFixture.h"
#include "app/widgets/Ui.h"
#include "kit/buy/Buy.h"

using namespace bc;
using namespace bc::app;

namespace {

// Checks the receiving screen from both sides: what its widgets show and what a put away or a
// close leaves in the store. A test writes its orders and earlier deliveries straight into the
// store, opens the screen on the shared model, then types, clicks and picks as a user would.
// Afterwards it reads the lots, the stock or the history back from that same store. The quantity a
// line offers follows from what is still to come, so the amounts received beforehand decide the
// numbers expected later.
class ReceiveViewTest : public test::ReceiveTest {};

// The parts that are not empty are joined by " · ", with the status shown as its translated word.
// An empty part takes its separator with it, so a number alone gives just "A1".
TEST_F(ReceiveViewTest, OrderTitlesLeaveOutWhatIsEmpty) {
  struct Case {
    std::string vendor, number, status;
    QString title;
  };
  const QString partial = Ui::word({"order_status", "partial"}), open = Ui::word({"order_status", "open"});
  const Case cases[] = {
      {"Voltmere", "VM-17", "partial", "Voltmere · VM-17 · " + partial},
      {"Voltmere", "", "open", "Voltmere · " + open},
      {"", "A1", "", "A1"},
  };
  for (const Case& c : cases) {
    OrderRow order;
    order.vendorName = c.vendor;
    order.number = c.number;
    order.status = c.status;
    EXPECT_EQ(ReceiveView::title(order), c.title) << c.title.toStdString();
  }
}

TEST_F(ReceiveViewTest, WithoutOpenOrdersOnlyTheIntroAndANote) {
  open();
  EXPECT_TRUE(view->noneLabel()->isVisible());
  EXPECT_FALSE(view->pickerLine()->isVisible());
  EXPECT_FALSE(view->body()->isVisible());
  EXPECT_EQ(view->order(), std::nullopt);
  // Reading a document needs an order.
  paste("Part number,Qty\nX,1\n");
  // The pasted table is readable, so the empty rows can only come from there being no order to
  // read it for.
  box().read();
  EXPECT_TRUE(box().rows().empty());
}

// An order without lines is still listed and chosen; only the body below the picker stays hidden.
TEST_F(ReceiveViewTest, AnOrderWithoutLinesShowsOnlyThePicker) {
  const int64_t empty = order("E-1");
  open();
  EXPECT_EQ(view->order(), empty);
  EXPECT_TRUE(view->pickerLine()->isVisible());
  EXPECT_EQ(view->orderPicker()->currentText(), ReceiveView::title(view->orders().front()));
  EXPECT_FALSE(view->body()->isVisible());
}

TEST_F(ReceiveViewTest, ALineShowsProgressAndItsDefaultInWholePacks) {
  // 3 packs of 100, 120 in: the rest is 180 pieces, two packs at most.
  const std::string name = "Resistor 10k " + std::string(200, 'x'); // too long for the screen
  const auto reel = packed(name, 100);
  const int64_t o = order("VM-17");
  const int64_t l = line(o, reel, 3, 100);
  // The default rounds up to whole packs: 300 ordered less 120 in leaves 180, which is 1.8 packs
  // of 100, so the field offers 2. The earlier delivery also gives the part a place, which the
  // line then preselects.
  Receive::receive(*f.s, l, 120, shelf, "", "", "2025-01-05");
  // A line without a pack size, all in: only its header.
  const int64_t loose = f.part("Wire", "", "", "metre");
  // Ordered by the metre and without a pack, so the progress text carries the unit, as in "5 m".
  const int64_t full = f.line(o, loose, 1, 5);
  Receive::receive(*f.s, full, 5, shelf, "", "", "2025-01-05");
  open();

  auto& c = cells(l);
  EXPECT_EQ(c.name->fullText().toStdString(), name);
  EXPECT_TRUE(c.name->text().startsWith("Resistor 10k x")) << c.name->text().toStdString();
  EXPECT_TRUE(c.name->text().endsWith("…")) << c.name->text().toStdString();
  EXPECT_EQ(c.packs->text(), Ui::text(Buy::packsText(3, "reel", 100)));
  EXPECT_LT(c.card->minimumSizeHint().width(), 640); // it ends in "…" at the smallest window
  EXPECT_EQ(c.arrived->text(), "2");
  EXPECT_EQ(c.unit->text(), Ui::word("arrived_packs"));
  EXPECT_EQ(c.progress->text(), Ui::word("receive_progress", {{"in", "120"}, {"qty", "300"}, {"left", "180"}}));
  EXPECT_EQ(c.status->text(), Ui::word({"line_status", "partial"}));
  EXPECT_EQ(c.place->currentText(), "Shelf"); // where the part lies already
  EXPECT_TRUE(c.putAway->isEnabled());
  auto& done = cells(full);
  EXPECT_FALSE(done.inputs->isVisible());
  EXPECT_EQ(done.status->text(), Ui::word({"line_status", "done"}));
  EXPECT_EQ(done.progress->text(), Ui::word("receive_progress", {{"in", "5 m"}, {"qty", "5 m"}, {"left", "0 m"}}));
}

TEST_F(ReceiveViewTest, APackOfNoSizeCountsInPieces) {
  const auto odd = packed("Odd pack", 0);
  const int64_t l = line(order(), odd, 3, 0);
  // Three packs of size 0 come to no pieces, so the ordered quantity is set by hand. With no size
  // to divide by, the field offers all 7 as pieces.
  f.sql("UPDATE order_lines SET qty = 7 WHERE id = ?", {l});
  // A count of zero gives the part a place without adding a lot. The put away button then works
  // without a pick, and the lot of 5 is the only one found.
  f.s->setCount(odd.part, shelf, 0, false);
  open();
  EXPECT_EQ(cells(l).arrived->text(), "7");
  EXPECT_EQ(cells(l).unit->text(), Ui::word("arrived_pieces"));
  type(cells(l).arrived, "5");
  click(cells(l).putAway);
  EXPECT_EQ(lots(odd.part), (std::vector<double>{5}));
}

TEST_F(ReceiveViewTest, PutAwayReceivesTheShownQuantityInPiecesOrNothing) {
  struct Case {
    // Absent and empty are different cases: absent leaves the offered default in the field, while
    // "" clears the field and must receive nothing.
    std::optional<QString> typed; // absent: the default as shown
    std::vector<double> lots;     // after the 120 already in
    QString fieldAfter;
  };
  const Case cases[] = {
      {std::nullopt, {120, 200}, ""}, // the whole rest: the line is done
      {"1.5", {120, 150}, "1"},       // 30 pieces left: one pack
      {"0", {120}, "0"},
      {"abc", {120}, "abc"},
      {"", {120}, ""},
      {"-1", {120}, "-1"},
  };
  for (const Case& c : cases) {
    const std::string label = c.typed ? c.typed->toStdString() : "default";
    const auto reel = packed("Part " + label, 100);
    const int64_t o = order();
    const int64_t l = line(o, reel, 3, 100);
    // Without this second open line the default case would complete the order, and the screen
    // would leave it and drop the message checked below.
    const int64_t rest = line(o, packed("More " + label, 1), 1, 1); // keeps the order open
    Receive::receive(*f.s, l, 120, shelf, "", "", "2025-01-05");
    open(); // the earlier cases' orders are all in or closed: this one comes first
    ASSERT_EQ(view->orders().size(), 1u) << label;
    auto& row = cells(l);
    if (c.typed) type(row.arrived, *c.typed);
    const size_t history = f.history();
    click(row.putAway);
    EXPECT_EQ(lots(reel.part), c.lots) << label;
    // The first lot is always the 120 received above, so a second one means the click put
    // something away.
    const bool received = c.lots.size() > 1;
    EXPECT_EQ(view->done().has_value(), received) << label;
    EXPECT_EQ(view->doneLabel()->isVisible(), received) << label;
    if (received) {
      const double pieces = c.lots.back();
      EXPECT_EQ(*view->done(), Ui::word("receive_done", {{"qty", Words::number(pieces)}, {"place", "Shelf"}}));
      EXPECT_EQ(f.historySince(history), (std::vector<std::string>{"add lots", "change stock"})) << label;
    } else {
      // A refused entry writes nothing at all, and the text stays in the field as typed.
      EXPECT_EQ(f.history(), history) << label;
    }
    // In the default case the line is done and its inputs are hidden, so there is no field left to
    // compare.
    if (view->cells(l) && cells(l).inputs->isVisible()) {
      EXPECT_EQ(cells(l).arrived->text(), c.fieldAfter) << label;
    }
    // Close the order's rest, so the next case's order is the only open one.
    Receive::closeRest(*f.s, l);
    Receive::closeRest(*f.s, rest);
  }
}

TEST_F(ReceiveViewTest, ADoubleClickPutsAwayOnce) {
  const auto reel = packed("Resistor 10k", 100);
  const int64_t l = line(order(), reel, 3, 100);
  Receive::receive(*f.s, l, 120, shelf, "", "", "2025-01-05");
  open();
  type(cells(l).arrived, "1");
  // If the second press counted too, the 80 pieces left would go in as another pack and a third
  // lot of 100 would appear.
  doubleClick(cells(l).putAway);
  // One lot of the typed pack; the default rest (one more pack) stays to come.
  EXPECT_EQ(lots(reel.part), (std::vector<double>{120, 100}));
  EXPECT_EQ(cells(l).arrived->text(), "1");
}

TEST_F(ReceiveViewTest, ASecondClickBeforeTheNextTurnTakesTheRestAsItIsNow) {
  const auto reel = packed("Resistor 10k", 100);
  const int64_t l = line(order(), reel, 5, 100);
  Receive::receive(*f.s, l, 120, shelf, "", "", "2025-01-05");
  open();
  // The typed 1 holds for the first click only. The second click has to work out the rest afresh:
  // 500 less 220 is 280, rounded up to 3 packs, while the rest before the first click was 380, or
  // 4 packs.
  type(cells(l).arrived, "1");
  QTest::mouseClick(cells(l).putAway, Qt::LeftButton);
  QTest::mouseClick(cells(l).putAway, Qt::LeftButton); // no turn of the event loop between
  // 280 pieces were left after the first: three packs, not the four shown before it.
  EXPECT_EQ(lots(reel.part), (std::vector<double>{120, 100, 300}));
}

TEST_F(ReceiveViewTest, DateCodeAndExpiryGoIntoTheLotAndStayForTheRest) {
  const auto reel = packed("Resistor 10k", 100);
  const int64_t l = line(order(), reel, 3, 100);
  Receive::receive(*f.s, l, 100, shelf, "", "", "2025-01-05");
  open();
  type(cells(l).dateCode, " 2507 ");
  type(cells(l).expiry, "2027-06-30");
  type(cells(l).arrived, "1");
  click(cells(l).putAway);
  // Lots come oldest first, so the last one is the one just put away. Its date code is stored
  // without the spaces around it, while the field keeps them as typed.
  const auto lot = Receive::lotsFor(*f.s, reel.part).back();
  EXPECT_EQ(lot.dateCode, "2507");
  EXPECT_EQ(lot.expiry, "2027-06-30");
  EXPECT_EQ(lot.received, Buy::today());
  EXPECT_EQ(cells(l).dateCode->text(), " 2507 ");
  EXPECT_EQ(cells(l).arrived->text(), "1");
}

TEST_F(ReceiveViewTest, APartNeverStockedNeedsAPlaceAndDashFallsBackToTheDefault) {
  const auto reel = packed("New part", 10);
  const int64_t l = line(order(), reel, 2, 10);
  const int64_t bin = f.s->addPlace("Bin", shelf, "");
  open();
  auto& c = cells(l);
  EXPECT_FALSE(c.putAway->isEnabled());
  EXPECT_EQ(c.place->currentText(), "—");
  // A click on the disabled button must leave the store as it was.
  click(c.putAway);
  EXPECT_TRUE(lots(reel.part).empty());

  pick(c.place, "Shelf › Bin");
  EXPECT_TRUE(c.putAway->isEnabled());
  // The dash means the part's default place, and a part never stocked has none, so the button is
  // disabled again.
  pick(c.place, "—");
  EXPECT_FALSE(c.putAway->isEnabled());
  pick(c.place, "Shelf › Bin");
  click(c.putAway);
  EXPECT_EQ(lots(reel.part), (std::vector<double>{20}));
  EXPECT_EQ(Receive::lotsFor(*f.s, reel.part)[0].place, bin);
}

TEST_F(ReceiveViewTest, CloseRestClosesTheLineOnly) {
  const auto reel = packed("Resistor 10k", 100);
  const int64_t o = order();
  const int64_t l = line(o, reel, 3, 100);
  const int64_t other = line(o, packed("Other", 10), 1, 10);
  Receive::receive(*f.s, l, 100, shelf, "", "", "2025-01-05");
  open();
  // The default here is one pack, so a 4 still in the field afterwards can only be the typed text.
  type(cells(other).arrived, "4");
  const size_t history = f.history();
  click(cells(l).closeRest);
  // Closing changes the order line alone; no lot is added and no stock moves. The other line is
  // still open, so the order stays chosen.
  EXPECT_EQ(f.historySince(history), (std::vector<std::string>{"change order_lines"}));
  EXPECT_EQ(cells(l).status->text(), Ui::word({"line_status", "closed"}));
  EXPECT_FALSE(cells(l).inputs->isVisible());
  EXPECT_EQ(cells(other).arrived->text(), "4"); // typing elsewhere survives the re-read
  EXPECT_EQ(view->order(), o);
}

TEST_F(ReceiveViewTest, ReceivingTheLastQuantityMovesOnAndEmptiesWhatWasTyped) {
  const auto reel = packed("Resistor 10k", 100);
  const int64_t first = order("A"), second = order("B");
  const int64_t l1 = line(first, reel, 1, 100);
  const int64_t l2 = line(second, reel, 2, 100);
  const int64_t l3 = line(first, packed("Spare", 5), 1, 5);
  // With this line closed, the first order waits only for its other line, and putting that away
  // takes the order off the list.
  f.sql("UPDATE order_lines SET closed = 1 WHERE id = ?", {l3});
  Receive::receive(*f.s, l2, 1, shelf, "", "", "2025-01-05"); // so the part has a place
  open();
  ASSERT_EQ(view->order(), first);
  paste("Part number,Qty\nX-1,3\n");
  box().read();
  // The heading row counts as a row too, so one line of data gives two.
  ASSERT_EQ(box().rows().size(), 2u);
  click(cells(l1).putAway);

  EXPECT_EQ(view->order(), second);
  EXPECT_EQ(view->orderPicker()->currentText(), ReceiveView::title(view->orders().front()));
  EXPECT_TRUE(view->orderPicker()->hasFocus()); // not lost with the line that went
  EXPECT_FALSE(view->done().has_value());
  EXPECT_FALSE(view->doneLabel()->isVisible());
  // One piece of 200 is in, and the 199 left round up to two packs.
  EXPECT_EQ(cells(l2).arrived->text(), "2");
  // The document stays pasted but must be read again for this order.
  EXPECT_TRUE(box().rows().empty());
  EXPECT_EQ(box().kind(), "table");
  EXPECT_EQ(box().text(), "Part number,Qty\nX-1,3\n");
  EXPECT_EQ(box().order(), second);
}

TEST_F(ReceiveViewTest, ChoosingAnotherOrderEmptiesTheEntries) {
  const auto reel = packed("Resistor 10k", 100);
  const int64_t a = order("A"), b = order("B");
  const int64_t la = line(a, reel, 3, 100);
  line(b, reel, 1, 100);
  Receive::receive(*f.s, la, 100, shelf, "", "", "2025-01-05");
  open();
  type(cells(la).arrived, "1");
  type(cells(la).dateCode, "2507");
  pick(view->orderPicker(), ReceiveView::title(view->orders()[1]));
  EXPECT_EQ(view->order(), b);
  pick(view->orderPicker(), ReceiveView::title(view->orders()[0]));
  // Coming back does not restore the typed 1: the field shows the default for the 200 pieces left,
  // and the date code is empty.
  EXPECT_EQ(cells(la).arrived->text(), "2");
  EXPECT_EQ(cells(la).dateCode->text(), "");
}

TEST_F(ReceiveViewTest, AFailedPutAwayKeepsTheMessageAndClearsTheTypedQuantity) {
  const auto reel = packed("Resistor 10k", 1);
  const int64_t l = line(order(), reel, 10, 1);
  f.s->setCount(reel.part, shelf, 0, false);
  open();
  type(cells(l).arrived, "2");
  click(cells(l).putAway);
  ASSERT_TRUE(view->done());
  const QString done = *view->done();

  // Set up only after one put away has worked, so there is an earlier message to keep. From here
  // on each insert of a lot is aborted with this text.
  f.sql("CREATE TRIGGER refuse BEFORE INSERT ON lots BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  type(cells(l).arrived, "3");
  click(cells(l).putAway);
  ASSERT_TRUE(model.problem());
  // Searching backwards from position 0 can match only at the start, so this tests that the
  // message begins with the text.
  EXPECT_EQ(model.problem()->rfind("disk full", 0), 0u) << *model.problem();
  EXPECT_EQ(view->done(), done);
  // 10 ordered less 2 in leaves 8, so the typed 3 is gone and nothing of the failed put away was
  // counted.
  EXPECT_EQ(cells(l).arrived->text(), "8"); // the default again
  EXPECT_EQ(lots(reel.part), (std::vector<double>{2}));
  // The stock agrees with the lots: the aborted change left no part of itself behind.
  EXPECT_EQ(*f.value("SELECT qty FROM stock WHERE part = ?", {reel.part}).double_(), 2);
}

} // namespace
