// A read-only view over a byte span: every read says whether it stayed inside the span.
// All multi-byte numbers in images and settings files are little-endian and unaligned.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace zarn {

class ByteView {
 public:
  constexpr ByteView() = default;
  constexpr ByteView(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

  // True when [offset, offset + length) lies inside the view, without overflow.
  bool Contains(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }

  std::optional<std::uint8_t> U8(std::uint64_t offset) const {
    if (!Contains(offset, 1)) return std::nullopt;
    return data_[offset];
  }

  std::optional<std::uint32_t> U32(std::uint64_t offset) const {
    if (!Contains(offset, 4)) return std::nullopt;
    const std::uint8_t* p = data_ + offset;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }

  std::optional<std::int32_t> I32(std::uint64_t offset) const {
    auto u = U32(offset);
    if (!u) return std::nullopt;
    return static_cast<std::int32_t>(*u);
  }

  // The NUL-terminated text starting at offset, without its NUL. The NUL must lie before
  // offset + limit and inside the view; otherwise there is no text.
  std::optional<std::string_view> Text(std::uint64_t offset,
                                       std::uint64_t limit = UINT64_MAX) const {
    if (offset >= size_) return std::nullopt;
    std::size_t avail = size_ - static_cast<std::size_t>(offset);
    if (limit < avail) avail = static_cast<std::size_t>(limit);
    const void* nul = std::memchr(data_ + offset, 0, avail);
    if (nul == nullptr) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(data_ + offset),
                            static_cast<const std::uint8_t*>(nul) - (data_ + offset));
  }

  // The sub-view [offset, offset + length), or nothing when it does not fit.
  std::optional<ByteView> Sub(std::uint64_t offset, std::uint64_t length) const {
    if (!Contains(offset, length)) return std::nullopt;
    return ByteView(data_ + offset, static_cast<std::size_t>(length));
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Stores value as a little-endian 32-bit word at p.
inline void PutU32(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace zarn
