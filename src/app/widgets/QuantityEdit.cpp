#include "app/widgets/QuantityEdit.h"

#include <cmath>

#include "kit/base/Table.h"
#include "kit/base/Words.h"

namespace bc::app {

QuantityEdit::QuantityEdit(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignRight | Qt::AlignVCenter); }

std::optional<QuantityEdit::Reading> QuantityEdit::reading() const {
  try {
    auto [qty, about] = Table::readNumber(text().toStdString());
    return Reading{qty, about};
  } catch (const Table::NotANumber&) {
    return std::nullopt;
  }
}

std::optional<double> QuantityEdit::positive() const {
  auto r = reading();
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
  size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("~00000.000")) + 16);
  return size;
}

} // namespace bc::app
