// Arbitrary bytes as a settings file against a valid image, through what zarn-settings does
// with an image: show (text and JSON), finding every listed setting by its name, setting every
// control with good and bad values, and comparing the result with the image before. Each set
// is refused as a whole (no byte written) or leaves an image whose load, its checksum fixed,
// takes the same block: a tagged block before it that fails its checksum covers the first
// bytes of the setup block, so that some values would make a load take it instead.
// SPDX-License-Identifier: MIT
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Builders.h"
#include "LentImage.h"
#include "image/SetupHeader.h"
#include "settings/Changes.h"
#include "settings/PagePlan.h"
#include "settings/SettingsFile.h"
#include "settings/Text1252.h"
#include "tools/ImageSettings.h"
#include "tools/Json.h"

namespace {

using namespace zarn;

constexpr std::uint32_t kImageSize = 0x10000;
constexpr std::uint32_t kBlockAt = 0x100;
constexpr std::uint32_t kBlockId = 0x12345678;
// Enough controls to reach every kind of record the inputs hold, few enough to stay fast.
constexpr std::size_t kMaxSet = 64;

const std::string& ImagePath() {
  static const std::string path = [] {
    auto bytes = test::MakeImage(kImageSize, kBlockAt, kBlockId, 0x1000);
    // Covers the setup block's header and its first 0x80 bytes; its sum is off by one.
    test::PutSetupBlock(bytes, 0, 0x0dec0de5, kBlockAt + 0x80, false);
    int fd = memfd_create("zarn-fuzz-commands-image", 0);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    const std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<std::uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// Output that is valid UTF-8 and holds no control character but the line breaks it is made of.
void CheckOutput(const std::string& text) {
  if (!ValidUtf8(text)) std::abort();
  for (char c : text)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) std::abort();
}

// One set of the arguments, as zarn-settings set writes an image: with any problem no byte
// changes; without, the header is as it was and a load takes the same block.
void Set(ImageBuffer& image, const SettingsFile& settings,
         const std::vector<std::string>& assignments) {
  const std::vector<std::uint8_t> was(image.Data(), image.Data() + kImageSize);
  std::vector<std::string> problems;
  {
    fuzz::LentImage lent(image, settings);
    problems = tool::ApplySettings(lent.Doc(), assignments);
  }
  if (!problems.empty()) {
    if (std::memcmp(was.data(), image.Data(), kImageSize) != 0) std::abort();
    return;
  }
  image.FixSetupChecksum();
  const std::uint8_t* header = image.Data() + kBlockAt;
  if (std::memcmp(was.data() + kBlockAt, header, kSetupChecksumOffset) != 0 ||
      std::memcmp(was.data() + kBlockAt + kSetupBlockIdOffset, header + kSetupBlockIdOffset,
                  kSetupHeaderSize - kSetupBlockIdOffset) != 0)
    std::abort();
  const auto block = LocateSetupBlock(image.Loaded());
  if (!block || block->offset != kBlockAt || block->blockId != kBlockId) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ImageBuffer* before = [] {
    auto* image = new ImageBuffer();
    if (!image->ReadImage(ImagePath()) || !image->FindSetupBlock()) std::abort();
    return image;
  }();
  static ImageBuffer* image = new ImageBuffer();
  if (!image->ReadImage(ImagePath()) || !image->FindSetupBlock()) std::abort();

  SettingsFile settings;
  if (settings.Load(std::vector<std::uint8_t>(data, data + size)) != SettingsResult::kLoaded)
    return 0;
  const PagePlan plan = PlanPages(settings, *image);
  CheckOutput(tool::ShowText(plan, settings, *image));
  CheckOutput(tool::JsonText(tool::ShowJson(plan, settings, *image)));

  // Every listed setting is found by the name it is listed under, or reported as ambiguous.
  const SettingNames names(plan);
  std::vector<std::string> assignments;
  for (std::size_t i : tool::ListedControls(plan)) {
    const std::string name = SettingName(plan, i);
    const auto found = names.Find(name);
    if (found.control ? *found.control != i : found.kind != NameLookup::kAmbiguous) std::abort();
    if (assignments.size() >= kMaxSet) continue;
    const PlannedControl& c = plan.controls[i];
    switch (assignments.size() % 4) {
      case 0:
        assignments.push_back(name + "=#0");
        break;
      case 1:
        assignments.push_back(name + "=" +
                              (c.items.empty() ? std::string("x") : DecodeText(c.items.back())));
        break;
      case 2:
        assignments.push_back(name + "=\xC3\xA9xtra text of some length \xE2\x98\x83");
        break;
      default:
        assignments.push_back(name + "=" + DecodeText(c.text) + "=#4294967295");
        break;
    }
  }
  assignments.push_back("=");
  assignments.push_back("no such / name=1");
  Set(*image, settings, assignments);
  // A few values one at a time, so that good ones are stored and the image differs.
  for (std::size_t i = 0; i < assignments.size() && i < 8; ++i)
    Set(*image, settings, {assignments[i]});

  const PagePlan after = PlanPages(settings, *image);
  const ByteView a(before->Data(), kImageSize), b(image->Data(), kImageSize);
  const auto changes = CompareImages(settings, {plan, *before, a}, {after, *image, b});
  if (!changes) std::abort();
  CheckOutput(ChangesText(*changes));
  CheckOutput(tool::JsonText(tool::DiffJson(*changes)));
  return 0;
}
