// Reading vendor documents of 500 items in each of the three layouts: the
// e-mail reader looks upward from every SKU line, the acknowledgement reader
// cuts the text into one block per item. Then documents as large as the
// readers take (each should read in under 1 s), texts that made the readers'
// expressions slow (each under 0.1 s), and a text far too large (refused in
// under 0.1 s). Last, the text of a one-page PDF, read in a child process.

#include <benchmark/benchmark.h>

#include "kit/base/Number.h"
#include "kit/buy/Docs.h"

using bc::Number::integer;

namespace {

constexpr int kItems = 500;

std::string acknowledgement(int items = kItems) {
  std::string t = "ORDER ACKNOWLEDGEMENT\nIndex Qty Part Number Unit Price Ext Price\n";
  for (int i = 1; i <= items; ++i) {
    t += integer(i) + " 10 10 0 PART: P-" + integer(i) + "\nDESC: RES 10K 0603 1% TARIFF 85\n";
    t += "MFG : Maker / RC0603-" + integer(i) + "\n0.0123 0.12\n";
    if (i % 40 == 0) t += "\fORDER ACKNOWLEDGEMENT Page " + integer(i / 40 + 1) + "\n";
  }
  return t + "Subtotal 61.50\n";
}

std::string email(int items = kItems) {
  std::string t = "Subject: Your order has shipped\n\nHello,\n\n";
  for (int i = 1; i <= items; ++i)
    t += "Resistor 10K number " + integer(i) + "\r\nSKU: A-" + integer(i) + "\r\n\r\n10 $0.50\r\n\r\n";
  return t + "Subtotal: $250.00\r\n";
}

std::string invoice(int items = kItems) {
  std::string t = "INVOICE 5521\nSKU Name Price Qty\n";
  for (int i = 1; i <= items; ++i) t += "ABC-\n" + integer(i) + "\nResistor 10k\n0603 1%\n$1,234.50 2\n";
  return t + "Grand Total $617,250.00\n";
}

// The most items of a layout that stay within the largest text.
template <typename Make>
std::string largest(Make make) {
  int items = 1;
  while (make(items * 2).size() <= bc::Docs::largestText) items *= 2;
  for (int step = items / 2; step > 0; step /= 2)
    if (make(items + step).size() <= bc::Docs::largestText) items += step;
  return make(items);
}

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Texts the plain expressions took seconds to minutes over (as the fuzzer's
// seeds in fuzz/docs-seeds). The last line of the empty ones names what the
// item line and the invoice head need, so that both are asked.
const std::string kItemLine = "1 10 10 0 PART: ABC-1\n";
const std::string kNeither = "SKU Qty PART:\n";
std::string blankLines(size_t bytes = 65536) { return std::string(bytes, '\n') + kNeither; }
std::string linesOfThreeBlanks() { return repeated("   \n", 4000) + kNeither; }
std::string descOfBlanks() { return kItemLine + "DESC: A" + std::string(65536, ' ') + "B\n"; }
std::string descOfDigits() { return kItemLine + "DESC: " + std::string(65536, '7') + "\n"; }
std::string descOfMfg() { return kItemLine + "DESC: " + repeated("MFG:", 16000) + "\n"; }

void refuse(benchmark::State& state) {
  const std::string text(20 << 20, '\n');
  for (auto _ : state) {
    try {
      bc::Docs::recognize(text);
      state.SkipWithError("a text of 20 MB was read");
    } catch (const bc::Docs::TooLarge&) {
    }
  }
}

// A PDF of one page of three lines of text.
std::string onePagePDF() {
  const std::string content = "BT /F1 11 Tf 14 TL 56 780 Td (Resistor 10K) Tj T* (SKU: A-1234) Tj T* (10 $0.50) Tj ET";
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 842] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  std::string pdf = "%PDF-1.4\n", offsets;
  for (size_t i = 0; i < std::size(objects); ++i) {
    const std::string at = std::to_string(pdf.size());
    offsets += std::string(10 - at.size(), '0') + at + " 00000 n \n";
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::string xref = std::to_string(pdf.size());
  return pdf + "xref\n0 6\n0000000000 65535 f \n" + offsets + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + xref +
         "\n%%EOF\n";
}

void pdfText(benchmark::State& state) {
  const std::string pdf = onePagePDF();
  for (auto _ : state) benchmark::DoNotOptimize(bc::Docs::pdfTextOf(pdf));
}

void recognize(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(bc::Docs::recognize(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

} // namespace

BENCHMARK_CAPTURE(recognize, acknowledgement, acknowledgement())
    ->Name("Docs/recognize/acknowledgement500")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recognize, email, email())->Name("Docs/recognize/email500")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recognize, invoice, invoice())->Name("Docs/recognize/invoice500")->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(recognize, acknowledgement, largest([](int n) { return acknowledgement(n); }))
    ->Name("Docs/recognize/acknowledgement1MB")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recognize, email, largest([](int n) { return email(n); }))
    ->Name("Docs/recognize/email1MB")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recognize, invoice, largest([](int n) { return invoice(n); }))
    ->Name("Docs/recognize/invoice1MB")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recognize, blankLines, blankLines())->Name("Docs/slow/blankLines64K")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recognize, threeBlanks, linesOfThreeBlanks())
    ->Name("Docs/slow/linesOfThreeBlanks4000")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recognize, descBlanks, descOfBlanks())->Name("Docs/slow/descOfBlanks64K")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recognize, descDigits, descOfDigits())->Name("Docs/slow/descOfDigits64K")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recognize, descMfg, descOfMfg())->Name("Docs/slow/descOfMfg16000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recognize, blankLinesLargest, blankLines(bc::Docs::largestText - kNeither.size()))
    ->Name("Docs/slow/blankLines1MB")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(refuse)->Name("Docs/refuse/20MB")->Unit(benchmark::kMicrosecond);
// Real time: the work is done in a child process.
BENCHMARK(pdfText)->Name("Docs/pdfText/onePage")->Unit(benchmark::kMillisecond)->UseRealTime();
