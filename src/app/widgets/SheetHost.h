#pragma once
// Presents a screen's sheets (see Sheet): present(id) opens the sheet made
// for a row id, present() the one for a new row.
//
//   sheets_ = new SheetHost(this, [this](std::optional<int64_t> id, QWidget* parent) -> Sheet* {
//     return new VendorSheet(model(), id, parent);
//   });
//   connect(table_, &QAbstractItemView::activated, ...  sheets_->present(id));

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/widgets/Sheet.h"

namespace bc::app {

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
