#pragma once
// The text field of a typed quantity: right-aligned, a little wider than
// its longest usual number, read with the engine's quantity reader (which
// takes "1,5", "~5" and "about 5").

#include <QLineEdit>
#include <optional>

namespace bc::app {

class QuantityEdit : public QLineEdit {
  Q_OBJECT

public:
  explicit QuantityEdit(QWidget* parent = nullptr);

  struct Reading {
    std::optional<double> qty; // absent for an empty field
    bool about = false;        // typed as approximate
    bool operator==(const Reading&) const = default;
  };
  // What the field says, or absent when its text is not a quantity.
  std::optional<Reading> reading() const;
  // A positive amount (to take, move, add): the number when it reads and is
  // above 0, else absent.
  std::optional<double> positive() const;
  // Shows a stored quantity as it would be typed: "" for none, "~" before an
  // approximate one.
  void setQuantity(std::optional<double> qty, bool about = false);

  QSize sizeHint() const override;
};

} // namespace bc::app
