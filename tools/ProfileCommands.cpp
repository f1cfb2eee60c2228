// export and apply: a board's settings written to a profile by name, and a profile set into one
// image or many.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Version.h"
#include "document/ProfileApply.h"
#include "image/PathText.h"
#include "settings/PagePlan.h"
#include "settings/Profile.h"
#include "tools/Commands.h"
#include "tools/ImageSettings.h"
#include "tools/Json.h"
#include "tools/Messages.h"

namespace zarn::cli {
namespace {

std::string_view AsText(const Bytes& b) {
  return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}

std::string FileName(const std::string& arg) {
  return arg == "-" ? std::string("standard input") : TextFromPath(PathFromText(arg).filename());
}

// Reads and parses a profile; reports why not, at its line and column where TOML gives one.
std::optional<Profile> LoadProfile(const std::string& arg) {
  Bytes bytes;
  if (!ReadInput(arg, kMaxProfileFile, bytes)) return std::nullopt;
  ProfileParse parsed = ParseProfile(AsText(bytes));
  if (parsed.profile) return std::move(parsed.profile);
  std::string where = Shown(arg);
  if (parsed.line) where += ":" + std::to_string(parsed.line);
  if (parsed.line && parsed.column) where += ":" + std::to_string(parsed.column);
  Say(T("%1: error: %2; nothing was applied", where, parsed.error));
  return std::nullopt;
}

// Where apply's report goes: standard output, unless an image goes there; then standard error,
// so that the image a pipe takes is the image and nothing else.
struct Report {
  std::ostream& out;
  std::vector<std::string> written;  // the files saved, as the report names them
};

// With --json, one image's object: the whole report for one image, a line of JSON Lines with
// --each, printed as each image is done.
void PutJson(const Args& args, const tool::Json& object) {
  PrintJson(args.each ? tool::JsonLine(object) : tool::JsonText(object));
}

// The report's lines for one image, indented under its name with --each.
void PutText(const Args& args, Report& report, const std::string& imageArg, std::string lines) {
  std::string text = args.each ? Shown(imageArg) + ":\n" : std::string();
  if (args.each) {
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t end = lines.find('\n', at);
      text += "  " + lines.substr(at, end - at + 1);
      at = end + 1;
    }
  } else {
    text += lines;
  }
  report.out << text;
  report.out.flush();
}

// How an output is named in the report.
std::string ShownOutput(const std::string& path) {
  return path == "-" ? std::string("standard output") : path;
}

// Applies the profile to one image and saves it (unless a dry run, or not every setting
// applied without --partial). Returns the exit status for this image.
int ApplyToImage(const Args& args, const std::string& imageArg, const std::string& profileArg,
                 const Profile& profile, Report& out) {
  // What goes wrong before the report is made is said on standard error, and with --json is
  // the image's entry in the report too.
  Said said;
  auto refused = [&](int status) {
    if (args.json)
      PutJson(args,
              tool::ApplyJson(ShownPath(imageArg), nullptr, false, ShownPath(OneLineOf(said))));
    return args.check ? kUsageError : status;
  };
  auto loaded = std::make_unique<LoadedImage>();
  if (!LoadImage(imageArg, args, *loaded, &said)) return refused(kFailed);
  const std::string target = args.output ? *args.output : imageArg;
  // In place is what leaving out -o asks for; -o naming the image is refused like set's.
  std::vector<std::string> inputs = {loaded->settingsPath, profileArg};
  if (args.output) inputs.push_back(imageArg);
  if (RefuseOverwrite(target, inputs, &said)) return refused(kUsageError);
  bool changed = false;
  const ProfileReport report = ApplyProfile(loaded->doc, profile, "apply", true, &changed);
  // As for set: new values that would make a load take another block are not written.
  if (report.refused) {
    Fail(loaded->arg, *report.refused + "; nothing was written", &said);
    return refused(kFailed);
  }
  const bool applied = report.AllApplied();
  const bool write =
      !args.dryRun && !args.check && (applied || args.partial) && (changed || args.output);
  const bool saved = !write || SaveImage(*loaded, target, &said);
  if (write && saved) out.written.push_back(ShownOutput(target));
  if (args.json) {
    PutJson(args,
            tool::ApplyJson(ShownPath(imageArg), &report, write && saved,
                            saved ? std::nullopt : std::optional(ShownPath(OneLineOf(said)))));
  } else if (!saved) {
    // Its settings were not set, whatever the profile did to the copy in memory.
    PutText(args, out, imageArg, T("nothing was written: %1", OneLineOf(said)) + "\n");
  } else {
    std::string lines = ReportText(report);
    const std::size_t missed = report.results.size() - report.Count(ProfileOutcome::kSet) -
                               report.Count(ProfileOutcome::kAlreadySo) -
                               report.Count(ProfileOutcome::kMoved);
    if (args.check)
      lines += (!applied  ? T("check: not every setting can be applied")
                : changed ? T("check: the image does not hold this profile; nothing was written")
                          : T("check: the image holds this profile")) +
               "\n";
    else if (args.dryRun)
      lines += T("dry run: nothing was written") + "\n";
    else if (!applied && !args.partial)
      lines += (missed == 1 ? T("nothing was written: 1 setting could not be applied (--partial "
                                "writes the others)")
                            : T("nothing was written: %1 settings could not be applied "
                                "(--partial writes the others)",
                                std::to_string(missed))) +
               "\n";
    else if (!write)
      lines += T("nothing to write: the image holds these values already") + "\n";
    else
      lines += T("written to %1", ShownOutput(target)) + "\n";
    PutText(args, out, imageArg, std::move(lines));
  }
  if (!saved) return kFailed;
  // A drift check: 1 says the image would change, 2 that the profile does not fit it.
  if (args.check) return !applied ? kUsageError : changed ? kFailed : kDone;
  return applied ? kDone : kFailed;
}

}  // namespace

int ExportCommand(const Args& args) {
  auto loaded = std::make_unique<LoadedImage>();
  if (!LoadImage(args.positional[0], args, *loaded)) return kFailed;
  const std::string out = args.output.value_or("-");
  if (args.changedFrom && args.changedFromDefaults) {
    Say(T("export: give --changed-from or --changed-from-defaults, not both"));
    return kUsageError;
  }
  std::unique_ptr<LoadedImage> base;
  if (args.changedFrom) {
    base = std::make_unique<LoadedImage>();
    if (!LoadImage(*args.changedFrom, args, *base)) return kFailed;
  }
  std::vector<std::string> inputs = {loaded->arg, loaded->settingsPath};
  if (base) inputs.insert(inputs.end(), {base->arg, base->settingsPath});
  if (RefuseOverwrite(out, inputs)) return kUsageError;
  const PagePlan& plan = loaded->doc.Plan();
  ExportedProfile exported =
      ExportProfile(plan, loaded->settings, loaded->image, FileName(loaded->arg), ZARN_VERSION);
  if (base) {
    // Compared by name: BASE may be an image of another kind of block.
    const PagePlan& basePlan = base->doc.Plan();
    const ExportedProfile baseProfile =
        ExportProfile(basePlan, base->settings, base->image, "", "");
    std::map<std::string, std::string> baseValues;
    for (const ProfileEntry& e : baseProfile.profile.entries) baseValues.emplace(e.name, e.value);
    ExportedProfile kept;
    kept.profile = exported.profile;
    kept.profile.entries.clear();
    for (std::size_t i = 0; i < exported.profile.entries.size(); ++i) {
      const ProfileEntry& e = exported.profile.entries[i];
      auto it = baseValues.find(e.name);
      if (it != baseValues.end() && it->second == e.value) continue;
      kept.profile.entries.push_back(e);
      kept.choices.push_back(exported.choices[i]);
      kept.controls.push_back(exported.controls[i]);
    }
    exported = std::move(kept);
  }
  if (args.changedFromDefaults) {
    // The document's own comparison: only settings that have a default can differ from it.
    std::set<std::size_t> differ;
    if (const auto changes = loaded->doc.ChangesFromDefaults())
      for (const SettingChange& c : changes->changes) differ.insert(c.control);
    ExportedProfile kept;
    kept.profile = exported.profile;
    kept.profile.entries.clear();
    for (std::size_t i = 0; i < exported.profile.entries.size(); ++i) {
      if (!differ.count(exported.controls[i])) continue;
      kept.profile.entries.push_back(exported.profile.entries[i]);
      kept.choices.push_back(exported.choices[i]);
      kept.controls.push_back(exported.controls[i]);
    }
    exported = std::move(kept);
  }
  const std::string text =
      args.json ? tool::JsonText(tool::ProfileJson(exported.profile, exported.choices))
                : WriteProfile(exported.profile, exported.choices);
  return WriteOutput(out,
                     std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
             ? kDone
             : kFailed;
}

int ApplyCommand(const Args& args) {
  std::vector<std::string> images;
  std::string profileArg;
  if (args.each) {
    if (args.output) {
      Say(T("apply: -o does not go with --each: each image is saved in place"));
      return kUsageError;
    }
    profileArg = args.positional[0];
    images.assign(args.positional.begin() + 1, args.positional.end());
    if (images.empty()) {
      Say(T("apply: --each needs at least one IMAGE after the PROFILE"));
      return kUsageError;
    }
  } else {
    if (args.positional.size() != 2) {
      Say(T("apply: IMAGE PROFILE, or PROFILE --each IMAGE..."));
      return kUsageError;
    }
    images = {args.positional[0]};
    profileArg = args.positional[1];
  }
  const std::optional<Profile> profile = LoadProfile(profileArg);
  if (!profile) return kFailed;
  // When an image is written to standard output ("-o -", or an image read from standard
  // input and saved in place), the report goes to standard error.
  const bool imageToStdout =
      !args.dryRun && !args.check &&
      (args.output ? *args.output == "-"
                   : std::find(images.begin(), images.end(), "-") != images.end());
  Report report{imageToStdout ? std::cerr : std::cout, {}};
  if (args.json) SendJsonTo(report.out);
  int status = kDone;
  for (const std::string& image : images) {
    const int one = ApplyToImage(args, image, profileArg, *profile, report);
    if (one == kUsageError && !args.each) {
      status = one;
      break;
    }
    if (args.check)
      status = std::max(status, one);
    else if (one != kDone)
      status = kFailed;
  }
  report.out.flush();
  if (!report.out) {
    // The images are saved before their lines are known; one that was must not seem refused.
    std::string written;
    for (const std::string& file : report.written) written += (written.empty() ? "" : ", ") + file;
    Say(T("%1: cannot be written; the report is incomplete; %2",
          imageToStdout ? T("standard error") : T("standard output"),
          report.written.empty()       ? T("nothing was written")
          : report.written.size() == 1 ? T("the image was written all the same: %1", written)
                                       : T("the images were written all the same: %1", written)));
    return kFailed;
  }
  return status;
}

}  // namespace zarn::cli
