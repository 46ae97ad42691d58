#pragma once
// Many texts kept one after another in a few large blocks, for reads of
// many rows: adding one costs no allocation of its own, and a full block is
// never copied, a new one is begun. A piece names a text by its block, its
// offset there and its length, and stays valid as the buffer grows.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace bc {

class TextBuffer {
public:
  // first: the block (high bits) and the offset in it (low kOffsetBits
  // bits); second: the length.
  using Piece = std::pair<uint32_t, uint32_t>;

  Piece add(std::string_view s) {
    if (s.empty()) return {0, 0};
    if (s.size() > size_ - used_) {
      // Blocks grow from a small first one to the largest an offset can
      // reach; a text longer than that has a block of its own, at offset 0.
      if (blocks_.size() >= kMaxBlocks || s.size() > UINT32_MAX) throw std::length_error("too much text in one read");
      size_t next = blocks_.empty() ? kFirstBlock : std::min(2 * size_, kBlockSize);
      size_ = std::max(next, s.size());
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(size_));
      used_ = 0;
    }
    Piece p{uint32_t((blocks_.size() - 1) << kOffsetBits | used_), uint32_t(s.size())};
    std::memcpy(blocks_.back().get() + used_, s.data(), s.size());
    used_ += s.size();
    return p;
  }
  std::string_view operator[](Piece p) const {
    if (p.second == 0) return {};
    return {blocks_[p.first >> kOffsetBits].get() + (p.first & (kBlockSize - 1)), p.second};
  }

private:
  static constexpr unsigned kOffsetBits = 20;
  static constexpr size_t kBlockSize = size_t(1) << kOffsetBits;
  static constexpr size_t kFirstBlock = size_t(1) << 14;
  static constexpr size_t kMaxBlocks = size_t(1) << (32 - kOffsetBits);
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t size_ = 0;  // of the last block
  size_t used_ = 0;  // of the last block
};

} // namespace bc
