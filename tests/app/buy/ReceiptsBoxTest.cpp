// The receipts box: its rows, attaching several files (each its own change,
// unreadable ones skipped), opening a receipt from a folder of the user's
// own through the opener, and removing one.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <filesystem>
#include <sys/stat.h>

#include "app/buy/ReceiptsBox.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/Opener.h"
#include "app/widgets/Ui.h"
#include "buy/BuyTest.h"
#include "kit/buy/Receive.h"

using namespace bc;
using namespace bc::app;
namespace fs = std::filesystem;

namespace {

class ReceiptsBoxTest : public test::BuyTest {
protected:
  int64_t orderID = order(vendor("Voltmere"), "A");
  // The runtime folder of the user: the box's own goes inside it.
  std::string runtime = scratch.path("run");
  test::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime};
  test::ScopedEnv cacheEnv{"XDG_CACHE_HOME", scratch.path("cache")};
  ReceiptsBox box{model};
  FilePanels::Fake panels;
  Opener::Fake opened;

  void SetUp() override {
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    box.setOrder(orderID);
    // About as wide as in the order sheet: a name that does not fit is
    // shortened, not the box widened.
    box.resize(600, 200);
    box.show();
    test::pump();
  }
  // A receipt attached as a change, so the box shows it after a pump.
  int64_t attach(const std::string& name, const std::string& bytes) {
    int64_t id = 0;
    model.attempt([&] { id = Receive::attach(*store, orderID, name, Bytes(bytes.begin(), bytes.end())); });
    return id;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& r : Receive::receipts(*store, orderID)) out.push_back(r.name);
    return out;
  }
  void clickOpen(int64_t receipt) {
    test::pump();
    auto* cells = box.rows()->cells(receipt);
    ASSERT_TRUE(cells);
    QTest::mouseClick(cells->open, Qt::LeftButton);
  }
  std::string folder(const std::string& base) { return base + "/Brindlecove receipts"; }
};

TEST_F(ReceiptsBoxTest, ListsNamesAndKindsAndSaysWhenThereAreNone) {
  EXPECT_FALSE(box.rows()->emptyLabel()->isHidden());
  EXPECT_EQ(box.rows()->emptyLabel()->text(), Ui::word("receipts_empty"));
  EXPECT_TRUE(box.addButton()->isEnabled());
  const int64_t pdf = attach("Invoice.PDF", "%PDF");
  const int64_t mail = attach("Order mail.eml", "From:");
  test::pump();
  EXPECT_TRUE(box.rows()->emptyLabel()->isHidden());
  EXPECT_EQ(box.rows()->cells(pdf)->name->text(), "Invoice.PDF");
  EXPECT_EQ(box.rows()->cells(pdf)->kind->text(), Ui::word({"receipt_kinds", "pdf"}));
  EXPECT_EQ(box.rows()->cells(mail)->kind->text(), Ui::word({"receipt_kinds", "email"}));
  EXPECT_EQ(box.rows()->cells(mail)->open->text(), Ui::word("receipt_open"));

  box.setOrder(std::nullopt);
  EXPECT_FALSE(box.addButton()->isEnabled());
  EXPECT_EQ(box.rows()->rowCount(), 0);
}

TEST_F(ReceiptsBoxTest, AttachingThreeFilesWithTheSecondUnreadableAttachesTheOthers) {
  test::writeFile(scratch.path("in/invoice.pdf"), "%PDF-1.4");
  test::writeFile(scratch.path("in/photo.jpg"), std::string("\xFF\xD8\xFF\xD9", 4));
  panels.lists = {QStringList{QString::fromStdString(scratch.path("in/invoice.pdf")),
                              QString::fromStdString(scratch.path("in/missing.pdf")),
                              QString::fromStdString(scratch.path("in/photo.jpg"))}};
  const size_t before = history();
  const int64_t version = model.version();
  QTest::mouseClick(box.addButton(), Qt::LeftButton);
  ASSERT_EQ(panels.asked.size(), 1u);
  EXPECT_EQ(panels.asked[0].kind, FilePanels::Kind::openFiles);
  EXPECT_TRUE(panels.asked[0].filters.isEmpty()) << "any kind of file";
  EXPECT_EQ(names(), (std::vector<std::string>{"invoice.pdf", "photo.jpg"}));
  EXPECT_EQ(historySince(before), (std::vector<std::string>{"add receipts", "add receipts"}));
  EXPECT_EQ(model.version(), version + 2) << "each file its own change";
  const auto rows = Receive::receipts(*store, orderID);
  const Bytes photo = Receive::receiptData(*store, rows[1].id);
  EXPECT_EQ(std::string(photo.begin(), photo.end()), std::string("\xFF\xD8\xFF\xD9", 4));
  EXPECT_FALSE(model.problem()) << "an unreadable file is skipped without a word";

  QTest::mouseClick(box.addButton(), Qt::LeftButton); // cancelled
  EXPECT_EQ(names().size(), 2u);
}

TEST_F(ReceiptsBoxTest, OpeningWritesIntoAPrivateFolderAndHandsTheFileToTheOpener) {
  const int64_t slash = attach("Invoice 7/2025.pdf", "first");
  clickOpen(slash);
  const std::string file = folder(runtime) + "/Invoice 7-2025.pdf";
  ASSERT_EQ(opened.opened, (std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(file))}));
  EXPECT_EQ(test::readFile(file), "first");
  EXPECT_EQ(test::mode(folder(runtime)), 0700u);

  // A second receipt of the same safe name replaces the first copy, and an
  // empty one is written empty and still opened.
  const int64_t same = attach("Invoice 7:2025.pdf", "second");
  clickOpen(same);
  EXPECT_EQ(test::readFile(file), "second");
  const int64_t empty = attach("empty.txt", "");
  clickOpen(empty);
  EXPECT_EQ(opened.opened.size(), 3u);
  EXPECT_TRUE(fs::is_regular_file(folder(runtime) + "/empty.txt"));
  EXPECT_EQ(fs::file_size(folder(runtime) + "/empty.txt"), 0u);
  EXPECT_FALSE(model.problem());
}

TEST_F(ReceiptsBoxTest, APlantedLinkIsReplacedNeverWrittenThrough) {
  const std::string victim = scratch.path("victim.txt");
  test::writeFile(victim, "keep");
  fs::create_directories(folder(runtime));
  fs::create_symlink(victim, folder(runtime) + "/invoice.pdf");
  clickOpen(attach("invoice.pdf", "receipt"));
  EXPECT_EQ(test::readFile(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(folder(runtime) + "/invoice.pdf"));
  EXPECT_EQ(test::readFile(folder(runtime) + "/invoice.pdf"), "receipt");
}

TEST_F(ReceiptsBoxTest, TheFolderIsTheUsersOwnOrNone) {
  // A runtime folder others may write into is passed over for the cache.
  fs::permissions(runtime, fs::perms::all, fs::perm_options::replace);
  EXPECT_EQ(ReceiptsBox::openFolder(), folder(scratch.path("cache")));
  EXPECT_EQ(test::mode(folder(scratch.path("cache"))), 0700u);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);

  // Its own folder made wide open is closed again.
  fs::create_directories(folder(runtime));
  fs::permissions(folder(runtime), fs::perms::all, fs::perm_options::replace);
  EXPECT_EQ(ReceiptsBox::openFolder(), folder(runtime));
  EXPECT_EQ(test::mode(folder(runtime)), 0700u);

  // A link in the folder's place is not followed: nothing opens.
  fs::remove_all(folder(runtime));
  fs::create_directories(scratch.path("elsewhere"));
  fs::create_directory_symlink(scratch.path("elsewhere"), folder(runtime));
  EXPECT_EQ(ReceiptsBox::openFolder(), std::nullopt);
  clickOpen(attach("invoice.pdf", "receipt"));
  EXPECT_TRUE(opened.opened.empty());
  EXPECT_TRUE(fs::is_empty(scratch.path("elsewhere")));
  EXPECT_FALSE(model.problem());
}

TEST_F(ReceiptsBoxTest, RemovingMarksTheReceiptGoneAndKeepsItsBytes) {
  const int64_t r = attach("invoice.pdf", "%PDF");
  test::pump();
  const size_t before = history();
  QTest::mouseClick(box.rows()->cells(r)->remove, Qt::LeftButton);
  EXPECT_EQ(historySince(before), (std::vector<std::string>{"gone receipts"}));
  test::pump();
  EXPECT_EQ(box.rows()->rowCount(), 0);
  EXPECT_FALSE(box.rows()->emptyLabel()->isHidden());
  const Bytes kept = Receive::receiptData(*store, r);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "%PDF");
}

} // namespace
