// SPDX-License-Identifier: MIT
#include "image/Fields.h"

#include <algorithm>
#include <cstring>

namespace zarn {

std::optional<FieldPlace> ResolveField(const ImageBuffer& image, ByteView settings,
                                       std::uint32_t ref) {
  if (!image.HasSetupBlock()) return std::nullopt;
  auto offset = settings.U32(ref);
  // Widened before adding, so a ref of kNoReference looks for its size at 0x100000003 instead of
  // wrapping round to 3.
  auto size = settings.U32(std::uint64_t{ref} + 4);
  if (!offset || !size) return std::nullopt;
  // Offsets count from the setup block, not the image: a block at 0x1000 and a setting at 0x20
  // give 0x1020. The 64-bit sum cannot wrap before the bounds check.
  const std::uint64_t at = static_cast<std::uint64_t>(image.SetupBlockOffset()) + *offset;
  if (!image.View().Contains(at, *size)) return std::nullopt;
  return FieldPlace{static_cast<std::uint32_t>(at), *size};
}

std::optional<std::uint32_t> NumberAt(const ImageBuffer& image, const FieldPlace& place) {
  if (!place.IsNumber()) return std::nullopt;
  return image.View().U32(place.imageOffset);
}

// Reads without a bounds check, so place must come from ResolveField on this same image. The
// result points into the image's bytes and shows later writes to them.
std::optional<std::string_view> TextAt(const ImageBuffer& image, const FieldPlace& place) {
  if (place.IsNumber()) return std::nullopt;
  // At most size - 1 characters: a field without a NUL inside it still shows a bounded text.
  const std::size_t limit = place.size == 0 ? 0 : place.size - 1;
  const char* p = reinterpret_cast<const char*>(image.View().data() + place.imageOffset);
  const void* nul = std::memchr(p, 0, limit);
  // For a size of 8, limit is 7: a NUL at index 3 gives 3 characters, no NUL gives 7.
  const std::size_t length = nul ? static_cast<const char*>(nul) - p : limit;
  return std::string_view(p, length);
}

FieldValue GetField(const ImageBuffer& image, ByteView settings, std::uint32_t ref) {
  auto place = ResolveField(image, settings, ref);
  if (!place) return std::monostate{};
  // Neither dereference can be empty: IsNumber picks the matching reader, and ResolveField has
  // already checked the range.
  if (place->IsNumber()) return *NumberAt(image, *place);
  return *TextAt(image, *place);
}

void SetField(ImageBuffer& image, ByteView settings, std::uint32_t ref, std::uint32_t value) {
  auto place = ResolveField(image, settings, ref);
  if (!place || !place->IsNumber()) return;
  PutU32(image.Bytes().data() + place->imageOffset, value);
}

// A usable field whose descriptor says 0 also gives 0, so that result alone does not prove the
// field unusable.
std::uint32_t FieldSize(const ImageBuffer& image, ByteView settings, std::uint32_t ref) {
  auto place = ResolveField(image, settings, ref);
  return place ? place->size : 0;
}

std::optional<std::uint32_t> GetNumber(const ImageBuffer& image, ByteView settings,
                                       std::uint32_t ref) {
  FieldValue v = GetField(image, settings, ref);
  if (auto* n = std::get_if<std::uint32_t>(&v)) return *n;
  return std::nullopt;
}

std::optional<std::string_view> GetText(const ImageBuffer& image, ByteView settings,
                                        std::uint32_t ref) {
  FieldValue v = GetField(image, settings, ref);
  if (auto* t = std::get_if<std::string_view>(&v)) return *t;
  return std::nullopt;
}

bool StoreText(ImageBuffer& image, ByteView settings, std::uint32_t ref, std::string_view text) {
  auto place = ResolveField(image, settings, ref);
  // Size 0 must be turned away here, as size - 1 below would wrap to a huge count.
  if (!place || place->IsNumber() || place->size == 0) return false;
  std::uint8_t* field = image.Bytes().data() + place->imageOffset;
  // Clearing first removes the tail of a longer old text and supplies the closing NUL. It also
  // means text must not point into this field, as a GetText result for the same ref does, or it is
  // wiped before the copy.
  std::memset(field, 0, place->size);
  const std::size_t n = std::min<std::size_t>(text.size(), place->size - 1);
  std::memcpy(field, text.data(), n);
  return true;
}

}  // namespace zarn
