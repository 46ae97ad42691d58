// The id picker and the quantity field.
#include <gtest/gtest.h>


#include "AppTest.h"
#include "app/widgets/IdCombo.h"
#include "app/widgets/QuantityEdit.h"

using namespace bc::app;

namespace {

TEST(IdCombo, ShowsNoneUnlistedAndPickedValues) {
  IdCombo combo;
  std::vector<std::optional<int64_t>> picked;
  combo.onPicked([&](const std::optional<int64_t>& id) { picked.push_back(id); });
  combo.setEntries({{7, "Drawer 1"}, {9, "Drawer 2"}});
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(0), QString::fromUtf8("\u2014"));
  EXPECT_EQ(combo.currentIndex(), 0) << "no value: none";

  combo.setValue(9);
  EXPECT_EQ(combo.currentText(), "Drawer 2");
  combo.setValue(42);
  EXPECT_EQ(combo.currentIndex(), -1) << "a stored value it does not list shows as no entry";
  EXPECT_EQ(combo.value(), 42) << "and is kept";
  combo.setEntries({{42, "Shelf"}, {7, "Drawer 1"}});
  EXPECT_EQ(combo.currentText(), "Shelf") << "listed again after a refresh";
  EXPECT_TRUE(picked.empty()) << "what the program sets is no choice of the user";

  Q_EMIT combo.activated(2);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0], 7);
  Q_EMIT combo.activated(0);
  EXPECT_EQ(picked.back(), std::nullopt);
  EXPECT_EQ(combo.value(), std::nullopt);
}

TEST(IdCombo, WithoutNone) {
  KeyCombo combo(false);
  combo.setEntries({{"avery-6467", "Avery 6467"}, {"own-1", "Drawer labels"}});
  EXPECT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.currentIndex(), -1);
  combo.setValue(std::string("own-1"));
  EXPECT_EQ(combo.currentText(), "Drawer labels");
}

TEST(QuantityEdit, ReadsTypedQuantities) {
  QuantityEdit field;
  struct Case {
    const char* text;
    std::optional<QuantityEdit::Reading> reading;
    std::optional<double> positive;
  } cases[] = {
      {"", QuantityEdit::Reading{std::nullopt, false}, std::nullopt},
      {"12", QuantityEdit::Reading{12.0, false}, 12.0},
      {"1,5", QuantityEdit::Reading{1.5, false}, 1.5},
      {"~40", QuantityEdit::Reading{40.0, true}, 40.0},
      {"0", QuantityEdit::Reading{0.0, false}, std::nullopt},
      {"-2", std::nullopt, std::nullopt}, // the reader takes no sign
      {"ten", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    field.setText(c.text);
    EXPECT_EQ(field.reading(), c.reading) << c.text;
    EXPECT_EQ(field.positive(), c.positive) << c.text;
  }
  field.setQuantity(2.5, true);
  EXPECT_EQ(field.text(), "~2.5");
  EXPECT_EQ(field.reading(), (QuantityEdit::Reading{2.5, true}));
  field.setQuantity(std::nullopt);
  EXPECT_EQ(field.text(), "");
}

} // namespace
