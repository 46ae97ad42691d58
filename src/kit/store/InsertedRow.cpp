/*
 * Works out the row an INSERT will store, without reading it back from the database. The
 * constructor reads the table's declaration once and settles for each column whether its content
 * is the row id, a given parameter or a fixed default. After that, image builds the row as values,
 * while imageText and appendImage write it as JSON with the columns in name order. Where SQLite
 * might convert a value in a way not modelled here, the answer is absent or false, and the caller
 * has to get the row some other way.
 */
#include "kit/store/InsertedRow.h"

#include <algorithm>
#include <cmath>

#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "kit/base/Text.h"

namespace bc {

namespace {

bool contains(const std::string& upper, const char* part) { return upper.find(part) != std::string::npos; }

std::string upperASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// A default as the table declares it: NULL, an integer, or a quoted text.
std::optional<SQLValue> defaultOf(const SQLCursor& r, int column) {
  // No declared default means the column gets NULL, which is a known value; an absent result means
  // the default could not be worked out.
  if (r.kind(column) == SQLValue::Kind::null) return SQLValue();
  std::string_view text = r.text(column);
  if (upperASCII(text) == "NULL") return SQLValue();
  std::string_view digits = text;
  // The sign is dropped only for the digit test; readInteger gets the whole text, so "-5" gives
  // -5.
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  if (Text::isASCIIDigits(digits)) {
    if (auto v = Number::readInteger(text)) return SQLValue::integer(*v);
    return std::nullopt;
  }
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    std::string out;
    // Walks the text between the outer quotes and turns each doubled quote into one: 'it''s'
    // becomes it's. A single quote inside means this is not one plain literal, so the default
    // counts as unknown.
    for (size_t i = 1; i + 1 < text.size(); ++i) {
      out += text[i];
      if (text[i] == '\'') {
        if (text[i + 1] != '\'') return std::nullopt;
        ++i;
      }
    }
    return SQLValue::text(out);
  }
  // Whatever else a default may be, such as CURRENT_TIMESTAMP or 1.5, is not worked out.
  return std::nullopt;
}

} // namespace

// The order of the tests matters: "FLOATING POINT" contains INT and so is integer, although it
// also contains FLOA.
InsertedRow::Affinity InsertedRow::affinityOf(std::string declared) {
  // The rules by which SQLite reads a declared type.
  declared = upperASCII(declared);
  if (contains(declared, "INT")) return Affinity::integer;
  if (contains(declared, "CHAR") || contains(declared, "CLOB") || contains(declared, "TEXT")) return Affinity::text;
  if (contains(declared, "BLOB") || declared.empty()) return Affinity::blob;
  if (contains(declared, "REAL") || contains(declared, "FLOA") || contains(declared, "DOUB")) return Affinity::real;
  return Affinity::numeric;
}

// Gives the value as the column will hold it. A null SQLValue means NULL is stored; an absent
// result means the outcome is not predicted.
std::optional<SQLValue> InsertedRow::stored(const SQLArg& value, Affinity affinity) {
  switch (value.kind) {
    case SQLArg::Kind::null: return SQLValue();
    case SQLArg::Kind::integer:
      if (affinity == Affinity::text) return std::nullopt;  // stored as its text
      if (affinity == Affinity::real) return SQLValue::real(double(value.integer));
      return SQLValue::integer(value.integer);
    case SQLArg::Kind::real:
      if (std::isnan(value.real)) return SQLValue();  // SQLite binds a NaN as NULL
      if (affinity == Affinity::real || affinity == Affinity::blob) return SQLValue::real(value.real);
      return std::nullopt;  // an integer or text column may convert it
    case SQLArg::Kind::text:
      // A column of another affinity may turn text into a number, as "12" becomes 12 in an integer
      // column.
      if (affinity != Affinity::text && affinity != Affinity::blob) return std::nullopt;
      // As the connection reads it back: up to a zero byte, invalid UTF-8 mended.
      return SQLValue::text(Text::validUTF8(value.text.substr(0, value.text.find('\0'))));
  }
  return std::nullopt;
}

// Turns the parameters into SQLArg values in the same order, with booleans as integers. It returns
// false at the first parameter of another type, which leaves args partly filled.
bool InsertedRow::argsOf(const SQLParams& values, std::vector<SQLArg>& args) {
  args.clear();
  args.reserve(values.size());
  for (const SQLParam& p : values) {
    const bool known = std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            args.emplace_back();
          } else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, bool>) {
            args.push_back(SQLArg::ofInteger(int64_t(v)));
          } else if constexpr (std::is_same_v<T, double>) {
            args.push_back(SQLArg::ofReal(v));
          } else if constexpr (std::is_same_v<T, std::string>) {
            args.push_back(SQLArg::ofText(v));
          } else {
            return false;
          }
          return true;
        },
        p.value());
    if (!known) return false;
  }
  return true;
}

InsertedRow::InsertedRow(SQLDatabase& db, const std::string& table, const std::vector<std::string>& columns) {
  bool triggers = false;
  db.each("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?", {table},
          [&](const SQLCursor&) { triggers = true; });
  // A trigger could change what the insert leaves behind, so no column is worked out for such a
  // table.
  if (triggers) return;
  auto names = std::make_shared<std::vector<std::string>>();
  bool usable = true;
  int keys = 0;
  std::vector<std::pair<std::string, int64_t>> primary;
  // cid, name, type, notnull, dflt_value, pk, hidden
  db.each("PRAGMA table_xinfo(" + table + ")", {}, [&](const SQLCursor& r) {
    std::string name(r.text(1));
    Column c{Column::From::fixed, 0, SQLValue(), affinityOf(std::string(r.text(2))), {}};
    // An unreadable flag counts as hidden, so doubt makes the table unusable.
    if (r.int_(6).value_or(1) != 0) usable = false;  // a hidden or generated column
    if (r.int_(5).value_or(0) != 0) {
      ++keys;
      // The name is added further down, so the size of names is still this column's own index.
      primary.emplace_back(upperASCII(r.text(2)), int64_t(names->size()));
    }
    auto given = std::find(columns.begin(), columns.end(), name);
    if (given != columns.end()) {
      c.from = Column::From::value;
      // The position among the given columns is also the position of its parameter: with columns
      // {"name", "qty"}, qty reads parameter 1.
      c.value = size_t(given - columns.begin());
    } else if (auto d = defaultOf(r, 4)) {
      c.fixed = *d;
    } else {
      usable = false;
    }
    names->push_back(std::move(name));
    columns_.push_back(std::move(c));
  });
  // A key of one column declared INTEGER is the row id; any other key is not
  // worked out here.
  if (keys == 1 && primary.front().first == "INTEGER")
    columns_[size_t(primary.front().second)].from = Column::From::rowid;
  else if (keys != 0)
    usable = false;
  // Every given column must be one of the table's, and no default may need converting.
  for (const std::string& c : columns)
    if (std::find(names->begin(), names->end(), c) == names->end()) usable = false;
  // Defaults go through the same conversion as parameters: 0 in a REAL column becomes 0.0, while a
  // quoted '5' in an INTEGER column makes the table unusable.
  for (Column& c : columns_) {
    if (c.from != Column::From::fixed || c.fixed.isNull()) continue;
    const std::string fixedText = c.fixed.kind() == SQLValue::Kind::int_ ? std::string() : c.fixed.string();
    SQLArg p = c.fixed.kind() == SQLValue::Kind::int_ ? SQLArg::ofInteger(*c.fixed.int_()) : SQLArg::ofText(fixedText);
    if (auto v = stored(p, c.affinity))
      c.fixed = *v;
    else
      usable = false;
  }
  // In the order of their names, which is the order the history writes them in.
  std::vector<size_t> order(names->size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indexes rather than names, so that names and columns can be rearranged alike. A column's
  // value still points into the parameters, whose order does not change.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return (*names)[a] < (*names)[b]; });
  auto sortedNames = std::make_shared<std::vector<std::string>>();
  std::vector<Column> sortedColumns;
  for (size_t i : order) {
    sortedNames->push_back((*names)[i]);
    sortedColumns.push_back(columns_[i]);
  }
  // Each column's key as the image writes it: the name, a colon, and a comma before all but the first.
  for (size_t i = 0; i < sortedColumns.size(); ++i) {
    std::string key(i ? 1 : 0, ',');
    Json::appendString(key, (*sortedNames)[i]);
    key += ':';
    sortedColumns[i].key = std::move(key);
    if (sortedColumns[i].from == Column::From::fixed) {
      // A fixed column reads the same in every row, so its key and value are joined once here and
      // appended whole by appendImage.
      sortedColumns[i].keyAndFixed = sortedColumns[i].key;
      appendValue(sortedColumns[i].keyAndFixed, sortedColumns[i].fixed);
    }
  }
  names_ = std::move(sortedNames);
  columns_ = std::move(sortedColumns);
  known_ = usable && !columns_.empty();
}

std::optional<SQLRow> InsertedRow::image(int64_t rowid, const SQLParams& params) const {
  if (!known_) return std::nullopt;
  std::vector<SQLArg> values;
  if (!argsOf(params, values)) return std::nullopt;
  std::vector<SQLValue> row;
  row.reserve(columns_.size());
  for (const Column& c : columns_) {
    switch (c.from) {
      case Column::From::rowid: row.push_back(SQLValue::integer(rowid)); break;
      case Column::From::fixed: row.push_back(c.fixed); break;
      case Column::From::value: {
        // Fewer parameters than given columns leaves this column without a value, so there is no
        // image.
        if (c.value >= values.size()) return std::nullopt;
        auto v = stored(values[c.value], c.affinity);
        if (!v) return std::nullopt;
        row.push_back(std::move(*v));
        break;
      }
    }
  }
  return SQLRow(names_, std::move(row));
}

} // namespace bc

namespace bc {

std::optional<std::string> InsertedRow::imageText(int64_t rowid, const SQLParams& params) const {
  if (!known_) return std::nullopt;
  std::vector<SQLArg> values;
  if (!argsOf(params, values)) return std::nullopt;
  std::string out;
  // A guess at the length to spare regrowth, not a limit: ten columns reserve 304 bytes.
  out.reserve(64 + 24 * columns_.size());
  if (!appendImage(out, rowid, values.data(), values.size())) return std::nullopt;
  return out;
}

// Appends the whole object or nothing: on false, out is back at the length it had, so a caller can
// build several images in one string.
bool InsertedRow::appendImage(std::string& out, int64_t rowid, const SQLArg* values, size_t count) const {
  if (!known_) return false;
  const size_t start = out.size();
  out += '{';
  for (size_t i = 0; i < columns_.size(); ++i) {
    const Column& c = columns_[i];
    if (c.from == Column::From::fixed) {
      out += c.keyAndFixed;
      continue;
    }
    out += c.key;
    if (c.from == Column::From::rowid) {
      Json::appendInteger(out, rowid);
      continue;
    }
    if (c.value >= count) {
      out.resize(start);
      return false;
    }
    const SQLArg& a = values[c.value];
    // The kinds a column keeps as they are bound are written straight from
    // the value (as stored() and appendValue() would write them); a text
    // without a copy when it needs no mending.
    const bool keepsTexts = c.affinity == Affinity::text || c.affinity == Affinity::blob;
    const bool keepsReals = c.affinity == Affinity::real || c.affinity == Affinity::blob;
    if (a.kind == SQLArg::Kind::null) {
      out += "null";
      continue;
    }
    // An integer bound to a text column would be stored as text, and one bound to a real column as
    // a real, so both go on to stored() below.
    if (a.kind == SQLArg::Kind::integer && c.affinity != Affinity::text && c.affinity != Affinity::real) {
      Json::appendInteger(out, a.integer);
      continue;
    }
    if (a.kind == SQLArg::Kind::real && keepsReals) {
      // A NaN is bound as NULL; no other real without a JSON number is written either.
      if (std::isfinite(a.real))
        Json::appendNumber(out, a.real);
      else
        out += "null";
      continue;
    }
    if (a.kind == SQLArg::Kind::text && keepsTexts) {
      // When this returns true the text is already written; otherwise it is cut at the first zero
      // byte, mended if needed, and escaped.
      if (Json::appendPlain(out, a.text)) continue;
      std::string_view cut = a.text.substr(0, a.text.find('\0'));
      if (Text::isASCII(cut) || Text::isValidUTF8(cut))
        Json::appendString(out, cut);
      else
        Json::appendString(out, Text::validUTF8(cut));
      continue;
    }
    // What reaches this point is a kind the column may convert. Only an integer in a real column,
    // or a NaN, still gets a value; the rest make the image fail.
    auto v = stored(a, c.affinity);
    if (!v) {
      out.resize(start);
      return false;
    }
    appendValue(out, *v);
  }
  out += '}';
  return true;
}

void InsertedRow::appendValue(std::string& out, const SQLValue& v) {
  switch (v.kind()) {
    case SQLValue::Kind::int_: Json::appendInteger(out, *v.int_()); break;
    case SQLValue::Kind::real: {
      double d = *v.double_();
      // JSON has no infinity, so one is written as null here, though image() keeps it as a real.
      if (std::isfinite(d))
        Json::appendNumber(out, d);
      else
        out += "null";
      break;
    }
    case SQLValue::Kind::text: Json::appendString(out, v.textView()); break;
    default: out += "null"; break;
  }
}

} // namespace bc
