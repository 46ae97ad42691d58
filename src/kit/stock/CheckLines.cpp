// Reading parts lists from free text and from tables.

#include <algorithm>

#include "kit/stock/Check.h"
#include "kit/base/Pattern.h"
#include "kit/base/Number.h"
#include "kit/base/Table.h"
#include "kit/base/Text.h"

namespace bc::Check {
namespace {

// Two alternatives, so the digits of "2x" land in group 1 and those of "x2" in group 2; the caller
// takes whichever is not empty. The pattern is compiled at the first call and then shared.
const Pattern& quantityPattern() {
  static const Pattern p("^(?:([0-9]+)[xX]|[xX]([0-9]+))$");
  return p;
}

// The words of one line, cut at blanks and commas; empty words dropped.
std::vector<std::string> tokens(std::string_view line) {
  std::vector<std::string> out;
  std::u32string word;
  for (char32_t c : Text::codePoints(line)) {
    // A run of separators closes one word only: "a, b" gives two words, because the blank after
    // the comma finds the word already empty.
    if (c == U',' || Text::isBlank(c)) {
      if (!word.empty()) out.push_back(Text::fromCodePoints(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  // The last word has no separator after it to close it.
  if (!word.empty()) out.push_back(Text::fromCodePoints(word));
  return out;
}

// Tries each word as quantity, then package, then value, and keeps what is left as the name: "2x
// 10k 0603 R1" gives quantity 2, value 10k, package 0603 and name R1. A line without words gives
// nothing.
std::optional<Line> readTextLine(int64_t row, std::string_view text) {
  std::vector<std::string> words = tokens(text);
  if (words.empty()) return std::nullopt;

  Line line(row);
  bool quantityToken = false;  // only the first quantity token counts, read or not
  bool haveValue = false;
  std::vector<std::string> nameWords;
  for (const std::string& word : words) {
    if (!quantityToken) {
      // The whole token: ICU's $ also matches before a final line terminator ("2x\r").
      if (auto g = quantityPattern().groups(word); g && (*g)[0] == word) {
        quantityToken = true;
        line.qty = Number::readDouble(!(*g)[1].empty() ? (*g)[1] : (*g)[2]);
        continue;
      }
    }
    if (line.package.empty() && isPackage(word)) {
      line.package = word;
      continue;
    }
    // Bare digits are never taken as a value; they stay among the name words, where a last one can
    // still become the quantity below. After the first value, later ones join the name too.
    if (haveValue || isDigits(word) || !value(word, std::nullopt)) {
      nameWords.push_back(word);
    } else {
      line.value = word;
      haveValue = true;
    }
  }

  // A bare number at the end of a line of several items is its quantity: "10k 0603 R1 5".
  size_t items = nameWords.size() + (haveValue ? 1 : 0) + (line.package.empty() ? 0 : 1);
  // The number itself counts as an item, so "555" alone stays a name while "10k 5" gives quantity
  // 5. An earlier quantity token rules this out: "2x 10k 5" keeps the 5 in the name.
  if (!quantityToken && items >= 2 && !nameWords.empty() && isDigits(nameWords.back())) {
    line.qty = Number::readDouble(nameWords.back());
    nameWords.pop_back();
  }
  line.name = Text::join(nameWords, " ");
  return line;
}

} // namespace

// Blank lines give no Line but still count, so row matches the line number in the user's text:
// parts on the first and third lines get rows 1 and 3.
std::vector<Line> linesFromText(std::string_view text) {
  std::string all = Text::replaceAll(text, "\r\n", "\n");
  std::vector<Line> out;
  int64_t row = 0;
  for (const std::string& piece : Text::split(all, '\n')) {
    ++row;
    if (auto line = readTextLine(row, piece)) out.push_back(std::move(*line));
  }
  return out;
}

std::vector<Line> linesFromTable(const std::vector<std::vector<std::string>>& rows,
                                 const std::map<std::string, std::string>& mapping) {
  std::vector<Line> out;
  if (rows.size() < 2) return out;
  const auto& header = rows[0];
  for (size_t k = 1; k < rows.size(); ++k) {
    // The header is row 1, so rows[1] becomes row 2. Unlike in free text, a row of empty cells
    // still gives a Line.
    Line line(int64_t(k) + 1);
    const auto& cells = rows[k];
    // Rows may be shorter or longer than the header: missing cells leave their fields empty, and
    // cells beyond the header are ignored.
    size_t width = std::min(header.size(), cells.size());
    // Left to right, so the rightmost column of a role decides.
    for (size_t i = 0; i < width; ++i) {
      auto it = mapping.find(header[i]);
      if (it == mapping.end()) continue;
      const std::string& role = it->second;
      std::string cell = Text::trimSpaces(cells[i]);
      if (role == "reference") line.refs = cell;
      else if (role == "name") line.name = cell;
      else if (role == "value") line.value = cell;
      else if (role == "package") line.package = cell;
      else if (role == "mpn") line.mpn = cell;
      else if (role == "vendor_pn") line.vendorPN = cell;
      else if (role == "dnp") line.dnp = cell;
      else if (role == "qty") {
        try {
          line.qty = Table::readNumber(cell).first;
        } catch (const Table::NotANumber&) {
          // Clears a number that a column further left may have set; without a quantity, run
          // counts the references instead.
          line.qty.reset();
        }
      }
    }
    out.push_back(std::move(line));
  }
  return out;
}

// A package or quantity column alone is not enough: one header must name something that can
// identify a part.
bool isTable(const std::vector<std::vector<std::string>>& rows, const std::map<std::string, std::string>& fields) {
  if (rows.size() < 2) return false;
  for (const auto& [header, role] : Table::guessColumns(rows[0], fields))
    if (role == "name" || role == "value" || role == "mpn" || role == "reference") return true;
  return false;
}

std::map<std::string, std::string> guessColumns(const std::vector<std::string>& headers,
                                                const std::map<std::string, std::string>& fields) {
  auto roles = Table::guessColumns(headers, fields);
  for (auto& [header, role] : roles)
    if (std::find(targets.begin(), targets.end(), role) == targets.end()) role = "skip";
  return roles;
}

std::string label(const Line& line) {
  for (const std::string* s : {&line.mpn, &line.name, &line.value, &line.refs})
    if (!s->empty()) return *s;
  return "";
}

// Built from the same pieces as lineKeys, so a nickname kept for a line squashes to one of the
// keys that line looks up later.
std::string nicknameText(const Line& line) {
  if (!line.mpn.empty()) return line.mpn;
  if (!line.name.empty()) return line.name;
  if (line.value.empty()) return "";
  return Text::trimSpaces(line.value + " " + package(line.package));
}

std::vector<std::string> lineKeys(const Line& line) {
  std::vector<std::string> keys;
  auto add = [&](const std::string& key) {
    if (!key.empty()) keys.push_back(key);
  };
  add(Table::squash(line.mpn));
  add(Table::squash(line.name));
  // The package is part of this key, so a nickname kept for 10k in 0603 does not answer for 10k in
  // another package.
  if (!line.value.empty()) add(Table::squash(line.value + " " + package(line.package)));
  return keys;
}

bool isDigits(std::string_view text) { return Text::isASCIIDigits(text); }

} // namespace bc::Check
