// Links from store text open only as web addresses.
#include <gtest/gtest.h>

#include "app/widgets/Opener.h"

using namespace bc::app;

namespace {

// Checks which texts Opener turns into a web address and which calls get as far as opening
// something. webAddress() gives the address to open or nothing, and openLink() and openFile()
// report by their result whether they opened one. Opener::Fake records what would be opened, so it
// has to be alive before the calls.
TEST(Opener, WebAddresses) {
  struct Case {
    const char* text;
    const char* url; // nullptr: not opened
  } cases[] = {
      {"https://www.voltmere.example/search?q=10k", "https://www.voltmere.example/search?q=10k"},
      {"http://example.com", "http://example.com"},
      {"HTTPS://Example.com/a", "https://example.com/a"},
      {"www.voltmere.example", "https://www.voltmere.example"},
      {"  voltmere.example/parts  ", "https://voltmere.example/parts"},
      {"localhost:8080/x", "https://localhost:8080/x"},
      {"//cdn.example/file", "https://cdn.example/file"},
      {"file:///etc/passwd", nullptr},
      {"FILE:///etc/passwd", nullptr},
      {"file:/etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"mailto:sales@example.com", nullptr},
      {"brindlecove://open", nullptr},
      {"smb://server/share", nullptr},
      {"http:example.com", nullptr},
      {"https://", nullptr},
      {"", nullptr},
      {"   ", nullptr},
  };
  for (const auto& c : cases) {
    auto url = Opener::webAddress(c.text);
    if (c.url) {
      ASSERT_TRUE(url) << c.text;
      EXPECT_EQ(url->toString().toStdString(), c.url) << c.text;
    } else {
      // The message is built only when the check fails, which is when url holds a value to print.
      EXPECT_FALSE(url) << c.text << " gave " << url->toString().toStdString();
    }
  }
}

TEST(Opener, OpensOnlyWhatIsAWebAddress) {
  Opener::Fake fake;
  EXPECT_TRUE(Opener::openLink("example.com"));
  EXPECT_FALSE(Opener::openLink("file:///home"));
  EXPECT_TRUE(Opener::openFile("/tmp/Labels Avery.pdf"));
  EXPECT_FALSE(Opener::openFile(""));
  // Four calls, two of them refused. The same kind of local address that openLink() turns down is
  // what openFile() opens.
  ASSERT_EQ(fake.opened.size(), 2u);
  EXPECT_EQ(fake.opened[0], QUrl("https://example.com"));
  EXPECT_EQ(fake.opened[1], QUrl::fromLocalFile("/tmp/Labels Avery.pdf"));
}

} // namespace
