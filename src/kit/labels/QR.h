#pragma once
// The QR code symbols printed on labels: byte mode, error correction level M,
// versions 1 to 4 (the smallest that holds the text), always mask pattern
// 000 and no quiet zone. Every choice the standard leaves open is fixed, so
// one text always gives the same matrix.

#include <array>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bc::QR {

// Thrown for a text whose UTF-8 form is longer than 62 bytes.
struct TooLong : std::exception {
  const char* what() const noexcept override { return "The text is too long for a QR code"; }
};

// Rows of modules, row 0 at the top, column 0 at the left; true is dark.
// 4 × version + 17 rows of as many modules; the symbol only, no margin.
using Matrix = std::vector<std::vector<bool>>;

// The error-correction layout of one version at level M.
struct Blocks {
  int data = 0;    // data codewords per block
  int count = 0;   // blocks
  int ecc = 0;     // error-correction codewords per block
  bool operator==(const Blocks&) const = default;
};

// The arithmetic of GF(256) over x^8 + x^4 + x^3 + x^2 + 1 with generator 2.
// exp holds 512 entries so that a sum of two logarithms needs no modulo.
struct Tables {
  std::array<uint8_t, 512> exp{};
  std::array<uint8_t, 256> log{};
};

// The symbol of a text; throws TooLong past 62 UTF-8 bytes.
Matrix encode(std::string_view text);
// The smallest version (1 to 4) whose data codewords hold the bytes plus the
// mode and count; throws TooLong when none does.
int version(size_t byteCount);
// Interleaved data codewords followed by interleaved error-correction codewords.
std::vector<uint8_t> codewords(std::string_view bytes, int version);
// The n Reed-Solomon error-correction codewords of one block, highest degree first.
std::vector<uint8_t> ecc(const std::vector<uint8_t>& data, int n);
// The 15-bit format word of 5 bits of format data (BCH code, masked with 0x5412).
int formatBits(int data);
// One line per row, "#" dark and "." light, joined by "\n" (for diagnostics).
std::string textRows(const Matrix& matrix);

// The tables, each built once on first use.
const std::map<int, Blocks>& blocks();
const std::map<int, std::vector<int>>& align();
const Tables& tables();

} // namespace bc::QR
