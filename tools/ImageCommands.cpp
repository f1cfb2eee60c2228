// show, get, set, reset, diff, eeprom-extract and eeprom-inject: the settings of an image.
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "eeprom/Eeprom.h"
#include "image/FileIo.h"
#include "image/Hex.h"
#include "image/Limits.h"
#include "settings/Changes.h"
#include "settings/PagePlan.h"
#include "settings/SettingNames.h"
#include "settings/StoredValues.h"
#include "settings/Text1252.h"
#include "tools/Commands.h"
#include "tools/ImageSettings.h"
#include "tools/Json.h"
#include "tools/Messages.h"

namespace zarn::cli {
namespace {

// The control that name names, or nothing with the reason told on file's line: no such setting
// (with the closest names), or the settings it fits.
std::optional<std::size_t> FindNamed(const std::string& file, const std::string& name,
                                     const SettingNames& names, const PagePlan& plan,
                                     tool::NameSuggestions& suggestions) {
  const FoundSetting found = names.Find(name);
  if (found.kind == NameLookup::kFound) return found.control;
  Fail(file, "\"" + OneLine(name) + "\": " + tool::LookupProblem(plan, found) +
                 (found.kind == NameLookup::kUnknown ? suggestions.For(name) : ""));
  return std::nullopt;
}

// Where set and eeprom-inject write: -o OUT, or the image itself (standard output when the
// image came from standard input). Refuses the image's settings file and other inputs.
std::optional<std::string> OutputOf(const Args& args, const LoadedImage& loaded,
                                    std::vector<std::string> otherInputs) {
  // Without -o the output is the image argument itself. The overwrite test still runs against the
  // settings file and the other inputs, which the parameter holds as a copy, so adding to it
  // leaves the caller's list alone.
  const std::string out = args.output ? *args.output : loaded.arg;
  otherInputs.push_back(loaded.settingsPath);
  // Writing in place is what leaving out -o asks for; -o naming the image is refused like any
  // other output over an input.
  if (args.output) otherInputs.push_back(loaded.arg);
  if (RefuseOverwrite(out, otherInputs)) return std::nullopt;
  return out;
}

// Why the EEPROM commands do not apply to this image, or nothing when they do.
std::optional<std::string> EepromRefusal(const LoadedImage& loaded, bool extracting) {
  const EepromFlags flags = EepromState(loaded.settings, loaded.image);
  const EepromDescriptor d = loaded.settings.Eeprom();
  if (d.imageSize != loaded.image.ImageSize())
    return T("the settings file moves an EEPROM copy only in images of %1 bytes; this one has %2",
             std::to_string(d.imageSize), std::to_string(loaded.image.ImageSize()));
  if (!flags.inject)
    return T("the EEPROM place (%1 marker bytes and 256 at %2) does not fit inside the image",
             std::to_string(d.marker.size()), Hex(d.offset));
  if (extracting && !flags.extract)
    return T("no EEPROM marker at %1; nothing to extract", Hex(d.offset));
  return std::nullopt;
}

// How many bytes past from differ between the files at pathA and pathB, a longer file's extra
// bytes included; nothing, with the reason told, when either cannot be read. Neither file is held
// whole: they are read side by side a chunk at a time.
std::optional<std::uint64_t> DifferingBytesPast(std::uint64_t from, const std::string& pathA,
                                                const std::string& argA, const std::string& pathB,
                                                const std::string& argB) {
  constexpr std::size_t kChunk = 1 << 20;
  RegularFile fileA(pathA, kMaxImageFile), fileB(pathB, kMaxImageFile);
  const RegularFile* files[2] = {&fileA, &fileB};
  const std::string* args[2] = {&argA, &argB};
  // Both files are tested before any chunk is read, and the message uses the argument as the user
  // gave it, not the resolved path.
  for (int k = 0; k < 2; ++k)
    if (!files[k]->status()) {
      Fail(*args[k], files[k]->status().Message());
      return std::nullopt;
    }
  std::vector<std::uint8_t> chunkA(kChunk), chunkB(kChunk);
  std::uint64_t at = 0, differing = 0;
  for (;;) {
    std::size_t gotA = 0, gotB = 0;
    const FileStatus readA = fileA.Read(chunkA.data(), kChunk, gotA);
    const FileStatus readB = fileB.Read(chunkB.data(), kChunk, gotB);
    // If both reads fail, only the first file's reason is told.
    if (!readA || !readB) {
      Fail(!readA ? argA : argB, (!readA ? readA : readB).Message());
      return std::nullopt;
    }
    // Pairs the two chunks by index, which relies on Read filling a chunk until its file ends; a
    // short read in the middle of one file would set unlike positions against each other.
    const std::size_t longer = std::max(gotA, gotB), shared = std::min(gotA, gotB);
    // Only the bytes at or past from count.
    const std::size_t skip =
        at >= from ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(from - at, longer));
    for (std::size_t i = skip; i < shared; ++i) differing += chunkA[i] != chunkB[i];
    // Counts the longer file's extra bytes, but not those before from. With from 10, at 0 and
    // chunks of 8 and 12 bytes, skip is 10, the loop above compares nothing and 12 - 10 = 2 bytes
    // are added. Since skip is at most longer, the subtraction cannot wrap.
    differing += longer - std::max(shared, skip);
    // Zero for the longer chunk means both files have ended; one file ending alone keeps the loop
    // going so that the rest of the other is counted.
    if (longer == 0) return differing;
    at += longer;
  }
}

// Which settings file show read, and the folders looked in before it: "#" lines ahead of the
// listing.
std::string SettingsSource(const SettingsLookup& lookup) {
  const std::size_t taken = *lookup.found;
  const std::string role = SettingsFolderRole(lookup.roles[taken]);
  std::string out = "# settings file: " + OneLine(ShownPath(lookup.Path())) + " (" + role + ")\n";
  for (std::size_t k = 0; k < taken; ++k)
    out += "# not found: " + OneLine(ShownPath(lookup.lookedFor[k])) + "\n";
  return out;
}

// The same as the first members of show's JSON object.
tool::Json SettingsSourceJson(const SettingsLookup& lookup) {
  const std::size_t taken = *lookup.found;
  tool::Json out = tool::JsonReport();
  out["settings_file"] = ShownPath(lookup.Path());
  out["settings_folder"] = SettingsFolderRole(lookup.roles[taken]);
  tool::Json& looked = out["looked_for"] = tool::Json::array();
  for (std::size_t k = 0; k <= taken; ++k) looked.push_back(ShownPath(lookup.lookedFor[k]));
  return out;
}

}  // namespace

int ShowCommand(const Args& args) {
  auto loaded = std::make_unique<LoadedImage>();
  if (!LoadImage(args.positional[0], args, *loaded)) return kFailed;
  const PagePlan& plan = loaded->doc.Plan();
  if (args.json)
    return PrintJson(tool::JsonText(tool::ShowJson(plan, loaded->settings, loaded->image,
                                                   SettingsSourceJson(loaded->lookup))))
               ? kDone
               : kFailed;
  return PrintTo(std::cout, SettingsSource(loaded->lookup) +
                                tool::ShowText(plan, loaded->settings, loaded->image))
             ? kDone
             : kFailed;
}

int GetCommand(const Args& args) {
  auto loaded = std::make_unique<LoadedImage>();
  if (!LoadImage(args.positional[0], args, *loaded)) return kFailed;
  const PagePlan& plan = loaded->doc.Plan();
  const std::vector<std::string> asked(args.positional.begin() + 1, args.positional.end());
  const SettingNames names(plan);
  tool::NameSuggestions suggestions(plan);
  std::string out;
  std::vector<tool::GotSetting> got;
  bool ok = true, noChoice = false;
  for (const std::string& name : asked) {
    const auto control = FindNamed(args.positional[0], name, names, plan, suggestions);
    if (!control) {
      ok = false;
      continue;
    }
    // A list whose number names no choice shows nothing: get shows the number, and fails.
    const auto wrong = WrongStoredValue(plan, *control, loaded->image);
    const bool listWrong = wrong && wrong->kind == WrongValue::Kind::kNoChoice;
    if (listWrong) {
      Fail(args.positional[0],
           T("\"%1\": the image holds %2, which names none of its %3 choices", OneLine(name),
             std::to_string(wrong->number), std::to_string(plan.controls[*control].items.size())));
      noChoice = true;
    }
    const std::string value =
        listWrong ? WrongValueText(*wrong) : tool::ListedValue(plan.controls[*control]);
    if (args.json)
      got.push_back({SettingName(plan, *control), value});
    else
      out += OneLine(value) + "\n";
  }
  if (!ok) return kFailed;
  const bool printed =
      args.json
          ? PrintJson(tool::JsonText(tool::GetJson(ShownPath(Shown(args.positional[0])), got)))
          : PrintTo(std::cout, out);
  if (!printed) return kFailed;
  return noChoice ? kFailed : kDone;
}

int SetCommand(const Args& args) {
  auto loaded = std::make_unique<LoadedImage>();
  if (!LoadImage(args.positional[0], args, *loaded)) return kFailed;
  // The destination is settled before any setting is changed, so a refused output costs no work
  // and reports no setting problems.
  const auto out = OutputOf(args, *loaded, {});
  if (!out) return kUsageError;
  const std::vector<std::string> assignments(args.positional.begin() + 1, args.positional.end());
  // One bad assignment stops the save: ApplySettings commits its step only without problems, and
  // SaveImage is reached only when the list is empty.
  const auto problems = tool::ApplySettings(loaded->doc, assignments);
  for (const std::string& p : problems) Fail(args.positional[0], p);
  if (!problems.empty()) return kFailed;
  return SaveImage(*loaded, *out) ? kDone : kFailed;
}

int ResetCommand(const Args& args) {
  auto loaded = std::make_unique<LoadedImage>();
  if (!LoadImage(args.positional[0], args, *loaded)) return kFailed;
  const auto out = OutputOf(args, *loaded, {});
  if (!out) return kUsageError;
  Document& doc = loaded->doc;
  const PagePlan& plan = doc.Plan();
  std::vector<std::size_t> controls;
  bool ok = true;
  if (args.positional.size() == 1) {
    // Every setting that can take its default; the others stay as they are.
    for (std::size_t i = 0; i < plan.controls.size(); ++i)
      if (doc.CheckReset(i)) controls.push_back(i);
    if (controls.empty()) {
      Fail(args.positional[0], T("no setting has a default it can take; nothing was written"));
      return kFailed;
    }
  } else {
    // Named settings: each must take its default, or nothing is written.
    const SettingNames names(plan);
    tool::NameSuggestions suggestions(plan);
    std::set<std::size_t> named;
    for (auto it = args.positional.begin() + 1; it != args.positional.end(); ++it) {
      const auto control = FindNamed(args.positional[0], *it, names, plan, suggestions);
      const Outcome can = control ? doc.CheckReset(*control) : Outcome{};
      if (control && !can) Fail(args.positional[0], "\"" + OneLine(*it) + "\": " + can.why);
      if (!control || !can) {
        ok = false;
        continue;
      }
      if (named.insert(*control).second) controls.push_back(*control);
    }
  }
  if (!ok) return kFailed;
  if (const Outcome reset = doc.ResetToDefaults(controls, "reset"); !reset) {
    Fail(args.positional[0], T("%1; nothing was written", reset.why));
    return kFailed;
  }
  return SaveImage(*loaded, *out) ? kDone : kFailed;
}

int DiffCommand(const Args& args) {
  auto a = std::make_unique<LoadedImage>();
  if (!LoadImage(args.positional[0], args, *a)) return kFailed;
  const std::string& bArg = args.positional[1];
  auto bPath = InputPath(bArg);
  if (!bPath) return kFailed;
  auto b = std::make_unique<ImageBuffer>();
  if (const FileStatus read = b->ReadImage(*bPath); !read) {
    Fail(bArg, read.Message());
    return kFailed;
  }
  if (!b->FindSetupBlock()) {
    Fail(bArg, T("Unsupported BIOS file: no setup block with a good checksum"));
    return kFailed;
  }
  if (b->BlockId() != a->image.BlockId()) {
    Fail(bArg, T("holds setup block %1, %2 holds %3; they cannot be compared", Hex(b->BlockId()),
                 Shown(args.positional[0]), Hex(a->image.BlockId())));
    return kFailed;
  }
  const PagePlan& planA = a->doc.Plan();
  const PagePlan planB = PlanPages(a->settings, *b);
  auto changes =
      CompareImages(a->settings, {planA, a->image, a->image.Loaded()}, {planB, *b, b->Loaded()});
  if (!changes) {
    Fail(bArg, *WhyNotComparable(a->image, *b));
    return kFailed;
  }
  // The files past the 4 MiB the editor reads, compared a chunk at a time.
  const std::optional<std::uint64_t> past =
      DifferingBytesPast(kImageBufferSize, a->path, args.positional[0], *bPath, bArg);
  if (!past) return kFailed;
  changes->otherOutside += *past;
  if (!(args.json ? PrintJson(tool::JsonText(tool::DiffJson(*changes)))
                  : PrintTo(std::cout, ChangesText(*changes))))
    return kFailed;
  return changes->Empty() ? kDone : kFailed;
}

int EepromExtractCommand(const Args& args) {
  auto loaded = std::make_unique<LoadedImage>();
  if (!LoadImage(args.positional[0], args, *loaded)) return kFailed;
  const std::string& out = args.positional[1];
  if (RefuseOverwrite(out, {loaded->arg, loaded->settingsPath})) return kUsageError;
  if (auto why = EepromRefusal(*loaded, true)) {
    Fail(loaded->arg, *why);
    return kFailed;
  }
  const auto eeprom = ExtractEeprom(loaded->image, loaded->settings);
  if (!eeprom) {
    Fail(loaded->arg, T("the EEPROM place does not fit inside the image"));
    return kFailed;
  }
  return WriteOutput(out, *eeprom) ? kDone : kFailed;
}

int EepromInjectCommand(const Args& args) {
  auto loaded = std::make_unique<LoadedImage>();
  if (!LoadImage(args.positional[0], args, *loaded)) return kFailed;
  const std::string& eepromArg = args.positional[1];
  const auto out = OutputOf(args, *loaded, {eepromArg});
  if (!out) return kUsageError;
  if (auto why = EepromRefusal(*loaded, false)) {
    Fail(loaded->arg, *why);
    return kFailed;
  }
  auto eepromPath = InputPath(eepromArg);
  if (!eepromPath) return kFailed;
  EepromBytes eeprom{};
  const FileStatus read = ReadEepromFile(*eepromPath, eeprom);
  if (read.kind == FileStatus::kWrongSize) {
    Fail(eepromArg, T("EEProm wrong size: an EEPROM file holds exactly 256 bytes"));
    return kFailed;
  }
  if (!read) {
    Fail(eepromArg, read.Message());
    return kFailed;
  }
  if (const Outcome injected = loaded->doc.InjectEeprom(eeprom, "Inject EEProm"); !injected) {
    Fail(loaded->arg,
         T("%1; nothing was written", injected.refusal == Refusal::kNoEeprom
                                          ? T("the EEPROM place does not fit inside the image")
                                          : injected.why));
    return kFailed;
  }
  return SaveImage(*loaded, *out) ? kDone : kFailed;
}

}  // namespace zarn::cli
