// The parts list and its search in their plainest form: every live part
// read as a row, each of its five texts lowered and searched, one stock
// sum per part kept, and a stable sort by lower-cased name.

#include "reference/Reference.h"

namespace bc::reference {

std::vector<PartRow> partsList(Store& store, const std::string& search) {
  const std::string needle = Text::lower(Text::trimSpaces(search));
  std::vector<PartRow> list;
  for (const SQLRow& r : store.db->query("SELECT id, name, maker, mpn, value, package, unit, min FROM parts WHERE gone = 0")) {
    bool keep = needle.empty();
    for (const char* column : {"name", "maker", "mpn", "value", "package"})
      keep = keep || Text::lower(r[column].textView()).find(needle) != std::string::npos;
    if (!keep) continue;
    PartRow p;
    p.id = r["id"].int_().value_or(0);
    p.name = r["name"].string();
    p.value = r["value"].string();
    p.package = r["package"].string();
    p.unit = r["unit"].string();
    p.min = r["min"].double_();
    std::tie(p.qty, p.about) = store.onHand(p.id);
    p.low = p.qty && p.min && *p.qty < *p.min;
    list.push_back(std::move(p));
  }
  auto order = orderByLoweredName(list.size(), [&](size_t i) -> const std::string& { return list[i].name; });
  std::vector<PartRow> sorted;
  for (size_t i : order) sorted.push_back(list[i]);
  return sorted;
}

} // namespace bc::reference
