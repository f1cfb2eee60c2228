// What a name list offers: the names its records refer to, read from the setup block.
#pragma once

#include <string_view>
#include <vector>

#include "image/ImageBuffer.h"
#include "settings/SettingsFile.h"

namespace zarn {

// The names a name list shows, as stored: its referenced text fields in order, up to the first
// one that is empty, holds a number or cannot be read. The views point into the image buffer.
std::vector<std::string_view> NameListNames(const SettingsFile& settings, const ImageBuffer& image,
                                            const ItemRecord& record);

}  // namespace zarn
