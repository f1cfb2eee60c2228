// flash-plan and verify: from an edited image to the chip and back.
// SPDX-License-Identifier: MIT
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "image/FileIo.h"
#include "image/FlashPlan.h"
#include "image/Hex.h"
#include "image/Limits.h"
#include "settings/PagePlan.h"
#include "settings/Text1252.h"
#include "settings/Verify.h"
#include "tools/Commands.h"
#include "tools/Json.h"
#include "tools/Messages.h"

namespace zarn::cli {
namespace {

using Json = nlohmann::ordered_json;

// An image read whole, its first 4 MiB loaded as the editor loads them.
struct ReadBack {
  // Kept beside image because DifferingPastBuffer compares the bytes past the first 4 MiB.
  Bytes whole;
  ImageBuffer image;
  // Planned from the intended image's settings, not from a settings file of its own.
  PagePlan plan;
};

// Reads an image of the same kind of block as intended, or says why not.
bool ReadComparable(const std::string& arg, const LoadedImage& intended, ReadBack& out,
                    Said& said) {
  auto path = InputPath(arg, &said);
  if (!path) return false;
  FileBytes file = ReadRegularFile(*path, kMaxImageFile);
  if (!file.status) {
    Fail(arg, file.status.Message(), &said);
    return false;
  }
  // Moved into out first, so that the view given to LoadBytes is of bytes that live as long as
  // image does.
  out.whole = std::move(file.bytes);
  out.image.LoadBytes(ByteView(out.whole.data(), out.whole.size()));
  // Has to come before BlockId is asked for: without a setup block there is no id to compare.
  if (!out.image.FindSetupBlock()) {
    Fail(arg, T("Unsupported BIOS file: no setup block with a good checksum"), &said);
    return false;
  }
  // Settings are matched through one settings file, which belongs to one block id, so another id
  // ends the comparison here.
  if (out.image.BlockId() != intended.image.BlockId()) {
    Fail(arg,
         T("holds setup block %1, %2 holds %3; they cannot be compared", Hex(out.image.BlockId()),
           Shown(intended.arg), Hex(intended.image.BlockId())),
         &said);
    return false;
  }
  // Using the intended side's settings for each image gives the plans the same source, which makes
  // their controls comparable.
  out.plan = PlanPages(intended.settings, out.image);
  return true;
}

// Bytes at or past 4 MiB that differ between two whole images, a longer one's extra included.
std::uint64_t DifferingPastBuffer(const Bytes& a, const Bytes& b) {
  // Images of at most 4 MiB give 0, as the loop does not start. With 4 MiB + 2 bytes against 4 MiB
  // + 5, one differing byte among the two shared ones and the three extra bytes give 4. The length
  // tests come first in the condition, so neither image is read past its end.
  std::uint64_t n = 0;
  const std::size_t longer = std::max(a.size(), b.size());
  for (std::size_t i = kImageBufferSize; i < longer; ++i)
    n += i >= a.size() || i >= b.size() || a[i] != b[i];
  return n;
}

// One line for each setting, then the other changed settings, the stray bytes and the totals.
// Names and values go through OneLine so that each entry keeps to its line.
std::string VerifyText(const Verification& v, bool withBase) {
  std::string out;
  for (const VerifiedSetting& s : v.settings) {
    out += std::string(StuckWord(s.stuck)) + ": " + OneLine(s.name) + ": " + OneLine(s.intended);
    // A kept setting shows its intended value alone; the value read back is added where the two
    // states part.
    if (s.stuck != Stuck::kKept) out += " (read back: " + OneLine(s.readback) + ")";
    out += "\n";
  }
  for (const SettingChange& c : v.alsoChanged) out += "also changed: " + ChangeLine(c) + "\n";
  out += "other bytes changed: " + std::to_string(v.otherInBlock) + " in the setup block, " +
         std::to_string(v.otherOutside) + " outside it\n";
  out += std::to_string(v.Count(Stuck::kKept)) + " kept";
  // The reverted total is printed only with a base image. With one the last line reads like "3
  // kept, 1 reverted, 0 other", without one "3 kept, 0 other".
  if (withBase) out += ", " + std::to_string(v.Count(Stuck::kReverted)) + " reverted";
  out += ", " + std::to_string(v.Count(Stuck::kOther)) + " other\n";
  return out;
}

// The ordered JSON type keeps keys in the order they are assigned, so moving a line here changes
// the output.
Json VerifyJson(const Verification& v, const Args& args, std::uint32_t blockId) {
  Json out;
  out["schema_version"] = 1;
  out["intended"] = ShownPath(args.positional[0]);
  out["readback"] = ShownPath(args.positional[1]);
  // The key is written even without --base, as null, so readers find the same keys in each report.
  out["base"] = args.base ? Json(ShownPath(*args.base)) : Json(nullptr);
  out["block_id"] = PaddedHex(blockId);
  Json settings = Json::array();
  for (const VerifiedSetting& s : v.settings) {
    Json one;
    one["name"] = s.name;
    one["state"] = StuckWord(s.stuck);
    one["intended"] = s.intended;
    one["readback"] = s.readback;
    // Null when the setting has no original value, which differs from an empty string.
    one["original"] = s.original ? Json(*s.original) : Json(nullptr);
    settings.push_back(std::move(one));
  }
  out["settings"] = std::move(settings);
  Json also = Json::array();
  // A change's before is the intended image's value and its after the value read back.
  for (const SettingChange& c : v.alsoChanged)
    also.push_back(Json{{"name", c.name}, {"intended", c.before}, {"readback", c.after}});
  out["also_changed"] = std::move(also);
  out["other_bytes"] = Json{{"setup_block", v.otherInBlock}, {"outside", v.otherOutside}};
  out["kept"] = v.Count(Stuck::kKept);
  // Written with or without a base, unlike in the text report.
  out["reverted"] = v.Count(Stuck::kReverted);
  out["other"] = v.Count(Stuck::kOther);
  out["all_kept"] = v.AllKept();
  return out;
}

}  // namespace

// Checks its arguments before reading an image, and plans before writing, so a refused plan leaves
// no layout behind.
int FlashPlanCommand(const Args& args) {
  const std::string& originalArg = args.positional[0];
  const std::string& newArg = args.positional[1];
  // flashrom reads both images by name.
  if (originalArg == "-" || newArg == "-") {
    Say(T("flash-plan: ORIGINAL and NEW are files flashrom reads, not standard input"));
    return kUsageError;
  }
  std::uint64_t eraseBlock = kDefaultEraseBlock;
  if (args.eraseBlock) {
    // The bounds are 1 and 2^40, so the value is positive and the cast to unsigned below keeps it.
    // WhyNotEraseBlock then judges whether a number in that range will do.
    const WholeNumber n = ParseWholeNumber(*args.eraseBlock, 1, std::int64_t{1} << 40);
    if (!n.value) {
      Say("flash-plan: --erase-block " + OneLine(*args.eraseBlock) + " " + n.why);
      return kUsageError;
    }
    eraseBlock = static_cast<std::uint64_t>(*n.value);
    if (auto why = WhyNotEraseBlock(eraseBlock)) {
      Say("flash-plan: --erase-block: " + *why);
      return kUsageError;
    }
  }
  // Without an output option the layout lies beside the new image: new.bin gives new.bin.layout.
  const std::string layout = args.output.value_or(newArg + ".layout");
  // Both images are still needed as input, so neither may be the layout's destination.
  if (RefuseOverwrite(layout, {originalArg, newArg})) return kUsageError;
  Bytes original, changed;
  if (!ReadInput(originalArg, kMaxImageFile, original) ||
      !ReadInput(newArg, kMaxImageFile, changed))
    return kFailed;
  const FlashPlanOutcome outcome = PlanFlashWrite(original, changed, eraseBlock);
  if (!outcome.plan) {
    Fail(newArg, outcome.why);
    return kFailed;
  }
  const FlashPlan& plan = *outcome.plan;
  // With the layout on standard output, the report goes to standard error.
  std::ostream& report = IsStandardOutput(layout) ? std::cerr : std::cout;
  // With nothing to write to the chip no layout is made, and a file already at that path stays as
  // it is. The command still succeeds.
  if (plan.Empty())
    return PrintTo(report, FlashPlanReport(plan, originalArg, layout, newArg, "")) ? kDone
                                                                                   : kFailed;
  const std::string text = FlashLayout(plan);
  if (!WriteOutput(layout,
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())))
    return kFailed;
  // The report comes after the layout has been written, so it does not name a file that could not
  // be made. A layout on standard output has no path, hence the empty string.
  const std::string lines = FlashPlanReport(plan, originalArg, layout, newArg,
                                            IsStandardOutput(layout) ? "" : ShownPath(layout));
  return PrintTo(report, lines) ? kDone : kFailed;
}

// Loads the intended image first, because its settings and block id decide how the read-back and
// base images are read. Trouble on the way returns kUsageError, which leaves kFailed to mean that
// the comparison ran and not all settings were kept.
int VerifyCommand(const Args& args) {
  Said said;
  // With --json the error object is printed as for every command that fails before its report.
  auto refused = [] { return kUsageError; };
  auto intended = std::make_unique<LoadedImage>();
  if (!LoadImage(args.positional[0], args, *intended, &said)) return refused();
  // Read again in full, since the loaded image covers only the first 4 MiB and the tail is
  // compared below.
  FileBytes intendedWhole = ReadRegularFile(intended->path, kMaxImageFile);
  if (!intendedWhole.status) {
    Fail(args.positional[0], intendedWhole.status.Message(), &said);
    return refused();
  }
  auto readback = std::make_unique<ReadBack>();
  if (!ReadComparable(args.positional[1], *intended, *readback, said)) return refused();
  std::unique_ptr<ReadBack> base;
  if (args.base) {
    base = std::make_unique<ReadBack>();
    if (!ReadComparable(*args.base, *intended, *base, said)) return refused();
  }
  const ImageSide intendedSide{intended->doc.Plan(), intended->image, intended->image.Loaded()};
  const ImageSide readbackSide{readback->plan, readback->image, readback->image.Loaded()};
  // Stays empty without --base, and VerifyReadback then gets a null pointer.
  std::optional<ImageSide> baseSide;
  if (base) baseSide.emplace(ImageSide{base->plan, base->image, base->image.Loaded()});
  auto v = VerifyReadback(intended->settings, intendedSide, readbackSide,
                          baseSide ? &*baseSide : nullptr);
  if (!v) {
    Fail(args.positional[1], T("the images cannot be compared"), &said);
    return refused();
  }
  // VerifyReadback is given only the loaded parts, so differences past 4 MiB are added here,
  // before either report takes its count. The base image's tail plays no part.
  v->otherOutside += DifferingPastBuffer(intendedWhole.bytes, readback->whole);
  const bool printed =
      args.json ? PrintJson(tool::JsonText(VerifyJson(*v, args, intended->image.BlockId())))
                : PrintTo(std::cout, VerifyText(*v, base != nullptr));
  // Not kFailed, which would read as settings that did not stick.
  if (!printed) return kUsageError;
  return v->AllKept() ? kDone : kFailed;
}

}  // namespace zarn::cli
