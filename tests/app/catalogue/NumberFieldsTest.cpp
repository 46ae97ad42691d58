// Number fields of the part sheet are right-aligned; a custom field of the
// kind "number" is a plain text field, read as no kind, and left-aligned.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/catalogue/FieldInput.h"
#include "app/catalogue/PartSheet.h"
#include "app/widgets/QuantityEdit.h"
#include "catalogue/CatalogueTest.h"

using namespace bc;
using namespace bc::app;

namespace {

class NumberFieldsTest : public test::CatalogueTest {};

TEST_F(NumberFieldsTest, ThePartSheetsNumbersAreRightAligned) {
  store->addField("volts", "Voltage", "number", {});
  PartSheet sheet(model, part("Capacitor"));
  QLineEdit* custom = nullptr;
  for (FieldInput* input : sheet.fieldInputs())
    if (input->field().key == "volts") custom = qobject_cast<QLineEdit*>(input->control());
  ASSERT_TRUE(custom);
  struct Case {
    const char* name;
    QLineEdit* field;
    Qt::Alignment along;
  } cases[] = {
      {"min", sheet.minField(), Qt::AlignRight},
      {"floor life", sheet.floorLifeField(), Qt::AlignRight},
      {"name", sheet.textField("name"), Qt::AlignLeft},
      {"custom number", custom, Qt::AlignLeft},
  };
  for (const auto& c : cases) EXPECT_EQ(c.field->alignment() & Qt::AlignHorizontal_Mask, c.along) << c.name;
}

} // namespace
