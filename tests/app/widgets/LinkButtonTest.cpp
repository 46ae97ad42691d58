// The link control: which texts are web addresses as written, hidden
// without one, and one page opened per click or double click.
#include <gtest/gtest.h>

#include <QTest>

#include "app/widgets/LinkButton.h"
#include "app/widgets/Opener.h"

using namespace bc::app;

namespace {

TEST(LinkButton, AddressesAsWritten) {
  struct Case {
    const char* text;
    bool web;
  } cases[] = {
      {"https://shop.example/s?q=10k", true}, {"http://shop.example", true}, {"HTTPS://shop.example", true},
      {"shop.example", false},                {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
      {"ftp://shop.example", false},          {"https://", false},           {"http:shop", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const auto url = LinkButton::asWritten(c.text);
    EXPECT_EQ(url.has_value(), c.web) << c.text;
    EXPECT_EQ(Opener::isWebAddress(QUrl(QString::fromUtf8(c.text))), c.web) << c.text;
  }
}

TEST(LinkButton, HiddenWithoutAnAddressAndOpensOncePerDoubleClick) {
  QWidget window;
  auto* link = new LinkButton(&window);
  window.show();
  EXPECT_TRUE(link->isHidden());
  link->setLink("Track", QUrl("file:///etc/passwd"));
  EXPECT_TRUE(link->isHidden()) << "not a web address";
  EXPECT_FALSE(link->address());
  link->setLink("Track", QUrl("https://carrier.example/t?n=1"));
  ASSERT_FALSE(link->isHidden());
  EXPECT_EQ(link->text(), "Track");

  Opener::Fake opened;
  QTest::mouseClick(link, Qt::LeftButton);
  QTest::mouseDClick(link, Qt::LeftButton);
  EXPECT_EQ(opened.opened, (std::vector<QUrl>{QUrl("https://carrier.example/t?n=1")}));
  EXPECT_FALSE(Opener::openAddress(QUrl("file:///etc/passwd")));
  EXPECT_EQ(opened.opened.size(), 1u);
}

// One button draws the links of a whole list, its titles over and over:
// its sizes are always those of a button that only ever had the title it
// shows, in the font it has now.
TEST(LinkButton, SizesFollowTheTitleShownAndTheFont) {
  QWidget window;
  auto* link = new LinkButton(&window);
  window.show();
  const QString titles[] = {"Search Voltmere", "Visit kestrel.example", "Search Voltmere", "R&D", "AV Wa", "i",
                            "Visit kestrel.example"};
  auto compare = [&](const char* step) {
    for (const QString& title : titles) {
      SCOPED_TRACE(std::string(step) + ": " + title.toStdString());
      link->setLink(title, QUrl("https://shop.example"));
      LinkButton fresh;
      fresh.setFont(link->font());
      fresh.setLink(title, QUrl("https://shop.example"));
      EXPECT_EQ(link->sizeHint(), fresh.sizeHint());
      EXPECT_EQ(link->minimumSizeHint(), fresh.minimumSizeHint());
      link->resize(link->sizeHint());
      EXPECT_EQ(link->shownTitle(), title) << "whole at the width it asks for";
    }
  };
  compare("as made");
  QFont larger = link->font();
  larger.setPointSizeF(larger.pointSizeF() * 2);
  link->setFont(larger);
  compare("a larger font");
}

} // namespace
