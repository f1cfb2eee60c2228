// Arbitrary bytes as a settings file against a valid image: everything that building the
// pages, editing every control and refreshing the name lists reads or writes, the EEPROM
// commands, and the settings tool's dump and check.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Builders.h"
#include "eeprom/Eeprom.h"
#include "image/Fields.h"
#include "settings/NameLists.h"
#include "settings/SettingsFile.h"
#include "settings/Text1252.h"
#ifdef ZARN_FUZZ_WITH_TOOL
#include "tools/SettingsTool.h"
#endif

namespace {

using namespace zarn;

constexpr std::uint32_t kImageSize = 0x10000;

// The block sits at offset 0, so that the scan ends at once on every run.
const std::string& ImagePath() {
  static const std::string path = [] {
    const auto bytes = test::MakeImage(kImageSize, 0, 0x12345678, 0x1000);
    int fd = memfd_create("zarn-fuzz-settings-image", 0);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

// What a name list shows, decoded for the screen.
std::size_t NameListItems(const ImageBuffer& image, const SettingsFile& s, const ItemRecord& r) {
  std::size_t n = 0;
  for (std::string_view name : NameListNames(s, image, r)) n += DecodeText(name).size();
  return n;
}

void BuildEditRefresh(ImageBuffer& image, const SettingsFile& s) {
  const ByteView data = s.Data();
  std::uint64_t sink = DecodeText(s.SettingsTitle()).size();
  // Building: read everything every record shows.
  for (auto r = s.FirstItem(); r; r = s.NextItem(*r)) {
    switch (r->kind) {
      case itPage:
        sink += DecodeText(s.Text(*r, kPageCaption)).size();
        break;
      case itOrigin:
      case itShift:
        sink += static_cast<std::uint64_t>(std::int64_t{s.I32(*r, kOriginX)} + s.I32(*r, kOriginY));
        break;
      case itLabel:
        sink += DecodeText(s.Text(*r, kControlField)).size() +
                static_cast<std::uint32_t>(s.I32(*r, kControlLeft));
        break;
      case itFixedList:
        for (auto t : s.FixedListTexts(*r)) sink += DecodeText(t).size();
        sink += GetNumber(image, data, s.U32(*r, kControlField)).value_or(0);
        break;
      case itNameList:
        sink += NameListItems(image, s, *r);
        sink += GetNumber(image, data, s.U32(*r, kControlField)).value_or(0);
        break;
      case itText: {
        const std::uint32_t ref = s.U32(*r, kControlField);
        sink += FieldSize(image, data, ref);
        if (auto t = GetText(image, data, ref)) sink += DecodeText(*t).size();
        break;
      }
      default:
        break;
    }
  }
  // Editing: choose an item in every list, leave every text field with a long new text, and
  // refresh the name lists after each.
  std::uint32_t choice = 0;
  for (auto r = s.FirstItem(); r; r = s.NextItem(*r)) {
    if (r->kind == itFixedList || r->kind == itNameList) {
      SetField(image, data, s.U32(*r, kControlField), choice++ % 3 == 2 ? 0xFFFFFFFF : choice);
    } else if (r->kind == itText) {
      const std::uint32_t ref = s.U32(*r, kControlField);
      std::string text = DecodeText(GetText(image, data, ref).value_or(""));
      text += "\xC3\xA9xtra long text that does not fit";
      if (auto bytes = EncodeText(text)) StoreText(image, data, ref, *bytes);
      for (auto n = s.FirstItem(); n; n = s.NextItem(*n))
        if (n->kind == itNameList) sink += NameListItems(image, s, *n);
    }
  }
  // The EEPROM commands.
  const EepromFlags flags = EepromState(s, image);
  EepromBytes eeprom;
  eeprom.fill(0x5A);
  if (InjectEeprom(image, s, eeprom) != flags.inject) std::abort();
  if (flags.inject && (!ExtractEeprom(image, s) || *ExtractEeprom(image, s) != eeprom))
    std::abort();
  if (sink == 0xFFFFFFFFFFFFull) std::abort();  // keeps the reads from being optimised away
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ImageBuffer* image = new ImageBuffer();
  if (!image->ReadImage(ImagePath()) || !image->FindSetupBlock()) std::abort();

  std::vector<std::uint8_t> bytes(data, data + size);
  const bool valid = !SettingsFile::Validate(ByteView(bytes.data(), bytes.size()));
  SettingsFile settings;
  const SettingsResult result = settings.Load(bytes);
  if ((result == SettingsResult::kLoaded) != valid) std::abort();
  if (result == SettingsResult::kLoaded) BuildEditRefresh(*image, settings);

#ifdef ZARN_FUZZ_WITH_TOOL
  tool::FuzzDumpAndCheck(bytes, image->Loaded());
#endif
  return 0;
}
