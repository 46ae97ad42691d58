/*
 * Sorts typed text into a number, nothing or not a number; the field's readers build on that
 * split, and setQuantity writes the notation back.
 */
#include "app/widgets/QuantityEdit.h"

#include <cmath>

#include "kit/base/Table.h"
#include "kit/base/Words.h"

namespace bc::app {

TypedNumber readTyped(std::string_view text) {
  try {
    const auto [value, about] = Table::readNumber(text);
    // No value without an exception leaves kind at its default, empty, which keeps this case apart
    // from NotANumber.
    if (!value) return {};
    return {TypedNumber::Kind::value, *value, about};
  } catch (const Table::NotANumber&) {
    return {TypedNumber::Kind::notANumber};
  }
}

TypedNumber readTyped(const QString& text) { return readTyped(text.toStdString()); }

QuantityEdit::QuantityEdit(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignRight | Qt::AlignVCenter); }

std::optional<QuantityEdit::Reading> QuantityEdit::reading() const {
  const TypedNumber typed = readTyped(text());
  if (typed.kind == TypedNumber::Kind::notANumber) return std::nullopt;
  return Reading{typed.number(), typed.about};
}

std::optional<double> QuantityEdit::positive() const {
  auto r = reading();
  // NaN <= 0 is false, so without the isfinite test NaN would pass as positive, as would infinity.
  if (!r || !r->qty || !std::isfinite(*r->qty) || *r->qty <= 0) return std::nullopt;
  return r->qty;
}

void QuantityEdit::setQuantity(std::optional<double> qty, bool about) {
  if (!qty) {
    setText(QString());
    return;
  }
  setText(QString::fromStdString((about ? "~" : "") + Words::number(*qty)));
}

QSize QuantityEdit::sizeHint() const {
  QSize size = QLineEdit::sizeHint();
  // Measured in the field's current font, so a larger font asks for more width; the height stays
  // QLineEdit's.
  size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("~00000.000")) + 16);
  return size;
}

} // namespace bc::app
