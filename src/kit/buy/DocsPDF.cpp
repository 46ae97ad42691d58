// The text of a PDF document, as the receiving screen reads a vendor's PDF:
// every page's text in reading order, each ending in a form feed.
//
// A small file may inflate into gigabytes of drawing and text, and poppler
// has no way to be stopped half way through a page, so the document is read
// by a program of its own (src/pdftext, PdfReader.h): started afresh for
// each document, holding nothing of this program's but the pipe its text
// comes back through, with its memory and processor time bounded, and ended
// once the time or the text runs past the limits. A crash of the library on
// a damaged file ends only the reader as well.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "kit/base/SQLite.h"
#include "kit/base/Text.h"
#include "kit/buy/Docs.h"
#include "kit/buy/PdfReader.h"

extern char** environ;

namespace bc::Docs {

namespace {

using PdfReader::End;

// Poppler looks for the start of a PDF in the first kilobyte.
bool looksLikePDF(std::string_view bytes) {
  return bytes.substr(0, 1024).find("%PDF-") != std::string_view::npos;
}

std::mutex watchLock;
std::function<void(int)> watch;

// A descriptor closed when it goes.
class Descriptor {
public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Moved above the standard descriptors, so that in the reader a dup2()
  // onto 0 or 1 is always a move (and clears close-on-exec).
  void lift() {
    if (fd_ < 0 || fd_ > STDERR_FILENO) return;
    const int above = ::fcntl(fd_, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (above < 0) throw SQLError("the PDF document could not be read: no descriptor for its reader");
    reset(above);
  }

private:
  int fd_;
};

// The reader process: ended and waited for when it goes before its end was
// waited for, so that neither an exception nor a limit leaves it behind.
class Reader {
public:
  explicit Reader(pid_t pid) : pid_(pid) {}
  ~Reader() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    rusage usage;
    waitFor(status, usage);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  // Waits for the reader's end (killing it first when kill is set); false
  // when the wait failed, and with it what the status would have told.
  bool end(bool kill, int& status, rusage& usage) {
    if (kill) ::kill(pid_, SIGKILL);
    return waitFor(status, usage);
  }

private:
  bool waitFor(int& status, rusage& usage) {
    int rc;
    while ((rc = ::wait4(pid_, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return rc >= 0;
  }
  pid_t pid_;
};

// What the child of fork() needs to become the reader, all made before the
// fork: between fork and exec only calls safe in a signal handler are made
// (the program has other threads, whose locks the child cannot take).
struct Start {
  const char* program;
  char* const* argv;
  int input;   // becomes the reader's standard input
  int output;  // the pipe's writing end, its standard output
  rlimit cpu;
  rlimit memory;
  bool boundMemory;
  rlim_t openMax;  // the bound on descriptor numbers, for the last fallback
};

struct LinuxDirent64 {
  uint64_t ino;
  int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

// Closes every descriptor from 3 on. The program's own are not all
// close-on-exec (the sharing server's sockets are not), so an exec alone
// would hand them to the reader. close_range() where the kernel has it
// (5.9 and later), else each descriptor /proc lists, else every number up to
// the limit on open descriptors.
bool closeFrom3(rlim_t openMax) noexcept {
  if (::close_range(3, ~0U, 0) == 0) return true;
  const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    alignas(8) char buffer[4096];
    long n;
    while ((n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0) {
      for (long at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
        at += entry->reclen;
        int fd = 0;
        bool number = entry->name[0] != 0;
        for (const char* c = entry->name; *c; ++c) {
          if (*c < '0' || *c > '9') number = false;
          else fd = fd * 10 + (*c - '0');
        }
        if (number && fd >= 3 && fd != dir) ::close(fd);
      }
    }
    ::close(dir);
    if (n == 0) return true;
  }
  for (rlim_t fd = 3; fd < openMax; ++fd) ::close(int(fd));
  return true;
}

// In the child of fork(): becomes the reader. Never returns.
[[noreturn]] void becomeReader(const Start& s) noexcept {
  // Signals as a fresh program has them: nothing blocked, the processor
  // limit's signal and a closed pipe's at their default (ending it).
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction byDefault{};
  byDefault.sa_handler = SIG_DFL;
  sigaction(SIGXCPU, &byDefault, nullptr);
  sigaction(SIGPIPE, &byDefault, nullptr);
  if (::dup2(s.input, STDIN_FILENO) < 0 || ::dup2(s.output, STDOUT_FILENO) < 0) _exit(PdfReader::kNotStarted);
  if (!closeFrom3(s.openMax)) _exit(PdfReader::kNotStarted);
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  if (::setrlimit(RLIMIT_CPU, &s.cpu) != 0) _exit(PdfReader::kNotStarted);
  if (s.boundMemory && ::setrlimit(RLIMIT_AS, &s.memory) != 0) _exit(PdfReader::kNotStarted);
  ::execve(s.program, s.argv, environ);
  _exit(PdfReader::kNotStarted);
}

// A limit no higher than the one the program has (which it cannot raise).
rlimit bounded(int resource, rlim_t soft, rlim_t hard) {
  rlimit now{};
  if (::getrlimit(resource, &now) != 0) now = {RLIM_INFINITY, RLIM_INFINITY};
  if (now.rlim_max != RLIM_INFINITY) {
    hard = std::min(hard, now.rlim_max);
    soft = std::min(soft, hard);
  }
  return {soft, hard};
}

// The reader program: named by the environment (the tests, the benchmarks),
// else beside this program.
std::string readerProgram() {
  if (const char* named = std::getenv(PdfReader::kEnvironment); named && *named) return named;
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return PdfReader::kProgram;
  return (self.parent_path() / PdfReader::kProgram).string();
}

// The reader run on the file at path (none: its standard input, given as
// input), its text returned as the limits allow.
std::string readText(const std::string* path, Descriptor& input, const PdfLimits& limits) {
  const std::string program = readerProgram();
  if (::access(program.c_str(), X_OK) != 0)
    throw SQLError("the PDF document could not be read: its reader " + program + " is missing");
  std::string largest = std::to_string(limits.fileBytes);
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), largest.data()};
  if (path) argv.push_back(const_cast<char*>(path->c_str()));
  argv.push_back(nullptr);

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw SQLError("the PDF document could not be read: no pipe to a reader");
  Descriptor fromReader(ends[0]), toParent(ends[1]);
  toParent.lift();
  input.lift();

  // The processor time a little past the time allowed, as a backstop: the
  // reader is ended at its time by this program.
  const rlim_t cpuSeconds = rlim_t(std::ceil(std::max(limits.seconds, 0.0))) + 1;
  Start start{program.c_str(), argv.data(), input.get(), toParent.get(),
              bounded(RLIMIT_CPU, cpuSeconds, cpuSeconds + 1), bounded(RLIMIT_AS, limits.memory, limits.memory),
              pdfMemoryBounded, bounded(RLIMIT_NOFILE, RLIM_INFINITY, RLIM_INFINITY).rlim_cur};
  if (start.openMax == RLIM_INFINITY) start.openMax = 1 << 20;

  const pid_t child = ::fork();
  if (child < 0) throw SQLError("the PDF document could not be read: no process to read it");
  if (child == 0) becomeReader(start);
  Reader reader(child);
  toParent.reset();
  input.reset();
  {
    std::function<void(int)> started;
    {
      std::lock_guard<std::mutex> hold(watchLock);
      started = watch;
    }
    if (started) started(int(child));
  }

  // The text as it comes, until the reader closes its end, the text runs
  // past its limit, or the time is up.
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.seconds));
  std::string text;
  bool ended = false, tooLarge = false;
  char buffer[1 << 16];
  while (!ended && !tooLarge) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      tooLarge = true;
      break;
    }
    pollfd wait{fromReader.get(), POLLIN, 0};
    const int ready = ::poll(&wait, 1, int(std::min<long long>(left, 60000)));
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;  // the deadline is looked at again
    if (ready < 0) break;
    const ssize_t n = ::read(fromReader.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    ended = n == 0;
    tooLarge = text.size() + size_t(n) > limits.bytes;
    if (!tooLarge) text.append(buffer, size_t(n));
  }
  fromReader.reset();
  // Past a limit, or a pipe that failed: the reader is ended, not waited for.
  int status = 0;
  rusage usage{};
  const bool waited = reader.end(!ended, status, usage);
  if (tooLarge) throw TooLarge();
  if (!ended) throw SQLError("the PDF document could not be read: the pipe from its reader failed");
  // Without its status a reader that crashed half way would pass for one
  // that read the whole document (something else reaped it: SIGCHLD
  // ignored, say).
  if (!waited) throw SQLError("the PDF document could not be read: how its reader ended is not known");
  if (WIFSIGNALED(status)) {
    // Its processor time ran out: past the soft limit the system sends
    // SIGXCPU, past the hard one SIGKILL.
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (WTERMSIG(status) == SIGXCPU || (WTERMSIG(status) == SIGKILL && cpu >= double(start.cpu.rlim_cur)))
      throw TooLarge();
    throw SQLError("the PDF document is damaged");  // the reader crashed on it
  }
  switch (WEXITSTATUS(status)) {
    case PdfReader::kAllRead: break;
    case PdfReader::kLocked: throw SQLError("the PDF document is locked with a password");
    case PdfReader::kNoMemory:
    case PdfReader::kTooLarge: throw TooLarge();
    case PdfReader::kUnreadable: throw SQLError("the PDF document could not be read");
    case PdfReader::kUsage:
    case PdfReader::kNotStarted: throw SQLError("the PDF document could not be read: its reader did not start");
    default: throw SQLError("the PDF document is damaged");
  }
  // A scanned document has pages of pictures and no text to read.
  if (Text::trimWhitespace(text).empty()) throw SQLError("the PDF document has no text (is it a scan?)");
  return Text::validUTF8(text);
}

} // namespace

void watchPdfReader(std::function<void(int pid)> started) {
  std::lock_guard<std::mutex> hold(watchLock);
  watch = std::move(started);
}

std::string pdfText(const std::string& path, const PdfLimits& limits) {
  // Only the file's size and its first kilobyte are looked at here: the
  // reader opens the file itself, so this program never holds it.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) throw SQLError(path + " could not be read");
  if (uint64_t(st.st_size) > limits.fileBytes) throw TooLarge();
  std::string head(1024, '\0');
  {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) throw SQLError(path + " could not be read");
    size_t got = 0;
    while (got < head.size()) {
      const ssize_t n = ::read(file.get(), head.data() + got, head.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw SQLError(path + " could not be read");
      if (n == 0) break;
      got += size_t(n);
    }
    head.resize(got);
  }
  if (!looksLikePDF(head)) throw SQLError(path + ": not a PDF document");
  Descriptor nothing(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (nothing.get() < 0) throw SQLError(path + " could not be read");
  try {
    return readText(&path, nothing, limits);
  } catch (const TooLarge&) {
    throw;
  } catch (const SQLError& e) {
    throw SQLError(path + ": " + e.description);
  }
}

std::string pdfTextOf(std::string_view bytes, const PdfLimits& limits) {
  if (bytes.size() > limits.fileBytes) throw TooLarge();
  if (!looksLikePDF(bytes)) throw SQLError("not a PDF document");
  // The bytes reach the reader as a file in memory on its standard input.
  Descriptor input(::memfd_create("pdf", MFD_CLOEXEC));
  if (input.get() < 0) throw SQLError("the PDF document could not be read: no file for its reader");
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(input.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw SQLError("the PDF document could not be read: no file for its reader");
    done += size_t(n);
  }
  return readText(nullptr, input, limits);
}

} // namespace bc::Docs
