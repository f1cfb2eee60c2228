// Arbitrary bytes as a settings file against a valid image: the page plan the window builds
// from (with its promises checked), editing every control and refreshing the name lists as the
// window does, the plan after the edits, the EEPROM commands, and the settings tool's dump and
// check.
// SPDX-License-Identifier: MIT
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Builders.h"
#include "description/Descriptions.h"
#include "eeprom/Eeprom.h"
#include "image/Fields.h"
#include "settings/Defaults.h"
#include "settings/ListedText.h"
#include "settings/PagePlan.h"
#include "settings/SettingsFile.h"
#include "settings/Text1252.h"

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

// The plan's promises, whatever the bytes: every control on a page, every field it names
// inside the settings data and, when usable, inside the image buffer; a selection names an item.
void CheckPlan(const PagePlan& plan, const SettingsFile& s) {
  const ByteView data = s.Data();
  auto fieldInside = [&](std::uint32_t ref, const std::optional<FieldPlace>& place) {
    if (place && (!data.Contains(ref, 8) ||
                  !ByteView(nullptr, kImageBufferSize).Contains(place->imageOffset, place->size)))
      std::abort();
  };
  for (const PlannedControl& c : plan.controls) {
    if (c.page >= plan.pages.size()) std::abort();
    if (c.selection && *c.selection >= c.items.size()) std::abort();
    if (c.kind == ControlKind::kLabel) {
      if (c.field != kNoReference || c.place) std::abort();
      continue;
    }
    fieldInside(c.field, c.place);
    if (c.place && !data.Contains(std::uint64_t{c.field}, 8)) std::abort();
    if (c.kind == ControlKind::kText) {
      if (c.editable && (!c.place || c.place->IsNumber() || c.place->size == 0)) std::abort();
      if (c.maxLength >= (c.place ? c.place->size : 1) && c.maxLength != 0) std::abort();
      if (c.text.size() > kMaxEditLength) std::abort();
    }
    if (c.kind == ControlKind::kNameList && c.items.size() > c.nameFields.size()) std::abort();
    // A default and a help line lie inside the settings data; a default that fits is listed.
    auto inside = [&](const std::uint8_t* p, std::size_t n) {
      return p >= data.data() && n <= data.size() &&
             static_cast<std::size_t>(p - data.data()) <= data.size() - n;
    };
    if (!c.help.empty() &&
        !inside(reinterpret_cast<const std::uint8_t*>(c.help.data()), c.help.size() + 1))
      std::abort();
    if (c.defaultValue) {
      if (!inside(c.defaultValue->data(), c.defaultValue->size())) std::abort();
      const bool fits = c.place && !WhyDefaultDoesNotFit(c.place->size, *c.defaultValue);
      if (fits && !ListedDefault(c) && c.kind == ControlKind::kText) std::abort();
    }
  }
  if (!plan.controls.empty() && plan.pages.empty()) std::abort();
}

std::uint64_t Shown(const PagePlan& plan) {
  std::uint64_t sink = 0;
  for (const PlannedPage& p : plan.pages) sink += ShownCaption(p.caption).size();
  for (std::size_t i = 0; i < plan.controls.size(); ++i)
    sink += SettingName(plan, i).size() + ShownValue(plan.controls[i]).size();
  return sink;
}

// Edits write only into the places the plan resolved (and the EEPROM place); those are put
// back after each run, so the image is read once, not once a run.
using Written = std::vector<FieldPlace>;

bool Overlap(const FieldPlace& a, const FieldPlace& b) {
  return std::uint64_t{a.imageOffset} < std::uint64_t{b.imageOffset} + b.size &&
         std::uint64_t{b.imageOffset} < std::uint64_t{a.imageOffset} + a.size;
}

// A name list's items and selection come from the bytes of its selection field and its name
// fields alone. A refresh of a list that no write has reached since its last one shows what
// that one showed, so only the lists a write reached are refreshed again.
struct NameListReads {
  std::size_t control;
  std::vector<FieldPlace> places;
  bool stale = true;
};

std::vector<NameListReads> ReadsOfNameLists(const PagePlan& plan, const SettingsFile& s,
                                            const ImageBuffer& image) {
  std::vector<NameListReads> lists;
  for (std::size_t i : plan.NameLists()) {
    const PlannedControl& c = plan.controls[i];
    NameListReads reads{i, {}};
    if (c.place) reads.places.push_back(*c.place);
    for (std::uint32_t ref : c.nameFields)
      if (auto place = ResolveField(image, s.Data(), ref)) reads.places.push_back(*place);
    lists.push_back(std::move(reads));
  }
  return lists;
}

void BuildEditRefresh(ImageBuffer& image, const SettingsFile& s, Written& written) {
  const ByteView data = s.Data();
  std::uint64_t sink = DecodeText(s.SettingsTitle()).size();
  PagePlan plan = PlanPages(s, image);
  CheckPlan(plan, s);
  sink += Shown(plan);
  // Editing: choose an item in every list, leave every text field with a long new text, and
  // refresh the name lists after each, as the window does.
  std::vector<NameListReads> lists = ReadsOfNameLists(plan, s, image);
  auto wrote = [&](const FieldPlace& place) {
    written.push_back(place);
    for (NameListReads& list : lists)
      for (const FieldPlace& read : list.places) list.stale = list.stale || Overlap(place, read);
  };
  std::uint32_t choice = 0;
  for (const PlannedControl& c : plan.controls) {
    if (c.kind == ControlKind::kFixedList || c.kind == ControlKind::kNameList) {
      if (c.place) wrote(*c.place);
      SetField(image, data, c.field, choice++ % 3 == 2 ? 0xFFFFFFFF : choice);
    } else if (c.kind == ControlKind::kText && c.editable) {
      std::string text = DecodeText(GetText(image, data, c.field).value_or(""));
      text += "\xC3\xA9xtra long text that does not fit";
      if (c.place) wrote(*c.place);
      if (auto bytes = EncodeText(text)) StoreText(image, data, c.field, *bytes);
      for (NameListReads& list : lists) {
        if (!list.stale) continue;
        list.stale = false;
        const PlannedControl& l = plan.controls[list.control];
        const auto names = NameListItems(l, s, image);
        for (std::string_view name : names) sink += DecodeText(name).size();
        sink += ListSelection(l, names.size(), s, image).value_or(0);
      }
    }
  }
  // What the window shows after the edits: a fresh plan keeps its promises too.
  const PagePlan edited = PlanPages(s, image);
  CheckPlan(edited, s);
  sink += Shown(edited);
  if (edited.controls.size() != plan.controls.size()) std::abort();
  // The EEPROM commands.
  const EepromFlags flags = EepromState(s, image);
  EepromBytes eeprom;
  eeprom.fill(0x5A);
  if (flags.inject) {
    const EepromDescriptor d = s.Eeprom();
    written.push_back({d.offset, static_cast<std::uint32_t>(d.marker.size() + kEepromSize)});
  }
  if (InjectEeprom(image, s, eeprom) != flags.inject) std::abort();
  if (flags.inject && ExtractEeprom(image, s) != eeprom) std::abort();
  if (sink == 0xFFFFFFFFFFFFull) std::abort();  // keeps the reads from being optimised away
}

// The description library on the same bytes: dump and check never fail on them, every dump
// compiles, and the compiled dump dumps and compiles to itself.
void DumpAndCheck(ByteView bytes, bool valid, ByteView image) {
  const auto plain = tool::Check(bytes);
  const auto withImage = tool::Check(bytes, &image);
  for (const tool::Finding& f : plain)
    if (tool::FormatFinding(f).empty()) std::abort();
  if (withImage.empty() && !valid) std::abort();

  const tool::DumpResult dump = tool::Dump(bytes);
  if (dump.ok() != valid) std::abort();
  if (!dump.ok()) return;
  // The dump compiles; its compiled file dumps and compiles to the same bytes. Compiling is
  // the same for the same text, so a second dump that reads as the first needs no second
  // compile.
  const tool::CompileResult first = tool::Compile(dump.text);
  if (!first.ok()) std::abort();
  const tool::DumpResult again = tool::Dump(ByteView(first.bytes.data(), first.bytes.size()));
  if (!again.ok()) std::abort();
  if (again.text == dump.text) return;
  const tool::CompileResult second = tool::Compile(again.text);
  if (!second.ok() || second.bytes != first.bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ImageBuffer* image = [] {
    auto* loaded = new ImageBuffer();
    if (!loaded->ReadImage(ImagePath()) || !loaded->FindSetupBlock()) std::abort();
    return loaded;
  }();
  static const std::vector<std::uint8_t> pristine(image->Data(), image->Data() + kImageBufferSize);

  const ByteView bytes(data, size);
  const bool valid = !SettingsFile::Validate(bytes);
  SettingsFile settings;
  const SettingsResult result = settings.Load(std::vector<std::uint8_t>(data, data + size));
  if ((result == SettingsResult::kLoaded) != valid) std::abort();
  if (result == SettingsResult::kLoaded) {
    Written written;
    BuildEditRefresh(*image, settings, written);
    for (const FieldPlace& w : written)
      std::memcpy(image->Bytes().data() + w.imageOffset, pristine.data() + w.imageOffset, w.size);
  }

  DumpAndCheck(bytes, valid, image->Loaded());
  return 0;
}
