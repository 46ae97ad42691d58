#include "app/buy/ReceiptsBox.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/Opener.h"
#include "app/widgets/Refresher.h"
#include "app/widgets/Ui.h"
#include "kit/base/Files.h"
#include "kit/base/Table.h"

namespace bc::app {

using Ui::word;
namespace fs = std::filesystem;

namespace {

constexpr const char* folderName = "Brindlecove receipts";

// A folder that this user owns and no one else may write into, not a link.
bool isOwnFolder(const std::string& path, bool privateOnly) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  return !privateOnly || (st.st_mode & 077) == 0;
}

} // namespace

ReceiptsBox::ReceiptsBox(Model& model, QWidget* parent) : Section(model, QString(), parent) {
  auto* title = new QHBoxLayout;
  title->setContentsMargins(0, 0, 0, 0);
  title->addWidget(Ui::headline(word("receipts_title"), this));
  title->addStretch(1);
  add_ = ActionButton::acting(word("receipt_add"), this);
  add_->setEnabled(false);
  title->addWidget(add_);
  column()->addLayout(title);

  rows_ = new Rows(
      [](const ReceiptRow& r) { return r.id; },
      [this](const ReceiptRow& r, KeyedCells& row) {
        // A long file name is shortened where names differ least, so the
        // box keeps to the width of the sheet or screen it sits in.
        Cells c{row.add(ElidedLabel::inCell(Qt::ElideMiddle)), row.add(Ui::label({}, nullptr, Styles::Tone::secondary)),
                row.add(ActionButton::acting(word("receipt_open"))), row.add(ActionButton::acting(word("remove")))};
        c.name->setLeast(60);
        c.open->setSmall(true);
        c.remove->setSmall(true);
        const int64_t id = r.id;
        connect(c.open, &QPushButton::clicked, this, [this, id] {
          for (const ReceiptRow& receipt : listed_)
            if (receipt.id == id) open(receipt);
        });
        connect(c.remove, &QPushButton::clicked, this, [this, id] { remove(id); });
        return c;
      },
      [](const ReceiptRow& r, Cells& c) {
        c.name->setText(Ui::text(r.name));
        c.kind->setText(word({"receipt_kinds", r.kind}));
      },
      this);
  rows_->setEmptyText(word("receipts_empty"));
  rows_->setSpacing(12, 6);
  rows_->setStretchColumn(0);
  column()->addWidget(rows_);

  connect(add_, &QPushButton::clicked, this, &ReceiptsBox::attach);
}

void ReceiptsBox::setOrder(std::optional<int64_t> order) {
  if (order == order_) return;
  order_ = order;
  add_->setEnabled(order_.has_value());
  if (isVisible())
    refresher().now();
  else
    refresher().schedule();
}

void ReceiptsBox::refresh() {
  std::vector<ReceiptRow> rows;
  if (order_) {
    try {
      rows = Receive::receipts(*model().store(), *order_);
    } catch (...) {
      rows.clear(); // shown as no receipts
    }
  }
  rows_->setValues(rows);
  listed_ = std::move(rows);
}

void ReceiptsBox::attach() {
  if (!order_) return;
  const int64_t order = *order_;
  const auto paths = FilePanels::openFiles(this);
  if (!paths) return;
  for (const QString& path : *paths) {
    const auto bytes = Files::read(path.toStdString());
    if (!bytes) continue; // unreadable: skipped without a word
    const std::string name = QFileInfo(path).fileName().toStdString();
    const Bytes data(bytes->begin(), bytes->end());
    // Each file its own change: a failure is reported alone, the others stay.
    model().attempt([&] { Receive::attach(*model().store(), order, name, data); });
  }
}

void ReceiptsBox::open(const ReceiptRow& receipt) {
  const auto folder = openFolder();
  if (!folder) return;
  const fs::path file = fs::path(*folder) / Table::safeFileName(receipt.name);
  Bytes data;
  try {
    data = Receive::receiptData(*model().store(), receipt.id);
  } catch (...) {
    return;
  }
  try {
    // Written beside the name and renamed over it: whatever had the name (a
    // copy opened before, or a link) is replaced, never written through.
    Files::writeWhole(file, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  } catch (...) {
    return;
  }
  Opener::openFile(file.string());
}

void ReceiptsBox::remove(int64_t receipt) {
  model().attempt([&] { model().store()->markGone("receipts", receipt); });
}

std::optional<std::string> ReceiptsBox::openFolder() {
  // The runtime folder when it is the user's own, else the cache folder.
  std::string base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/' && isOwnFolder(runtime, true))
    base = runtime;
  else
    base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString();
  if (base.empty()) return std::nullopt;
  std::error_code ignored;
  fs::create_directories(base, ignored);

  const std::string folder = (fs::path(base) / folderName).string();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!isOwnFolder(folder, false)) return std::nullopt;
  if (!isOwnFolder(folder, true) && ::chmod(folder.c_str(), 0700) != 0) return std::nullopt;
  return folder;
}

} // namespace bc::app
