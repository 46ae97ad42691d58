// Sheets: presented for an optional id, Return inert, Escape cancels, the
// first field focused, heights that follow the content, and lists (of the
// sheet and of its sections) read once per burst while it is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>

#include "AppTest.h"
#include "app/catalogue/PartSheet.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Refresher.h"
#include "app/widgets/SheetHost.h"
#include "app/widgets/Ui.h"

using namespace bc;
using namespace bc::app;

namespace {

// A sheet with a form of two fields and a section, counting its refreshes.
class Counted : public Sheet {
public:
  // The picker is deliberately the first row and the text field the second, so that the focus
  // tests can tell the first field from the first one that takes typing. The buttons are made
  // here, so whatever a test adds later is younger than they are, and tab order cannot simply
  // follow the order of creation.
  Counted(Model& model, QWidget* parent, Shape shape = {}) : Sheet(model, "Counted", shape, parent) {
    picker = new QComboBox(content());
    first = new QLineEdit(content());
    form()->addRow("Kind", picker);
    form()->addRow("Name", first);
    extra = Ui::note("A note shown later", content());
    // Hidden but already part of the layout, so showing it later changes the height the content
    // needs.
    extra->hide();
    addSection(extra);
    gone = addLeadingButton("Remove");
    cancel = addCancelButton();
    save = addPrimaryButton("Save");
  }
  int refreshes = 0;
  QComboBox* picker;
  QLineEdit* first;
  QLabel* extra;
  ActionButton *gone, *cancel, *save;

protected:
  void refresh() override { ++refreshes; }
};

// Keeps a count apart from the sheet's, which shows that a section is refreshed in its own right.
class CountedSection : public Section {
public:
  using Section::Section;
  int refreshes = 0;

protected:
  void refresh() override { ++refreshes; }
};

// The screen is declared after the model and so is destroyed first. Sheets still parented to it go
// while the model they refer to is alive.
class SheetTest : public test::SettingsTest {
protected:
  Model model{Store::create(":memory:", "ann", "Acme"), ":memory:"};
  QWidget screen;
  void SetUp() override {
    screen.resize(800, 600);
    screen.show();
  }
  // Makes one change to the store through the model and does not turn the event loop, so several
  // calls in a row form one burst.
  void change() { model.attempt([&] { model.store()->addPart("R", "", "", "", "", "piece", {}, ""); }); }
};

TEST_F(SheetTest, HostPresentsWindowModalSheetsReturnInertEscapeCancels) {
  std::vector<std::optional<int64_t>> made;
  // The host calls this each time it presents, and made records the id handed over, so a sheet
  // that was reused instead of made anew would show up as a shorter list.
  SheetHost host(&screen, [&](std::optional<int64_t> id, QWidget* parent) -> Sheet* {
    made.push_back(id);
    return new Counted(model, parent);
  });
  QSignalSpy closed(&host, &SheetHost::closed);

  host.present(5);
  ASSERT_TRUE(host.isOpen());
  EXPECT_EQ(host.id(), 5);
  auto* sheet = static_cast<Counted*>(host.sheet());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_FALSE(sheet->save->isDefault());
  // A push button in a dialog is an auto-default button unless told otherwise, and Return would
  // then click it.
  EXPECT_FALSE(sheet->save->autoDefault()) << "no button of a sheet acts on Return";

  // Return in a field, or on the sheet, neither saves nor closes.
  QSignalSpy saved(sheet->save, &QPushButton::clicked);
  // Return goes to the field and Enter to the sheet itself, since a dialog handles both keys when
  // they reach it.
  QTest::keyClick(sheet->first, Qt::Key_Return);
  QTest::keyClick(sheet, Qt::Key_Enter);
  EXPECT_TRUE(host.isOpen());
  EXPECT_EQ(saved.count(), 0);
  EXPECT_EQ(closed.count(), 0);

  // Presenting over an open sheet is allowed: the old one closes, which is the first closed
  // signal, and then a new one is made for the new id.
  host.present(std::nullopt);
  EXPECT_EQ(closed.count(), 1) << "the sheet still open was closed first";
  EXPECT_EQ(made, (std::vector<std::optional<int64_t>>{5, std::nullopt}));
  EXPECT_EQ(host.id(), std::nullopt);

  // The pointer clears itself when the sheet is destroyed. The host reports closed straight away,
  // but the object lives on until its deferred deletion is delivered below.
  QPointer<Sheet> open = host.sheet();
  QTest::keyClick(open, Qt::Key_Escape);
  EXPECT_FALSE(host.isOpen());
  EXPECT_EQ(closed.count(), 2);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(open) << "deleted once closed";

  // Cancel closes as Escape does.
  host.present(1);
  static_cast<Counted*>(host.sheet())->cancel->click();
  EXPECT_FALSE(host.isOpen());
}

TEST_F(SheetTest, TheButtonRowAndTheTitle) {
  // Only the width is given here; the rest of the shape keeps its defaults.
  Counted sheet(model, &screen, {520});
  EXPECT_EQ(sheet.title()->text(), "Counted");
  EXPECT_EQ(sheet.windowTitle(), "Counted");
  EXPECT_EQ(sheet.width(), 520);
  EXPECT_TRUE(sheet.save->isProminent());
  EXPECT_FALSE(sheet.cancel->isProminent());
  // The x positions below mean something only after the sheet has been shown and laid out.
  sheet.show();
  EXPECT_LT(sheet.gone->x(), sheet.cancel->x());
  EXPECT_LT(sheet.cancel->x(), sheet.save->x());
  EXPECT_GT(sheet.cancel->x() - (sheet.gone->x() + sheet.gone->width()), 100) << "space between the leading and the rest";
}

TEST_F(SheetTest, TheFirstTextFieldHasTheFocusWhenItOpens) {
  // The form's first field is a picker: the focus goes to the first field
  // that takes typing, so the first key typed is not lost.
  Counted plain(model, &screen);
  plain.show();
  EXPECT_EQ(plain.focusWidget(), plain.first);

  Counted named(model, &screen);
  // An explicit first field wins over the search for one that takes typing. It is set before the
  // sheet is shown, as the focus is given on opening.
  named.setFirstField(named.picker);
  named.show();
  EXPECT_EQ(named.focusWidget(), named.picker);

  // A scrolling sheet: the scroll area takes no focus.
  Counted scrolling(model, &screen, {640, 10, 300, 700, 820});
  scrolling.show();
  EXPECT_EQ(scrolling.focusWidget(), scrolling.first);

  // The part sheet: typed at once, the name is what was typed.
  PartSheet sheet(model, std::nullopt, &screen);
  sheet.show();
  QApplication::setActiveWindow(&sheet);
  ASSERT_EQ(sheet.focusWidget(), sheet.textField("name"));
  // The keys go to whichever widget holds the focus, so the text lands in the name only if opening
  // the sheet put the focus there.
  QTest::keyClicks(sheet.focusWidget(), "R1");
  EXPECT_EQ(sheet.textField("name")->text(), "R1");
}

TEST_F(SheetTest, HeightFollowsTheContentOrScrollsBetweenItsBounds) {
  Counted fits(model, &screen);
  fits.show();
  // Let the layout settle before measuring, and again after the note is shown, because a layout
  // reacts to such a change through posted events.
  test::pump();
  const int before = fits.height();
  fits.extra->show();
  test::pump();
  EXPECT_GT(fits.height(), before) << "a part shown makes the sheet taller";

  // The first number is the width and the third the least height, 300, which this short form does
  // not fill.
  Counted scrolling(model, &screen, {640, 10, 300, 700, 820});
  scrolling.show();
  EXPECT_EQ(scrolling.height(), 300) << "short content: the least height";
  EXPECT_EQ(scrolling.width(), 640);
}

TEST_F(SheetTest, ATallSheetOpensInsideItsWindow) {
  // Opened from a view low in its window: centred on the view, its bottom
  // row would lie below the window.
  QWidget window;
  window.setGeometry(100, 100, 900, 600);
  auto* view = new QWidget(&window);
  // The window covers y 100 to 700 on the screen and the view 500 to 700, with its middle at 600.
  // A sheet 560 high centred there would run from 320 to 880, well past the window's bottom edge.
  view->setGeometry(0, 400, 900, 200);
  window.show();
  Counted sheet(model, view, {640, 10, 560, 560, 820});
  sheet.show();
  test::pump();
  EXPECT_EQ(sheet.height(), 560);
  EXPECT_TRUE(window.geometry().contains(sheet.geometry())) << "sheet " << sheet.y() << "+" << sheet.height();
  // Moving the sheet up must not shift it sideways; two pixels allow for rounding.
  EXPECT_NEAR(sheet.geometry().center().x(), window.geometry().center().x(), 2);
}

TEST_F(SheetTest, TabGoesTopToBottomWithTheButtonRowLast) {
  // Both shapes are tried because a scrolling sheet puts its content inside a scroll area, while
  // the expected order stays the same.
  for (bool scrolling : {false, true}) {
    SCOPED_TRACE(scrolling ? "scrolling" : "fitting");
    Counted sheet(model, &screen, scrolling ? Sheet::Shape{640, 10, 300, 700, 820} : Sheet::Shape{});
    // Made after the buttons, as rows read later are: a form row, and a
    // grid whose second row is filled before its first.
    auto* late = new QLineEdit(sheet.content());
    sheet.form()->addRow("Late", late);
    auto* grid = new QWidget;
    auto* cells = new QGridLayout(grid);
    auto* secondRow = new QLineEdit(grid);
    auto* firstRowEnd = new QLineEdit(grid);
    auto* firstRowStart = new QLineEdit(grid);
    // The three cells are created and added in the reverse of reading order, so only an order
    // taken from their positions, row by row and then left to right, gives the expected chain.
    cells->addWidget(secondRow, 1, 0);
    cells->addWidget(firstRowEnd, 0, 1);
    cells->addWidget(firstRowStart, 0, 0);
    sheet.addSection(grid);
    sheet.show();
    // The chain starts at the field focused on opening and goes round. The picker lies above that
    // field, so it comes last, after the buttons.
    const std::vector<QWidget*> expected{sheet.first,    late,       firstRowStart, firstRowEnd,
                                         secondRow,      sheet.gone, sheet.cancel,  sheet.save,
                                         sheet.picker};
    EXPECT_EQ(test::tabChain(&sheet), expected);

    // Shift+Tab goes back the same way; a row made while open takes its place.
    auto* later = new QLineEdit(sheet.content());
    sheet.form()->addRow("Later", later);
    // Shown explicitly so that it is visible before Tab is pressed, since Tab passes over hidden
    // widgets.
    later->show();
    sheet.first->setFocus();
    // Two presses: from first to late, then from late to the new row.
    QTest::keyClick(sheet.first, Qt::Key_Tab);
    QTest::keyClick(sheet.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(sheet.focusWidget(), later);
    QTest::keyClick(later, Qt::Key_Backtab);
    EXPECT_EQ(sheet.focusWidget(), late);
    // This order ends at Save, whereas the chain above wrapped round to the picker because it
    // began at the second field.
    EXPECT_EQ(sheet.focusOrder().back(), sheet.save);
  }
}

TEST_F(SheetTest, AWidgetSetBeforeTheButtonsIsTabbedToThereWhereverItIsLaidOut) {
  Counted sheet(model, &screen);
  auto* link = new QPushButton("Link", sheet.content());
  auto* after = new QLineEdit(sheet.content());
  auto* row = new QHBoxLayout;
  row->addWidget(after);
  row->addWidget(link);
  sheet.form()->addRow("With link", row);
  // The link is created before the other field but must come after it, directly in front of the
  // first button.
  sheet.setTabBeforeButtons(link);
  sheet.show();
  const std::vector<QWidget*> expected{sheet.first, after,        link,       sheet.gone,
                                       sheet.cancel, sheet.save, sheet.picker};
  EXPECT_EQ(test::tabChain(&sheet), expected) << "before the leading button too";
  // A hidden widget drops out of the chain without disturbing the others. The focus is set back so
  // that the chain starts from the same field.
  link->hide();
  sheet.first->setFocus();
  EXPECT_EQ(test::tabChain(&sheet),
            (std::vector<QWidget*>{sheet.first, after, sheet.gone, sheet.cancel, sheet.save, sheet.picker}));
}

TEST_F(SheetTest, AnotherStoreClosesItAsCancelTheSameStoreKeepsItOpen) {
  const std::string first = scratch.path("first.brindlecove"), second = scratch.path("second.brindlecove");
  Store::create(first, "ann", "First");
  Store::create(second, "ann", "Second");
  // Gives the first store a second path, so comparing paths as text would wrongly take it for
  // another store.
  std::filesystem::create_symlink(first, scratch.path("link.brindlecove"));
  Model files(Store::open(first, "ann"), first);
  // The sheets are bound to this local model and not to the fixture's, because stores are switched
  // on it.
  SheetHost host(&screen, [&](std::optional<int64_t>, QWidget* parent) -> Sheet* { return new Counted(files, parent); });
  host.present();
  // The spy needs the sheet to exist, so it is set up after presenting.
  QSignalSpy rejected(host.sheet(), &QDialog::rejected);
  QSignalSpy closed(&host, &SheetHost::closed);

  // The same file again, by its name or another: the sheet stays.
  files.open(first);
  files.open(scratch.path("link.brindlecove"));
  files.setWho("Bo");
  // An open that failed would also leave the sheet up, so the checks below prove something only if
  // there was no problem.
  ASSERT_FALSE(files.problem()) << *files.problem();
  EXPECT_TRUE(host.isOpen());
  EXPECT_EQ(closed.count(), 0);

  files.open(second);
  EXPECT_FALSE(host.isOpen()) << "closed with the store it was opened on";
  EXPECT_EQ(rejected.count(), 1) << "as Cancel closes it";
  EXPECT_EQ(closed.count(), 1);
}

TEST_F(SheetTest, ListsAndSectionsReadOncePerBurstWhileOpen) {
  auto* sheet = new Counted(model, &screen);
  // Keeps the object after it is closed, so its counter can still be read. The test therefore
  // deletes it itself at the end.
  sheet->setAttribute(Qt::WA_DeleteOnClose, false);
  auto* section = new CountedSection(model, "Stock");
  sheet->addSection(section);
  EXPECT_EQ(sheet->refreshes, 0) << "nothing read before it opens";
  // Opens without blocking, so the test carries on while the sheet is up.
  sheet->open();
  EXPECT_EQ(sheet->refreshes, 1) << "read when it opens";
  EXPECT_EQ(section->refreshes, 1);
  EXPECT_EQ(section->heading()->text(), "Stock");

  change();
  change();
  change();
  test::pump();
  EXPECT_EQ(sheet->refreshes, 2) << "one refresh for the burst";
  EXPECT_EQ(section->refreshes, 2);
  // A second turn shows that the refresh itself did not schedule another.
  test::pump();
  EXPECT_EQ(sheet->refreshes, 2);

  sheet->reject();
  change();
  test::pump();
  EXPECT_EQ(sheet->refreshes, 2) << "a closed sheet reads nothing";
  delete sheet;
}

} // namespace
