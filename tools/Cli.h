// What every zarn-settings command shares: its parsed arguments, one-line messages that start
// with the program's name, files read and written whole ("-" for standard input or output),
// and the refusal to write over one of a command's own inputs.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/Document.h"
#include "image/ImageBuffer.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsFolders.h"

namespace zarn::cli {

using Bytes = std::vector<std::uint8_t>;

// Exit statuses: 0 done, 1 an error (or a problem found, or images that differ), 2 wrong usage.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsageError = 2;

inline constexpr char kProgram[] = "zarn-settings";

struct Args {
  std::string command;
  std::vector<std::string> positional;
  std::optional<std::string> output;       // -o OUT
  std::optional<std::string> settingsDir;  // --settings DIR
  bool json = false;                       // --json
  bool dryRun = false;                     // --dry-run
  bool partial = false;                    // --partial
  bool each = false;                       // --each
  bool install = false;                    // --install
  bool force = false;                      // --force
  bool all = false;                        // --all
  bool noBackup = false;                   // --no-backup
  std::optional<std::string> changedFrom;  // --changed-from BASE
  bool changedFromDefaults = false;        // export --changed-from-defaults
  bool check = false;                      // apply --check
  std::optional<std::string> eraseBlock;   // flash-plan --erase-block BYTES
  std::optional<std::string> base;         // verify --base ORIGINAL
  // learn --into DESC --page PAGE --label LABEL [--choices "A|B"] [--at X,Y]
  std::optional<std::string> into, page, label, choices, at;
  bool series = false;               // learn --series
  std::optional<std::string> names;  // learn --series --names NAMES.toml
  bool defaultFromBase = false;      // learn --into --default-from-base
};

// What a command said on standard error, one entry a line, without the program's name: for a
// report that tells it again (apply's --json). Every function that reports a problem takes one.
using Said = std::vector<std::string>;

// --json: a command prints its report as JSON (tools/Json.h). From StartJsonReport on, what is
// said is kept, so that a command that fails before its report stands, FinishJsonReport prints
// {"schema_version": 1, "error": "what was said"} where the report would have gone.
void StartJsonReport();
// Where the report goes: standard output, or standard error when an image goes there.
void SendJsonTo(std::ostream& out);
// Writes JSON text (tools::JsonText or JsonLine) where the report goes; reports a failed write.
bool PrintJson(const std::string& text);

// Flushes out (standard output or standard error); reports a failed write, naming the stream.
bool Flushed(std::ostream& out);
// Writes text to out and flushes it, as Flushed.
bool PrintTo(std::ostream& out, const std::string& text);
// "standard output: cannot be written", or the same of standard error when out is that.
void SayCannotWrite(const std::ostream& out);
// The exit status, after the error object when a failed command printed no report.
int FinishJsonReport(int status);

// "zarn-settings: FILE: problem" on standard error; FILE is "-" shown as "standard input".
void Fail(const std::string& file, const std::string& problem, Said* said = nullptr);
// "zarn-settings: message" on standard error.
void Say(const std::string& message, Said* said = nullptr);
// The lines said, as one line: joined by "; ".
std::string OneLineOf(const Said& said);

// How a path is named in messages.
std::string Shown(const std::string& path);

// A path the core can open for an argument: the argument itself, or for "-" a path to an
// in-memory copy of standard input (read once; "-" may stand for one input only). Reports and
// returns nothing when standard input cannot be read.
std::optional<std::string> InputPath(const std::string& arg, Said* said = nullptr);

// Reads a whole input of at most limit bytes; reports why not and returns false.
bool ReadInput(const std::string& arg, std::uint64_t limit, Bytes& out);

// "-", or a name of standard output (/dev/stdout, /dev/fd/1): written as a stream, not replaced.
bool IsStandardOutput(const std::string& path);

// Writes bytes whole to path (atomically), or to standard output for "-". Reports failures.
bool WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes);

// Reports a write to path that failed; true when it did not.
bool Written(const std::string& path, const FileStatus& status, Said* said = nullptr);

// Reports and returns true when standard output writes into one of inputs ("-": the file
// standard input reads), before anything is written.
bool RefuseStandardOutputIntoInput(const std::vector<std::string>& inputs);

// Reports and returns true when output is one of inputs.
bool RefuseOverwrite(const std::string& output, const std::vector<std::string>& inputs,
                     Said* said = nullptr);

// The image and its settings file, loaded as the editor loads them.
struct LoadedImage {
  LoadedImage() { doc.KeepNoSavedCopy(); }
  std::string arg;           // as given
  std::string path;          // what was opened
  std::string settingsPath;  // the settings file that was read
  SettingsLookup lookup;     // where it was looked for
  // The image and its settings; every write goes through the document.
  Document doc;
  const ImageBuffer& image = doc.Image();
  const SettingsFile& settings = doc.Settings();
};

// Opens the image with its settings file (Document::Open, in the settings folders of args).
// Reports the outcome that did not load: a missing settings file with every path looked for
// and what to do.
bool LoadImage(const std::string& arg, const Args& args, LoadedImage& out, Said* said = nullptr);

// The folder of the running program.
std::string ProgramFolder();
// The folders settings files are looked for in, in order: --settings DIR, one's own, the
// system's, beside the program.
std::vector<SettingsFolder> SettingsFoldersOf(const Args& args);

// A whole number an option gives ("-12", spaces around it allowed), when it lies in [min, max];
// otherwise why not, in words that follow the number: "is not a whole number", "is out of range
// (MIN to MAX)". The one reader of numbers the command line takes.
struct WholeNumber {
  std::optional<std::int64_t> value;
  std::string why;
};
WholeNumber ParseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max);

// A path as messages and listings show it: bytes that are not UTF-8 as \xNN.
std::string ShownPath(const std::string& path);

// Writes the loaded image (checksum fixed) to output, "-" for standard output (from memory, no
// file in between). Reports failures; the target is either fully replaced or untouched. Over the
// image's own file, the file must still be the one read: another program's change is refused.
bool SaveImage(LoadedImage& loaded, const std::string& output, Said* said = nullptr);

}  // namespace zarn::cli
