// SPDX-License-Identifier: MIT
#include "tools/Cli.h"

#include <charconv>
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
#include "tools/Json.h"
#include "tools/Messages.h"

namespace zarn::cli {
namespace {

// Past this an input is not an image, a settings file or a description.

constexpr char kStdinName[] = "standard input";

// Eight lower-case digits with leading zeros and no prefix, so 0x1A2B gives "00001a2b"; the
// messages put "0x" in front themselves.
std::string HexId(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", id);
  return text;
}

bool WriteStandardOutput(std::initializer_list<std::span<const std::uint8_t>> parts,
                         Said* said = nullptr) {
  std::cout.flush();
  for (const auto& part : parts) {
    std::string why;
    if (WriteStandardOutputBytes(part, why)) continue;
    Say(T("standard output: cannot be written: %1", why), said);
    return false;
  }
  return true;
}

// The JSON report: what was said since StartJsonReport, where the report goes, and whether it
// was printed.
struct JsonReportState {
  bool started = false, printed = false;
  Said said;
  std::ostream* out = &std::cout;
};
JsonReportState& JsonState() {
  static JsonReportState state;
  return state;
}

void KeepLines(const std::string& text, Said& said) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    said.push_back(text.substr(at, end - at));
    at = end + 1;
  }
}

// Says text, whole lines after the program's name on its first.
void SayLines(const std::string& text, Said* said) {
  std::cerr << kProgram << ": " << text;
  if (JsonState().started) KeepLines(text, JsonState().said);
  if (said) KeepLines(text, *said);
}

}  // namespace

bool Written(const std::string& path, const FileStatus& status, Said* said) {
  if (status) return true;
  Fail(path, T("cannot be written (%1); nothing was changed", status.Message()), said);
  return false;
}

void Fail(const std::string& file, const std::string& problem, Said* said) {
  SayLines(Shown(file) + ": " + problem + "\n", said);
}

void Say(const std::string& message, Said* said) { SayLines(message + "\n", said); }

void StartJsonReport() { JsonState().started = true; }

void SendJsonTo(std::ostream& out) { JsonState().out = &out; }

bool PrintJson(const std::string& text) {
  JsonState().printed = true;
  return PrintTo(*JsonState().out, text);
}

bool Flushed(std::ostream& out) {
  out.flush();
  if (out) return true;
  SayCannotWrite(out);
  return false;
}

bool PrintTo(std::ostream& out, const std::string& text) {
  out << text;
  return Flushed(out);
}

void SayCannotWrite(const std::ostream& out) {
  Say(&out == &std::cerr ? T("standard error: cannot be written")
                         : T("standard output: cannot be written"));
}

int FinishJsonReport(int status) {
  JsonReportState& state = JsonState();
  if (!state.started || state.printed || status == kDone) return status;
  PrintJson(tool::JsonText(tool::JsonError(ShownPath(OneLineOf(state.said)))));
  return status;
}

std::string OneLineOf(const Said& said) {
  std::string out;
  for (const std::string& line : said)
    if (!line.empty()) out += (out.empty() ? "" : "; ") + line;
  return out;
}

std::string Shown(const std::string& path) { return path == "-" ? kStdinName : path; }

std::optional<std::string> InputPath(const std::string& arg, Said* said) {
  if (arg != "-") return arg;
  static bool read = false;
  if (read) {
    Fail("-", T("named twice; it can be read once"), said);
    return std::nullopt;
  }
  read = true;
  std::string why;
  auto path = StandardInputFile(kMaxImageFile, why);
  if (!path) Fail("-", why, said);
  return path;
}

bool ReadInput(const std::string& arg, std::uint64_t limit, Bytes& out) {
  auto path = InputPath(arg);
  if (!path) return false;
  // The limit is applied here also to the copy of standard input, which InputPath took under the
  // image limit. out is assigned only after a good read.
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
    Say(T("standard output writes into %1, an input of this command; nothing was written",
          input == "-" ? T("the file standard input reads") : Shown(input)));
    return true;
  }
  return false;
}

bool RefuseOverwrite(const std::string& output, const std::vector<std::string>& inputs,
                     Said* said) {
  for (const std::string& input : inputs) {
    if (!SameFile(output, input)) continue;
    Fail(output,
         output == input ? T("is an input of this command too; nothing was written")
                         : T("is the same file as the input %1; nothing was written", input),
         said);
    return true;
  }
  return false;
}

std::vector<SettingsFolder> SettingsFoldersOf(const Args& args) {
  // The program's folder comes from tools/Console (links resolved, wide on Windows).
  const std::string program = ProgramFolder();
  // An empty program folder means it could not be told; the current directory then stands in for
  // it.
  return SettingsFolders(args.settingsDir, program.empty() ? "." : program,
                         CurrentSettingsEnvironment());
}

WholeNumber ParseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  WholeNumber out;
  std::int64_t n = 0;
  const char* end = text.data() + text.size();
  // A number too long for 64 bits is read to its end all the same, and out of range.
  const auto [stop, error] = text.empty() ? std::from_chars_result{end, std::errc::invalid_argument}
                                          : std::from_chars(text.data(), end, n);
  if (stop != end || error == std::errc::invalid_argument)
    out.why = T("is not a whole number");
  else if (error == std::errc::result_out_of_range || n < min || n > max)
    out.why = T("is out of range (%1 to %2)", std::to_string(min), std::to_string(max));
  else
    out.value = n;
  return out;
}

std::string ShownPath(const std::string& path) {
  std::string shown;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t start = i;
    // NextCodePoint moves i past a whole character, which is copied unchanged. The code below
    // counts on a failed call leaving i on the bad byte, which is written as four characters such
    // as \xFF before i moves on by one.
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

bool LoadImage(const std::string& arg, const Args& args, LoadedImage& out, Said* said) {
  out.arg = arg;
  auto path = InputPath(arg, said);
  if (!path) return false;
  out.path = *path;
  out.doc.KeepBackups(!args.noBackup);
  const OpenOutcome opened = out.doc.Open(*path, SettingsFoldersOf(args));
  out.lookup = opened.lookup;
  out.settingsPath = opened.SettingsPath();
  const std::string id = HexId(opened.blockId);
  using Kind = OpenOutcome::Kind;
  switch (opened.kind) {
    case Kind::kLoaded:
      if (const Outcome o = out.doc.CheckStandardOutput(); !o) {
        Say(T("standard output: %1; nothing was written", o.why), said);
        return false;
      }
      return true;
    case Kind::kUnreadable:
      Fail(arg, opened.status.Message(), said);
      break;
    case Kind::kNoBlock:
      Fail(arg, T("Unsupported BIOS file: no setup block with a good checksum"), said);
      break;
    case Kind::kNoSettingsFile: {
      std::string text = Shown(arg) + ": " +
                         T("No .dat for this bios: no settings file for block id 0x%1", id) + "\n";
      for (const std::string& looked : opened.lookup.lookedFor)
        text += "  " + T("looked for %1", ShownPath(looked)) + "\n";
      const auto own = OwnSettingsFolder(CurrentSettingsEnvironment());
      text +=
          T("  To add one, compile a description of this block into your own folder with\n"
            "  'zarn-settings compile DESC.toml --install'");
      if (own)
        text += T(", or put %1 into\n  %2", SettingsFileName(opened.blockId), ShownPath(*own));
      SayLines(text + ".\n", said);
      break;
    }
    case Kind::kSettingsUnreadable:
      Fail(out.settingsPath,
           opened.status.kind == FileStatus::kMissing
               ? T("No .dat for this bios (block id 0x%1 of %2): %3", id, Shown(arg),
                   opened.status.Message())
               : opened.status.Message(),
           said);
      break;
    case Kind::kCorruptSettings:
      Fail(
          out.settingsPath,
          opened.status.kind == FileStatus::kTooLarge
              ? T("Corrupt .dat file: %1", opened.status.Message())
              : T("Corrupt .dat file (%1: %2)", Hex(opened.problem ? opened.problem->offset : 0, 4),
                  opened.problem ? opened.problem->message : ""),
          said);
      break;
  }
  return false;
}

bool SaveImage(LoadedImage& loaded, const std::string& output, Said* said) {
  if (IsStandardOutput(output)) {
    // Exactly what a save to a file would write, from memory.
    const auto parts = loaded.doc.BytesToSave();
    return WriteStandardOutput({parts[0], parts[1]}, said);
  }
  const Outcome saved = loaded.doc.SaveAs(output);
  if (saved.refusal == Refusal::kChangedOnDisk) {
    Fail(output, T("changed by another program while this command ran; nothing was written"), said);
    return false;
  }
  if (saved.refusal == Refusal::kFileError) return Written(output, saved.status, said);
  if (saved.refusal == Refusal::kNoBackup) {
    Fail(output, saved.why, said);
    return false;
  }
  if (!saved) {
    Fail(output, T("%1; nothing was written", saved.why), said);
    return false;
  }
  const BackupNote& backup = loaded.doc.LastBackup();
  if (backup.kind == BackupNote::kWritten)
    Fail(output, T("the original is kept as %1", Shown(backup.path)), said);
  else if (backup.kind == BackupNote::kKeptExisting)
    Fail(output, T("%1 was there already and is left as it was", Shown(backup.path)), said);
  return true;
}

}  // namespace zarn::cli
