#pragma once
// The text field of a typed quantity: right-aligned, a little wider than
// its longest usual number, read with the engine's quantity reader (which
// takes "1,5", "~5" and "about 5").

#include <QLineEdit>
#include <optional>
#include <string_view>

namespace bc::app {

// A typed number as the engine's quantity reader reads it: nothing typed (an
// empty or blank text), a text that is not a number, or a value with its
// "about" flag ("~5", "about 5"). What each outcome means is the field's
// own rule: a count reports a text that is not a number, a minimum takes it
// as no value, an amount to take ignores it.
struct TypedNumber {
  enum class Kind { empty, notANumber, value };
  Kind kind = Kind::empty;
  double value = 0;   // when kind is value
  bool about = false; // when kind is value: typed as approximate
  bool operator==(const TypedNumber&) const = default;

  // The value; absent for an empty text and for one that is not a number.
  std::optional<double> number() const { return kind == Kind::value ? std::optional<double>(value) : std::nullopt; }
};

TypedNumber readTyped(std::string_view text);
TypedNumber readTyped(const QString& text);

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
