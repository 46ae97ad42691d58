#include "kit/share/RemoteDB.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/share/Share.h"
#include "kit/share/ShareJSON.h"

namespace bc {

namespace {

// The answer as it arrives, with room made once for the length the host
// announces (an answer is never longer than Share::answerLimit, so no more
// room is made whatever it announces).
struct Answer {
  CURL* handle;
  std::string bytes;
};

size_t collect(char* data, size_t size, size_t count, void* out) {
  auto& answer = *static_cast<Answer*>(out);
  if (answer.bytes.empty()) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(answer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
      answer.bytes.reserve(size_t(std::min<curl_off_t>(length, curl_off_t(Share::answerLimit) + 4096)));
  }
  answer.bytes.append(data, size * count);
  return size * count;
}

struct Headers {
  curl_slist* list = nullptr;
  ~Headers() { curl_slist_free_all(list); }
  void add(const std::string& line) {
    curl_slist* more = curl_slist_append(list, line.c_str());
    if (!more) throw Share::Failed("Out of memory");
    list = more;
  }
};

bool validURL(const std::string& url) {
  std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(curl_url(), curl_url_cleanup);
  return parsed && curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
}

} // namespace

RemoteDB::RemoteDB(const std::string& address, const std::string& key, std::optional<std::string> session) {
  std::string host = Text::replaceAll(Text::trimSpaces(address), "http://", "");
  while (!host.empty() && host.back() == '/') host.pop_back();
  if (host.find(':') == std::string::npos) host += ":" + Number::integer(Share::port);
  base = "http://" + host;
  this->key = Text::trimSpaces(key);
  this->session = session ? *session : Share::newSession();
}

RemoteDB::~RemoteDB() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

namespace {
const char* const kNotFinite = "A number that is not finite cannot be sent";
}

nlohmann::json RemoteDB::call(const std::string& route, const std::optional<nlohmann::json>& body) {
  std::optional<std::string> payload;
  if (body) {
    payload = Share::writeJSON(*body);
    if (!payload) throw Share::Failed(kNotFinite);
  }
  return send(route, payload);
}

nlohmann::json RemoteDB::send(const std::string& route, const std::optional<std::string>& body) {
  const std::string url = base + route;
  if (!validURL(url)) throw Share::Failed("Not a valid address: " + url);
  // A line break in the key would end its header and start another; no key
  // the host makes has one.
  if (std::any_of(key.begin(), key.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }))
    throw Share::KeyWrong();

  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (!curl_) curl_ = curl_easy_init();
  if (!curl_) throw Share::Failed("Could not start a network request");
  CURL* h = static_cast<CURL*>(curl_);
  curl_easy_reset(h);

  Headers headers;
  headers.add("X-Brindlecove-Key: " + key);
  headers.add("Content-Type: application/json");
  headers.add("Expect:");  // the body goes at once, without waiting for a go-ahead

  Answer answer{h, {}};
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
  // The key must reach the host directly, never through a proxy.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  // An idle limit, not a total time: a large receipt may take longer to
  // travel, and a host that answers after waiting 20 s for the store is not idle.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, idleLimit);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, idleLimit);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  if (body) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }

  CURLcode rc = curl_easy_perform(h);
  // The handle keeps pointers to this call's buffers; drop them.
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  if (rc != CURLE_OK) throw Share::Failed(error[0] ? error : curl_easy_strerror(rc));

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status == 423) throw Share::Busy();
  if (status == 401) throw Share::KeyWrong();
  auto parsed = Share::readJSON(answer.bytes);
  answer.bytes = std::string();
  if (!parsed.is_object()) parsed = nlohmann::json::object();
  if (status == 200) return parsed;
  auto it = parsed.find("error");
  if (it != parsed.end() && it->is_string()) throw Share::Failed(it->get<std::string>());
  throw Share::Failed("HTTP " + Number::integer(status));
}

nlohmann::json RemoteDB::hello() { return call("/bc/hello", std::nullopt); }

SQLRows RemoteDB::sqlCall(const std::string& sql, const SQLParams& params, bool script) {
  // Written straight to text: a receipt's bytes are coded once, not copied
  // into a JSON value first.
  std::optional<std::string> body = Share::sqlRequest(session, sql, params, script);
  if (!body) throw Share::Failed(kNotFinite);
  nlohmann::json answer = send("/bc/sql", body);
  body.reset();

  if (auto it = answer.find("lastid"); it != answer.end() && it->is_number()) {
    lastID_ = it->is_number_float() ? SQLValue::real(it->get<double>()).int_().value_or(0) : it->get<int64_t>();
  }
  SQLRows out;
  if (auto it = answer.find("cols"); it != answer.end() && it->is_array() &&
                                     std::all_of(it->begin(), it->end(), [](const auto& c) { return c.is_string(); })) {
    for (const auto& c : *it) out.cols.push_back(c.get<std::string>());
  }
  if (auto it = answer.find("rows"); it != answer.end() && it->is_array() &&
                                     std::all_of(it->begin(), it->end(), [](const auto& r) { return r.is_array(); })) {
    out.rows.reserve(it->size());
    for (const auto& r : *it) {
      std::vector<SQLValue> row;
      row.reserve(r.size());
      for (const auto& v : r) row.push_back(Share::rowValueFromJSON(v));
      out.rows.push_back(std::move(row));
    }
  }
  return out;
}

void RemoteDB::exec(const std::string& script) { sqlCall(script, {}, true); }

std::vector<SQLRow> RemoteDB::query(const std::string& sql, const SQLParams& params) {
  SQLRows answer = sqlCall(sql, params, false);
  return Share::dictRows(answer.cols, answer.rows);
}

std::optional<Bytes> RemoteDB::blob(const std::string& sql, const SQLParams& params) {
  return Share::firstBlob(sqlCall(sql, params, false).rows);
}

void RemoteDB::beginOp() { call("/bc/begin", nlohmann::json{{"session", session}}); }

void RemoteDB::endOp(bool ok) { call("/bc/end", nlohmann::json{{"session", session}, {"ok", ok}}); }

} // namespace bc
