/*
 * Writes label pages as a PDF 1.4 file and splits text into runs of single bytes that the standard
 * Helvetica and Symbol fonts can show. The pages are checked first, then streamed as numbered
 * objects into a temporary file that takes the target's name at the end. Each page's operations
 * become drawing commands, are compressed in memory and go out through a buffer that counts bytes.
 * Those counts become the table of object offsets that closes the file, so an object must be
 * announced right before its bytes are written. Label coordinates run down from the top while
 * PDF's run up, so y values are subtracted from the page height.
 */
#include "kit/labels/LabelPDF.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "kit/base/Files.h"
#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/base/Words.h"

namespace bc::LabelPDF {
namespace {

// ---- Text encoding ----------------------------------------------------------------

// The characters of Windows-1252 between 0x80 and 0x9F.
struct Mapping {
  char32_t code;
  uint8_t byte;
};
// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D are absent because Windows-1252 assigns them no character.
constexpr Mapping windows[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87},
    {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91},
    {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98},
    {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
};

// Greek letters in the Symbol font's own encoding; mu is left to the micro sign.
constexpr Mapping greek[] = {
    {0x0391, 'A'}, {0x0392, 'B'}, {0x0393, 'G'}, {0x0394, 'D'}, {0x0395, 'E'}, {0x0396, 'Z'}, {0x0397, 'H'},
    {0x0398, 'Q'}, {0x0399, 'I'}, {0x039A, 'K'}, {0x039B, 'L'}, {0x039C, 'M'}, {0x039D, 'N'}, {0x039E, 'X'},
    {0x039F, 'O'}, {0x03A0, 'P'}, {0x03A1, 'R'}, {0x03A3, 'S'}, {0x03A4, 'T'}, {0x03A5, 'U'}, {0x03A6, 'F'},
    {0x03A7, 'C'}, {0x03A8, 'Y'}, {0x03A9, 'W'}, {0x03B1, 'a'}, {0x03B2, 'b'}, {0x03B3, 'g'}, {0x03B4, 'd'},
    {0x03B5, 'e'}, {0x03B6, 'z'}, {0x03B7, 'h'}, {0x03B8, 'q'}, {0x03B9, 'i'}, {0x03BA, 'k'}, {0x03BB, 'l'},
    {0x03BD, 'n'}, {0x03BE, 'x'}, {0x03BF, 'o'}, {0x03C0, 'p'}, {0x03C1, 'r'}, {0x03C2, 'V'}, {0x03C3, 's'},
    {0x03C4, 't'}, {0x03C5, 'u'}, {0x03C6, 'f'}, {0x03C7, 'c'}, {0x03C8, 'y'}, {0x03C9, 'w'}, {0x03D1, 'J'},
    {0x03D5, 'j'}, {0x03D6, 'v'},
};

// Symbol's lozenge stands in for every character these fonts cannot show.
constexpr uint8_t lozenge = 0xE0;

std::optional<uint8_t> find(const Mapping* begin, const Mapping* end, char32_t c) {
  for (const Mapping* m = begin; m != end; ++m)
    if (m->code == c) return m->byte;
  return std::nullopt;
}

// One character as (font, byte).
std::pair<Font, uint8_t> glyph(char32_t c, Font text) {
  // In these two ranges Windows-1252 agrees with Unicode, so the code point is the byte: U+00E9
  // becomes 0xE9.
  if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return {text, uint8_t(c)};
  if (c == 0x03BC) return {text, 0xB5};  // Greek mu: the micro sign
  if (auto b = find(std::begin(windows), std::end(windows), c)) return {text, *b};
  if (auto b = find(std::begin(greek), std::end(greek), c)) return {Font::symbol, *b};
  // Control characters such as tab and line feed end up here too, so a line break inside a text
  // shows as a lozenge.
  return {Font::symbol, lozenge};
}

bool plainASCII(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

// ---- Numbers --------------------------------------------------------------------------

// A number as PDF writes it: plain decimals, never an exponent, at most four
// decimal places, no trailing zeros. Page values are hundredths of a point,
// which take the fast road.
void appendNumber(std::string& out, double v) {
  if (v == 0) v = 0;  // no "-0"
  const double hundredths = v * 100;
  // Below this bound the hundredths stay under 1e11, which a double holds precisely enough and the
  // cast to int64_t can take.
  if (std::fabs(v) < 1e9) {
    const double whole = std::nearbyint(hundredths);
    // The tolerance absorbs binary rounding: 0.29 * 100 comes out a hair under 29 and must still
    // count as 29 hundredths.
    if (std::fabs(hundredths - whole) < 1e-6) {
      int64_t n = static_cast<int64_t>(whole);
      if (n < 0) {
        out += '-';
        n = -n;
      }
      char buf[24];
      auto end = std::to_chars(buf, buf + sizeof buf, n / 100).ptr;
      out.append(buf, end);
      int cents = int(n % 100);
      if (cents != 0) {
        out += '.';
        // The tens digit is written even when it is 0: -0.05 is 5 hundredths after the sign and
        // becomes "-0.05", while 12.5 leaves 50 and becomes "12.5".
        out += char('0' + cents / 10);
        if (cents % 10 != 0) out += char('0' + cents % 10);
      }
      return;
    }
  }
  // The largest double has 309 digits before the point, so with sign, point and four decimals it
  // fits.
  char buf[400];
  auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4).ptr;
  while (end > buf && end[-1] == '0') --end;
  if (end > buf && end[-1] == '.') --end;
  std::string_view s(buf, size_t(end - buf));
  // A tiny negative such as -0.00001 is printed as "-0.0000" and trimmed to "-0", which is written
  // as "0".
  out += (s == "-0" || s.empty()) ? "0" : s;
}

bool finite(double v) { return std::isfinite(v); }

// PDF has no way to write NaN or infinity, so such a page must be refused before appendNumber sees
// it. The page size must also be above 0; operations may have zero or negative measures.
bool allFinite(const LabelPage& page) {
  if (!finite(page.w) || !finite(page.h) || page.w <= 0 || page.h <= 0) return false;
  for (const auto& op : page.ops) {
    bool ok = std::visit(
        [](const auto& o) {
          using T = std::decay_t<decltype(o)>;
          // A new kind of operation needs its own branch here: without one the lambda returns
          // nothing for it and std::visit does not compile.
          if constexpr (std::is_same_v<T, LabelText>) return finite(o.x) && finite(o.y) && finite(o.size);
          if constexpr (std::is_same_v<T, LabelBox>) return finite(o.x) && finite(o.y) && finite(o.w) && finite(o.h);
          if constexpr (std::is_same_v<T, LabelLine>)
            return finite(o.x1) && finite(o.y1) && finite(o.x2) && finite(o.y2) && finite(o.width);
        },
        op);
    if (!ok) return false;
  }
  return true;
}

// ---- Page contents ----------------------------------------------------------------------

const char* fontName(Font f) {
  switch (f) {
    // These names must match the resource dictionary, object 6 in writeObjects. The trailing space
    // separates the name from the size that follows.
    case Font::helvetica: return "/F1 ";
    case Font::helveticaBold: return "/F2 ";
    case Font::symbol: return "/F3 ";
  }
  return "/F1 ";
}

void appendString(std::string& out, std::string_view bytes) {
  out += '(';
  for (char c : bytes) {
    // Parentheses delimit a PDF string and the backslash escapes, so "a(b" is written as (a\(b).
    // Other bytes go in raw, as runs() lets no control characters through.
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  out += ')';
}

// The content stream of one page. Runs of boxes become one path filled
// once, runs of lines of one width one path stroked once, runs of text one
// text object; the font is set only when it changes.
class Content {
public:
  explicit Content(double pageH) : h_(pageH) { out_.reserve(1 << 16); }

  // Use a new Content for each page: the remembered width and font are not reset here. The
  // returned text belongs to this object and dies with it.
  std::string& make(const std::vector<LabelOp>& ops) {
    out_ = "0 g 0 G\n";
    for (const auto& op : ops) std::visit([this](const auto& o) { add(o); }, op);
    // Ends the last run; without it, trailing boxes or lines would never be painted and a text
    // object would stay open.
    close(none);
    return out_;
  }

private:
  enum State { none, boxes, lines, text };

  // Moves from one kind of run to another, writing the operator that ends the old one. Two boxes
  // and then a text give two "re", one "f", then "BT"; a call with the current state does nothing.
  void close(State next) {
    if (state_ == next) return;
    if (state_ == boxes) out_ += "f\n";
    if (state_ == lines) out_ += "S\n";
    if (state_ == text) out_ += "ET\n";
    if (next == text) out_ += "BT\n";
    state_ = next;
  }

  void add(const LabelBox& b) {
    close(boxes);
    appendNumber(out_, b.x);
    out_ += ' ';
    // A PDF rectangle starts at its lower left corner: on a page 100 high, a box at y 10 with
    // height 20 starts at 70.
    appendNumber(out_, h_ - b.y - b.h);
    out_ += ' ';
    appendNumber(out_, b.w);
    out_ += ' ';
    appendNumber(out_, b.h);
    out_ += " re\n";
  }

  void add(const LabelLine& l) {
    // A stroke uses the width in force when "S" is reached, so the open path must be stroked
    // before the width changes.
    if (state_ == lines && l.width != width_) close(none);
    close(lines);
    if (!widthSet_ || l.width != width_) {
      appendNumber(out_, l.width);
      out_ += " w\n";
      width_ = l.width;
      widthSet_ = true;
    }
    appendNumber(out_, l.x1);
    out_ += ' ';
    appendNumber(out_, h_ - l.y1);
    out_ += " m ";
    appendNumber(out_, l.x2);
    out_ += ' ';
    appendNumber(out_, h_ - l.y2);
    out_ += " l\n";
  }

  void add(const LabelText& t) {
    close(text);
    auto pieces = runs(t.text, t.bold);
    if (pieces.empty()) return;
    bool first = true;
    for (const auto& run : pieces) {
      // Font and size outlive the end of a text object, so they are compared even across boxes and
      // lines drawn in between.
      if (!fontSet_ || run.font != font_ || t.size != size_) {
        out_ += fontName(run.font);
        appendNumber(out_, t.size);
        out_ += " Tf\n";
        font_ = run.font;
        size_ = t.size;
        fontSet_ = true;
      }
      // Tm replaces the text matrix outright, so the position counts from the page corner and not
      // from the previous text.
      if (first) {
        // Later runs follow on from where the previous one ended.
        out_ += "1 0 0 1 ";
        appendNumber(out_, t.x);
        out_ += ' ';
        appendNumber(out_, h_ - t.y);
        out_ += " Tm\n";
        first = false;
      }
      appendString(out_, run.bytes);
      out_ += "Tj\n";
    }
  }

  double h_;
  std::string out_;
  State state_ = none;
  // These tell "nothing written yet" from a real width or size of 0, which the initial values
  // below would match.
  bool widthSet_ = false, fontSet_ = false;
  double width_ = 0, size_ = 0;
  Font font_ = Font::helvetica;
};

// ---- The file -----------------------------------------------------------------------------

// A file written through a buffer; every write is checked, and the first
// failure is kept so the caller can report it once.
class Output {
public:
  explicit Output(int fd) : fd_(fd) { buffer_.reserve(1 << 16); }

  void put(std::string_view s) {
    // Counts bytes accepted, not bytes on disk, so object offsets are right while data still sits
    // in the buffer. It keeps counting after a failure.
    offset_ += s.size();
    if (buffer_.size() + s.size() > (1 << 16)) flush();
    // A piece this large skips the buffer. Order is kept, because the buffer is empty by now: it
    // was either flushed above or had nothing in it.
    if (s.size() >= (1 << 16)) {
      send(s);
    } else {
      buffer_.append(s);
    }
  }
  uint64_t offset() const { return offset_; }
  bool ok() const { return ok_; }

  // There is no flush on destruction, so this must be called after the last put and before ok() is
  // trusted as the final result.
  void flush() {
    send(buffer_);
    buffer_.clear();
  }

private:
  void send(std::string_view s) {
    while (ok_ && !s.empty()) {
      // write may take fewer bytes than offered; the loop goes on with the rest. An interrupted
      // call is repeated, and a result of 0 counts as failure so the loop cannot spin.
      ssize_t n = ::write(fd_, s.data(), s.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok_ = false;
        return;
      }
      s.remove_prefix(size_t(n));
    }
  }

  int fd_;
  std::string buffer_;
  uint64_t offset_ = 0;
  bool ok_ = true;
};

class Deflater {
public:
  Deflater() {
    if (deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK) throw SQLError("The PDF compressor could not start");
  }
  ~Deflater() { deflateEnd(&z_); }
  // A copy would share zlib's internal state, and both destructors would release it.
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // The result lives in a buffer that the next call overwrites, so it must be written out before
  // the next page is packed.
  const std::string& pack(const std::string& in) {
    deflateReset(&z_);
    // With this much room deflate finishes in a single call, which is why a result other than
    // Z_STREAM_END is an error.
    out_.resize(deflateBound(&z_, uLong(in.size())));
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z_.avail_in = uInt(in.size());
    z_.next_out = reinterpret_cast<Bytef*>(out_.data());
    z_.avail_out = uInt(out_.size());
    if (deflate(&z_, Z_FINISH) != Z_STREAM_END) throw SQLError("The PDF compressor failed");
    out_.resize(out_.size() - z_.avail_out);
    return out_;
  }

private:
  z_stream z_{};
  std::string out_;
};

// Numbers 1 to 7 are fixed; page i then takes 8 + 2i for itself and 9 + 2i for its contents, so
// the second page is 10 and 11.
constexpr int fixedObjects = 7;  // catalog, page tree, three fonts, resources, Symbol's text map

// What the Symbol glyphs we draw stand for, so text taken out of the file
// reads as the letters that went in (readers otherwise pick, for example,
// the ohm sign for Omega).
std::string symbolToUnicode() {
  static const char hex[] = "0123456789ABCDEF";
  auto code = [&](std::string& out, unsigned v, int digits) {
    out += '<';
    for (int d = digits - 1; d >= 0; --d) out += hex[(v >> (4 * d)) & 0xF];
    out += '>';
  };
  std::string map =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  // The count must equal the entries that follow: the Greek table plus one for the lozenge. A
  // block may hold at most 100.
  map += Number::integer(int64_t(std::size(greek) + 1)) + " beginbfchar\n";
  for (const Mapping& m : greek) {
    code(map, m.byte, 2);
    map += ' ';
    code(map, unsigned(m.code), 4);
    map += '\n';
  }
  code(map, lozenge, 2);
  map += " <25CA>\nendbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return map;
}

void writeObjects(Output& out, const std::vector<LabelPage>& pages) {
  // Indexed by object number, with slot 0 unused. Two pages give 7 + 4 + 1 = 12 slots, which is
  // also the table size and the trailer's /Size.
  std::vector<uint64_t> offsets(fixedObjects + 2 * pages.size() + 1, 0);
  auto begin = [&](size_t number) {
    offsets[number] = out.offset();
    out.put(Number::integer(int64_t(number)));
    out.put(" 0 obj\n");
  };

  // The second line is a comment of high bytes, the customary sign to other tools that the file is
  // binary.
  out.put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  begin(3);
  out.put("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n");
  begin(4);
  out.put("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>\nendobj\n");
  begin(5);
  out.put("<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /ToUnicode 7 0 R >>\nendobj\n");
  begin(6);
  out.put("<< /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R >> >>\nendobj\n");
  begin(7);
  const std::string map = symbolToUnicode();
  // The length covers the map alone; the line feed before "endstream" is not part of the stream.
  out.put("<< /Length " + Number::integer(int64_t(map.size())) + " >>\nstream\n");
  out.put(map);
  out.put("\nendstream\nendobj\n");

  Deflater deflater;
  std::string line;
  for (size_t i = 0; i < pages.size(); ++i) {
    const LabelPage& page = pages[i];
    const size_t pageObject = fixedObjects + 1 + 2 * i;
    begin(pageObject);
    line = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    appendNumber(line, page.w);
    line += ' ';
    appendNumber(line, page.h);
    line += "] /Resources 6 0 R /Contents ";
    line += Number::integer(int64_t(pageObject + 1));
    line += " 0 R >>\nendobj\n";
    out.put(line);

    Content content(page.h);
    const std::string& packed = deflater.pack(content.make(page.ops));
    begin(pageObject + 1);
    out.put("<< /Length " + Number::integer(int64_t(packed.size())) + " /Filter /FlateDecode >>\nstream\n");
    out.put(packed);
    out.put("\nendstream\nendobj\n");
  }

  // Objects may stand in any order, since readers find them by offset; the page objects already
  // refer to this one as their parent.
  begin(2);
  out.put("<< /Type /Pages /Count " + Number::integer(int64_t(pages.size())) + " /Kids [");
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) out.put(" ");
    out.put(Number::integer(int64_t(fixedObjects + 1 + 2 * i)) + " 0 R");
  }
  out.put("] >>\nendobj\n");
  begin(1);
  out.put("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");

  const uint64_t xref = out.offset();
  out.put("xref\n0 " + Number::integer(int64_t(offsets.size())) + "\n0000000000 65535 f \n");
  char entry[32];
  for (size_t n = 1; n < offsets.size(); ++n) {
    std::string digits = Number::integer(int64_t(offsets[n]));
    // An entry must be exactly 20 bytes, its offset padded with zeros to ten digits. The first
    // object begins after the 15 header bytes, so its entry reads "0000000015 00000 n " and a line
    // feed.
    std::memset(entry, '0', 10);
    std::memcpy(entry + 10 - digits.size(), digits.data(), digits.size());
    std::memcpy(entry + 10, " 00000 n \n", 10);
    out.put(std::string_view(entry, 20));
  }
  out.put("trailer\n<< /Size " + Number::integer(int64_t(offsets.size())) + " /Root 1 0 R >>\nstartxref\n" +
          Number::integer(int64_t(xref)) + "\n%%EOF\n");
  out.flush();
}

} // namespace

// Splits a text wherever the font changes: "10 k" followed by Omega gives a Helvetica run "10 k"
// and a Symbol run "W". Empty text gives no runs.
std::vector<Run> runs(const std::string& text, bool bold) {
  const Font face = bold ? Font::helveticaBold : Font::helvetica;
  if (text.empty()) return {};
  if (plainASCII(text)) return {{face, text}};
  std::vector<Run> out;
  // Composing first lets "e" plus a combining accent become one character that Windows-1252 has,
  // and turns the ohm sign into Omega. Uncomposed, they would end as lozenges.
  for (char32_t c : Text::codePoints(Text::nfc(text))) {
    auto [font, byte] = glyph(c, face);
    if (out.empty() || out.back().font != font) out.push_back({font, {}});
    out.back().bytes += char(byte);
  }
  return out;
}

// Returns the number of pages written. Bad input is refused before the disk is touched, and a
// failure up to the rename leaves an existing target as it was.
int64_t write(const std::vector<LabelPage>& pages, const std::filesystem::path& to) {
  if (pages.empty()) throw SQLError(Words::t("labels_none"));
  const std::string failed = "Could not write " + to.string();
  for (const auto& page : pages)
    if (!allFinite(page)) throw SQLError(failed + " (a page holds a value that is not a number)");

  // Pages go into a file of this process beside the target and take its
  // name only when whole; what a killed write left of the target goes first.
  Files::sweepLeftovers(to, "part");
  int fd;
  std::filesystem::path temporary;
  try {
    Files::Temporary made = Files::makeTemporary(to, "part", 0666);
    fd = made.fd;
    temporary = std::move(made.path);
  } catch (const std::filesystem::filesystem_error&) {
    throw SQLError(failed);
  }
  bool ok = false;
  try {
    Output out(fd);
    writeObjects(out, pages);
    // The data must be on the disk before the name is: a full disk or a
    // failing device shows up here at the latest.
    ok = out.ok() && ::fsync(fd) == 0;
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    // Whatever was thrown, the caller gets the one message that names the target, after the
    // descriptor and temporary file are gone.
    throw SQLError(failed);
  }
  // close stands first so that it runs even when writing has already failed; its own error counts
  // as well.
  ok = (::close(fd) == 0) && ok;
  // rename is reached only when everything before it succeeded, and it replaces an existing target
  // in one step.
  if (!ok || ::rename(temporary.c_str(), to.c_str()) != 0) {
    ::unlink(temporary.c_str());
    throw SQLError(failed);
  }
  return int64_t(pages.size());
}

} // namespace bc::LabelPDF
