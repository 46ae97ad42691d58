#pragma once
// A connection that passes everything to another one and remembers the
// statements it ran, so tests can see what an operation wrote and how many
// statements a read took.

#include <memory>
#include <string>
#include <vector>

#include "kit/base/SQLite.h"
#include "kit/store/Store.h"

namespace bc::testing {

class RecordingDB : public SQLDatabase {
public:
  explicit RecordingDB(std::shared_ptr<SQLDatabase> inner) : inner(std::move(inner)) {}

  void exec(const std::string& script) override {
    statements.push_back(script);
    inner->exec(script);
  }
  std::vector<SQLRow> query(const std::string& sql, const SQLParams& params) override {
    statements.push_back(sql);
    return inner->query(sql, params);
  }
  using SQLDatabase::query;
  std::optional<Bytes> blob(const std::string& sql, const SQLParams& params) override {
    statements.push_back(sql);
    return inner->blob(sql, params);
  }
  int64_t lastID() const override { return inner->lastID(); }
  void beginOp() override { inner->beginOp(); }
  void endOp(bool ok) override { inner->endOp(ok); }

  // Statements that change rows (anything but a SELECT or WITH read).
  std::vector<std::string> writes() const {
    std::vector<std::string> out;
    for (const auto& s : statements)
      if (s.rfind("SELECT", 0) != 0 && s.rfind("WITH", 0) != 0) out.push_back(s);
    return out;
  }

  std::shared_ptr<SQLDatabase> inner;
  std::vector<std::string> statements;
};

// A fresh in-memory store whose statements are recorded.
struct RecordedStore {
  std::shared_ptr<RecordingDB> db;
  std::shared_ptr<Store> store;
  RecordedStore() {
    auto plain = Store::create(":memory:", "ann", "Acme");
    db = std::make_shared<RecordingDB>(plain->db);
    store = Store::on(db, "ann");
  }
  Store& operator*() { return *store; }
  Store* operator->() { return store.get(); }
};

} // namespace bc::testing
