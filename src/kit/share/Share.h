#pragma once
// Sharing one store on the local network: the constants every part of it
// uses, its errors, the sharing key, this machine's addresses, and the JSON
// coding of statement parameters and row values on the wire.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/base/SQLite.h"

namespace bc::Share {

// The sharing server's default port, also of a joined address without one.
inline constexpr uint16_t port = 7341;
// Seconds a session waits for the write transaction before it is busy.
inline constexpr double wait = 20;
// Seconds of owner silence after which another session may take the write transaction over.
inline constexpr double idle = 15;
// Seconds one statement of a remote session (a script counted as one) may
// run before it is stopped: the host's lock is held while it runs.
inline constexpr double statementLimit = 5;
// Seconds a remote connection's request may stay idle before it fails.
inline constexpr long requestIdle = 30;
// The longest request body the sharing server takes: above the largest
// receipt a user attaches, which travels as one INSERT with its bytes in
// Base64, a third larger than the file. While a remote statement runs, no
// text or blob of the database may be longer either.
inline constexpr size_t requestLimit = 128 * 1024 * 1024;
// The longest answer the host writes for one statement (its JSON): above the
// largest receipt read back, far below what would strain the host's memory.
inline constexpr size_t answerLimit = 256 * 1024 * 1024;
// The longest LIKE pattern of a remote statement, in bytes: the engine's own
// patterns are short, and a match takes time in proportion to it.
inline constexpr int likePatternLimit = 64;
// The longest statement text (or script) a remote session may send, in
// bytes: the database's code generator takes time that grows faster than
// the text (a CASE of many constants, say) while it prepares, where no
// time limit sees it. Over 45 times the longest statement the engine
// sends (1.4 KB, a batch of history rows).
inline constexpr int statementTextLimit = 64 * 1024;
// The most memory the database may take for one remote statement, in bytes:
// several times what the largest receipt needs on its way in or out.
inline constexpr int64_t statementMemory = 512 * 1024 * 1024;
// The most memory the database may keep for one remote session's write
// transaction, from its begin to its end, in bytes: what its statements took
// and did not give back (savepoints, the pager's records of pages written)
// with what its running statement takes. Far above what the engine's
// largest transaction keeps, an import of 100,000 rows.
inline constexpr int64_t transactionMemory = 512 * 1024 * 1024;
// The most savepoints a remote session may begin in one write transaction:
// the engine begins one per operation.
inline constexpr int savepointLimit = 64;
// The longest session name a request may carry, in bytes of UTF-8: the
// host keeps the names of sessions that lost their transaction.
inline constexpr size_t sessionNameLimit = 256;
// The most sessions that lost their transaction the host remembers (the
// newest); one it forgot is told nothing.
inline constexpr size_t lostSessionsKept = 1024;
// A request that waits the whole wait and then runs the longest statement
// is still answered before the joined machine gives up on it.
static_assert(wait + statementLimit < requestIdle);

// The errors of sharing. Each is its own type; all of them are database
// errors too, so engine code that handles a failed statement handles a
// failed remote one alike.

// Another session kept the write transaction for the whole wait.
struct Busy : SQLError {
  Busy() : SQLError("The shared store is busy: another user kept it for the whole wait") {}
};
// The sharing host refused the key.
struct KeyWrong : SQLError {
  KeyWrong() : SQLError("The sharing host refused the key") {}
};
// A transport failure, a listener that does not start, or an error text sent by the host.
struct Failed : SQLError {
  explicit Failed(std::string message) : SQLError(std::move(message)) {}
};

// A new sharing key: four groups of four characters from an alphabet without
// I, O, 0 and 1, joined by "-", from the system's secure random source.
std::string newKey();
// This machine's IPv4 addresses in numeric form, loopback left out, each once.
std::vector<std::string> addresses();
// A new session name for a remote connection: 16 lower-case hexadecimal
// digits (the start of a random UUID).
std::string newSession();

// Rows of values in column order as rows by name: each row pairs names and
// values up to the shorter of the two; a name that occurs twice keeps the
// later column's value.
std::vector<SQLRow> dictRows(const std::vector<std::string>& cols, const std::vector<std::vector<SQLValue>>& rows);

// The first value of the first row when it is a blob (of any length), else absent.
std::optional<Bytes> firstBlob(const std::vector<std::vector<SQLValue>>& rows);

// A statement parameter as it travels: absent as null, numbers as numbers,
// booleans as 1 or 0, texts as strings, bytes as {"b64": Base64}.
nlohmann::json argToJSON(const SQLParam& param);
// A row value as it travels back: the same coding by the value's kind, but
// for an infinite real, which JSON has no number for: {"real": "inf"} or
// {"real": "-inf"}, an object a reader that does not know it takes as null.
// (The database keeps no NaN: it stores NULL in its place.)
nlohmann::json valueToJSON(const SQLValue& value);
// A JSON value as a column value: null, a string as text, {"b64": text} as a
// blob (empty for text that is not Base64), a number with a fraction or an
// exponent as a real, other numbers and booleans as integers, the rest null.
SQLValue fromJSON(const nlohmann::json& value);
// A row value as it comes back: fromJSON, and the infinite reals that
// valueToJSON codes as objects. (Parameters are read by fromJSON alone.)
SQLValue rowValueFromJSON(const nlohmann::json& value);
// A column value as a statement parameter of the same kind.
SQLParam toParam(const SQLValue& value);
// A JSON value as a statement parameter: toParam(fromJSON(value)), with the
// bytes of a blob decoded straight into the parameter.
SQLParam paramFromJSON(const nlohmann::json& value);

// Compact JSON text; absent when the value holds a number that is not
// finite, which JSON cannot carry (the writer would turn it into null).
std::optional<std::string> writeJSON(const nlohmann::json& value);

// The length of a value's JSON as sqlAnswer writes it.
size_t jsonLength(const SQLValue& value);
// The JSON answer of one statement, {"cols": [...], "rows": [[...], ...],
// "lastid": id or null}, written straight from the rows, each value let go
// as soon as it is written, each value coded as valueToJSON codes it. Throws
// an SQLError when it would be longer than limit (answerTooLarge) or holds a
// NaN (which no database row holds).
std::string sqlAnswer(const std::vector<std::string>& cols, std::vector<std::vector<SQLValue>>&& rows,
                      std::optional<int64_t> lastID, size_t limit = answerLimit);
// The body of one statement request, {"session": ..., "sql": ..., "args":
// [...], "script": ...}, the parameters coded as argToJSON codes them;
// absent when a parameter is a number that is not finite.
std::optional<std::string> sqlRequest(const std::string& session, const std::string& sql, const SQLParams& params,
                                      bool script);
// The error text of an answer longer than the limit.
std::string answerTooLarge(size_t limit = answerLimit);
// The error text of an answer whose rows need more than the whole memory
// the host keeps for answers (budget bytes): it would never fit.
std::string answerOverBudget(size_t budget);

// Standard Base64 with padding, no line breaks.
std::string base64(const Bytes& bytes);
void appendBase64(std::string& out, const Bytes& bytes);
// The bytes of a Base64 text; absent for anything but the standard alphabet
// with correct padding (white space included).
std::optional<Bytes> fromBase64(std::string_view text);

// Equal texts, in a time that depends on their lengths only, not on where
// they first differ.
bool sameKey(std::string_view a, std::string_view b);

} // namespace bc::Share
