#pragma once
// The connection of a machine that has joined a store shared by another:
// every operation but lastID is one HTTP request to the other machine's
// sharing server, and the caller waits for its answer.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kit/base/SQLite.h"
#include "kit/share/Share.h"

namespace bc {

class RemoteDB : public SQLDatabase {
public:
  // From the address and key as the user typed them; a new session of its
  // own unless one is given. Sends nothing.
  RemoteDB(const std::string& address, const std::string& key, std::optional<std::string> session = std::nullopt);
  ~RemoteDB() override;
  RemoteDB(const RemoteDB&) = delete;
  RemoteDB& operator=(const RemoteDB&) = delete;

  // One request: POST with the body when one is given, else GET. The answer
  // object of a 200; throws Share::Busy (423), Share::KeyWrong (401), or
  // Share::Failed with the transport's description or the host's error.
  nlohmann::json call(const std::string& route, const std::optional<nlohmann::json>& body);
  // The host's hello: "app", "schema" and "company".
  nlohmann::json hello();
  // One statement, or a script; keeps the answer's row id.
  SQLRows sqlCall(const std::string& sql, const SQLParams& params, bool script);

  void exec(const std::string& script) override;
  std::vector<SQLRow> query(const std::string& sql, const SQLParams& params) override;
  using SQLDatabase::query;
  std::optional<Bytes> blob(const std::string& sql, const SQLParams& params) override;
  int64_t lastID() const override { return lastID_; }
  void beginOp() override;
  void endOp(bool ok) override;

  // "http://" and the host with its port.
  std::string base;
  std::string key;
  std::string session;
  // Seconds a request may go without a byte moving, connecting included,
  // before it fails.
  long idleLimit = Share::requestIdle;

private:
  // One request with its body already written as JSON text, or none (GET).
  nlohmann::json send(const std::string& route, const std::optional<std::string>& payload);
  int64_t lastID_ = 0;
  void* curl_ = nullptr;  // the transfer handle, made at the first call
};

} // namespace bc
