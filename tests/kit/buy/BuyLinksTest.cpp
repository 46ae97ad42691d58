// Vendor search links and their encoding, tracking links, whole-text
// patterns, and today's local date.
#include <gtest/gtest.h>

#include "FixedClock.h"
#include "buy/BuyFixture.h"
#include "kit/buy/Buy.h"

using namespace bc;
using test::BuyFixture;

TEST(BuyLinks, Encode) {
  // A space becomes "+", so a real plus sign has to become %2B or it would read back as a space.
  // Other characters are encoded byte by byte from their UTF-8 form: the two bytes of the micro
  // sign give %C2%B5. Letters, digits and "~", "_", "-", "." stay as they are.
  const std::pair<std::string, std::string> cases[] = {
      {"100nF 0603", "100nF+0603"},
      {"a+b", "a%2Bb"},
      {"4.7\u00b5F", "4.7%C2%B5F"},
      {"~x_y-z.1", "~x_y-z.1"},
      {"", ""},
      {"A/B?c=d&e#f", "A%2FB%3Fc%3Dd%26e%23f"},
      {"  ", "++"},
      {"\t\n%", "%09%0A%25"},
      {"\u00e9\u20ac", "%C3%A9%E2%82%AC"},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(Buy::encode(text), encoded) << text;
}

TEST(BuyLinks, SearchLinks) {
  // With by_words on, the search is the part's name, followed by the package unless the name
  // already contains it in any case. With it off, the first of these that is not empty is used:
  // the pack's vendor number, the mpn, the name.
  const struct {
    const char* what;
    std::string name, package, mpn;
    std::string search;
    // Only a value that reads as the integer 0 turns words off. The real 0.4 is cut to 0 and
    // searches by number, while NULL, a text and 2 count as on.
    SQLParam byWords;  // as stored
    std::string vendorPN;
    std::string link;
  } cases[] = {
      {"package in the name", "100nF 0603", "0603", "", "https://v.example/s?q={q}", 1, "", "https://v.example/s?q=100nF+0603"},
      {"package found ignoring case", "Res 10k SMD0603", "smd0603", "", "s={q}", 1, "", "s=Res+10k+SMD0603"},
      {"package added", "100nF", "0603", "", "s={q}", 1, "", "s=100nF+0603"},
      {"no package", "LM358 dual", "", "LM358N", "s={q}", 1, "PN1", "s=LM358+dual"},
      {"by_words NULL: words", "Fuse", "1206", "F-1", "s={q}", std::nullopt, "PN1", "s=Fuse+1206"},
      {"by_words a text: words", "Fuse", "", "F-1", "s={q}", "no", "PN1", "s=Fuse"},
      {"by_words 2: words", "Fuse", "", "F-1", "s={q}", 2, "PN1", "s=Fuse"},
      {"by_words a real 0.4: number", "Fuse", "", "F-1", "s={q}", 0.4, "PN 1/2", "s=PN+1%2F2"},
      {"by_words a real 1.0: words", "Fuse", "", "F-1", "s={q}", 1.0, "PN1", "s=Fuse"},
      {"number: pack's number", "Fuse", "", "F-1", "s={q}", 0, "V+1", "s=V%2B1"},
      {"number: the mpn", "Fuse", "", "F-1 \u00b5", "s={q}", 0, "", "s=F-1+%C2%B5"},
      {"number: the name", "Fuse", "", "", "s={q}", 0, "", "s=Fuse"},
      {"two places", "Fuse", "", "", "a={q}&b={q}", 1, "", "a=Fuse&b=Fuse"},
      {"no placeholder", "Fuse", "", "", "https://v.example/", 1, "", "https://v.example/"},
      {"no template", "Fuse", "", "", "", 1, "", ""},
  };
  for (const auto& c : cases) {
    BuyFixture f;
    int64_t p = f.part(c.name, c.package, c.mpn);
    int64_t v = f.vendor("V", c.search);
    // The column is written directly because the vendor helper takes a bool and could not store
    // NULL, a text or a fraction.
    f.sql("UPDATE vendors SET by_words = ? WHERE id = ?", {c.byWords, v});
    int64_t k = f.pack(p, v, 10.0, "", c.vendorPN);
    EXPECT_EQ(Buy::searchLink(*f.s, p, v, k), c.link) << c.what;
  }
}

TEST(BuyLinks, WhichPackNamesThePartNumber) {
  BuyFixture f;
  int64_t p = f.part("Fuse", "", "MPN");
  // Both vendors search by number, so the link itself shows which pack was chosen.
  int64_t v = f.vendor("V", "s={q}", false), w = f.vendor("W", "t={q}", false);
  int64_t gone = f.pack(p, v, 1.0, "", "OLD");
  // The oldest pack is the gone one, and the next belongs to the other vendor. A lookup that
  // missed either condition would give OLD or OTHER instead of NEW.
  f.s->markGone("packs", gone);
  f.pack(p, w, 1.0, "", "OTHER");
  f.pack(p, v, 1.0, "", "NEW");
  f.pack(p, v, 1.0, "", "NEWER");
  // Without a pack: the part's first live pack at that vendor.
  EXPECT_EQ(Buy::searchLink(*f.s, p, v, std::nullopt), "s=NEW");
  // A named pack is read even when gone.
  EXPECT_EQ(Buy::searchLink(*f.s, p, v, gone), "s=OLD");
  // A pack id without a row: the mpn.
  EXPECT_EQ(Buy::searchLink(*f.s, p, v, 999), "s=MPN");
  // A vendor marked gone still gives its link; one without a row gives none.
  f.s->markGone("vendors", v);
  EXPECT_EQ(Buy::searchLink(*f.s, p, v, std::nullopt), "s=NEW");
  // Without a vendor row there is no template, so the whole link is empty. Below, a missing part
  // empties only the search text and "t=" remains.
  EXPECT_EQ(Buy::searchLink(*f.s, p, 999, std::nullopt), "");
  // A part without a row searches for nothing rather than failing.
  EXPECT_EQ(Buy::searchLink(*f.s, 999, w, std::nullopt), "t=");
}

TEST(BuyLinks, TrackingLinks) {
  const std::string ups = "https://www.ups.com/track?tracknum=";
  const std::string usps = "https://tools.usps.com/go/TrackConfirmAction?tLabels=";
  const std::string fedex = "https://www.fedex.com/fedextrack/?trknbr=";
  // White space, the no-break space included, is dropped and letters are raised to capitals before
  // the number is compared with the carriers' forms. The whole rest must fit: "1Z999AA10123456784
  // x" becomes 19 characters ending in X and gives no link. Of the numbers that start with 9, 15
  // digits go to FedEx and 22 to USPS.
  const std::pair<std::string, std::string> cases[] = {
      {"1z 999 aa1\n01 2345 6784", ups + "1Z999AA10123456784"},
      {"1Z999AA10123456784\n", ups + "1Z999AA10123456784"},
      {" 1Z999AA1\t0123456784\r\n", ups + "1Z999AA10123456784"},
      {"1Z999AA1\u00a00123456784", ups + "1Z999AA10123456784"},  // no-break space
      {"1Z999AA1012345678", ""},                                 // one short
      {"912345678901234", fedex + "912345678901234"},            // 15 digits: USPS needs 16 to 26
      {"9123456789012345678901", usps + "9123456789012345678901"},
      {"ea123456789us", usps + "EA123456789US"},
      {"123456789012", fedex + "123456789012"},
      {"1234 5678 9012\n", fedex + "123456789012"},
      {"1234567890123", ""},                                     // 13 digits
      {"", ""},
      {"1Z999AA10123456784 x", ""},
  };
  for (const auto& [typed, link] : cases) EXPECT_EQ(Buy::trackingLink(typed), link) << typed;
}

TEST(BuyLinks, FullMatchesTheWholeText) {
  // Without the grouping, "a|b" would become "^a|b$", which finds a match in both "ab" and "xb". A
  // pattern that does not compile gives false and throws nothing, so a caller cannot tell it from
  // a text that does not match.
  const struct {
    std::string pattern, text;
    bool full;
  } cases[] = {
      {"[0-9]{3}", "123", true},
      {"[0-9]{3}", "123\n", false},  // "$" would have let the line break pass
      {"[0-9]{3}", "123\r\n", false},
      {"[0-9]{3}", "\n123", false},
      {"[0-9]{3}", "1234", false},
      {"a|b", "a", true},  // the alternation is grouped before anchoring
      {"a|b", "ab", false},
      {"a|b", "xb", false},
      {"abc", "ABC", false},  // case matters
      {"\u00e9+", "\u00e9\u00e9", true},
      {"(", "(", false},  // not a pattern
      {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Buy::full(c.pattern, c.text), c.full) << c.pattern << " / " << c.text;
}

TEST(BuyLinks, TodayIsLocalWhileMadeIsUTC) {
  // New York is five hours behind UTC on this date, so the test does not depend on the zone of the
  // machine.
  test::Zone zone("America/New_York");
  {
    // 02:30 UTC is 21:30 on the evening before in New York. The two functions must therefore
    // disagree about the day.
    test::FixedClock clock("2024-03-05T02:30:00Z");
    EXPECT_EQ(Buy::today(), "2024-03-04");
    EXPECT_EQ(Store::now(), "2024-03-05T02:30:00Z");
  }
  // This is midnight exactly in New York, the first moment at which the local day becomes the 5th.
  // The braces above end the first clock before this one is set.
  test::FixedClock clock("2024-03-05T05:00:00Z");
  EXPECT_EQ(Buy::today(), "2024-03-05");
}
