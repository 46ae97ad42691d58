// Nicknames, substitutes and the remembered column mappings of parts lists.

#include <algorithm>

#include "kit/base/Json.h"
#include "kit/store/Store.h"
#include "kit/store/StoreWrites.h"
#include "kit/base/Table.h"
#include "kit/base/Text.h"

namespace bc {

// Gives the id of the live nickname that stands for the text, whether found or newly inserted, and
// nothing when the text squashes to an empty form.
std::optional<int64_t> Store::addNickname(int64_t part, const std::string& text) {
  std::string squashed = Table::squash(text);
  if (squashed.empty()) return std::nullopt;

  StoreOperation op(*this);
  // One live nickname per part and squashed form: the first text stays.
  auto found = db->query("SELECT id FROM nicknames WHERE gone = 0 AND part = ? AND squashed = ?", {part, squashed});
  if (!found.empty())
    if (auto id = found.front()["id"].int_()) {
      // Nothing was written on this path; the commit only closes the operation before the early
      // return.
      op.commit();
      return *id;
    }

  // The text keeps its own spelling apart from trimmed blanks, while the squashed form beside it
  // is what the duplicate check above compares.
  int64_t id =
      StoreWrites::insertLogged(*this, "nicknames", "INSERT INTO nicknames (part, text, squashed) VALUES (?,?,?)",
                                {part, Text::trimBlanks(text), squashed});
  op.commit();
  return id;
}

std::vector<NicknameEntry> Store::nicknames(int64_t part) {
  std::vector<NicknameEntry> out;
  for (const auto& r : db->query("SELECT id, text FROM nicknames WHERE gone = 0 AND part = ? ORDER BY id", {part}))
    out.push_back({r["id"].int_().value_or(0), r["text"].string()});
  return out;
}

// The pair has a direction: adding sub to part does not make part a substitute of sub.
void Store::addSubstitute(int64_t part, int64_t sub) {
  if (part == sub) return;
  StoreOperation op(*this);
  auto before = row("substitutes", "part = ? AND sub = ?", {part, sub});
  // A pair removed earlier still has its row, so the conflict branch revives it by clearing gone
  // instead of failing on the duplicate key.
  db->query("INSERT INTO substitutes (part, sub) VALUES (?, ?) ON CONFLICT (part, sub) DO UPDATE SET gone = 0",
            {part, sub});
  auto after = row("substitutes", "part = ? AND sub = ?", {part, sub});
  log(before ? "change" : "add", "substitutes", {{"part", part}, {"sub", sub}}, before, after);
  op.commit();
}

void Store::removeSubstitute(int64_t part, int64_t sub) {
  StoreOperation op(*this);
  auto before = row("substitutes", "part = ? AND sub = ?", {part, sub});
  // The row is marked rather than deleted, so a later addSubstitute finds it and logs a "change",
  // not an "add".
  db->query("UPDATE substitutes SET gone = 1 WHERE part = ? AND sub = ?", {part, sub});
  auto after = row("substitutes", "part = ? AND sub = ?", {part, sub});
  log("gone", "substitutes", {{"part", part}, {"sub", sub}}, before, after);
  op.commit();
}

std::vector<SubstituteEntry> Store::substitutes(int64_t part) {
  std::vector<SubstituteEntry> out;
  for (const auto& r : db->query("SELECT p.id, p.name FROM substitutes s JOIN parts p ON p.id = s.sub "
                                 "WHERE s.part = ? AND s.gone = 0 AND p.gone = 0",
                                 {part}))
    out.push_back({r["id"].int_().value_or(0), r["name"].string()});
  // The query sets no order; the entries are sorted here by lowered name.
  Text::sortByLoweredName(out, [](const SubstituteEntry& e) -> const std::string& { return e.name; });
  return out;
}

void Store::saveMapping(const std::string& source, const std::map<std::string, std::string>& mapping) {
  Json::json columns = Json::json::object();
  for (const auto& [header, role] : mapping) columns[header] = role;
  // A source has one mapping, and saving again replaces the whole of it: headers missing from the
  // new mapping are not kept from the old one.
  db->query("INSERT INTO mappings (source, columns) VALUES (?, ?) "
            "ON CONFLICT (source) DO UPDATE SET columns = excluded.columns",
            {source, Json::compactEscapingSlashes(columns)});
}

} // namespace bc
