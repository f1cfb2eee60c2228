// The setup block's own header: the bytes no setting may be written over. A field may describe
// any byte of the block, so every writer of settings (set, image defaults, profiles) asks here
// first, and the checker reports the fields that would be refused.
//   0..11 tag   12..15 length   16 checksum byte   17..20 block id
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "image/ImageBuffer.h"

namespace zarn {

enum class SetupHeaderPart { kTag, kLength, kChecksum, kBlockId };

// The first header part that size bytes at blockOffset (from the block's first byte) lie over,
// or nothing when they leave the header alone. No bytes lie over nothing.
inline std::optional<SetupHeaderPart> HeaderPartOverlapped(std::uint64_t blockOffset,
                                                           std::uint64_t size) {
  if (size == 0 || blockOffset >= kSetupHeaderSize) return std::nullopt;
  if (blockOffset < kSetupLengthOffset) return SetupHeaderPart::kTag;
  if (blockOffset < kSetupChecksumOffset) return SetupHeaderPart::kLength;
  if (blockOffset < kSetupBlockIdOffset) return SetupHeaderPart::kChecksum;
  return SetupHeaderPart::kBlockId;
}

// "tag (bytes 0..11)", "length (bytes 12..15)", "checksum byte (byte 16)", "block id (bytes
// 17..20)": for messages.
inline std::string_view HeaderPartName(SetupHeaderPart part) {
  switch (part) {
    case SetupHeaderPart::kTag:
      return "tag (bytes 0..11)";
    case SetupHeaderPart::kLength:
      return "length (bytes 12..15)";
    case SetupHeaderPart::kChecksum:
      return "checksum byte (byte 16)";
    case SetupHeaderPart::kBlockId:
      break;
  }
  return "block id (bytes 17..20)";
}

}  // namespace zarn
