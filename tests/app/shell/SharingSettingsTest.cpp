// The Sharing tab: the key written on first sight, the addresses text, the
// join fields prefilled from the last host and enabled only when filled.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "SettingsFixture.h"
#include "app/shell/SharingSettings.h"
#include "app/widgets/ActionButton.h"
#include "kit/base/Number.h"
#include "kit/base/Words.h"
#include "kit/share/Share.h"

using namespace bc;
using namespace bc::app;
namespace fs = std::filesystem;

namespace {

// Drives the sharing tab with clicks and typed text, and compares what the widgets show with the
// record UISettings saves and with the model's sharing and joined state. Showing the tab is itself
// a step that reads and writes settings, so a test that needs a given key, port or last host saves
// it first and calls show afterwards. Most changes are followed by test::pump() before the tab is
// checked. The last test needs no window and checks the address text alone.
class SharingSettingsTest : public test::SettingsWindowTest {};

TEST_F(SharingSettingsTest, ShowingItTheFirstTimeWritesAShareRecord) {
  ASSERT_FALSE(fs::exists(UISettings::file()));
  auto* tab = show<SharingSettings>("sharing");
  ASSERT_TRUE(tab);
  const auto share = UISettings::load().share;
  ASSERT_TRUE(share);
  EXPECT_FALSE(share->on);
  EXPECT_EQ(share->port, 7341);
  // 19 is the length of four groups of four characters with three dashes between them (16 + 3),
  // the shape of the keys typed in the tests below.
  EXPECT_EQ(share->key.size(), 19u);
  EXPECT_EQ(tab->keyLabel()->text().toStdString(), share->key);
  EXPECT_FALSE(tab->shareBox()->isChecked());
  EXPECT_TRUE(tab->joinFields()->isVisible());
  EXPECT_FALSE(tab->joinedRow()->isVisible());

  // Shown again: the same key.
  window.showTab("general");
  window.showTab("sharing");
  // The whole record is compared, not just the key, so a second showing may not change the port or
  // the on flag either.
  EXPECT_EQ(UISettings::load().share, share);
}

TEST_F(SharingSettingsTest, JoinNeedsAnAddressAndAKey) {
  auto* tab = show<SharingSettings>("sharing");
  struct Case {
    const char* address;
    const char* key;
    bool enabled;
  } cases[] = {{"", "", false}, {"192.168.1.20", "", false}, {"", "ABCD", false},
               {"  ", "ABCD", false}, {"192.168.1.20", " \t", false}, {" 192.168.1.20 ", "ABCD", true}};
  for (const auto& c : cases) {
    tab->addressField()->setText(c.address);
    tab->joinKeyField()->setText(c.key);
    EXPECT_EQ(tab->joinButton()->isEnabled(), c.enabled) << c.address << "|" << c.key;
  }
}

TEST_F(SharingSettingsTest, TheLastHostFillsOnlyEmptyFields) {
  UISettings settings;
  settings.join = JoinSettings{"workshop-pc", "WXYZ-2345-6789-ABCD"};
  // Saved before the tab is shown, because the fields are filled from the stored host at that
  // moment.
  settings.save();
  auto* tab = show<SharingSettings>("sharing");
  EXPECT_EQ(tab->addressField()->text(), "workshop-pc");
  EXPECT_EQ(tab->joinKeyField()->text(), "WXYZ-2345-6789-ABCD");

  tab->addressField()->setText("typed-host");
  // One field holds new text and the other is empty, so a single return to the tab checks both
  // halves of the rule.
  tab->joinKeyField()->clear();
  window.showTab("general");
  window.showTab("sharing");
  EXPECT_EQ(tab->addressField()->text(), "typed-host") << "typed text is kept";
  EXPECT_EQ(tab->joinKeyField()->text(), "WXYZ-2345-6789-ABCD") << "an emptied field is filled again";
}

TEST_F(SharingSettingsTest, TheCheckBoxSharesAndJoiningReplacesTheFields) {
  // One free port serves both parts of the test: first this model shares on it, later the host
  // does.
  const int64_t port = test::freePort();
  UISettings settings;
  settings.share = ShareSettings{false, "ABCD-EFGH-JKLM-NPQR", port};
  settings.save();
  auto* tab = show<SharingSettings>("sharing");
  const auto addresses = Share::addresses();
  // The addresses depend on the machine the test runs on, so either text is accepted, each for its
  // own case.
  if (addresses.empty())
    EXPECT_EQ(tab->addressesLabel()->text().toStdString(), Words::t("share_no_address"));
  else
    EXPECT_EQ(tab->addressesLabel()->text().toStdString(),
              Words::t("share_join_with", {{"address", SharingSettings::addressesText(addresses, port)}}));

  tab->shareBox()->click();
  test::pump();
  EXPECT_TRUE(model.sharingOn());
  EXPECT_TRUE(tab->shareBox()->isChecked());
  EXPECT_TRUE(UISettings::load().share->on);
  tab->shareBox()->click();
  test::pump();
  EXPECT_FALSE(model.sharingOn());
  EXPECT_FALSE(UISettings::load().share->on);

  // Another machine shares its store; this one joins it.
  const std::string hostPath = makeStore("Host.brindlecove", "Host Works");
  Model host(Store::open(hostPath, "ann"), hostPath);
  // The host is reached below with the port and key saved at the top. This model must have stopped
  // sharing by now, or the port would still be taken.
  host.startSharing();
  ASSERT_TRUE(host.sharingOn());
  tab->addressField()->setText(QString::fromStdString("127.0.0.1:" + Number::integer(port)));
  tab->joinKeyField()->setText("ABCD-EFGH-JKLM-NPQR");
  QTest::mouseClick(tab->joinButton(), Qt::LeftButton);
  test::pump();
  ASSERT_TRUE(model.joined());
  EXPECT_FALSE(tab->joinFields()->isVisible());
  EXPECT_TRUE(tab->joinedRow()->isVisible());
  EXPECT_EQ(tab->joinedLabel()->text().toStdString(),
            Words::t("join_joined", {{"company", "Host Works"}, {"address", *model.joined()}}));
  // Sharing cannot be switched on while joined to another machine; leaving gives the box back.
  EXPECT_FALSE(tab->shareBox()->isEnabled());

  QTest::mouseClick(tab->leaveButton(), Qt::LeftButton);
  test::pump();
  EXPECT_FALSE(model.joined());
  EXPECT_TRUE(tab->joinFields()->isVisible());
  EXPECT_EQ(tab->joinKeyField()->text(), "ABCD-EFGH-JKLM-NPQR") << "the typed fields come back";
  EXPECT_TRUE(tab->shareBox()->isEnabled());
}

TEST_F(SharingSettingsTest, AFailedJoinKeepsTheFields) {
  auto* tab = show<SharingSettings>("sharing");
  // The port was just found free, so nothing is expected to answer there and the join fails on
  // this machine without needing a network.
  const std::string nowhere = "127.0.0.1:" + Number::integer(test::freePort());
  tab->addressField()->setText(QString::fromStdString(nowhere));
  tab->joinKeyField()->setText("ABCD-EFGH-JKLM-NPQR");
  QTest::mouseClick(tab->joinButton(), Qt::LeftButton);
  test::pump();
  EXPECT_EQ(model.problem(), Words::t("share_cannot_reach", {{"address", nowhere}}));
  EXPECT_TRUE(tab->joinFields()->isVisible());
  EXPECT_EQ(tab->addressField()->text().toStdString(), nowhere);
}

TEST_F(SharingSettingsTest, ANewKeyIsShownAtOnce) {
  auto* tab = show<SharingSettings>("sharing");
  const QString before = tab->keyLabel()->text();
  QTest::mouseClick(tab->newKeyButton(), Qt::LeftButton);
  test::pump();
  EXPECT_NE(tab->keyLabel()->text(), before);
  // The label alone could change without a save, so the new key is also compared with the stored
  // record.
  EXPECT_EQ(tab->keyLabel()->text().toStdString(), UISettings::load().share->key);
}

// Each address gets the port, and " or " stands only between two of them. An empty list gives an
// empty text, not a lone port.
TEST(SharingSettingsText, Addresses) {
  EXPECT_EQ(SharingSettings::addressesText({"192.168.1.20", "10.0.0.5"}, 7341),
            "192.168.1.20:7341 or 10.0.0.5:7341");
  EXPECT_EQ(SharingSettings::addressesText({"192.168.1.20"}, 8000), "192.168.1.20:8000");
  EXPECT_EQ(SharingSettings::addressesText({}, 7341), "");
}

} // namespace
