#include "settings/NameLists.h"

#include "image/Fields.h"

namespace zarn {

std::vector<std::string_view> NameListNames(const SettingsFile& settings, const ImageBuffer& image,
                                            const ItemRecord& record) {
  std::vector<std::string_view> names;
  for (std::uint32_t ref : settings.NameListReferences(record)) {
    auto text = GetText(image, settings.Data(), ref);
    if (!text || text->empty()) break;
    names.push_back(*text);
  }
  return names;
}

}  // namespace zarn
