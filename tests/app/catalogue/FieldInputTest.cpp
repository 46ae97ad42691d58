// The custom field input: the control of each kind, what it shows of a
// stored value, and what it writes, only when the user acts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <optional>

#include "app/catalogue/FieldInput.h"

using namespace bc;
using namespace bc::app;

namespace {

// A value with a record of every write.
struct Value {
  std::string text;
  std::vector<std::string> writes;
  // Both functions capture this, so the Value must stay in place and outlive the input; the tests
  // declare it first for that reason. A write replaces the text that later reads return and is
  // also recorded, in order.
  FieldInput::Binding binding() {
    return {[this] { return text; }, [this](const std::string& t) {
              text = t;
              writes.push_back(t);
            }};
  }
};

FieldRow field(const std::string& kind, std::vector<std::string> choices = {}) {
  return {"key", "Label", kind, std::move(choices)};
}

TEST(FieldInput, YesNoIsOnOnlyForExactlyYes) {
  struct Case {
    const char* stored;
    bool on;
  } cases[] = {{"yes", true}, {"Yes", false}, {"1", false}, {"", false}, {"no", false}, {"yes ", false}};
  for (const auto& c : cases) {
    Value v{c.stored, {}};
    FieldInput input(field("yesno"), v.binding());
    auto* box = qobject_cast<QCheckBox*>(input.control());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->isChecked(), c.on) << c.stored;
    EXPECT_TRUE(v.writes.empty()) << "showing writes nothing";
  }
  // "Yes" is shown as off, so the first click switches the box on and stores the exact "yes"; the
  // second switches it off.
  Value v{"Yes", {}};
  FieldInput input(field("yesno"), v.binding());
  auto* box = qobject_cast<QCheckBox*>(input.control());
  box->click();
  EXPECT_EQ(v.text, "yes");
  box->click();
  EXPECT_EQ(v.writes, (std::vector<std::string>{"yes", "no"})) << "off again is \"no\", not empty";
}

TEST(FieldInput, ChoiceShowsTheStoredChoiceOrNoEntry) {
  struct Case {
    const char* stored;
    int index; // -1: no entry
  } cases[] = {{"", 0}, {"red", 1}, {"green", 2}, {"blue", -1}, {"Red", -1}};
  // Entry 0 is the dash, so the choices are shifted by one and "green" is at 2. A stored text that
  // is not among them, even by case alone, selects nothing and is left untouched.
  for (const auto& c : cases) {
    Value v{c.stored, {}};
    FieldInput input(field("choice", {"red", "green"}), v.binding());
    auto* picker = qobject_cast<QComboBox*>(input.control());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), QString::fromUtf8("\u2014"));
    EXPECT_EQ(picker->currentIndex(), c.index) << c.stored;
    EXPECT_TRUE(v.writes.empty());
  }
  Value v{"blue", {}};
  FieldInput input(field("choice", {"red", "green"}), v.binding());
  auto* picker = qobject_cast<QComboBox*>(input.control());
  picker->setCurrentIndex(2);
  // Qt emits activated() for a user's choice and not for setCurrentIndex(), so the test emits it
  // by hand after moving the index.
  Q_EMIT picker->activated(2);
  picker->setCurrentIndex(0);
  Q_EMIT picker->activated(0);
  EXPECT_EQ(v.writes, (std::vector<std::string>{"green", ""})) << "\"—\" stands for the empty text";

  Value none{"", {}};
  FieldInput bare(field("choice"), none.binding());
  EXPECT_EQ(qobject_cast<QComboBox*>(bare.control())->count(), 1) << "only \"—\" without choices";
}

TEST(FieldInput, EveryOtherKindIsATextFieldWrittenOnEveryKeystroke) {
  // Kinds are matched by exact case: "Choice" and "YesNo" fall through to the text field like an
  // unknown kind.
  for (const char* kind : {"text", "number", "date", "link", "Choice", "YesNo", "colour", ""}) {
    Value v{"12", {}};
    FieldInput input(field(kind), v.binding());
    auto* edit = qobject_cast<QLineEdit*>(input.control());
    ASSERT_TRUE(edit) << kind;
    EXPECT_EQ(edit->text(), "12");
    // Two keys make two writes, each with the whole text so far and not just the new letter.
    QTest::keyClicks(edit, "ab");
    EXPECT_EQ(v.writes, (std::vector<std::string>{"12a", "12ab"})) << kind;
  }
}

TEST(FieldInput, TheLabelIsShownAsStored) {
  Value v;
  FieldInput input({"k", "<b>R&D</b>", "text", {}}, v.binding());
  EXPECT_EQ(input.title()->text(), "<b>R&D</b>");
  EXPECT_EQ(input.title()->textFormat(), Qt::PlainText);
}

} // namespace
