#pragma once
// The database access layer: one column value (SQLValue), one result row
// (SQLRow), the connection interface every store talks through (SQLDatabase),
// and the connection to a local SQLite file (SQLite).

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace bc {

using Bytes = std::vector<uint8_t>;

// The error of the database layer, and the engine's general error.
class SQLError : public std::exception {
public:
  explicit SQLError(std::string message) : description(std::move(message)) {}
  const char* what() const noexcept override { return description.c_str(); }
  std::string description;
};

// One column value: int, real, text, blob or null.
class SQLValue {
public:
  enum class Kind { null, int_, real, text, blob };

  SQLValue() = default;
  static SQLValue integer(int64_t v) { return SQLValue(Storage(std::in_place_index<1>, v)); }
  static SQLValue real(double v) { return SQLValue(Storage(std::in_place_index<2>, v)); }
  static SQLValue text(std::string v) { return SQLValue(Storage(std::in_place_index<3>, std::move(v))); }
  static SQLValue blob(Bytes v) { return SQLValue(Storage(std::in_place_index<4>, std::move(v))); }

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  bool isNull() const { return kind() == Kind::null; }

  // An int as it is, a real truncated toward zero; absent for the rest.
  std::optional<int64_t> int_() const;
  // A real as it is, an int widened; absent for the rest.
  std::optional<double> double_() const;
  // A text as it is; the empty text for every other kind.
  std::string string() const;
  // The text without a copy; empty for every other kind.
  std::string_view textView() const;
  // The bytes of a blob; empty for every other kind.
  const Bytes& bytes() const;

  // Same kind and equal contents; a real that is not a number equals nothing,
  // and an int never equals a real.
  bool operator==(const SQLValue& other) const;

  // A real truncated toward zero as int_() reads it: NaN reads as 0, and a
  // value beyond the 64-bit range as the nearest end of it.
  static int64_t truncate(double v);

private:
  using Storage = std::variant<std::monostate, int64_t, double, std::string, Bytes>;
  explicit SQLValue(Storage s) : storage_(std::move(s)) {}
  Storage storage_;
};

// A statement parameter: absent, an integer, a double, a boolean, a text or bytes.
class SQLParam {
public:
  using Storage = std::variant<std::monostate, int64_t, double, bool, std::string, Bytes>;

  SQLParam() = default;
  SQLParam(std::nullopt_t) {}
  SQLParam(bool v) : v_(v) {}
  SQLParam(int v) : v_(int64_t(v)) {}
  SQLParam(long v) : v_(int64_t(v)) {}
  SQLParam(long long v) : v_(int64_t(v)) {}
  SQLParam(unsigned v) : v_(int64_t(v)) {}
  SQLParam(unsigned long v) : v_(int64_t(v)) {}
  SQLParam(double v) : v_(v) {}
  SQLParam(const char* v) : v_(std::string(v)) {}
  SQLParam(std::string v) : v_(std::move(v)) {}
  SQLParam(std::string_view v) : v_(std::string(v)) {}
  SQLParam(Bytes v) : v_(std::move(v)) {}
  template <typename T>
  SQLParam(const std::optional<T>& v) {
    if (v) *this = SQLParam(*v);
  }

  const Storage& value() const { return v_; }

private:
  Storage v_;
};

using SQLParams = std::vector<SQLParam>;

// A statement parameter that holds no text of its own: a text is a view of
// bytes the caller keeps until the statement has run. For writers that
// bind many values of texts they keep anyway, without a copy of each.
struct SQLArg {
  enum class Kind : uint8_t { null, integer, real, text };
  Kind kind = Kind::null;
  int64_t integer = 0;
  double real = 0;
  std::string_view text;

  static SQLArg ofInteger(int64_t v) { return {Kind::integer, v, 0, {}}; }
  static SQLArg ofReal(double v) { return {Kind::real, 0, v, {}}; }
  static SQLArg ofText(std::string_view v) { return {Kind::text, 0, 0, v}; }
  // The same value as a parameter that owns its text.
  SQLParam param() const;
};

// One result row: column name to value. When two columns share a name the
// later one wins. The names are shared between the rows of one result.
class SQLRow {
public:
  SQLRow() = default;
  SQLRow(std::shared_ptr<const std::vector<std::string>> names, std::vector<SQLValue> values)
      : names_(std::move(names)), values_(std::move(values)) {}
  explicit SQLRow(const std::map<std::string, SQLValue>& map);

  // The value of a column; null when the row has no such column.
  const SQLValue& operator[](std::string_view name) const;
  const SQLValue* find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  const std::string& name(size_t i) const { return (*names_)[i]; }
  const SQLValue& value(size_t i) const { return values_[i]; }
  std::map<std::string, SQLValue> toMap() const;

  // Equal when they hold the same names with equal values, in any order.
  bool operator==(const SQLRow& other) const { return toMap() == other.toMap(); }

private:
  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<SQLValue> values_;
};

// One result row while its statement runs, read by column position without
// copies: the views give what the same column of a query() row gives. Valid
// only inside the visit it is handed to.
class SQLCursor {
public:
  SQLValue::Kind kind(int column) const { return cell(column).kind; }
  bool isNumber(int column) const {
    auto k = kind(column);
    return k == SQLValue::Kind::int_ || k == SQLValue::Kind::real;
  }
  std::optional<int64_t> int_(int column) const {
    const Cell& c = cell(column);
    if (c.kind == SQLValue::Kind::int_) return c.integer;
    if (c.kind == SQLValue::Kind::real) return SQLValue::truncate(c.real);
    return std::nullopt;
  }
  std::optional<double> double_(int column) const {
    const Cell& c = cell(column);
    if (c.kind == SQLValue::Kind::real) return c.real;
    if (c.kind == SQLValue::Kind::int_) return double(c.integer);
    return std::nullopt;
  }
  // The text as query() reads it (cut at a zero byte, invalid UTF-8
  // mended); empty for every other kind.
  std::string_view text(int column) const {
    const Cell& c = cell(column);
    if (c.kind != SQLValue::Kind::text) return {};
    if (!c.checked) check(c);
    return c.text;
  }

  // How the connections fill a row in: every cell at once, or, for a
  // statement of SQLite's own, each cell when it is first read.
  struct Cell {
    SQLValue::Kind kind = SQLValue::Kind::null;
    int64_t integer = 0;
    double real = 0;
    mutable std::string_view text;
    mutable bool checked = true;  // false: text still raw bytes from the database
    mutable bool pending = false;  // true: not yet read from the statement
  };
  std::vector<Cell> cells;
  // Readies the cells for the next row.
  void startRow(size_t columns);
  // Readies the cells of the statement's next row, read when first asked for.
  void startRow(sqlite3_stmt* statement, size_t columns);

private:
  const Cell& cell(int column) const {
    static const Cell null;
    if (size_t(column) >= cells.size()) return null;
    const Cell& c = cells[size_t(column)];
    if (c.pending) read(c, column);
    return c;
  }
  void read(const Cell& c, int column) const;
  void check(const Cell& c) const;
  sqlite3_stmt* statement_ = nullptr;
  mutable std::deque<std::string> mended_;  // texts that needed mending, for this row
};

// Where a connection's data stands: the changes other connections committed
// (SQLite's data version) and the rows changed through this one. Equal
// versions, read outside any transaction, mean equal data.
struct DataVersion {
  int64_t others = 0;
  int64_t own = 0;
  bool operator==(const DataVersion&) const = default;
};

// A connection. Shared by reference: a store and the sharing host may hold the same one.
class SQLDatabase {
public:
  virtual ~SQLDatabase() = default;
  // Runs every statement of a script in turn; stops at the first failing one.
  virtual void exec(const std::string& script) = 0;
  // Runs the first statement with positional parameters and returns all its rows.
  virtual std::vector<SQLRow> query(const std::string& sql, const SQLParams& params) = 0;
  std::vector<SQLRow> query(const std::string& sql) { return query(sql, {}); }
  // The first column of the first row as bytes, when it holds any.
  virtual std::optional<Bytes> blob(const std::string& sql, const SQLParams& params) = 0;
  // The row id of the last insert (0 when there was none).
  virtual int64_t lastID() const = 0;
  // Begins one write operation.
  virtual void beginOp() = 0;
  // Commits it when ok, else rolls it back.
  virtual void endOp(bool ok) = 0;
  // Runs the first statement and hands each row to visit as it is read: for
  // the large reads, which would otherwise copy every value of every row.
  // The statement's columns must have distinct names. This default reads
  // the rows through query() first.
  virtual void each(const std::string& sql, const SQLParams& params, const std::function<void(const SQLCursor&)>& visit);
  // Where the data stands now, for what is kept between reads; absent when
  // the connection cannot tell, or inside a transaction, whose changes may
  // still be undone. This default cannot tell.
  virtual std::optional<DataVersion> dataVersion() { return std::nullopt; }
};

// Rows as lists of values in column order, with the column names once.
struct SQLRows {
  std::vector<std::string> cols;
  std::vector<std::vector<SQLValue>> rows;
  bool operator==(const SQLRows&) const = default;
};

// While one lives on a thread, the database allocates on that thread no
// more than `bytes` beyond what it held when it began: an allocation past
// that fails, and the statement with it ("out of memory"). For statements
// from outside, whose values the database makes before any of them can be
// weighed (a row's columns are all made before the row is handed out).
class SQLMemoryLimit {
public:
  explicit SQLMemoryLimit(int64_t bytes);
  ~SQLMemoryLimit();
  SQLMemoryLimit(const SQLMemoryLimit&) = delete;
  SQLMemoryLimit& operator=(const SQLMemoryLimit&) = delete;
  // Whether an allocation was refused.
  bool reached() const { return reached_; }

  // For the allocator: what is held beyond the start, and the most.
  int64_t held = 0;
  const int64_t most;
  bool reached_ = false;

private:
  SQLMemoryLimit* outer_;
};

// A connection to a local SQLite database file.
class SQLite : public SQLDatabase {
public:
  enum class OpenMode { createIfMissing, existingOnly };

  // Opens the database at path (":memory:" is a private in-memory one) and
  // switches on foreign keys. Throws "Could not open " + path on failure.
  explicit SQLite(const std::string& path, OpenMode mode = OpenMode::createIfMissing);
  ~SQLite() override;
  SQLite(const SQLite&) = delete;
  SQLite& operator=(const SQLite&) = delete;

  void exec(const std::string& script) override;
  std::vector<SQLRow> query(const std::string& sql, const SQLParams& params) override;
  using SQLDatabase::query;
  std::optional<Bytes> blob(const std::string& sql, const SQLParams& params) override;
  // Steps the statement and reads each row's values where SQLite keeps them.
  void each(const std::string& sql, const SQLParams& params, const std::function<void(const SQLCursor&)>& visit) override;
  std::optional<DataVersion> dataVersion() override;
  int64_t lastID() const override;
  void beginOp() override;
  // A failed COMMIT that leaves the transaction open is rolled back before the
  // error passes on, so the connection never stays inside a transaction.
  void endOp(bool ok) override;

  // Runs a statement with count values bound from params on, reading no
  // rows: query() for a long list of values kept elsewhere, without copying
  // them into a list of their own.
  void run(const std::string& sql, const SQLParam* params, size_t count);
  // The same with values whose texts are views (see SQLArg).
  void run(const std::string& sql, const SQLArg* args, size_t count);

  SQLRows rows(const std::string& sql, const SQLParams& params);
  // As rows(), but the statement is prepared afresh and finalized after, never
  // taken from or kept in the cache: for statement texts from outside, which
  // must pass the connection's authorizer each time they run. Each value read
  // is handed to weigh (when given) before the next is read; weigh throws to
  // end the read, so an answer too large to hand on stops growing.
  SQLRows rowsOnce(const std::string& sql, const SQLParams& params,
                   const std::function<void(const SQLValue&)>& weigh = {});

  // The native handle, for callers that run scripts on the host's own connection.
  sqlite3* db = nullptr;

  // While a WriteHold lives, the connection refuses with an SQLError every
  // statement that is not read-only, every statement that begins, ends or
  // splits a transaction or attaches or detaches a database (BEGIN, COMMIT,
  // END, ROLLBACK, SAVEPOINT, RELEASE, ATTACH, DETACH, which SQLite counts as
  // read-only), PRAGMA optimize (read-only too, yet it may write the
  // planner's statistics), and every script: for a writer that keeps rows to
  // write later, which nothing else may write or commit before. The
  // statement's first word is read as SQLite reads it, past blanks,
  // comments, byte order marks and empty statements (";").
  class WriteHold {
  public:
    explicit WriteHold(SQLite& connection) : connection_(connection) { ++connection_.writesHeld_; }
    ~WriteHold() { --connection_.writesHeld_; }
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;

  private:
    SQLite& connection_;
  };

private:
  friend class CachedStatement;
  // Throws unless the statement may run now (see WriteHold); a script is
  // passed as no statement.
  void requireAllowed(sqlite3_stmt* stmt, const std::string& sql) const {
    if (writesHeld_ > 0) refuseUnlessReadOnly(stmt, sql);
  }
  void refuseUnlessReadOnly(sqlite3_stmt* stmt, const std::string& sql) const;
  int writesHeld_ = 0;
  std::string errorMessage() const;
  // run() for either kind of value.
  template <typename Value>
  void runBound(const std::string& sql, const Value* values, size_t count);
  SQLRows rowsFrom(const std::string& sql, const SQLParams& params, bool keep,
                   const std::function<void(const SQLValue&)>& weigh);

  // Prepared statements kept by their text, so a statement that runs once
  // per row of a large import is compiled once. A statement is marked busy
  // while it runs and left reset, with its parameters cleared. The column
  // names of its last result are kept too, so rows share them without
  // making them again.
  struct Kept {
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
    std::vector<std::string> columns;  // as the statement names them
    std::vector<size_t> slots;         // each column's place in names
    std::shared_ptr<const std::vector<std::string>> names;
  };
  std::unordered_map<std::string, Kept> statements_;
};

} // namespace bc
