#pragma once
// Sheets: the window-modal dialogs in which a screen adds or edits one row.
// A sheet is opened for an optional row id (none: a new row), reads its row
// once, saves in one Model::attempt and closes. Return in a sheet neither
// saves nor closes it; a sheet whose fields should act on Return connects
// their returnPressed itself. Escape closes it without saving.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>

namespace bc::app {

class Sheet : public QDialog {
  Q_OBJECT

public:
  explicit Sheet(QWidget* parent = nullptr);

protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Presents one screen's sheet: present(id) closes a sheet still open and
// opens a new one made for id, window-modal on the screen's window and
// without blocking; the sheet is deleted when it closes.
class SheetHost : public QObject {
  Q_OBJECT

public:
  using Make = std::function<Sheet*(std::optional<int64_t> id, QWidget* parent)>;
  SheetHost(QWidget* owner, Make make);
  ~SheetHost() override;

  void present(std::optional<int64_t> id = std::nullopt);
  // The sheet shown now, or null.
  Sheet* sheet() const { return sheet_.data(); }
  bool isOpen() const { return !sheet_.isNull(); }
  // The row id the open sheet was made for.
  std::optional<int64_t> id() const { return id_; }
  // Closes the open sheet, if any, without saving.
  void close();

Q_SIGNALS:
  // The sheet closed, saved or not.
  void closed();

private:
  QWidget* owner_;
  Make make_;
  QPointer<Sheet> sheet_;
  std::optional<int64_t> id_;
};

} // namespace bc::app
