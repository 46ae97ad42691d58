#include "kit/labels/QR.h"

#include <gtest/gtest.h>
#include <qrencode.h>

#include <cstdlib>
#include <memory>

#include "LabelTools.h"

using namespace bc;

namespace {

std::vector<uint8_t> hex(std::initializer_list<int> values) { return std::vector<uint8_t>(values.begin(), values.end()); }

// A text of exactly n bytes, from a mix of letters, digits and punctuation.
std::string textOfLength(size_t n) {
  static const std::string pool = "BC1:P42 Brindlecove 0123456789 label/LOT-7 abcdefghijklmnopqrstuvwxyz ~!";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += pool[(i * 7 + n) % pool.size()];
  return s;
}

int sizeOf(int version) { return 4 * version + 17; }

// Modules outside the data area, worked out from the symbol's geometry:
// the three finder corners with their separators and format areas, the
// timing row and column, and the one alignment pattern of versions 2 to 4.
bool functionModule(int version, int r, int c) {
  const int n = sizeOf(version);
  if ((r <= 8 && c <= 8) || (r <= 8 && c >= n - 8) || (r >= n - 8 && c <= 8)) return true;
  if (r == 6 || c == 6) return true;
  return version >= 2 && std::abs(r - (n - 7)) <= 2 && std::abs(c - (n - 7)) <= 2;
}

// The two copies of the format word (they name the mask, so they differ
// between symbols with other masks).
bool formatModule(int version, int r, int c) {
  const int n = sizeOf(version);
  if (r == 4 * version + 9 && c == 8) return false;  // the dark module
  return (r == 8 && (c <= 8 || c >= n - 8)) || (c == 8 && (r <= 8 || r >= n - 8));
}

bool maskInverts(int mask, int r, int c) {
  switch (mask) {
    case 0: return (r + c) % 2 == 0;
    case 1: return r % 2 == 0;
    case 2: return c % 3 == 0;
    case 3: return (r + c) % 3 == 0;
    case 4: return (r / 2 + c / 3) % 2 == 0;
    case 5: return (r * c) % 2 + (r * c) % 3 == 0;
    case 6: return ((r * c) % 2 + (r * c) % 3) % 2 == 0;
    default: return ((r + c) % 2 + (r * c) % 3) % 2 == 0;
  }
}

// The format word of a matrix, read from its first copy (bit 0 at row 0).
int formatWord(const QR::Matrix& m) {
  int word = 0;
  auto put = [&](int bit, bool on) { word |= int(on) << bit; };
  for (int i = 0; i <= 5; ++i) put(i, m[i][8]);
  put(6, m[7][8]);
  put(7, m[8][8]);
  put(8, m[8][7]);
  for (int i = 9; i <= 14; ++i) put(i, m[8][14 - i]);
  return word;
}

// libqrencode's symbol of the same bytes at level M, as a matrix.
std::optional<QR::Matrix> reference(const std::string& text) {
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M),
      QRcode_free);
  if (!code) return std::nullopt;
  QR::Matrix m(code->width, std::vector<bool>(code->width));
  for (int r = 0; r < code->width; ++r)
    for (int c = 0; c < code->width; ++c) m[r][c] = code->data[r * code->width + c] & 1;
  return m;
}

} // namespace

TEST(QR, WorkedCodewords) {
  // The part with id 1: mode, count 6, the bytes, the terminator, pads, then
  // the ten error-correction codewords.
  EXPECT_EQ(QR::codewords("BC1:P1", 1), hex({0x40, 0x64, 0x24, 0x33, 0x13, 0xA5, 0x03, 0x10, 0xEC, 0x11, 0xEC, 0x11,
                                             0xEC, 0x11, 0xEC, 0x11, 0xA8, 0x70, 0x41, 0x87, 0x5E, 0x35, 0x60, 0x76,
                                             0x64, 0x91}));
  EXPECT_EQ(QR::ecc(hex({0x40, 0x64, 0x24, 0x33, 0x13, 0xA5, 0x03, 0x10, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
                         0x11}),
                    10),
            hex({0xA8, 0x70, 0x41, 0x87, 0x5E, 0x35, 0x60, 0x76, 0x64, 0x91}));

  auto empty = QR::codewords("", 1);
  ASSERT_EQ(empty.size(), 26u);
  EXPECT_EQ(std::vector<uint8_t>(empty.begin(), empty.begin() + 16),
            hex({0x40, 0x00, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11}));
  auto a = QR::codewords("A", 1);
  EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.begin() + 16),
            hex({0x40, 0x14, 0x10, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC}));

  // Version 4 has two blocks of 32: their codewords alternate.
  const std::string text = textOfLength(62);
  auto all = QR::codewords(text, 4);
  ASSERT_EQ(all.size(), 100u);
  std::vector<uint8_t> first, second;
  for (int i = 0; i < 32; ++i) {
    first.push_back(all[2 * i]);
    second.push_back(all[2 * i + 1]);
  }
  EXPECT_EQ(first[0], 0x43);  // mode 0100 and the top of the count 62
  auto e1 = QR::ecc(first, 18), e2 = QR::ecc(second, 18);
  std::vector<uint8_t> interleaved;
  for (int i = 0; i < 18; ++i) interleaved.insert(interleaved.end(), {e1[i], e2[i]});
  EXPECT_EQ(std::vector<uint8_t>(all.begin() + 64, all.end()), interleaved);
}

TEST(QR, FormatWords) {
  // The standard's table: level M (00) and L (01), Q (11), H (10) with masks 0 and 1.
  const struct {
    int data;
    int word;
  } cases[] = {{0b00000, 0x5412}, {0b00001, 0x5125}, {0b01000, 0x77C4}, {0b11000, 0x355F}, {0b10000, 0x1689}};
  for (const auto& c : cases) EXPECT_EQ(QR::formatBits(c.data), c.word) << c.data;
}

TEST(QR, VersionsByByteCount) {
  const struct {
    size_t bytes;
    int version;
  } cases[] = {{0, 1}, {14, 1}, {15, 2}, {26, 2}, {27, 3}, {42, 3}, {43, 4}, {62, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(QR::version(c.bytes), c.version) << c.bytes;
    EXPECT_EQ(QR::encode(textOfLength(c.bytes)).size(), size_t(sizeOf(c.version))) << c.bytes;
  }
  // Counts so large that adding the two header codewords would wrap around.
  for (size_t bytes : {size_t(63), SIZE_MAX, SIZE_MAX - 1, SIZE_MAX - 61})
    EXPECT_THROW(QR::version(bytes), QR::TooLong) << bytes;
  EXPECT_THROW(QR::encode(textOfLength(63)), QR::TooLong);

  // Capacity counts bytes: 31 two-byte letters fit, 32 do not.
  std::string omegas;
  for (int i = 0; i < 31; ++i) omegas += "Ω";
  EXPECT_EQ(QR::encode(omegas).size(), 33u);
  EXPECT_THROW(QR::encode(omegas + "Ω"), QR::TooLong);
  EXPECT_EQ(QR::encode("BC1:P123456").size(), 21u);
}

TEST(QR, FixedModules) {
  for (int v = 1; v <= 4; ++v) {
    const int n = sizeOf(v);
    const auto m = QR::encode(textOfLength(v == 1 ? 5 : 10 + 15 * (v - 2) + 7));
    ASSERT_EQ(m.size(), size_t(n));
    // No light border: row 0 starts with the finder's seven dark modules.
    for (int c = 0; c < 7; ++c) EXPECT_TRUE(m[0][c]);
    EXPECT_FALSE(m[0][7]);
    EXPECT_TRUE(m[4 * v + 9][8]) << "dark module, version " << v;
    EXPECT_EQ(formatWord(m), 0x5412);
    // The second copy, bit 0 first along row 8 from the right edge.
    const bool row8[] = {false, true, false, false, true, false, false, false};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m[8][n - 1 - i], row8[i]) << i;
    // One alignment pattern, centred at (n − 7, n − 7), from version 2 on.
    const int a = n - 7;
    if (v >= 2) {
      EXPECT_TRUE(m[a][a]);
      EXPECT_FALSE(m[a - 1][a]);
      EXPECT_TRUE(m[a - 2][a - 2]);
      EXPECT_TRUE(m[a + 2][a + 1]);
    }
    // Timing pattern between the finders.
    for (int k = 8; k <= n - 9; ++k) {
      EXPECT_EQ(m[6][k], k % 2 == 0);
      EXPECT_EQ(m[k][6], k % 2 == 0);
    }
  }
  const std::string rows = QR::textRows(QR::encode(""));
  EXPECT_EQ(rows.size(), 21u * 22 - 1);
  EXPECT_EQ(rows.substr(0, 8), "#######.");
  EXPECT_EQ(rows.substr(13, 9), ".#######\n");
  EXPECT_EQ(QR::textRows({{true, false}, {false, true}}), "#.\n.#");
}

TEST(QR, Tables) {
  const auto& t = QR::tables();
  EXPECT_EQ(t.exp[0], 1);
  EXPECT_EQ(t.exp[8], 0x1D);
  EXPECT_EQ(t.exp[255], 1);
  EXPECT_EQ(t.exp[511], t.exp[256]);
  for (int i = 0; i < 255; ++i) EXPECT_EQ(t.log[t.exp[i]], i);
  EXPECT_EQ(QR::blocks().at(4), (QR::Blocks{32, 2, 18}));
  EXPECT_EQ(QR::align().at(3), (std::vector<int>{6, 22}));
  EXPECT_TRUE(QR::align().at(1).empty());
}

// Every length the symbols hold, against libqrencode: where it chose mask
// 000 the symbols must be equal; where it chose another, they must be equal
// once its mask is exchanged for ours on the data modules.
TEST(QR, MatchesLibqrencode) {
  int sameMask = 0;
  for (size_t n = 0; n <= 62; ++n) {
    for (const std::string& text : {textOfLength(n), std::string(n, '\xB5')}) {
      const auto ours = QR::encode(text);
      const auto theirs = reference(text);
      if (!theirs) continue;  // libqrencode refuses the empty text
      ASSERT_EQ(theirs->size(), ours.size()) << n;
      const int format = (formatWord(*theirs) ^ 0x5412) >> 10;  // the five data bits
      ASSERT_EQ(format >> 3, 0) << "level M, length " << n;
      const int mask = format & 7;
      if (mask == 0) {
        ++sameMask;
        EXPECT_EQ(QR::textRows(ours), QR::textRows(*theirs)) << n;
        continue;
      }
      const int v = (int(ours.size()) - 17) / 4;
      for (int r = 0; r < int(ours.size()); ++r) {
        for (int c = 0; c < int(ours.size()); ++c) {
          if (formatModule(v, r, c)) continue;
          if (functionModule(v, r, c)) {
            EXPECT_EQ(ours[r][c], (*theirs)[r][c]) << n << " at " << r << "," << c;
          } else {
            bool data = ours[r][c] != maskInverts(0, r, c);
            EXPECT_EQ(data != maskInverts(mask, r, c), (*theirs)[r][c]) << n << " at " << r << "," << c;
          }
        }
      }
    }
  }
  EXPECT_GT(sameMask, 0) << "libqrencode never chose mask 000, so no whole symbol was compared";
}

// Every length decodes back to its bytes with zbar.
TEST(QR, DecodesWithZbar) {
  BC_NEED_TOOL("zbarimg");
  test::ScratchFolder folder;
  std::vector<std::string> texts;
  for (size_t n = 0; n <= 62; ++n) texts.push_back(textOfLength(n));
  texts.push_back("10k\xCE\xA9 \xC2\xB5" "F \xE2\x80\xBA Bin 3");  // UTF-8 passes through as bytes
  for (size_t i = 0; i < texts.size(); ++i) {
    auto image = folder.path / ("qr" + std::to_string(i) + ".pgm");
    test::writePGM(image, test::symbolImage(QR::encode(texts[i])));
    auto read = test::zbar(image);
    EXPECT_EQ(read.status, 0) << texts[i];
    EXPECT_EQ(read.out, texts[i]);
  }
}
