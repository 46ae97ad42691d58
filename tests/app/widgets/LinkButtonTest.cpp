// The link control: which texts are web addresses as written, hidden
// without one, one page opened per click or double click, and the focus
// mark it shows when the keyboard reaches it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include "app/shell/Appearance.h"
#include "app/widgets/LinkButton.h"
#include "app/widgets/Opener.h"
#include "kit/store/Settings.h"

using namespace bc;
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

// Tabbed to, a link shows a focus mark as a focused button does, in light
// and dark, its title whole or shortened, and none once the focus has gone.
TEST(LinkButton, ShowsTheFocusMarkOfAButtonWhenTabbedTo) {
  const QPalette saved = QApplication::palette();
  Appearance::captureSystem();
  for (const char* appearance : {"light", "dark"})
    for (bool shortened : {false, true}) {
      SCOPED_TRACE(std::string(appearance) + (shortened ? ", shortened" : ", whole"));
      Appearance::apply(Style(std::string("single"), std::string("#3D6FB6"), std::nullopt, std::nullopt, appearance));
      QWidget window;
      auto* row = new QHBoxLayout(&window);
      auto* button = new QPushButton(QStringLiteral("Button"), &window);
      auto* link = new LinkButton(&window);
      link->setLink(QStringLiteral("Track the parcel"), QUrl("https://carrier.example/t?n=1"));
      if (shortened) link->setFixedWidth(link->minimumSizeHint().width() + 10);
      row->addWidget(button);
      row->addWidget(link);
      window.show();
      QApplication::setActiveWindow(&window);
      ASSERT_EQ(link->shownTitle() != QStringLiteral("Track the parcel"), shortened);
      button->setFocus(Qt::MouseFocusReason);
      const QImage resting = link->grab().toImage();
      QTest::keyClick(button, Qt::Key_Tab);
      ASSERT_TRUE(link->hasFocus());
      EXPECT_TRUE(link->grab().toImage() != resting) << "a focus mark";
      const QImage buttonResting = button->grab().toImage();
      QTest::keyClick(link, Qt::Key_Backtab);
      ASSERT_TRUE(button->hasFocus());
      EXPECT_TRUE(button->grab().toImage() != buttonResting) << "a button's mark, the same way";
      EXPECT_TRUE(link->grab().toImage() == resting) << "no mark once the focus has gone";
    }
  QApplication::setPalette(saved);
}

} // namespace
