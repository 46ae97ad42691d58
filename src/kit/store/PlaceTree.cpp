#include "kit/store/PlaceTree.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "kit/base/Json.h"

namespace bc::PlaceTree {
namespace {

struct Child {
  int64_t id;
  std::string name;
  std::string kind;
};
using Children = std::unordered_map<int64_t, std::vector<Child>>;

// The parent id a stored parent value names, as the tree reads it.
std::optional<int64_t> parentOf(const SQLCursor& r, int column) {
  if (!r.isNumber(column)) return std::nullopt;
  return r.int_(column);
}

void collect(SQLDatabase& db, const std::string& sql, const SQLParams& params,
             const std::unordered_set<int64_t>& wanted, Children& out) {
  db.each(sql, params, [&](const SQLCursor& r) {
    auto parent = parentOf(r, 2);
    if (parent && wanted.count(*parent))
      out[*parent].push_back({r.int_(0).value_or(0), std::string(r.text(1)), std::string(r.text(3))});
  });
}

// The live children of the given places, each place's by position then id.
// A real parent link counts for the integer it truncates to, so each id
// looks at the range of values that truncate to it.
Children childrenOf(SQLDatabase& db, const std::vector<int64_t>& ids) {
  static const std::string select = "SELECT p.id, p.name, p.parent, p.kind FROM ";
  Children out;
  std::unordered_set<int64_t> wanted(ids.begin(), ids.end());
  std::vector<int64_t> positive;
  for (int64_t id : wanted) {
    if (id > 0) {
      positive.push_back(id);
    } else if (id == 0) {
      collect(db, select + "places p WHERE p.gone = 0 AND p.parent > -1 AND p.parent < 1 ORDER BY p.position, p.id",
              {}, wanted, out);
    } else if (id == std::numeric_limits<int64_t>::min()) {
      collect(db, select + "places p WHERE p.gone = 0 AND p.parent <= ? ORDER BY p.position, p.id", {id}, wanted, out);
    } else {
      collect(db, select + "places p WHERE p.gone = 0 AND p.parent > ? AND p.parent <= ? ORDER BY p.position, p.id",
              {id - 1, id}, wanted, out);
    }
  }
  if (!positive.empty()) {
    std::sort(positive.begin(), positive.end());
    collect(db,
            select + "json_each(?) AS j CROSS JOIN places AS p ON p.parent >= j.value AND p.parent < j.value + 1 "
                     "WHERE p.gone = 0 ORDER BY p.position, p.id",
            {Json::idList(positive)}, wanted, out);
  }
  return out;
}

} // namespace

std::optional<std::vector<std::string>> livePath(SQLDatabase& db, int64_t id) {
  std::vector<std::string> path;  // leaf first
  std::unordered_set<int64_t> seen;
  std::optional<int64_t> at = id;
  while (at) {
    if (!seen.insert(*at).second) return std::nullopt;  // a loop never reaches the top
    bool live = false;
    std::optional<int64_t> parent;
    db.each("SELECT name, gone = 0, parent FROM places WHERE id = ?", {*at}, [&](const SQLCursor& r) {
      live = r.int_(1) == std::optional<int64_t>(1);
      path.emplace_back(r.text(0));
      parent = parentOf(r, 2);
    });
    if (!live) return std::nullopt;
    at = parent;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

std::vector<PlaceRow> below(SQLDatabase& db, int64_t id) {
  std::vector<PlaceRow> out;
  auto path = livePath(db, id);
  if (!path) return out;

  // The places whose path is the place's own, in tree order: the top level,
  // then level by level the children of the same names.
  std::vector<Child> level;
  db.each("SELECT id, name, kind FROM places WHERE gone = 0 AND (parent IS NULL OR parent >= '') "
          "ORDER BY position, id",
          {}, [&](const SQLCursor& r) {
            if (r.text(1) == (*path)[0])
              level.push_back({r.int_(0).value_or(0), std::string(r.text(1)), std::string(r.text(2))});
          });
  for (size_t depth = 1; depth < path->size() && !level.empty(); ++depth) {
    std::vector<int64_t> ids;
    for (const Child& c : level) ids.push_back(c.id);
    Children children = childrenOf(db, ids);
    std::vector<Child> next;
    for (const Child& c : level)
      for (Child& k : children[c.id])
        if (k.name == (*path)[depth]) next.push_back(std::move(k));
    level = std::move(next);
  }

  // Everything below them, a level at a time.
  Children children;
  std::vector<int64_t> frontier;
  for (const Child& c : level) frontier.push_back(c.id);
  while (!frontier.empty()) {
    Children found = childrenOf(db, frontier);
    frontier.clear();
    for (auto& [parent, kids] : found) {
      for (const Child& k : kids) frontier.push_back(k.id);
      children[parent] = std::move(kids);
    }
  }

  // Depth first, as the tree lists them; of the places with the place's own
  // path only the place itself is listed.
  const int64_t depth0 = int64_t(path->size()) - 1;
  struct Frame {
    const std::vector<Child>* group;
    size_t next;
  };
  for (const Child& root : level) {
    std::vector<std::string> at = *path;
    if (root.id == id) out.push_back({root.id, root.name, root.kind, depth0, at});
    auto kids = children.find(root.id);
    if (kids == children.end()) continue;
    std::vector<Frame> stack{{&kids->second, 0}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == f.group->size()) {
        stack.pop_back();
        at.pop_back();
        continue;
      }
      const Child& c = (*f.group)[f.next++];
      at.push_back(c.name);
      out.push_back({c.id, c.name, c.kind, int64_t(at.size()) - 1, at});
      auto grand = children.find(c.id);
      if (grand != children.end() && !grand->second.empty())
        stack.push_back({&grand->second, 0});
      else
        at.pop_back();
    }
  }
  return out;
}

} // namespace bc::PlaceTree
