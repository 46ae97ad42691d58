// The example store: a new store filled from "example-company.json" through
// the ordinary store operations, so its history shows every row added.

#include "kit/base/Data.h"
#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "kit/store/Store.h"

namespace bc {

namespace {

// Builds a store from a JSON resource. Store::example parses the resource and checks its top
// level, then has fill add fields, places, vendors and parts in that order, so that a pack finds
// its vendor already stored. Values are read through two families of helpers: the required ones
// throw an SQLError through fault, naming the key and mostly the kind of entry, while the optional
// ones fall back to a default without a word. A throw from either stage leaves example without
// returning a store.
const char* const resource = "example-company.json";

// Callers rely on this never returning: they dereference an iterator or an optional right after
// the check that calls it.
[[noreturn]] void fault(const std::string& what) { throw SQLError(std::string(resource) + ": " + what); }

using json = Json::json;

// The result refers into object, so it is valid only while the parsed document lives. The text in
// where goes in front of the message as it stands and brings its own colon and space.
const json& required(const json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) fault(where + "\"" + key + "\" is missing");
  return *it;
}

std::string requiredText(const json& object, const char* key, const std::string& where = "") {
  const json& v = required(object, key, where);
  if (!v.is_string()) fault(where + "\"" + key + "\" is not a text");
  return v.get<std::string>();
}

const json& requiredArray(const json& object, const char* key, const std::string& where = "") {
  const json& v = required(object, key, where);
  if (!v.is_array()) fault(where + "\"" + key + "\" is not an array");
  return v;
}

// Integers pass as well as fractions: 100 is returned as 100.0.
double requiredNumber(const json& object, const char* key, const std::string& where) {
  const json& v = required(object, key, where);
  if (!v.is_number()) fault(where + "\"" + key + "\" is not a number");
  return v.get<double>();
}

// An empty array passes and gives an empty list; a single entry that is not a text fails the whole
// load.
std::vector<std::string> requiredTexts(const json& object, const char* key, const std::string& where) {
  std::vector<std::string> texts;
  for (const auto& item : requiredArray(object, key, where)) {
    if (!item.is_string()) fault(where + "\"" + key + "\" holds a value that is not a text");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

// An optional key: a value of another type counts as missing.
std::string optionalText(const json& object, const char* key, const std::string& fallback = "") {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// True only for a JSON true: 1 or "true" gives false, as a missing key does.
bool optionalBool(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Keeps a missing number apart from a 0 that was written.
std::optional<double> optionalNumber(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// An optional array all of whose entries pass; any other entry makes it missing as a whole.
template <typename Check>
std::vector<json> optionalArray(const json& object, const char* key, Check fits) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return {};
  for (const auto& item : *it)
    if (!fits(item)) return {};
  // A copy of the entries, so callers can loop over it without holding on to the source array.
  return std::vector<json>(it->begin(), it->end());
}

// The position in the message counts from 0, so the second entry is reported as entry 1.
const json& entry(const json& item, const char* list, size_t i) {
  if (!item.is_object()) fault("entry " + Number::integer(int64_t(i)) + " of \"" + list + "\" is not an object");
  return item;
}

// All four lists must be present, but each may be empty: [] adds nothing, a missing key faults.
void fill(Store& store, const json& top) {
  const auto& fields = requiredArray(top, "fields");
  for (size_t i = 0; i < fields.size(); ++i) {
    const json& f = entry(fields[i], "fields", i);
    std::string where = "a field: ";
    std::vector<std::string> choices;
    // With ["a", 1] the field is still added, but with no choices at all.
    for (const auto& c : optionalArray(f, "choices", [](const json& c) { return c.is_string(); }))
      choices.push_back(c.get<std::string>());
    store.addField(requiredText(f, "key", where), requiredText(f, "label", where), requiredText(f, "kind", where),
                   choices);
  }

  const auto& places = requiredArray(top, "places");
  for (size_t i = 0; i < places.size(); ++i) {
    const json& p = entry(places[i], "places", i);
    store.ensurePlace(requiredTexts(p, "path", "a place: "), optionalText(p, "kind"));
  }

  const auto& vendors = requiredArray(top, "vendors");
  for (size_t i = 0; i < vendors.size(); ++i) {
    const json& v = entry(vendors[i], "vendors", i);
    store.addVendor(requiredText(v, "name", "a vendor: "), optionalText(v, "site"), optionalText(v, "search"),
                    optionalBool(v, "by_words"));
  }

  const auto& parts = requiredArray(top, "parts");
  for (size_t i = 0; i < parts.size(); ++i) {
    const json& p = entry(parts[i], "parts", i);
    std::string name = requiredText(p, "name", "a part: ");
    std::string where = "part \"" + name + "\": ";
    // The part comes first because its field values, packs and counts below are stored under the
    // id returned here.
    int64_t part = store.addPart(name, optionalText(p, "maker"), optionalText(p, "mpn"), optionalText(p, "value"),
                                 optionalText(p, "package"), optionalText(p, "unit", "piece"),
                                 optionalNumber(p, "min"), "");

    if (auto it = p.find("fields"); it != p.end() && it->is_object()) {
      // Checked in full before anything is set, so {"a": "1", "b": 2} sets neither value.
      bool allTexts = true;
      for (const auto& [key, value] : it->items()) allTexts = allTexts && value.is_string();
      if (allTexts)
        for (const auto& [key, value] : it->items()) store.setPartField(part, key, value.get<std::string>());
    }

    // An entry that is not an object drops the part's whole list of packs silently, whereas an
    // object without a vendor or a size fails the load.
    for (const auto& pack : optionalArray(p, "packs", [](const json& x) { return x.is_object(); })) {
      std::string vendorName = requiredText(pack, "vendor", where + "a pack: ");
      auto vendor = store.vendorID(vendorName);
      // Vendors are not made on demand: the name must be found among those added above.
      if (!vendor) fault(where + "the vendor \"" + vendorName + "\" of a pack is not listed");
      store.addPack(part, *vendor, requiredNumber(pack, "size", where + "a pack: "), optionalText(pack, "label"),
                    optionalText(pack, "vendor_pn"));
    }

    for (const auto& stock : optionalArray(p, "stock", [](const json& x) { return x.is_object(); })) {
      // Unlike a vendor, a place that the "places" list left out is made here.
      int64_t place = store.ensurePlace(requiredTexts(stock, "place", where + "a stock entry: "), "");
      // Without a "qty" the row is written with no count, which differs from a count of 0.
      store.setCount(part, place, optionalNumber(stock, "qty"), optionalBool(stock, "about"));
    }
  }
}

} // namespace

std::shared_ptr<Store> Store::example(const std::string& path) {
  auto text = Data::file(resource);
  if (!text) fault("the file is missing");
  auto top = Json::parse(*text);
  if (!top) fault("the file is not JSON");
  if (!top->is_object()) fault("the file is not a JSON object");
  // Both names are read before create is called, so a resource lacking either fails before any
  // store exists.
  std::string who = requiredText(*top, "who");
  std::string company = requiredText(*top, "company");

  // An in-memory store has no file to appear at a path, so it is filled after it is created, under
  // one operation.
  if (path == ":memory:") {
    auto store = create(path, who, company);
    // Declared after store, so when fill throws the operation ends, uncommitted, before the store
    // is released.
    StoreOperation op(*store);
    fill(*store, *top);
    op.commit();
    return store;
  }
  // A file is filled before it appears at path, so a failure or a crash never
  // leaves an example store holding only its company row, which would be
  // opened from then on.
  return create(path, who, company, [&](Store& store) { fill(store, *top); });
}

} // namespace bc
