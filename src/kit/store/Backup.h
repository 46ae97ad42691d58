#pragma once
// Dated, compacted copies of a store file in a folder the user chose: at most
// one file per company and day ("<company> yyyy-MM-dd.brindlecove"), the
// newest `keep` kept. Works on paths and a second SQLite connection only; the
// folder's contents are the whole state.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bc::Backup {

// Backups kept per company.
inline constexpr int keep = 30;

// The company name fit to be one file name: the nine characters that file
// systems refuse become "-", blanks and tabs are trimmed, and an empty result
// is "Brindlecove".
std::string safe(std::string_view company);
// safe(company) + " " + day + ".brindlecove".
std::string name(std::string_view company, std::string_view day);
// Today's local date as "yyyy-MM-dd".
std::string today();

// The file names of the company's backups in the folder, oldest first; empty
// when the folder cannot be listed.
std::vector<std::string> backups(const std::string& folder, std::string_view company);
// The day of the newest backup, or absent.
std::optional<std::string> lastDay(const std::string& folder, std::string_view company);
// Whether a backup should be written for the day (absent = today): never for
// an empty folder text, else when the newest backup carries another day.
bool due(const std::string& folder, std::string_view company, const std::optional<std::string>& day = std::nullopt);
// Deletes the oldest backups beyond keep (none when keep <= 0); returns the
// names chosen for deletion, oldest first. Failed deletions are skipped.
std::vector<std::string> prune(const std::string& folder, std::string_view company, int keep);
// Writes the backup of the store file at source for the day (absent = today)
// through a ".part" file (synced before it takes its name), replaces a backup
// of the same day, prunes, and returns the path written. First refuses a day
// that is not "yyyy-MM-dd" and removes the company's ".part" files left by
// runs that died. Throws SQLError or std::filesystem::filesystem_error.
std::string run(const std::string& source, const std::string& folder, std::string_view company,
                const std::optional<std::string>& day = std::nullopt, int keep = Backup::keep);

} // namespace bc::Backup
