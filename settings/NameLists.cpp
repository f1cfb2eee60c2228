// SPDX-License-Identifier: MIT
#include "settings/NameLists.h"

#include "image/Fields.h"

namespace zarn {

std::vector<std::string_view> NameListNames(ByteView settings, const ImageBuffer& image,
                                            const std::vector<std::uint32_t>& refs) {
  std::vector<std::string_view> names;
  names.reserve(refs.size());
  for (std::uint32_t ref : refs) {
    auto text = GetText(image, settings, ref);
    // Stopping instead of skipping keeps each name's index equal to its ref's.
    if (!text || text->empty()) break;
    names.push_back(*text);
  }
  return names;
}

}  // namespace zarn
