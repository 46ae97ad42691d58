/*
 * Times single calls of the text helpers in bc::Table and bc::Words on short fixed inputs, then
 * the decoding and reading of one large generated CSV table. Results go to DoNotOptimize so that
 * the compiler cannot drop the work being timed.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kit/base/Number.h"
#include "kit/base/Table.h"
#include "kit/base/Words.h"

// Imports squash and read one quantity per row (100,000-row tables) and
// matching squashes every part of a 50,000-part store.
static void BM_SquashASCII(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bc::Table::squash("LM358-N  SOIC-8 (TI)"));
}
BENCHMARK(BM_SquashASCII);

static void BM_SquashUnicode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bc::Table::squash("Elko 10 µF / 50 V – Größe"));
}
BENCHMARK(BM_SquashUnicode);

static void BM_ReadNumber(benchmark::State& state) {
  const char* texts[] = {"12", "1,234", "ca. 2,5", " 7 "};
  size_t i = 0;
  // Takes the four texts in turn, so the time is a mean over them; the 4 must match the array's
  // length.
  for (auto _ : state) benchmark::DoNotOptimize(bc::Table::readNumber(texts[i++ % 4]));
}
BENCHMARK(BM_ReadNumber);

static void BM_ReadNumberRefused(benchmark::State& state) {
  for (auto _ : state) {
    // The time includes throwing and catching; without a throw, only the plain call would be
    // timed.
    try {
      bc::Table::readNumber("5 pcs");
    } catch (const bc::Table::NotANumber& e) {
      benchmark::DoNotOptimize(e.text.data());
    }
  }
}
BENCHMARK(BM_ReadNumberRefused);

static void BM_ReadUnit(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bc::Table::readUnit("Meters"));
}
BENCHMARK(BM_ReadUnit);

// A 100,000-row import table from bytes to rows.
static void BM_DecodeAndReadCSV(benchmark::State& state) {
  std::string bytes = "Name;MPN;Qty;Place\r\n";
  // Built once, outside the timed loop. Places repeat every 50 rows: row 51 gets Bin 1 again.
  for (int i = 0; i < 100000; ++i)
    bytes += "\"Resistor " + bc::Number::integer(i) + "\";RC0603FR-07" + bc::Number::integer(i) +
             "L;1,5;Shelf 1 › Bin " + bc::Number::integer(i % 50) + "\r\n";
  for (auto _ : state) benchmark::DoNotOptimize(bc::Table::readCSV(bc::Table::decode(bytes)));
  // Counts the undecoded bytes, once per iteration, to report throughput.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeAndReadCSV)->Unit(benchmark::kMillisecond);

static void BM_QtyText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bc::Words::qtyText(2.5, true, "metre"));
}
BENCHMARK(BM_QtyText);
