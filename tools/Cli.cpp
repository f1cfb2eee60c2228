#include "tools/Cli.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iostream>

#include "image/FileIo.h"
#include "image/Hex.h"
#include "image/Limits.h"
#include "settings/Text1252.h"
#include "tools/Console.h"

namespace zarn::cli {
namespace {

// Past this an input is not an image, a settings file or a description.

constexpr char kStdinName[] = "standard input";

std::string HexId(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", id);
  return text;
}

bool WriteStandardOutput(std::initializer_list<std::span<const std::uint8_t>> parts) {
  std::cout.flush();
  for (const auto& part : parts) {
    std::string why;
    if (WriteStandardOutputBytes(part, why)) continue;
    Say("standard output: cannot be written: " + why);
    return false;
  }
  return true;
}

}  // namespace

bool Written(const std::string& path, const FileStatus& status) {
  if (status) return true;
  Fail(path, "cannot be written (" + status.Message() + "); nothing was changed");
  return false;
}

void Fail(const std::string& file, const std::string& problem) {
  std::cerr << kProgram << ": " << Shown(file) << ": " << problem << "\n";
}

void Say(const std::string& message) { std::cerr << kProgram << ": " << message << "\n"; }

std::string Shown(const std::string& path) { return path == "-" ? kStdinName : path; }

std::optional<std::string> InputPath(const std::string& arg) {
  if (arg != "-") return arg;
  static bool read = false;
  if (read) {
    Fail("-", "named twice; it can be read once");
    return std::nullopt;
  }
  read = true;
  std::string why;
  auto path = StandardInputFile(kMaxImageFile, why);
  if (!path) Fail("-", why);
  return path;
}

bool ReadInput(const std::string& arg, std::uint64_t limit, Bytes& out) {
  auto path = InputPath(arg);
  if (!path) return false;
  FileBytes file = ReadRegularFile(*path, limit);
  if (!file.status) {
    Fail(arg, file.status.Message());
    return false;
  }
  out = std::move(file.bytes);
  return true;
}

bool IsStandardOutput(const std::string& path) {
  // The names of standard output itself: a file cannot be put in its place, so these are
  // written to as "-" is.
  return path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
}

bool WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (IsStandardOutput(path)) return WriteStandardOutput({bytes});
  return Written(path, WriteFileAtomically(path, {bytes}));
}

bool RefuseStandardOutputIntoInput(const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    if (!StandardOutputIsFile(input)) continue;
    Say("standard output writes into " +
        (input == "-" ? std::string("the file standard input reads") : Shown(input)) +
        ", an input of this command; nothing was written");
    return true;
  }
  return false;
}

bool RefuseOverwrite(const std::string& output, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    if (!SameFile(output, input)) continue;
    Fail(output, output == input
                     ? "is an input of this command too; nothing was written"
                     : "is the same file as the input " + input + "; nothing was written");
    return true;
  }
  return false;
}

std::vector<SettingsFolder> SettingsFoldersOf(const Args& args) {
  // The program's folder comes from tools/Console (links resolved, wide on Windows).
  const std::string program = ProgramFolder();
  return SettingsFolders(args.settingsDir, program.empty() ? "." : program,
                         CurrentSettingsEnvironment());
}

std::string ShownPath(const std::string& path) {
  std::string shown;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t start = i;
    if (NextCodePoint(path, i)) {
      shown.append(path, start, i - start);
      continue;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(path[i]));
    shown += hex;
    ++i;
  }
  return shown;
}

bool LoadImage(const std::string& arg, const Args& args, LoadedImage& out) {
  out.arg = arg;
  auto path = InputPath(arg);
  if (!path) return false;
  out.path = *path;
  if (const FileStatus read = out.doc.ReadImage(*path); !read) {
    Fail(arg, read.Message());
    return false;
  }
  if (!out.doc.FindSetupBlock()) {
    Fail(arg, "Unsupported BIOS file: no setup block with a good checksum");
    return false;
  }
  const std::uint32_t id = out.image.BlockId();
  out.lookup = FindSettingsFile(SettingsFoldersOf(args), id);
  if (!out.lookup.found) {
    Fail(arg, "No .dat for this bios: no settings file for block id 0x" + HexId(id));
    for (const std::string& path : out.lookup.lookedFor)
      std::cerr << "  looked for " << ShownPath(path) << "\n";
    const auto own = OwnSettingsFolder(CurrentSettingsEnvironment());
    std::cerr << "  To add one, compile a description of this block into your own folder with\n"
                 "  'zarn-settings compile DESC.toml --install'";
    if (own) std::cerr << ", or put " << SettingsFileName(id) << " into\n  " << ShownPath(*own);
    std::cerr << ".\n";
    return false;
  }
  out.settingsPath = out.lookup.Path();
  FileBytes file = ReadRegularFile(out.settingsPath, kMaxSettingsFile);
  if (file.status.kind == FileStatus::kMissing) {
    Fail(out.settingsPath, "No .dat for this bios (block id 0x" + HexId(id) + " of " + Shown(arg) +
                               "): " + file.status.Message());
    return false;
  }
  if (file.status.kind == FileStatus::kTooLarge) {
    Fail(out.settingsPath, "Corrupt .dat file: " + file.status.Message());
    return false;
  }
  if (!file.status) {
    Fail(out.settingsPath, file.status.Message());
    return false;
  }
  const auto problem = SettingsFile::Validate(ByteView(file.bytes.data(), file.bytes.size()));
  if (problem || out.doc.SettingsToLoad().Load(std::move(file.bytes)) != SettingsResult::kLoaded) {
    Fail(out.settingsPath, "Corrupt .dat file (" + Hex(problem ? problem->offset : 0, 4) + ": " +
                               (problem ? problem->message : "") + ")");
    return false;
  }
  out.doc.SettingsLoaded(out.settingsPath);
  if (const Outcome o = out.doc.CheckStandardOutput(); !o) {
    Say("standard output: " + o.why + "; nothing was written");
    return false;
  }
  return true;
}

bool SaveImage(LoadedImage& loaded, const std::string& output) {
  if (IsStandardOutput(output)) {
    // Exactly what a save to a file would write, from memory.
    const auto parts = loaded.doc.BytesToSave();
    return WriteStandardOutput({parts[0], parts[1]});
  }
  const Outcome saved = loaded.doc.SaveAs(output);
  if (saved.refusal == Refusal::kChangedOnDisk) {
    Fail(output, "changed by another program while this command ran; nothing was written");
    return false;
  }
  if (saved.refusal == Refusal::kFileError) return Written(output, saved.status);
  if (!saved) {
    Fail(output, saved.why + "; nothing was written");
    return false;
  }
  return true;
}

}  // namespace zarn::cli
