#pragma once
// The supplier-document box of the receiving screen: the user pastes a
// vendor's document (an order acknowledgement, an order e-mail, an invoice
// or a table) or chooses a text file or a PDF; the box reads it, says what
// it took it for, lets the user give a table's columns their roles, matches
// every document line to a part and to a line of the order, and fills the
// screen's arrived quantities from it (and, when asked, the order lines'
// prices per pack). A table's roles and its quantity unit are remembered per
// vendor in the store. The box never puts anything away.
//
// The screen owns the arrived texts: the box hands each filled one to the
// callback given at construction. What the box read lasts until the order
// changes; the pasted text, the roles, the unit and the prices choice last
// as long as the box.

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/KeyedRows.h"
#include "app/widgets/Sheet.h"
#include "kit/buy/Docs.h"

class QButtonGroup;
class QCheckBox;
class QLabel;

namespace bc::app {

class ActionButton;
class ColumnMapping;
class ElidedLabel;
class PasteBox;

class DocBox : public Section {
  Q_OBJECT

public:
  // Called inside the fill's store operation with an order line and the
  // arrived text the document gives for it.
  using Arrived = std::function<void(int64_t line, const std::string& text)>;

  DocBox(Model& model, Arrived arrived, QWidget* parent = nullptr);

  // The order the document is read against. Another order empties what was
  // read (the table's rows, the recognised lines, the message) and sets the
  // kind back to "table".
  void setOrder(std::optional<int64_t> order);
  std::optional<int64_t> order() const { return order_; }

  // The document's text, as pasted or loaded.
  std::string text() const;
  void setText(const std::string& text);

  // Reads the text against the order: its kind, its lines or its table
  // rows with the roles guessed, then those remembered for the vendor.
  // Does nothing without an order. A text longer than any real document
  // (Docs::largestText) is not read: the box says so and shows nothing read.
  void read();
  // An open panel for one text or table file, then read; a file too large
  // to read says so and leaves the pasted text alone.
  void chooseFile();
  // An open panel for one PDF, its text taken and read; a PDF without text,
  // or too large to read, says so and leaves the pasted text alone.
  void choosePdf();
  // Fills the arrived texts (and prices) from the matches shown, and
  // remembers the roles and unit for the vendor, as one change.
  void fill();

  // The arrived text of a filled quantity: rounded to 3 decimals, halves
  // away from zero.
  static std::string arrivedText(double quantity);

  const std::string& kind() const { return kind_; }
  const std::vector<std::vector<std::string>>& rows() const { return rows_; }
  const std::map<std::string, std::string>& mapping() const { return mapping_; }
  const std::string& qtyIn() const { return qtyIn_; }
  bool takePrices() const { return takePrices_; }
  const std::optional<QString>& message() const { return message_; }
  // The matches the grid shows and the fill uses.
  const std::vector<DocMatch>& matches() const { return matches_; }

  PasteBox* paste() const { return paste_; }
  ActionButton* chooseButton() const { return choose_; }
  ActionButton* pdfButton() const { return choosePdf_; }
  ActionButton* readButton() const { return read_; }
  QLabel* kindLabel() const { return kindLabel_; }
  QWidget* results() const { return results_; }
  ColumnMapping* columns() const { return columns_; }
  QWidget* unitPicker() const { return unitPicker_; }
  ActionButton* unitButton(const std::string& unit) const;
  QCheckBox* pricesToggle() const { return prices_; }
  ActionButton* fillButton() const { return fill_; }
  QLabel* messageLabel() const { return messageLabel_; }

  struct MatchCells {
    ElidedLabel* line; // long descriptions end in "…" rather than widen the screen
    QLabel* qty;
    ElidedLabel* match;
    QLabel* how;
  };
  // A match with its place in the list: lines of one document may share a
  // row number, and each is shown.
  struct Numbered {
    size_t at;
    DocMatch match;
  };
  KeyedRows<Numbered, MatchCells, size_t>* grid() const { return grid_; }

protected:
  void refresh() override;

private:
  // The matches again from what was read, and everything that shows them.
  void match();
  void showResults();
  void setMessage(std::optional<QString> message);

  Arrived arrived_;
  std::optional<int64_t> order_;
  std::vector<std::vector<std::string>> rows_;
  std::map<std::string, std::string> mapping_;
  std::string qtyIn_ = "pieces";
  bool takePrices_ = true;
  std::optional<QString> message_;
  std::string kind_ = "table";
  std::vector<DocLine> lines_;
  std::vector<DocMatch> matches_;

  PasteBox* paste_;
  ActionButton* choose_;
  ActionButton* choosePdf_;
  ActionButton* read_;
  QLabel* kindLabel_;
  QWidget* results_;
  ColumnMapping* columns_;
  QWidget* unitPicker_;
  QButtonGroup* units_;
  KeyedRows<Numbered, MatchCells, size_t>* grid_;
  QCheckBox* prices_;
  ActionButton* fill_;
  QLabel* messageLabel_;
};

} // namespace bc::app
