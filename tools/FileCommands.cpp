// compile, dump, check and image: settings files and descriptions.
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "description/Descriptions.h"
#include "image/FileIo.h"
#include "image/Hex.h"
#include "image/ImageBuffer.h"
#include "image/Limits.h"
#include "image/PathText.h"
#include "settings/SettingsFolders.h"
#include "tools/Commands.h"
#include "tools/Json.h"
#include "tools/Messages.h"

namespace zarn::cli {
namespace {

// Larger inputs are not settings files or descriptions; the editor reads at most 64 MiB too.
constexpr std::uint64_t kMaxInput = kMaxDescriptionFile;

// Writes to standard error, which leaves standard output to results. A line of 0 means no
// position, and a column is shown only with a line: "a.toml: error: ...", "a.toml:12: error: ..."
// or "a.toml:12:5: error: ...".
void Report(const std::string& path, const std::vector<tool::Diagnostic>& list, const char* what) {
  for (const auto& d : list) {
    std::string where = Shown(path);
    if (d.line) where += ":" + std::to_string(d.line);
    if (d.line && d.column) where += ":" + std::to_string(d.column);
    std::cerr << kProgram << ": " << where << ": " << what << ": " << d.message << "\n";
  }
}

// A view, not a copy: b must outlive it and keep its size. The length is passed along, so a zero
// byte does not end the text.
std::string_view AsText(const Bytes& b) {
  return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}

// The same view the other way round; text must outlive the span.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

namespace {

// compile --install: into one's own settings folder, under the name the block id gives.
int Install(const std::string& in, const tool::CompileResult& result, bool force, bool json) {
  // The file name comes from the block id alone, so without one there is no destination.
  if (!result.blockId) {
    Fail(in,
         "the description has no [image] table with a block_id, so it names no settings "
         "file; nothing was written (give OUT.dat instead of --install)");
    return kFailed;
  }
  const auto folder = OwnSettingsFolder(CurrentSettingsEnvironment());
  if (!folder) {
#ifdef _WIN32
    Say(T("no settings folder of your own: APPDATA names no folder; nothing was written"));
#else
    Say(
        T("no settings folder of your own: neither XDG_DATA_HOME nor HOME names a folder; "
          "nothing was written"));
#endif
    return kFailed;
  }
  // Two descriptions with the same block id give the same path, so the later install meets the
  // earlier one's file.
  const std::string out =
      SettingsFolder{*folder, SettingsFolderKind::kOwn}.PathOf(SettingsFileName(*result.blockId));
  // Comes before force is looked at, so --force does not skip it.
  if (RefuseOverwrite(out, {in})) return kUsageError;
  std::error_code ec;
  // symlink_status looks at a link itself, so even a link that leads nowhere counts as something
  // in the way. This early test stops before the folder is made; createOnly below covers the time
  // between.
  if (!force && std::filesystem::symlink_status(PathFromText(out), ec).type() !=
                    std::filesystem::file_type::not_found) {
    Fail(out, T("is there already; nothing was written (--force replaces it)"));
    return kFailed;
  }
  // A folder that exists already is no error, so this also serves the second and later installs.
  std::filesystem::create_directories(PathFromText(*folder), ec);
  if (ec) {
    Fail(*folder, T("cannot be made (%1); nothing was written", ec.message()));
    return kFailed;
  }
  // Created without replacing: a file that appears while this runs (another install) is kept.
  SaveGuard guard;
  guard.createOnly = !force;
  const FileStatus wrote = WriteFileAtomically(out, {std::span(result.bytes)}, guard);
  if (wrote.kind == FileStatus::kExists) {
    Fail(out, T("is there already; nothing was written (--force replaces it)"));
    return kFailed;
  }
  if (!Written(out, wrote)) return kFailed;
  if (json)
    return PrintJson(tool::JsonText(
               tool::BuildJson(ShownPath(out), result.blockId, result.errors, result.warnings)))
               ? kDone
               : kFailed;
  // Eight digits and the closing zero fit in 16 bytes. Short ids are padded: 0x1a2b becomes
  // 00001a2b.
  char id[16];
  std::snprintf(id, sizeof id, "%08x", *result.blockId);
  std::cout << T("wrote %1 (block id 0x%2); images of this block now open with it", ShownPath(out),
                 id)
            << "\n";
  // The settings file is in place by now, so a failure here concerns the message and not the
  // install.
  return Flushed(std::cout) ? kDone : kFailed;
}

}  // namespace

// Checks the argument combination first, then reads, compiles and reports, and only then writes,
// either through Install or to OUT. A description that does not compile therefore leaves the
// destination untouched.
int CompileCommand(const Args& args) {
  const std::string& in = args.positional[0];
  // True when both or neither destination is given: --install with two positionals compares true
  // with true, no --install with one compares false with false. args.install then tells which
  // message fits.
  if (args.install == (args.positional.size() == 2)) {
    Say(args.install ? T("compile: OUT.dat and --install both name where to write; give one")
                     : T("compile: give OUT.dat, or --install"));
    return kUsageError;
  }
  if (args.force && !args.install) {
    Say(T("compile: --force goes with --install"));
    return kUsageError;
  }
  // With --install the destination is known only after compiling, so Install makes this check
  // itself.
  if (!args.install && RefuseOverwrite(args.positional[1], {in})) return kUsageError;
  Bytes text;
  if (!ReadInput(in, kMaxInput, text)) return kFailed;
  const auto result = tool::Compile(AsText(text));
  Report(in, result.errors, "error");
  Report(in, result.warnings, "warning");
  // With --install there is no second positional to read, so out stays empty and is not used as a
  // destination.
  const std::string out = args.install ? std::string() : args.positional[1];
  // The compiled bytes and the JSON would mix on standard output, so the JSON moves to standard
  // error. This has to be set before the first PrintJson.
  if (args.json && IsStandardOutput(out)) SendJsonTo(std::cerr);
  // Built on demand because written differs: no path when compiling failed, the output path once
  // the bytes are out.
  auto outcome = [&](std::optional<std::string> written) {
    return tool::JsonText(tool::BuildJson(written, result.blockId, result.errors, result.warnings));
  };
  if (!result.ok()) {
    Fail(args.install ? in : out, T("not written"));
    // The result of printing is not looked at, as the command fails either way.
    if (args.json) PrintJson(outcome(std::nullopt));
    return kFailed;
  }
  if (args.install) return Install(in, result, args.force, args.json);
  if (!WriteOutput(out, result.bytes)) return kFailed;
  // Without --json there is nothing left to print and the write alone decides; with it, a failed
  // print fails the command though OUT has been written.
  return !args.json || PrintJson(outcome(ShownPath(Shown(out)))) ? kDone : kFailed;
}

// Without OUT the text goes to standard output, by the same "-" that can be given on the command
// line.
int DumpCommand(const Args& args) {
  const std::string& in = args.positional[0];
  const std::string out = args.positional.size() > 1 ? args.positional[1] : "-";
  if (RefuseOverwrite(out, {in})) return kUsageError;
  Bytes bytes;
  if (!ReadInput(in, kMaxInput, bytes)) return kFailed;
  const auto result = tool::Dump(ByteView(bytes.data(), bytes.size()));
  if (!result.ok()) {
    // errorOffset is dereferenced without a test, so a Dump result that is not ok must carry an
    // offset.
    Fail(in, Hex(*result.errorOffset, 4) + ": " + result.error + " (the editor refuses this file)");
    return kFailed;
  }
  return WriteOutput(out, AsBytes(result.text)) ? kDone : kFailed;
}

// The exit status carries the verdict: kDone only when there are no findings and the report was
// printed. kFailed covers findings as well as input that cannot be read.
int CheckCommand(const Args& args) {
  const std::string& in = args.positional[0];
  Bytes bytes;
  if (!ReadInput(in, kMaxInput, bytes)) return kFailed;
  std::vector<tool::Finding> findings;
  const ByteView settings(bytes.data(), bytes.size());
  if (args.positional.size() > 1) {
    const std::string& imageArg = args.positional[1];
    auto path = InputPath(imageArg);
    if (!path) return kFailed;
    // Loaded as the editor loads it: the first 4 MiB.
    ImageBuffer image;
    if (const FileStatus read = image.ReadImage(*path); !read) {
      Fail(imageArg, read.Message());
      return kFailed;
    }
    const ByteView loaded = image.Loaded();
    // A pointer to the view means "check against this image", null means the settings alone. image
    // ends with this block, so the check has to run inside it.
    findings = tool::Check(settings, &loaded, in);
  } else {
    findings = tool::Check(settings, nullptr, in);
  }
  if (args.json) {
    const std::optional<std::string> image =
        args.positional.size() > 1 ? std::optional(ShownPath(Shown(args.positional[1])))
                                   : std::nullopt;
    if (!PrintJson(tool::JsonText(tool::CheckJson(ShownPath(Shown(in)), image, findings))))
      return kFailed;
    // Reached only once the JSON is out; findings still fail the command, as they do in the text
    // form.
    return findings.empty() ? kDone : kFailed;
  }
  for (const auto& f : findings) std::cout << Shown(in) << ": " << tool::FormatFinding(f) << "\n";
  if (findings.empty()) std::cout << Shown(in) << ": no problems found\n";
  if (!Flushed(std::cout)) return kFailed;
  return findings.empty() ? kDone : kFailed;
}

// Runs in the order CompileCommand uses, without --install and without warnings: the overwrite
// check comes before reading, and errors are reported before anything is written.
int ImageCommand(const Args& args) {
  const std::string& in = args.positional[0];
  const std::string& out = args.positional[1];
  if (RefuseOverwrite(out, {in})) return kUsageError;
  Bytes text;
  if (!ReadInput(in, kMaxInput, text)) return kFailed;
  const auto result = tool::MakeImage(AsText(text));
  Report(in, result.errors, "error");
  if (args.json && IsStandardOutput(out)) SendJsonTo(std::cerr);
  auto outcome = [&](std::optional<std::string> written) {
    // The block id here is a plain value, not an optional, so it is passed on only when the result
    // is ok; otherwise the JSON gets no id.
    return tool::JsonText(tool::BuildJson(
        written, result.ok() ? std::optional(result.blockId) : std::nullopt, result.errors, {}));
  };
  if (!result.ok()) {
    Fail(out, T("not written"));
    if (args.json) PrintJson(outcome(std::nullopt));
    return kFailed;
  }
  // Written before the JSON is built, so the JSON names an output path only after the bytes have
  // gone out.
  if (!WriteOutput(out, result.bytes)) return kFailed;
  return !args.json || PrintJson(outcome(ShownPath(Shown(out)))) ? kDone : kFailed;
}

}  // namespace zarn::cli
