// Reading vendor documents of 500 items in each of the three layouts: the
// e-mail reader looks upward from every SKU line, the acknowledgement reader
// cuts the text into one block per item.

#include <benchmark/benchmark.h>

#include "kit/base/Number.h"
#include "kit/buy/Docs.h"

using bc::Number::integer;

namespace {

constexpr int kItems = 500;

std::string acknowledgement() {
  std::string t = "ORDER ACKNOWLEDGEMENT\nIndex Qty Part Number Unit Price Ext Price\n";
  for (int i = 1; i <= kItems; ++i) {
    t += integer(i) + " 10 10 0 PART: P-" + integer(i) + "\nDESC: RES 10K 0603 1% TARIFF 85\n";
    t += "MFG : Maker / RC0603-" + integer(i) + "\n0.0123 0.12\n";
    if (i % 40 == 0) t += "\fORDER ACKNOWLEDGEMENT Page " + integer(i / 40 + 1) + "\n";
  }
  return t + "Subtotal 61.50\n";
}

std::string email() {
  std::string t = "Subject: Your order has shipped\n\nHello,\n\n";
  for (int i = 1; i <= kItems; ++i)
    t += "Resistor 10K number " + integer(i) + "\r\nSKU: A-" + integer(i) + "\r\n\r\n10 $0.50\r\n\r\n";
  return t + "Subtotal: $250.00\r\n";
}

std::string invoice() {
  std::string t = "INVOICE 5521\nSKU Name Price Qty\n";
  for (int i = 1; i <= kItems; ++i) t += "ABC-\n" + integer(i) + "\nResistor 10k\n0603 1%\n$1,234.50 2\n";
  return t + "Grand Total $617,250.00\n";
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
