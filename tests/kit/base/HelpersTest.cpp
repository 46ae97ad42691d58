// The shared text, number, clock, file and JSON helpers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "kit/base/ByteOrder.h"
#include "kit/base/Clock.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/Memory.h"
#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/base/TextBuffer.h"
#include "FixedClock.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace bc;

TEST(Text, CaseAndNormalisation) {
  EXPECT_EQ(Text::lower("ÄÖÜ ẞ Σ"), "äöü ß σ");
  EXPECT_EQ(Text::lower("İ"), "i\xCC\x87");  // full mapping, not the Turkish one
  EXPECT_EQ(Text::asciiLower("ÄbC"), "Äbc");
  EXPECT_TRUE(Text::equalsIgnoringASCIICase("Shelf A", "sHELF a"));
  EXPECT_FALSE(Text::equalsIgnoringASCIICase("Ä", "ä"));
  EXPECT_EQ(Text::nfc("e\xCC\x81"), "é");
}

TEST(Text, Properties) {
  struct Case {
    char32_t c;
    bool letter, numeric;
  };
  const Case cases[] = {{U'a', true, false}, {U'Ω', true, false}, {U'7', false, true}, {U'½', false, true},
                        {U'²', false, true}, {U'٣', false, true}, {U'-', false, false}, {U'µ', true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Text::isLetter(c.c), c.letter) << uint32_t(c.c);
    EXPECT_EQ(Text::isNumeric(c.c), c.numeric) << uint32_t(c.c);
  }
}

TEST(Text, GraphemesAndTrimming) {
  EXPECT_EQ(Text::graphemeCount("e\xCC\x81x"), 2u);
  EXPECT_EQ(Text::graphemeCount("👍🏽"), 1u);
  EXPECT_EQ(Text::graphemeCount(""), 0u);
  EXPECT_EQ(Text::trimBlanks(" \ta b\t\n "), "a b\t\n");
  EXPECT_EQ(Text::trimWhitespace("\u00A0 a b\r\n"), "a b");
  EXPECT_EQ(Text::trimSpaces("\u00A0\t a b\u3000\n\u2009"), "a b\u3000\n");
  EXPECT_EQ(Text::validUTF8("a\xC3"), "a\xEF\xBF\xBD");
  EXPECT_EQ(Text::fromUTF16(Text::toUTF16("Ωx")), "Ωx");
  EXPECT_EQ(Text::split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(Text::blankTrimmed(" \ta\u00A0b \t"), "a\u00A0b");  // blanks and tabs only, as cells are trimmed
  EXPECT_TRUE(Text::isBlank(U'\u2009') && Text::isBlank(U'\t') && !Text::isBlank(U'\n'));
}

TEST(Text, ASCIIDigits) {
  for (const char* yes : {"0", "0123456789"}) EXPECT_TRUE(Text::isASCIIDigits(yes)) << yes;
  for (const char* no : {"", " 1", "1.0", "-1", "١٢", "１"}) EXPECT_FALSE(Text::isASCIIDigits(no)) << no;
}

TEST(Text, SortByLoweredNameIsStableAndByCodePoint) {
  std::vector<std::string> names = {"b-part", "A-part", "Zeta", "a-part", "éclair", "ß", "Alpha"};
  Text::sortByLoweredName(names, [](const std::string& n) -> const std::string& { return n; });
  // Equal lower-cased names keep their order; "z" comes before "é" and "ß".
  EXPECT_EQ(names, (std::vector<std::string>{"A-part", "a-part", "Alpha", "b-part", "Zeta", "ß", "éclair"}));
  EXPECT_EQ(Text::orderByLoweredName(3, [](size_t i) { return std::string(1, char('c' - i)); }),
            (std::vector<size_t>{2, 1, 0}));
  // The ASCII shortcut of lower() agrees with the full mapping.
  EXPECT_EQ(Text::lower("MiXeD 123 -_"), "mixed 123 -_");
}

// Byte order of texts (as unsigned bytes), equal texts by position: texts
// that end inside or right at a step of the ordering, zero bytes, bytes
// above 0x7f, long shared beginnings and many equal texts, in any given order.
TEST(ByteOrder, SortsAsStableSortByBytes) {
  std::mt19937 random(7);
  const char alphabet[] = {'\0', 'a', 'b', '\x7f', '\x80', '\xff'};
  std::vector<std::string> owned;
  for (int i = 0; i < 3000; ++i) {
    std::string t(size_t(i % 7 == 0 ? 40 : 0), 'p');  // some share a long beginning
    size_t length = random() % 19;
    for (size_t k = 0; k < length; ++k) t += alphabet[random() % 6];
    owned.push_back(t);
  }
  for (const char* t : {"", "", "abcdefgh", "abcdefg", "abcdefgh\0", "abcdefghabcdefgh", "abcdefghabcdefg"})
    owned.emplace_back(t);
  owned.emplace_back("abcdefgh\0", 9);
  owned.emplace_back(200, 'q');
  owned.emplace_back(200, 'q');
  owned.emplace_back(199, 'q');
  std::string shared;  // two of many alike in their first 96 bytes, in the opposite order
  for (int i = 0; i < 96; ++i) shared += char('!' + i % 90);
  owned.push_back(shared + "ba");
  owned.push_back(shared + "ab");
  owned.emplace_back("zzzzzzzzb");  // two alike in their first eight bytes only
  owned.emplace_back("zzzzzzzza");
  owned.emplace_back("yyyyyyyyyyyyyyyyb");  // two alike in their first sixteen
  owned.emplace_back("yyyyyyyyyyyyyyyya");
  owned.emplace_back("yyyyyyyyyyyyyyyy");
  std::vector<std::string_view> texts(owned.begin(), owned.end());

  std::vector<uint32_t> order(texts.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);  // positions come in any order
  std::vector<uint32_t> expected = order;
  std::sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
    int c = texts[a].compare(texts[b]);
    return c != 0 ? c < 0 : a < b;
  });
  std::vector<uint32_t> marked = order;
  ByteOrder(texts).sort(order);
  EXPECT_EQ(order, expected);

  // The marks of texts equal to the one before them, found by the same sort.
  std::vector<uint8_t> equal;
  ByteOrder(texts).sort(marked, &equal);
  EXPECT_EQ(marked, expected);
  ASSERT_EQ(equal.size(), marked.size());
  size_t equals = 0;
  for (size_t k = 0; k < marked.size(); ++k) {
    const bool same = k > 0 && texts[marked[k]] == texts[marked[k - 1]];
    EXPECT_EQ(equal[k] != 0, same) << k;
    equals += same;
  }
  EXPECT_GT(equals, 100u);  // many equal texts, at every depth

  std::vector<uint32_t> none;
  ByteOrder(texts).sort(none, &equal);
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(equal.empty());
}

// Folded, the letters A to Z sort as a to z and every other byte as itself
// (the bytes next to the letters, and those beyond ASCII): an ASCII text
// sorts as its lower-cased form, and a lower-cased text as itself.
TEST(ByteOrder, FoldedSortsAsLowerCased) {
  std::vector<std::string> owned;
  for (int c = 1; c < 256; ++c)
    for (const char* around : {"", "a", "Z", "@", "[", "`", "{"}) {
      owned.push_back(std::string(1, char(c)) + around);
      owned.push_back(std::string("abcdefg") + char(c) + around);  // the byte in the eighth place
    }
  for (const char* t : {"Résumé", "RÉSUMÉ", "résumé", "Zeta", "zeta", "ZETA", "Ärger", "İstanbul", "b-Part", "B-part"})
    owned.emplace_back(t);
  std::vector<std::string_view> texts(owned.begin(), owned.end());
  std::vector<std::string> keys;  // what each sorts as
  for (const auto& t : owned) keys.push_back(Text::asciiLower(t));

  std::vector<uint32_t> order(texts.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::vector<uint32_t> expected = order;
  std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  std::vector<uint8_t> equal;
  ByteOrder(texts, true).sort(order, &equal);
  EXPECT_EQ(order, expected);
  // Equal as they sort: the same but for the case of ASCII letters.
  for (size_t k = 1; k < order.size(); ++k) EXPECT_EQ(equal[k] != 0, keys[order[k]] == keys[order[k - 1]]) << k;
  EXPECT_EQ(equal[0], 0);
}

// Every text reads back as added, whatever was added after it: empty ones,
// enough to fill many blocks, and texts longer than a block.
TEST(TextBuffer, PiecesReadBackAsAdded) {
  TextBuffer buffer;
  std::vector<std::string> texts;
  std::vector<TextBuffer::Piece> pieces;
  for (size_t i = 0; i < 40000; ++i) {
    size_t length = i % 997 == 0 ? (size_t(1) << 20) + i : i % 101;  // now and then more than a block
    texts.push_back(std::string(length, char('a' + i % 26)) + std::to_string(i));
    if (i % 7 == 0) texts.back().clear();
    pieces.push_back(buffer.add(texts.back()));
  }
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(buffer[pieces[i]], texts[i]) << i;
}

TEST(Number, WritingAndReading) {
  EXPECT_EQ(Number::shortest(0.1), "0.1");
  EXPECT_EQ(Number::shortest(2.5), "2.5");
  EXPECT_EQ(Number::integer(-42), "-42");
  EXPECT_EQ(Number::readDouble("1.5e3"), 1500.0);
  EXPECT_EQ(Number::readDouble("1,5"), std::nullopt);
  EXPECT_EQ(Number::readDouble("inf"), std::nullopt);
}

TEST(Number, ReadInteger) {
  // A typed whole number: one optional sign, digits 0-9, nothing else, and
  // a value that fits 64 bits.
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  } cases[] = {
      {"7", 7}, {"+7", 7}, {"-3", -3}, {"0", 0}, {"007", 7},
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt}, {"99999999999999999999", std::nullopt},
      {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
      {" 7", std::nullopt}, {"7 ", std::nullopt}, {"7.0", std::nullopt}, {"1,000", std::nullopt},
      {"+-7", std::nullopt}, {"--7", std::nullopt}, {"seven", std::nullopt}, {"\u0667", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Number::readInteger(c.text), c.value) << c.text;
}

TEST(Clock, Days) {
  auto a = Clock::readDay("2024-02-28T23:59:59Z");
  auto b = Clock::readDay("2024-03-01");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Clock::daysBetween(*a, *b), 2);
  EXPECT_EQ(Clock::readDay("2023-02-29"), std::nullopt);
  EXPECT_EQ(Clock::readDay("soon"), std::nullopt);
  auto t = Clock::readUTC("2024-03-05T14:07:09Z");
  ASSERT_TRUE(t);
  EXPECT_EQ(Clock::utcText(*t), "2024-03-05T14:07:09Z");
  EXPECT_EQ(Clock::utcDay(*t), "2024-03-05");
  test::FixedClock clock("2030-01-02T03:04:05Z");
  EXPECT_EQ(Clock::utcText(Clock::now()), "2030-01-02T03:04:05Z");
  EXPECT_EQ(Clock::today(), *Clock::readDay("2030-01-02"));
}

// A large block stays in the heap while the program works (it is not
// mapped on its own, to be unmapped and faulted in again on every read),
// and once it is freed and the program is idle, the resident set falls
// back to within 4 MiB of what it was before.
TEST(Memory, LargeBlocksStayInTheHeapUntilIdle) {
  Memory::tuneAllocator();
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
  auto residentKiB = [] {
    std::ifstream status("/proc/self/status");
    long kib = -1;
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) {
        const size_t digits = line.find_first_of("0123456789");
        if (digits != std::string::npos) std::from_chars(line.data() + digits, line.data() + line.size(), kib);
      }
    return kib;
  };
  Memory::giveBack();
  const long before = residentKiB();
  ASSERT_GT(before, 0);
  const size_t mapped = mallinfo2().hblkhd;
  constexpr size_t size = 16 << 20;
  auto* block = static_cast<volatile char*>(std::malloc(size));
  ASSERT_TRUE(block);
  for (size_t i = 0; i < size; i += 4096) block[i] = 1;
  EXPECT_EQ(mallinfo2().hblkhd, mapped) << "in the heap, not mapped on its own";
  EXPECT_GE(residentKiB(), before + 15 * 1024);
  std::free(const_cast<char*>(block));
  Memory::giveBack();
  EXPECT_LE(residentKiB(), before + 4 * 1024) << "given back once idle";
#else
  GTEST_SKIP() << "not glibc's own allocator";
#endif
}

TEST(Files, MoveNeverReplaces) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("bc-files-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto write = [&](const char* name, const char* text) { std::ofstream(dir / name) << text; };
  auto read = [&](const char* name) {
    std::ifstream in(dir / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  write("a", "new");
  write("b", "old");
  EXPECT_FALSE(Files::moveNoReplace(dir / "a", dir / "b"));
  EXPECT_EQ(read("a"), "new");
  EXPECT_EQ(read("b"), "old");
  EXPECT_TRUE(Files::moveNoReplace(dir / "a", dir / "c"));
  EXPECT_FALSE(fs::exists(dir / "a"));
  EXPECT_EQ(read("c"), "new");
  EXPECT_THROW(Files::moveNoReplace(dir / "gone", dir / "d"), fs::filesystem_error);
  EXPECT_NO_THROW(Files::syncFile(dir / "c"));
  EXPECT_THROW(Files::syncFile(dir / "gone"), fs::filesystem_error);
  Files::syncFolder(dir);
  fs::remove_all(dir);
}

TEST(Json, CompactForms) {
  Json::json j = {{"b", "x/y"}, {"a", 1}, {"c", 0.25}};
  EXPECT_EQ(Json::compact(j), R"({"a":1,"b":"x/y","c":0.25})");
  EXPECT_EQ(Json::compactEscapingSlashes(j), R"({"a":1,"b":"x\/y","c":0.25})");
  EXPECT_EQ(Json::compact(Json::json("a\xff")), "\"a\xEF\xBF\xBD\"");
  EXPECT_EQ(Json::parse("{"), std::nullopt);
}

TEST(Json, ImageWrittenDirectlyMatchesTheObjectWriter) {
  using V = SQLValue;
  const std::vector<std::string> texts = {
      "", "plain", "x/y", "quote \" and \\ back", "\b\t\n\f\r", std::string("nul\0in", 6), "\x01\x1f\x7f",
      "Würth ü €", "\xF0\x9F\x94\xA7",  // four-byte form
      "a\xff", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "é\xE2",  // invalid: replaced
  };
  const std::vector<double> reals = {0.0, -0.0, 1.0, -2.5, 0.1, 1.0 / 3, 20, 1e15, 1e16, 1e17, 123456789012345680.0,
                                     1e-4, 1e-5, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                                     std::nan(""), HUGE_VAL, -HUGE_VAL};
  const std::vector<int64_t> ints = {0, -1, 42, INT64_MAX, INT64_MIN};

  std::vector<SQLRow> rows;
  for (const auto& t : texts) rows.push_back(SQLRow(std::map<std::string, SQLValue>{{t.empty() ? "k" : t, V::text(t)}}));
  for (double d : reals) rows.push_back(SQLRow(std::map<std::string, SQLValue>{{"r", V::real(d)}}));
  for (int64_t i : ints) rows.push_back(SQLRow(std::map<std::string, SQLValue>{{"i", V::integer(i)}}));
  // Names out of order, in byte order ("Z" < "a" < "ä"), a shared name (the
  // later column wins), a blob and a null.
  auto names = std::make_shared<const std::vector<std::string>>(
      std::vector<std::string>{"ä", "b", "a", "Z", "b", "blob", "null", ""});
  rows.push_back(SQLRow(names, {V::integer(1), V::text("first"), V::real(2), V::text("z"), V::text("second"),
                                V::blob({1, 2}), V(), V::integer(7)}));
  rows.push_back(SQLRow());

  for (const auto& row : rows) EXPECT_EQ(Json::compactImage(row), Json::compact(Json::image(row)));
  EXPECT_EQ(Json::compactImage(rows[rows.size() - 2]),
            R"({"":7,"Z":"z","a":2.0,"b":"second","blob":null,"null":null,"ä":1})");
  EXPECT_EQ(Json::compactImage(SQLRow(std::map<std::string, SQLValue>{{"s", V::text("a/b\x01")}})),
            R"({"s":"a/b\u0001"})");

  for (const auto& t : texts) {
    std::string out;
    Json::appendString(out, t);
    EXPECT_EQ(out, Json::compact(Json::json(t)));
  }
  for (int64_t i : ints) {
    std::string out;
    Json::appendInteger(out, i);
    EXPECT_EQ(out, Json::compact(Json::json(i)));
  }
}

TEST(Json, PlainTextsAreTheAsciiOnesWithoutQuoteBackslashOrControl) {
  // Every byte at every place of a word read eight at a time, and in the tail.
  for (int byte = 0; byte < 256; ++byte) {
    const unsigned char c = static_cast<unsigned char>(byte);
    const bool plain = c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
    for (size_t at = 0; at < 19; ++at) {
      std::string text(19, 'a');
      text[at] = char(c);
      std::string out = "x";
      ASSERT_EQ(Json::appendPlain(out, text), plain) << byte << " at " << at;
      EXPECT_EQ(out, plain ? "x\"" + text + "\"" : "x") << byte << " at " << at;
    }
  }
}

TEST(Json, NumbersAreWrittenAsTheLibraryWritesThem) {
  // Every digit and the ".0" of whole numbers, as history images hold them.
  const std::pair<double, const char*> pinned[] = {
      {4, "4.0"},         {-0.0, "-0.0"},       {0, "0.0"},
      {100, "100.0"},     {-2.5, "-2.5"},       {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},       {12.34, "12.34"},
      {1e14, "100000000000000.0"},              {999999999999999, "999999999999999.0"},
      {1e15, "1e+15"},    {1e16, "1e+16"},      {9007199254740992.0, "9.007199254740992e+15"},
      {0.0001, "0.0001"}, {1e-5, "1e-05"},      {-1e-7, "-1e-07"},
      {123456.789, "123456.789"},               {1.5e300, "1.5e+300"},
      {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"}};
  for (auto [v, text] : pinned) {
    std::string out;
    Json::appendNumber(out, v);
    EXPECT_EQ(out, text);
  }
  // A million doubles: whole and fractional, small and large, and any bits.
  std::mt19937_64 rng(12);
  for (int i = 0; i < 1000000; ++i) {
    double v;
    switch (i % 4) {
      case 0: v = double(int64_t(rng() % 2000000000000000) - 1000000000000000); break;  // whole, up to 1e15
      case 1: v = double(int64_t(rng() % 2000000) - 1000000) / 100; break;                // prices
      case 2: v = std::ldexp(double(rng() >> 11), int(rng() % 120) - 60); break;
      default: {
        uint64_t bits = rng();
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) v = 1;
      }
    }
    std::string out;
    Json::appendNumber(out, v);
    ASSERT_EQ(out, Json::json(v).dump()) << i;
  }
}
