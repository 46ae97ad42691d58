#include "kit/labels/QR.h"

namespace bc::QR {
namespace {

constexpr int maxVersion = 4;
constexpr int maxSize = 4 * maxVersion + 17;
constexpr int maxCodewords = 100;
constexpr int maxEcc = 26;

// Module states while a symbol is built.
enum : uint8_t { unset = 0, light = 1, dark = 2 };

struct Grid {
  int size = 0;
  uint8_t cells[maxSize * maxSize] = {};
  bool reserved[maxSize * maxSize] = {};

  uint8_t& at(int r, int c) { return cells[r * size + c]; }
  void set(int r, int c, bool isDark) { at(r, c) = isDark ? dark : light; }
};

uint8_t multiply(const Tables& t, uint8_t a, uint8_t b) {
  if (a == 0 || b == 0) return 0;
  return t.exp[t.log[a] + t.log[b]];
}

// The generator polynomial of degree n: the product of (x − α^i) for i from
// 0 to n − 1, highest degree first (n + 1 coefficients, the first one 1).
std::vector<uint8_t> makeGenerator(int n) {
  const Tables& t = tables();
  std::vector<uint8_t> poly{1};
  for (int i = 0; i < n; ++i) {
    // Subtraction is XOR in GF(256).
    std::vector<uint8_t> next(poly.size() + 1, 0);
    for (size_t j = 0; j < poly.size(); ++j) {
      next[j] ^= poly[j];
      next[j + 1] ^= multiply(t, poly[j], t.exp[i % 255]);  // α^i, α^255 = 1
    }
    poly = std::move(next);
  }
  return poly;
}

// The generators of the degrees the symbols use, made once.
const std::vector<uint8_t>& generator(int n) {
  static const auto all = [] {
    std::array<std::vector<uint8_t>, maxEcc + 1> polys;
    for (int degree = 0; degree <= maxEcc; ++degree) polys[degree] = makeGenerator(degree);
    return polys;
  }();
  return all[n];
}

// The remainder of one block into out (n codewords), without allocating.
void remainder(const uint8_t* data, int count, const std::vector<uint8_t>& g, uint8_t* out) {
  const Tables& t = tables();
  const int n = static_cast<int>(g.size()) - 1;
  for (int j = 0; j < n; ++j) out[j] = 0;
  for (int k = 0; k < count; ++k) {
    uint8_t f = data[k] ^ out[0];
    for (int j = 0; j + 1 < n; ++j) out[j] = out[j + 1];
    out[n - 1] = 0;
    if (f == 0) continue;
    int logF = t.log[f];
    for (int j = 0; j < n; ++j)
      if (g[j + 1] != 0) out[j] ^= t.exp[t.log[g[j + 1]] + logF];
  }
}

// The whole codeword sequence into out; returns its length.
int fillCodewords(std::string_view bytes, int version, uint8_t* out) {
  const Blocks& b = blocks().at(version);
  const int total = b.data * b.count;

  // Mode 0100, an 8-bit count, the bytes, the terminator, zero bits to a
  // whole codeword: byte-aligned data shifted by four bits.
  uint8_t data[64] = {};
  const size_t n = bytes.size();
  auto byteAt = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  int pos = 0;
  data[pos++] = static_cast<uint8_t>(0x40 | (n >> 4));
  uint8_t carry = static_cast<uint8_t>((n & 0x0F) << 4);
  for (size_t i = 0; i < n; ++i) {
    data[pos++] = static_cast<uint8_t>(carry | (byteAt(i) >> 4));
    carry = static_cast<uint8_t>((byteAt(i) & 0x0F) << 4);
  }
  // 4 + 8 + 8n bits so far. A version holds two codewords more than the
  // bytes, so the four-bit terminator always fits whole and ends the
  // codeword: the low half of carry.
  data[pos++] = carry;
  for (uint8_t pad = 0xEC; pos < total; pad ^= 0xEC ^ 0x11) data[pos++] = pad;

  uint8_t ecc[2][maxEcc];
  for (int k = 0; k < b.count; ++k) remainder(data + k * b.data, b.data, generator(b.ecc), ecc[k]);

  int written = 0;
  for (int i = 0; i < b.data; ++i)
    for (int k = 0; k < b.count; ++k) out[written++] = data[k * b.data + i];
  for (int i = 0; i < b.ecc; ++i)
    for (int k = 0; k < b.count; ++k) out[written++] = ecc[k][i];
  return written;
}

void finder(Grid& g, int r0, int c0) {
  for (int dr = -1; dr <= 7; ++dr) {
    for (int dc = -1; dc <= 7; ++dc) {
      int r = r0 + dr, c = c0 + dc;
      if (r < 0 || c < 0 || r >= g.size || c >= g.size) continue;
      bool inSquare = dr >= 0 && dr <= 6 && dc >= 0 && dc <= 6;
      bool ring = dr == 0 || dr == 6 || dc == 0 || dc == 6;
      bool centre = dr >= 2 && dr <= 4 && dc >= 2 && dc <= 4;
      g.set(r, c, inSquare && (ring || centre));
    }
  }
}

} // namespace

const Tables& tables() {
  static const Tables t = [] {
    Tables t;
    int v = 1;
    for (int i = 0; i < 255; ++i) {
      t.exp[i] = static_cast<uint8_t>(v);
      v <<= 1;
      if (v & 0x100) v ^= 0x11D;
    }
    for (int i = 255; i < 512; ++i) t.exp[i] = t.exp[i - 255];
    for (int i = 0; i < 255; ++i) t.log[t.exp[i]] = static_cast<uint8_t>(i);
    return t;
  }();
  return t;
}

const std::map<int, Blocks>& blocks() {
  static const std::map<int, Blocks> table = {
      {1, {16, 1, 10}}, {2, {28, 1, 16}}, {3, {44, 1, 26}}, {4, {32, 2, 18}}};
  return table;
}

const std::map<int, std::vector<int>>& align() {
  static const std::map<int, std::vector<int>> table = {{1, {}}, {2, {6, 18}}, {3, {6, 22}}, {4, {6, 26}}};
  return table;
}

int version(size_t byteCount) {
  for (const auto& [v, b] : blocks())
    if (byteCount <= size_t(b.data * b.count) - 2) return v;  // no wrap-around for huge counts
  throw TooLong();
}

std::vector<uint8_t> codewords(std::string_view bytes, int v) {
  if (bytes.size() + 2 > size_t(blocks().at(v).data * blocks().at(v).count)) throw TooLong();
  uint8_t out[maxCodewords];
  int n = fillCodewords(bytes, v, out);
  return std::vector<uint8_t>(out, out + n);
}

std::vector<uint8_t> ecc(const std::vector<uint8_t>& data, int n) {
  if (n <= 0) return {};
  std::vector<uint8_t> out(n);
  const int count = static_cast<int>(data.size());
  if (n <= maxEcc) {
    remainder(data.data(), count, generator(n), out.data());
  } else {
    remainder(data.data(), count, makeGenerator(n), out.data());
  }
  return out;
}

int formatBits(int data) {
  int value = (data & 0x1F) << 10;
  int rest = value;
  for (int pos = 14; pos >= 10; --pos)
    if (rest & (1 << pos)) rest ^= 0x537 << (pos - 10);
  return (value | (rest & 0x3FF)) ^ 0x5412;
}

Matrix encode(std::string_view text) {
  const int v = version(text.size());
  const int size = 4 * v + 17;

  uint8_t words[maxCodewords];
  const int wordCount = fillCodewords(text, v, words);

  Grid g;
  g.size = size;
  finder(g, 0, 0);
  finder(g, 0, size - 7);
  finder(g, size - 7, 0);
  for (int k = 8; k <= size - 9; ++k) {
    g.set(6, k, k % 2 == 0);
    g.set(k, 6, k % 2 == 0);
  }
  for (int r : align().at(v)) {
    for (int c : align().at(v)) {
      if (g.at(r, c) != unset) continue;
      for (int dr = -2; dr <= 2; ++dr)
        for (int dc = -2; dc <= 2; ++dc)
          g.set(r + dr, c + dc, dr == 2 || dr == -2 || dc == 2 || dc == -2 || (dr == 0 && dc == 0));
    }
  }
  g.set(4 * v + 9, 8, true);

  for (int i = 0; i < size * size; ++i) g.reserved[i] = g.cells[i] != unset;
  for (int i = 0; i <= 8; ++i) {
    g.reserved[8 * size + i] = true;
    g.reserved[i * size + 8] = true;
  }
  for (int i = 0; i < 8; ++i) {
    g.reserved[8 * size + (size - 1 - i)] = true;
    g.reserved[(size - 1 - i) * size + 8] = true;
  }

  // Data in column pairs from the right edge, up and down in turn, the
  // vertical timing column skipped; remainder bits are 0; mask 000 inverts
  // every module whose row + column is even.
  const int bitCount = wordCount * 8;
  int bit = 0;
  bool upward = true;
  for (int right = size - 1; right >= 1; right -= 2) {
    if (right == 6) right = 5;
    for (int step = 0; step < size; ++step) {
      int r = upward ? size - 1 - step : step;
      for (int c = right; c >= right - 1; --c) {
        if (g.reserved[r * size + c]) continue;
        bool on = false;
        if (bit < bitCount) on = (words[bit >> 3] >> (7 - (bit & 7))) & 1;
        ++bit;
        if ((r + c) % 2 == 0) on = !on;
        g.set(r, c, on);
      }
    }
    upward = !upward;
  }

  // Level M (00) with mask 000: format data 0.
  const int format = formatBits(0);
  auto formatBit = [&](int i) { return ((format >> i) & 1) != 0; };
  for (int i = 0; i <= 5; ++i) g.set(i, 8, formatBit(i));
  g.set(7, 8, formatBit(6));
  g.set(8, 8, formatBit(7));
  g.set(8, 7, formatBit(8));
  for (int i = 9; i <= 14; ++i) g.set(8, 14 - i, formatBit(i));
  for (int i = 0; i <= 7; ++i) g.set(8, size - 1 - i, formatBit(i));
  for (int i = 8; i <= 14; ++i) g.set(size - 15 + i, 8, formatBit(i));
  g.set(4 * v + 9, 8, true);

  Matrix m(size, std::vector<bool>(size, false));
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) m[r][c] = g.cells[r * size + c] == dark;
  return m;
}

std::string textRows(const Matrix& matrix) {
  std::string out;
  for (size_t r = 0; r < matrix.size(); ++r) {
    if (r > 0) out += '\n';
    for (bool on : matrix[r]) out += on ? '#' : '.';
  }
  return out;
}

} // namespace bc::QR
