#pragma once
// The engine's read-only data files (schema scripts, word tables, presets),
// compiled into the library from src/kit/data at build time.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bc::Data {

// Every compiled-in file as (file name, contents).
const std::vector<std::pair<std::string_view, std::string_view>>& embedded();

// The contents of one file by its full name ("schema.sql"), or absent.
// A file replaced for a test wins over the compiled-in one.
std::optional<std::string> file(std::string_view name);

// For tests: stand in other contents for a file (absent = the file is missing).
// Callers that keep what they read in a cache must be reset separately.
void replace(std::string_view name, std::optional<std::string> contents);
// For tests: drop every replacement.
void restore();

// A value made from the data files once, on first use: the first caller
// reads while the others wait, and after that a use costs one atomic load.
// reset() makes the next use read again (for tests, after replace()); values
// it drops are kept, so a reference handed out earlier never dangles.
template <typename T>
class Loaded {
public:
  explicit Loaded(std::function<T()> read) : read_(std::move(read)) {}

  const T& get() {
    if (const T* v = current_.load(std::memory_order_acquire)) return *v;
    std::lock_guard guard(lock_);
    if (const T* v = current_.load(std::memory_order_acquire)) return *v;
    kept_.push_back(std::make_unique<T>(read_()));
    current_.store(kept_.back().get(), std::memory_order_release);
    return *kept_.back();
  }

  void reset() {
    std::lock_guard guard(lock_);
    current_.store(nullptr, std::memory_order_release);
  }

private:
  std::function<T()> read_;
  std::mutex lock_;
  std::atomic<const T*> current_{nullptr};
  std::vector<std::unique_ptr<T>> kept_;
};

} // namespace bc::Data
