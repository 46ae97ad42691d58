// How a screen reader reads a picker: named by its accessible name or by the
// label it is the buddy of, never by the entry it shows, which is its value;
// its menu (and an editable one's field) as its children, and opening the
// menu as its action.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/widgets/PickerNames.h"

using namespace bc::app;

namespace {

// Reads pickers through Qt's accessibility interfaces, as a screen reader would, after
// PickerNames::install() has put its own reading of them in place. The tests set up labelled,
// named and editable pickers on a shown page, then compare the name, value, children and actions
// reported with the widgets themselves. install() comes first in each test because Qt keeps the
// interface it has once made for a widget.
QString readText(QWidget* w, QAccessible::Text t) { return QAccessible::queryAccessibleInterface(w)->text(t); }

TEST(PickerNames, APickerIsNamedByItsTitleAndValuedByItsEntry) {
  PickerNames::install();
  PickerNames::install(); // again: nothing changes
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* title = new QLabel(QStringLiteral("Unit"), &page);
  auto* byTitle = new QComboBox(&page);
  title->setBuddy(byTitle);
  auto* named = new QComboBox(&page);
  named->setAccessibleName(QStringLiteral("Reason"));
  auto* untitled = new QComboBox(&page);
  for (QComboBox* picker : {byTitle, named, untitled}) {
    picker->addItems({QStringLiteral("pcs"), QStringLiteral("m")});
    column->addWidget(picker);
  }
  column->addWidget(title);
  page.show();

  EXPECT_EQ(readText(byTitle, QAccessible::Name), QStringLiteral("Unit"));
  EXPECT_EQ(readText(named, QAccessible::Name), QStringLiteral("Reason"));
  EXPECT_EQ(readText(untitled, QAccessible::Name), QString()) << "no name, rather than its entry";
  // Moves from "pcs" to "m": the value has to follow the entry while the name stays "Unit".
  byTitle->setCurrentIndex(1);
  EXPECT_EQ(readText(byTitle, QAccessible::Name), QStringLiteral("Unit"));
  EXPECT_EQ(readText(byTitle, QAccessible::Value), QStringLiteral("m"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(byTitle)->role(), QAccessible::ComboBox);
}

TEST(PickerNames, ItsMenuAndFieldAreItsChildrenAndItsActionOpensTheMenu) {
  PickerNames::install();
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* picker = new QComboBox(&page);
  picker->addItems({QStringLiteral("Shelf A"), QStringLiteral("Shelf B")});
  auto* typed = new QComboBox(&page);
  typed->setEditable(true);
  typed->addItems({QStringLiteral("10k")});
  // Not among the entries, whose only one is "10k", so the value read below can come only from the
  // field.
  typed->lineEdit()->setText(QStringLiteral("4k7"));
  column->addWidget(picker);
  column->addWidget(typed);
  page.show();

  QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(picker);
  ASSERT_EQ(reading->childCount(), 1);
  EXPECT_EQ(reading->child(0)->object(), picker->view());
  // child() and indexOfChild() have to agree, since a reader walks the tree in both directions.
  EXPECT_EQ(reading->indexOfChild(reading->child(0)), 0);
  QAccessibleInterface* typing = QAccessible::queryAccessibleInterface(typed);
  // The menu stays child 0 as in a plain picker, and the field follows as child 1.
  ASSERT_EQ(typing->childCount(), 2);
  EXPECT_EQ(typing->child(1)->object(), typed->lineEdit());
  EXPECT_EQ(typing->focusChild()->object(), typed->lineEdit());
  EXPECT_EQ(typing->text(QAccessible::Value), QStringLiteral("4k7"));

  QAccessibleActionInterface* actions = reading->actionInterface();
  ASSERT_TRUE(actions);
  EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
  actions->doAction(QAccessibleActionInterface::showMenuAction());
  EXPECT_TRUE(picker->view()->isVisible());
  // The same action closes the menu when it is already open.
  actions->doAction(QAccessibleActionInterface::showMenuAction());
  EXPECT_FALSE(picker->view()->isVisible());
}

} // namespace
