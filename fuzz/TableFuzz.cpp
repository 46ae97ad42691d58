// Feeds arbitrary file bytes through decoding and table splitting, and every
// field through the per-cell readers the import uses.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kit/base/Table.h"
#include "kit/base/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bc;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text = Table::decode(bytes);
  if (!Text::isValidUTF8(text)) std::abort();  // everything downstream relies on it
  if (text.find('\0') != std::string::npos) std::abort();  // the store would cut a text there

  Table::Rows rows = Table::readCSV(text);
  // The splitter works on raw bytes as well (pasted text is not decoded).
  for (const auto& row : Table::readCSV(bytes))
    for (const auto& field : row)
      if (field.find('\0') != std::string::npos) std::abort();
  for (const auto& row : rows) {
    if (row.empty()) std::abort();  // a row always has at least one field
    for (const auto& field : row) {
      try {
        Table::readNumber(field);
      } catch (const Table::NotANumber& e) {
        if (e.text != field) std::abort();
      }
      Table::squash(field);
      Table::readUnit(field);
      Table::readPath(field);
      std::string name = Table::safeFileName(field);
      if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") std::abort();
    }
  }
  if (!rows.empty()) Table::guessColumns(rows.front(), {{"f", rows.front().back()}});
  return 0;
}
