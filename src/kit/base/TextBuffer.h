#pragma once
// Many texts kept one after another in one buffer, for reads of many rows:
// adding one costs no allocation of its own. A piece names a text by its
// offset and length, and stays valid as the buffer grows.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace bc {

class TextBuffer {
public:
  using Piece = std::pair<uint32_t, uint32_t>;
  Piece add(std::string_view s) {
    Piece p{uint32_t(all_.size()), uint32_t(s.size())};
    all_.append(s);
    return p;
  }
  std::string_view operator[](Piece p) const { return std::string_view(all_).substr(p.first, p.second); }

private:
  std::string all_;
};

} // namespace bc
