// The appearance style and the remembered mappings.
#include <gtest/gtest.h>

#include "kit/base/Data.h"
#include "kit/store/Settings.h"
#include "kit/store/Store.h"

using namespace bc;

namespace {

// Checks the style data read from settings.json, the Style value built on it, and the column
// mappings a store remembers. Style measures whatever it is given against StyleData, so a bad
// value gives way to a default, and only JSON that is not an object makes decoding throw. The
// mapping tests write rows straight into the mappings and meta tables instead of running an
// import, so they can also store text that savedMapping refuses. The list below is the expected
// default screen order, on which the order and rainbow checks rest.
const std::vector<std::string> elevenScreens = {"parts", "check",  "kits",   "buy",     "receive", "labels",
                                                "count", "places", "fields", "vendors", "import"};

} // namespace

TEST(StyleData, ShippedValues) {
  EXPECT_EQ(StyleData::screens(), elevenScreens);
  // parseHex returns a leading # and upper-case digits, so this holds only if the shipped colour
  // is already written in that form. The swatches below must meet the same rule.
  EXPECT_EQ(StyleData::parseHex(StyleData::brass()), StyleData::brass());
  for (const char* mode : {"single", "rainbow"})
    EXPECT_NE(std::find(StyleData::modes().begin(), StyleData::modes().end(), mode), StyleData::modes().end());
  // "system" is what Style falls back to for an unknown appearance, so the list has to contain it.
  EXPECT_NE(std::find(StyleData::appearances().begin(), StyleData::appearances().end(), "system"),
            StyleData::appearances().end());
  // Checked first because the loop below would pass without testing anything on an empty list.
  EXPECT_FALSE(StyleData::swatches().empty());
  for (const auto& [label, colour] : StyleData::swatches()) {
    EXPECT_FALSE(label.empty());
    EXPECT_EQ(StyleData::parseHex(colour), colour);
  }
  // A style in "sections" mode takes this default for a screen without a colour of its own, so no
  // screen may lack one.
  for (const auto& screen : elevenScreens) EXPECT_TRUE(StyleData::sectionDefaults().count(screen)) << screen;
}

TEST(StyleData, ParseHex) {
  struct Case {
    std::optional<std::string> text;
    std::optional<std::string> colour;
  };
  // Spaces and tabs around the text are dropped, but a newline is not. One # is optional, and
  // exactly six hex digits must follow: " #a1b2c3 " becomes "#A1B2C3", while five or seven digits,
  // a second # or a space after the # give no colour.
  const Case cases[] = {
      {" #a1b2c3 ", "#A1B2C3"}, {"a1b2c3", "#A1B2C3"}, {"\t#ABCDEF\t", "#ABCDEF"}, {"#a1b2c", std::nullopt},
      {"##a1b2c3", std::nullopt}, {"#GGGGGG", std::nullopt}, {"", std::nullopt}, {std::nullopt, std::nullopt},
      {"#a1b2c3d", std::nullopt}, {"# a1b2c3", std::nullopt}, {"\n#a1b2c3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(StyleData::parseHex(c.text), c.colour) << c.text.value_or("(absent)");
}

TEST(StyleData, HueSaturationBrightness) {
  struct Case {
    double h, s, b;
    const char* colour;
  };
  // Hue, saturation and brightness run from 0 to 1, and hue 1 is red again like hue 0. For {0,
  // 0.62, 0.86} the red channel is 0.86 * 255 = 219.3, so DB, and the other two are 0.86 * 0.38 *
  // 255 = 83.3, so 53.
  const Case cases[] = {
      {0.5, 1, 1, "#00FFFF"},       {0, 0, 1, "#FFFFFF"},          {0, 0, 0, "#000000"},
      {0, 1, 1, "#FF0000"},         {1, 1, 1, "#FF0000"},          {1.0 / 3, 1, 1, "#00FF00"},
      {2.0 / 3, 1, 1, "#0000FF"},   {0, 0.62, 0.86, "#DB5353"},    {1.0 / 11, 0.62, 0.86, "#DB9D53"},
      {0, 0, 0.5, "#808080"},  // 127.5 rounds away from zero
  };
  for (const auto& c : cases) EXPECT_EQ(StyleData::hsb(c.h, c.s, c.b), c.colour) << c.h << " " << c.s << " " << c.b;
}

TEST(StyleData, CleanOrder) {
  EXPECT_EQ(StyleData::cleanOrder(std::nullopt), elevenScreens);
  EXPECT_EQ(StyleData::cleanOrder(std::vector<std::string>{}), elevenScreens);
  // The repeated "import" counts once, "nowhere" is unknown and "Parts" fails on letter case. That
  // leaves import and buy in front, and the screens not named follow in their default order.
  auto order = StyleData::cleanOrder(std::vector<std::string>{"import", "import", "nowhere", "Parts", "buy"});
  std::vector<std::string> expected = {"import", "buy", "parts", "check", "kits", "receive",
                                       "labels", "count", "places", "fields", "vendors"};
  EXPECT_EQ(order, expected);
}

TEST(Style, Normalising) {
  Style plain;
  EXPECT_EQ(plain.mode, "single");
  EXPECT_EQ(plain.single, StyleData::brass());
  EXPECT_TRUE(plain.sections.empty());
  EXPECT_EQ(plain.order, elevenScreens);
  EXPECT_EQ(plain.appearance, "system");
  // Five absent arguments must give the same value as the default constructor, since decoding an
  // empty object relies on the same defaults.
  EXPECT_EQ(plain, Style(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt));

  // One bad entry does not spoil the section map: "nowhere" is dropped as an unknown screen and
  // "red" as no colour, while "parts" stays and is put in upper case.
  Style s("sections", " #00ff00", std::map<std::string, std::string>{{"parts", "#abcdef"}, {"nowhere", "#123456"}, {"buy", "red"}},
          std::vector<std::string>{"count"}, "dark");
  EXPECT_EQ(s.mode, "sections");
  EXPECT_EQ(s.single, "#00FF00");
  EXPECT_EQ(s.sections, (std::map<std::string, std::string>{{"parts", "#ABCDEF"}}));
  EXPECT_EQ(s.order.front(), "count");
  // The order is completed, not just kept: "count" in front and the ten other screens after it.
  EXPECT_EQ(s.order.size(), 11u);
  EXPECT_EQ(s.appearance, "dark");

  // Letter case counts.
  Style cased("Rainbow", "nope", std::nullopt, std::nullopt, "Dark");
  EXPECT_EQ(cased.mode, "single");
  EXPECT_EQ(cased.single, StyleData::brass());
  EXPECT_EQ(cased.appearance, "system");
}

TEST(Style, Colours) {
  // The user's order puts "import" first so that the check further down can tell the two orders
  // apart.
  Style rainbow("rainbow", "#112233", std::nullopt, std::vector<std::string>{"import"}, std::nullopt);
  // The hue is the screen's index in the default list divided by 11: "parts" has 0 / 11 and
  // "check" 1 / 11, which are the last two coloured cases of the hsb test.
  EXPECT_EQ(rainbow.color("parts"), "#DB5353");
  EXPECT_EQ(rainbow.color("check"), "#DB9D53");
  // An unknown screen gets hue 0, the same as the first screen.
  EXPECT_EQ(rainbow.color("nowhere"), "#DB5353");
  // The hue follows the default list, not the user's order.
  EXPECT_EQ(rainbow.color("import"), StyleData::hsb(10.0 / 11, 0.62, 0.86));
  // The single colour was given but is not used here: outside "single" mode the accent is brass.
  EXPECT_EQ(rainbow.accent(), StyleData::brass());

  Style single("single", "#112233", std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(single.color("parts"), "#112233");
  EXPECT_EQ(single.color("nowhere"), "#112233");
  EXPECT_EQ(single.accent(), "#112233");

  Style sections("sections", "#112233", std::map<std::string, std::string>{{"kits", "#445566"}}, std::nullopt,
                 std::nullopt);
  // In this mode the style's own colour for a screen comes first, then the shipped default for
  // that screen, and brass for a name that is no screen.
  EXPECT_EQ(sections.color("kits"), "#445566");
  EXPECT_EQ(sections.color("parts"), StyleData::sectionDefaults().at("parts"));
  EXPECT_EQ(sections.color("nowhere"), StyleData::brass());
  EXPECT_EQ(sections.accent(), StyleData::brass());
}

TEST(Style, EncodingAndDecoding) {
  Style s("rainbow", "#ABCDEF", std::map<std::string, std::string>{{"buy", "#010203"}},
          std::vector<std::string>{"buy", "parts"}, "light");
  Json::json encoded = s.encode();
  // The text is compared exactly, so it fixes the sorted keys and shows that the completed order
  // is written, not just the two screens given.
  EXPECT_EQ(Json::compact(encoded),
            "{\"appearance\":\"light\",\"mode\":\"rainbow\",\"order\":[\"buy\",\"parts\",\"check\",\"kits\","
            "\"receive\",\"labels\",\"count\",\"places\",\"fields\",\"vendors\",\"import\"],"
            "\"sections\":{\"buy\":\"#010203\"},\"single\":\"#ABCDEF\"}");
  EXPECT_EQ(Style::decode(encoded), s);
  // All five keys are written, an empty map as an object.
  Json::json plain = Style().encode();
  EXPECT_EQ(plain.size(), 5u);
  EXPECT_EQ(plain["sections"], Json::json::object());
  EXPECT_EQ(Style::decode(plain), Style());

  // Keys of another type count as absent; a list or map holding a non-text counts as absent whole.
  Style odd = Style::decode(Json::json::parse(R"({"mode": 5, "order": ["count"], "single": ["#ffffff"],
      "sections": {"parts": "#ffffff", "buy": 3}, "appearance": null, "extra": 1})"));
  EXPECT_EQ(odd.mode, "single");
  // Each key is judged alone: the order is still taken although its neighbours have the wrong
  // type.
  EXPECT_EQ(odd.order.front(), "count");
  EXPECT_EQ(odd.single, StyleData::brass());
  EXPECT_TRUE(odd.sections.empty());
  EXPECT_EQ(odd.appearance, "system");
  EXPECT_EQ(Style::decode(Json::json::parse(R"({"order": ["count", 3]})")).order, elevenScreens);
  EXPECT_EQ(Style::decode(Json::json::object()), Style());

  // A value that is not an object is an error and does not fall back to the default style as an
  // empty object does.
  EXPECT_THROW(Style::decode(Json::json::array()), SQLError);
  EXPECT_THROW(Style::decode(Json::json("single")), SQLError);
}

// A broken shipped file stops the program with a message naming the key. Each
// case runs in a fresh process, where the appearance data is not loaded yet.
TEST(StyleDataDeathTest, BrokenFileStops) {
  // This style starts the test program again for each death statement. A plain fork would inherit
  // the appearance data that earlier tests had already loaded, and the replaced file would not be
  // read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::optional<std::string> text;
    const char* message;
  };
  // Each message is a pattern searched for in what the dying process prints, so it may be just the
  // beginning of the full text, as with the swatch entry that has a label but no colour.
  const Case cases[] = {
      {std::nullopt, "settings.json: the file is missing"},
      {"[1]", "settings.json: the file is not a JSON object"},
      {R"({"screens": ["a"], "swatches": [], "sections": {}, "modes": [], "appearances": []})",
       "settings.json: \"brass\" is missing"},
      {R"({"brass": "#000000", "screens": [], "swatches": [], "sections": {}, "modes": [], "appearances": []})",
       "settings.json: \"screens\" is empty"},
      {R"({"brass": "#000000", "screens": ["a"], "swatches": [["only"]], "sections": {}, "modes": [],
          "appearances": []})",
       "settings.json: \"swatches\" holds an entry"},
      {R"({"brass": "#000000", "screens": ["a"], "swatches": [], "sections": {"a": "x"}, "modes": [],
          "appearances": []})",
       "settings.json: \"sections\" of \"a\" is not a colour"},
      {R"({"brass": "#000000", "screens": ["a"], "swatches": [], "sections": {}, "modes": "single",
          "appearances": []})",
       "settings.json: \"modes\" is not an array"},
  };
  for (const auto& c : cases) {
    // The replacement is made inside the statement, so it happens in the child only and the
    // shipped file stays in place for the tests that follow.
    EXPECT_DEATH(
        {
          Data::replace("settings.json", c.text);
          StyleData::brass();
        },
        c.message);
  }
}

TEST(RememberedMappings, SavedMapping) {
  auto s = Store::create(":memory:", "tester", "Co");
  // Stores the column text as it is, with no check that it is a mapping.
  auto put = [&](const std::string& source, const std::string& columns) {
    s->db->query("INSERT INTO mappings (source, columns) VALUES (?, ?)", {source, columns});
  };
  // The raw string keeps the backslash, so the row holds the escaped slash that an import writes.
  // Reading must turn it back into "A/B".
  put("good.csv", R"({"A\/B":"name","Qty":"qty"})");
  put("array.csv", R"(["name"])");
  put("number.csv", R"({"A":"name","B":3})");
  put("empty.csv", "");
  put("broken.csv", "{");
  // Written separately because the helper takes a text and cannot pass NULL.
  s->db->query("INSERT INTO mappings (source, columns) VALUES ('null.csv', NULL)");

  EXPECT_EQ(s->savedMapping("good.csv"), (std::map<std::string, std::string>{{"A/B", "name"}, {"Qty", "qty"}}));
  EXPECT_EQ(s->savedMapping("Good.csv"), std::nullopt);  // the source name compares exactly
  EXPECT_EQ(s->savedMapping("missing.csv"), std::nullopt);
  // Valid JSON of the wrong shape counts as nothing remembered. In number.csv the single 3
  // discards the whole mapping, the good entry for "A" included.
  EXPECT_EQ(s->savedMapping("array.csv"), std::nullopt);
  EXPECT_EQ(s->savedMapping("number.csv"), std::nullopt);
  // Text that is not JSON at all throws instead, and so does a NULL column.
  for (const char* notJSON : {"empty.csv", "broken.csv", "null.csv"})
    EXPECT_THROW(s->savedMapping(notJSON), SQLError) << notJSON;
}

TEST(RememberedMappings, ListAndForget) {
  auto s = Store::create(":memory:", "tester", "Co");
  // The kind is part of the stored source: "check:" marks a check mapping, and a source without it
  // belongs to the imports. Documents are kept in meta under "doc:".
  for (const char* source : {"parts.csv", "check:board.csv", "board.csv", "a/b.csv"})
    s->db->query("INSERT INTO mappings (source, columns) VALUES (?, '{}')", {source});
  s->db->query("INSERT INTO meta (key, value) VALUES ('doc:Vendor A', '{}'), ('doc:Kestrel', '{}')");

  using Lists = std::map<std::string, std::vector<std::string>>;
  // Names come back without their prefix and sorted, not in the order they were inserted, so
  // "board.csv" can stand under both import and check.
  EXPECT_EQ(s->remembered(), (Lists{{"import", {"a/b.csv", "board.csv", "parts.csv"}},
                                    {"check", {"board.csv"}},
                                    {"doc", {"Kestrel", "Vendor A"}}}));

  // Only "check:board.csv" may go. The import mapping of the same name has to survive, which the
  // count of three below confirms.
  s->forget("check", "board.csv");
  EXPECT_EQ(s->remembered()["check"], std::vector<std::string>{});
  EXPECT_EQ(s->remembered()["import"].size(), 3u);
  // Nothing is stored under this name. Forgetting it, like "Nobody" below, changes nothing and
  // raises no error.
  s->forget("import", "check:nothing");
  s->forget("import", "board.csv");
  s->forget("other", "parts.csv");  // any other kind is an import mapping
  s->forget("doc", "Vendor A");
  s->forget("doc", "Nobody");
  // The whole map is compared, so a kind that has lost its last entry must still be listed with an
  // empty vector.
  EXPECT_EQ(s->remembered(), (Lists{{"import", {"a/b.csv"}}, {"check", {}}, {"doc", {"Kestrel"}}}));
  EXPECT_EQ(Store::create(":memory:", "t", "C")->remembered(), (Lists{{"import", {}}, {"check", {}}, {"doc", {}}}));
  // Forgetting a mapping leaves no history record.
  EXPECT_TRUE(s->history().empty());
}
