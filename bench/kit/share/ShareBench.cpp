// A shared store over loopback: one session's requests per second with the
// latency of each request, and eight sessions writing five-row transactions
// at once. Targets: at least 1,500 requests/s for one session, p99 below 5 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "kit/share/RemoteDB.h"
#include "kit/share/Share.h"
#include "kit/share/ShareHost.h"
#include "kit/share/ShareServer.h"
#include "kit/store/Store.h"

namespace {

using Steady = std::chrono::steady_clock;

// The key is set by its initialiser before the constructor body passes it to the server. Members
// are destroyed in reverse order, so the server goes before this reference to its host.
struct Served {
  std::shared_ptr<bc::ShareHost> host;
  std::unique_ptr<bc::ShareServer> server;
  std::string key = bc::Share::newKey();
  Served() {
    auto store = bc::Store::create(":memory:", "bench", "Bench Works");
    // The cast pointer shares ownership, so the database outlives the local store.
    host = std::make_shared<bc::ShareHost>(std::dynamic_pointer_cast<bc::SQLite>(store->db));
    // Port 0 lets the system choose a free port; remote() asks the server which one it got.
    server = std::make_unique<bc::ShareServer>(host, key, 0);
  }
  std::unique_ptr<bc::RemoteDB> remote() const {
    return std::make_unique<bc::RemoteDB>("127.0.0.1:" + std::to_string(server->port()), key);
  }
};

double ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The latency at a fraction of the sorted times.
double at(const std::vector<double>& sorted, double q) {
  // With no times, size() - 1 below would wrap to a huge index.
  if (sorted.empty()) return 0;
  // The product is cut to a whole index: of 150 times, 0.99 gives 148.5 and so index 148. The min
  // keeps a fraction of 1 inside the vector.
  return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
}

void oneSession(benchmark::State& state) {
  Served served;
  auto db = served.remote();
  std::vector<double> times;
  times.reserve(100000);
  for (auto _ : state) {
    auto start = Steady::now();
    benchmark::DoNotOptimize(db->query("SELECT value FROM meta WHERE key = 'company'"));
    // The clock is read before push_back runs, so storing the time is not part of the latency.
    times.push_back(ms(Steady::now() - start));
  }
  std::sort(times.begin(), times.end());
  state.SetItemsProcessed(state.iterations());
  state.counters["p50_ms"] = at(times, 0.50);
  state.counters["p99_ms"] = at(times, 0.99);
  state.counters["max_ms"] = times.empty() ? 0 : times.back();
}
// Real time counts the waiting for replies, which this thread's CPU time would leave out.
BENCHMARK(oneSession)->Name("Share/oneSession/request")->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3);

// Eight sessions, each beginning, inserting five rows and committing in a
// loop; one benchmark iteration is one second of that.
void eightSessions(benchmark::State& state) {
  Served served;
  bc::HostDB(served.host, "host").exec("CREATE TABLE load (session TEXT, n INTEGER)");
  int64_t transactions = 0;
  std::vector<double> times;
  for (auto _ : state) {
    const auto end = Steady::now() + std::chrono::seconds(1);
    std::atomic<int64_t> done = 0;
    // Each thread appends to its own vector without a lock. The eight exist before the first
    // thread starts, so the references stay valid.
    std::vector<std::vector<double>> each(8);
    std::vector<std::thread> threads;
    for (auto& mine : each) {
      threads.emplace_back([&] {
        auto db = served.remote();
        // The end is tested only between transactions, so one begun in time is finished and
        // counted. n runs on across them: 1 to 5, then 6 to 10.
        for (int64_t n = 0; Steady::now() < end;) {
          auto start = Steady::now();
          db->beginOp();
          for (int i = 0; i < 5; ++i) db->query("INSERT INTO load (session, n) VALUES (?, ?)", {db->session, ++n});
          db->endOp(true);
          mine.push_back(ms(Steady::now() - start));
          ++done;
        }
      });
    }
    // The vectors and the local variables the threads use may be read or destroyed only after
    // this.
    for (auto& t : threads) t.join();
    transactions += done;
    for (auto& mine : each) times.insert(times.end(), mine.begin(), mine.end());
  }
  std::sort(times.begin(), times.end());
  state.counters["transactions/s"] = benchmark::Counter(double(transactions), benchmark::Counter::kIsRate);
  // Seven requests per transaction: the begin, five inserts and the end. 100 transactions/s show
  // as 700 requests/s.
  state.counters["requests/s"] = benchmark::Counter(double(transactions * 7), benchmark::Counter::kIsRate);
  state.counters["tx_p50_ms"] = at(times, 0.50);
  state.counters["tx_p99_ms"] = at(times, 0.99);
}
BENCHMARK(eightSessions)->Name("Share/eightSessions/5rowTransaction")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

} // namespace
