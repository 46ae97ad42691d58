#include "kit/store/Backup.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "kit/base/Clock.h"
#include "kit/base/Files.h"
#include "kit/base/SQLite.h"
#include "kit/base/Table.h"
#include "kit/base/Text.h"

namespace bc::Backup {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view extension = ".brindlecove";

// "yyyy-MM-dd" as the pattern ^\d{4}-\d{2}-\d{2}$ reads it: ten characters,
// each a decimal digit except the hyphens at positions 4 and 7.
bool isDay(std::string_view text) {
  std::u32string cps = Text::codePoints(text);
  if (cps.size() != 10) return false;
  for (size_t i = 0; i < cps.size(); ++i) {
    bool ok = (i == 4 || i == 7) ? cps[i] == U'-' : bool(u_isdigit(UChar32(cps[i])));
    if (!ok) return false;
  }
  return true;
}

// Whether a file name is "<prefix><day><suffix>" with a day as isDay reads it.
bool named(std::string_view file, std::string_view prefix, std::string_view suffix) {
  if (file.size() < prefix.size() + suffix.size()) return false;
  if (file.substr(0, prefix.size()) != prefix) return false;
  if (file.substr(file.size() - suffix.size()) != suffix) return false;
  return isDay(file.substr(prefix.size(), file.size() - prefix.size() - suffix.size()));
}

// The names in a folder that name(company, day) + suffix gives for some
// day, in no order; empty when the folder cannot be listed.
std::vector<std::string> namesOf(const std::string& folder, std::string_view company, std::string_view suffix) {
  const std::string prefix = safe(company) + " ";
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return {};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return {};
    std::string file = it->path().filename().string();
    if (named(file, prefix, suffix)) names.push_back(std::move(file));
  }
  return names;
}

} // namespace

std::string safe(std::string_view company) {
  // The shared file-name rule, with the program's name for a blank company.
  // Replacing every slash and backslash keeps the name one path component.
  if (Text::trimBlanks(company).empty()) return "Brindlecove";
  return Table::safeFileName(company);
}

std::string name(std::string_view company, std::string_view day) {
  return safe(company) + " " + std::string(day) + std::string(extension);
}

std::string today() { return Clock::localDay(Clock::now()); }

std::vector<std::string> backups(const std::string& folder, std::string_view company) {
  auto names = namesOf(folder, company, extension);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> lastDay(const std::string& folder, std::string_view company) {
  auto names = backups(folder, company);
  if (names.empty()) return std::nullopt;
  const std::string& last = names.back();
  size_t front = safe(company).size() + 1;
  return last.substr(front, last.size() - front - extension.size());
}

bool due(const std::string& folder, std::string_view company, const std::optional<std::string>& day) {
  if (folder.empty()) return false;
  auto last = lastDay(folder, company);
  if (!last) return true;
  return *last != day.value_or(today());
}

std::vector<std::string> prune(const std::string& folder, std::string_view company, int keep) {
  if (keep <= 0) return {};
  auto names = backups(folder, company);
  if (names.size() <= size_t(keep)) return {};
  names.resize(names.size() - size_t(keep));
  for (const auto& file : names) {
    std::error_code ec;
    fs::remove(fs::path(folder) / file, ec);  // a file that will not go is left for the next run
  }
  return names;
}

std::string run(const std::string& source, const std::string& folder, std::string_view company,
                const std::optional<std::string>& day, int keep) {
  // The day becomes part of a path: anything but a day could lead the copy
  // out of the folder ("../..") or make a file no listing ever finds.
  const std::string theDay = day.value_or(today());
  if (!isDay(theDay)) throw SQLError("A backup day must be written yyyy-MM-dd, not \"" + theDay + "\"");
  fs::create_directories(folder);
  const std::string target = (fs::path(folder) / name(company, theDay)).string();
  const std::string temp = target + ".part";
  // Copies left by runs that died, of any day of this company; other
  // companies' files are not touched.
  for (const auto& left : namesOf(folder, company, std::string(extension) + ".part")) {
    std::error_code ec;
    fs::remove(fs::path(folder) / left, ec);
  }

  {
    // The store file must be there: opening with create would make an empty
    // database, and its copy would pass for a backup and push real ones out.
    std::error_code ec;
    if (source == ":memory:" || !fs::is_regular_file(source, ec))
      throw SQLError("Could not open " + source + ": no such file");
    SQLite db(source, SQLite::OpenMode::existingOnly);
    if (db.query("SELECT COUNT(*) AS n FROM sqlite_master").front()["n"].int_().value_or(0) == 0)
      throw SQLError(source + " is an empty database, not a store");
    db.query("VACUUM INTO ?", {temp});
  }

  // The copy is on the disk before it takes the name, and the name is on the
  // disk before the run reports success: VACUUM INTO does not sync its file,
  // and a power cut could otherwise leave an empty file in place of the
  // day's older copy. One rename puts the new copy in place of an older one
  // of the same day, so there is never a moment without a backup for that day.
  Files::syncFile(temp);
  fs::rename(temp, target);
  Files::syncFolder(folder);
  prune(folder, company, keep);
  return target;
}

} // namespace bc::Backup
