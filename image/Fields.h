// Settings inside the setup block, reached through field references.
//
// A field reference is a 32-bit offset into the settings data of an 8-byte field descriptor:
//   0  u32  offset of the setting from the setup block's first byte
//   4  u32  size in bytes: exactly 4 means a 32-bit number, any other size a text field that
//           holds at most size - 1 single-byte characters followed by NUL bytes
// The descriptor is read afresh at every access. A reference outside the settings data, or a
// descriptor that reaches past the image buffer, is unusable: it reads nothing, its size is 0
// and writes to it are dropped, exactly as when no setup block is loaded.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "image/ByteView.h"
#include "image/ImageBuffer.h"

namespace zarn {

inline constexpr std::uint32_t kNumberFieldSize = 4;
inline constexpr std::uint32_t kNoReference = 0xFFFFFFFF;

// Where a usable field lies: its offset in the image buffer and its size.
struct FieldPlace {
  std::uint32_t imageOffset;
  std::uint32_t size;
  bool IsNumber() const { return size == kNumberFieldSize; }
};

// The place of the field that ref names, or nothing when the field is unusable.
std::optional<FieldPlace> ResolveField(const ImageBuffer& image, ByteView settings,
                                       std::uint32_t ref);

// The number in a resolved 4-byte field, or nothing for any other size.
std::optional<std::uint32_t> NumberAt(const ImageBuffer& image, const FieldPlace& place);
// The text in a resolved text field: its bytes up to the first NUL, at most size - 1 of them;
// nothing for a 4-byte field.
std::optional<std::string_view> TextAt(const ImageBuffer& image, const FieldPlace& place);

// Nothing (std::monostate) for an unusable field; the number for a 4-byte field; for a text
// field its bytes up to the first NUL, at most size - 1 of them.
using FieldValue = std::variant<std::monostate, std::uint32_t, std::string_view>;
FieldValue GetField(const ImageBuffer& image, ByteView settings, std::uint32_t ref);

// Stores value into a 4-byte field; does nothing for any other field.
void SetField(ImageBuffer& image, ByteView settings, std::uint32_t ref, std::uint32_t value);

// 0 for an unusable field, else the descriptor's size.
std::uint32_t FieldSize(const ImageBuffer& image, ByteView settings, std::uint32_t ref);

// Convenience reads: the number of a 4-byte field, the text of a text field; nothing otherwise.
std::optional<std::uint32_t> GetNumber(const ImageBuffer& image, ByteView settings,
                                       std::uint32_t ref);
std::optional<std::string_view> GetText(const ImageBuffer& image, ByteView settings,
                                        std::uint32_t ref);

// Stores text into a text field: all its bytes become 0, then at most size - 1 bytes of text
// are copied, so the field always ends in a NUL. Does nothing for a 4-byte or unusable field.
// Returns whether the field was written.
bool StoreText(ImageBuffer& image, ByteView settings, std::uint32_t ref, std::string_view text);

}  // namespace zarn
