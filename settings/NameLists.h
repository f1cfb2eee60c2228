// What a name list offers: the names its records refer to, read from the setup block.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "image/ByteView.h"
#include "image/ImageBuffer.h"

namespace zarn {

// The names a name list shows, as stored: the text fields that refs name (in the settings
// data), in order, up to the first one that is empty, holds a number or cannot be read. The
// views point into the image buffer.
std::vector<std::string_view> NameListNames(ByteView settings, const ImageBuffer& image,
                                            const std::vector<std::uint32_t>& refs);

}  // namespace zarn
