// brindlecove-pdftext: the text of one PDF document on standard output, as
// the receiving screen reads a vendor's PDF: every page's text in reading
// order, a form feed after each page's text where it lacks one. How it is
// called and how it ends: kit/buy/PdfReader.h.
//
// The engine starts it for each document with nothing open but its standard
// descriptors, bounds its memory and processor time, and ends it once its
// time or its text runs past the engine's limits: poppler has no way to be
// stopped half way through a page, and a crash on a damaged file ends only
// this process.

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "kit/buy/PdfReader.h"

using namespace bc::PdfReader;

namespace {

// Poppler reports every repair it makes on standard error; a damaged file
// is reported through the exit status instead.
void quiet(const std::string&, void*) {}

// Poppler meets most failed allocations by writing "Out of memory" and
// aborting, and a few by going on with a null pointer. Either way the
// failed allocation left errno at ENOMEM: an abort or a crash then is the
// end of the memory allowed, not a damaged file. (Not under a sanitizer,
// whose own handlers report crashes.)

void endOutOfMemory(int) {
  if (errno == ENOMEM) _exit(kNoMemory);
  // Else the signal's own end: the handler was reset as it ran.
}

void endOutOfMemoryOnCrash() {
  if constexpr (kSanitized) return;
  struct sigaction action{};
  action.sa_handler = endOutOfMemory;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGABRT, SIGSEGV, SIGBUS}) sigaction(signal, &action, nullptr);
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Every page's text of the document in bytes to standard output.
End readPages(const char* bytes, size_t size) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(bytes, int(size)));
  if (!doc) return kDamaged;
  if (doc->is_locked()) return kLocked;
  char last = 0;
  const int pages = doc->pages();
  for (int i = 0; i < pages; ++i) {
    if (last && last != '\f') {
      if (!writeAll(STDOUT_FILENO, "\f", 1)) return kDamaged;
      last = '\f';
    }
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) return kDamaged;
    poppler::byte_array utf8 = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    if (utf8.empty()) continue;
    if (!writeAll(STDOUT_FILENO, utf8.data(), utf8.size())) return kDamaged;
    last = utf8.back();
  }
  return kAllRead;
}

End run(int argc, char** argv) {
  if (argc < 2 || argc > 3) return kUsage;
  unsigned long long largest = 0;
  const char* end = argv[1] + std::strlen(argv[1]);
  if (auto [at, error] = std::from_chars(argv[1], end, largest); error != std::errc() || at != end) return kUsage;
  poppler::set_debug_error_function(quiet, nullptr);
  endOutOfMemoryOnCrash();

  int fd = STDIN_FILENO;
  if (argc == 3 && (fd = ::open(argv[2], O_RDONLY | O_CLOEXEC)) < 0) return kUnreadable;
  // The size of the file as opened, so that a file grown since the engine
  // looked at it is refused all the same.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return kUnreadable;
  if (st.st_size < 0 || (unsigned long long)st.st_size > largest) return kTooLarge;
  if (st.st_size == 0) return kDamaged;
  const size_t size = size_t(st.st_size);
  // Mapped rather than read: poppler reads the pages it needs from it.
  void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (bytes == MAP_FAILED) return errno == ENOMEM ? kNoMemory : kUnreadable;
  if (fd != STDIN_FILENO) ::close(fd);
  return readPages(static_cast<const char*>(bytes), size);
}

} // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  } catch (...) {
    return kDamaged;
  }
}
