// The Remembered tab: imports, then checked lists, then documents, each
// forgotten by its own button.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include "SettingsFixture.h"
#include "app/shell/RememberedSettings.h"
#include "app/widgets/ActionButton.h"

using namespace bc;
using namespace bc::app;

namespace {

class RememberedSettingsTest : public test::SettingsWindowTest {
protected:
  void remember() {
    Store& s = *model.store();
    s.saveMapping("check:b.csv", {{"Qty", "qty"}});
    s.saveMapping("check:a.csv", {{"Qty", "qty"}});
    s.db->exec("INSERT INTO meta (key, value) VALUES ('doc:Voltmere', '{}')");
    s.saveMapping("stock.csv", {{"Name", "name"}});
  }
  std::vector<RememberedSettings::Item> shown(RememberedSettings* tab) {
    std::vector<RememberedSettings::Item> out;
    for (const auto& [item, button] : tab->rows()) out.push_back(item);
    return out;
  }
};

TEST_F(RememberedSettingsTest, ListsByKindAndForgets) {
  remember();
  auto* tab = show<RememberedSettings>("remembered");
  ASSERT_TRUE(tab);
  const std::vector<RememberedSettings::Item> expected{
      {"import", "stock.csv"}, {"check", "a.csv"}, {"check", "b.csv"}, {"doc", "Voltmere"}};
  EXPECT_EQ(shown(tab), expected);
  EXPECT_FALSE(tab->noneLabel()->isVisible());
  EXPECT_TRUE(tab->list()->isVisible());
  EXPECT_EQ(model.version(), 0) << "showing writes nothing";

  // Forgetting one row keeps the others' widgets.
  QLabel* docName = nullptr;
  for (QLabel* label : tab->list()->findChildren<QLabel*>())
    if (label->text() == "Voltmere") docName = label;
  ASSERT_TRUE(docName);
  QTest::mouseClick(tab->rows()[1].second, Qt::LeftButton);
  test::pump();
  EXPECT_EQ(model.version(), 1);
  EXPECT_EQ(shown(tab), (std::vector<RememberedSettings::Item>{expected[0], expected[2], expected[3]}));
  EXPECT_FALSE(model.store()->savedMapping("check:a.csv"));
  EXPECT_TRUE(tab->list()->findChildren<QLabel*>().contains(docName));

  for (int i = 0; i < 3; ++i) {
    QTest::mouseClick(tab->rows()[0].second, Qt::LeftButton);
    test::pump();
  }
  EXPECT_TRUE(tab->rows().empty());
  EXPECT_TRUE(tab->noneLabel()->isVisible());
  EXPECT_FALSE(tab->list()->isVisible()) << "no empty list under the note";
  auto left = model.store()->remembered();
  EXPECT_TRUE(left["import"].empty() && left["check"].empty() && left["doc"].empty());
}

TEST_F(RememberedSettingsTest, NothingRemembered) {
  auto* tab = show<RememberedSettings>("remembered");
  EXPECT_TRUE(tab->rows().empty());
  EXPECT_TRUE(tab->noneLabel()->isVisible());
  EXPECT_FALSE(tab->list()->isVisible()) << "no empty list under the note";
}

} // namespace
