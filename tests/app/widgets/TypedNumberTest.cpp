// The typed-number reader the screens share: its three outcomes, and the
// quantity field that reads through it.
#include <gtest/gtest.h>

#include "app/widgets/QuantityEdit.h"

using namespace bc::app;

namespace {

TEST(TypedNumber, TellsNothingTypedFromNotANumberFromAValueWithItsAboutFlag) {
  using K = TypedNumber::Kind;
  struct Case {
    const char* typed;
    TypedNumber read;
    std::optional<QuantityEdit::Reading> field;  // the quantity field with that text
  } cases[] = {
      {"", {K::empty}, QuantityEdit::Reading{}},
      {" \t ", {K::empty}, QuantityEdit::Reading{}},
      {"12", {K::value, 12, false}, QuantityEdit::Reading{12, false}},
      {" 0 ", {K::value, 0, false}, QuantityEdit::Reading{0, false}},
      {"-3", {K::notANumber}, std::nullopt},  // no sign: a quantity is not negative
      {"1,5", {K::value, 1.5, false}, QuantityEdit::Reading{1.5, false}},
      {"1,234", {K::value, 1234, false}, QuantityEdit::Reading{1234, false}},
      {"~12", {K::value, 12, true}, QuantityEdit::Reading{12, true}},
      {"about 5", {K::value, 5, true}, QuantityEdit::Reading{5, true}},
      {"~", {K::notANumber}, std::nullopt},
      {"12 pcs", {K::notANumber}, std::nullopt},
      {"abc", {K::notANumber}, std::nullopt},
      {"1e999", {K::notANumber}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const TypedNumber read = readTyped(QString::fromUtf8(c.typed));
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(read.number(), c.read.kind == K::value ? std::optional<double>(c.read.value) : std::nullopt);
    QuantityEdit field;
    field.setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(field.reading(), c.field);
  }
}

} // namespace
