// zarn-settings: compile, dump and check settings files, and make images to try them with.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "image/FileIo.h"
#include "image/ImageBuffer.h"
#include "tools/SettingsTool.h"

namespace {

using zarn::tool::Bytes;

constexpr const char kUsage[] =
    "usage:\n"
    "  zarn-settings compile DESC.toml OUT.dat   description -> settings file\n"
    "  zarn-settings dump IN.dat [OUT.toml]      settings file -> description (stdout "
    "without OUT)\n"
    "  zarn-settings check IN.dat [IMAGE]        every problem the editor would meet\n"
    "  zarn-settings image DESC.toml OUT.bin     an image with the description's setup block\n";

// Exit statuses: 0 done (check: no problem), 1 an error or a problem found, 2 wrong usage.
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// Larger inputs are not settings files or descriptions; the editor reads at most 64 MiB too.
constexpr std::uintmax_t kMaxInput = 64u * 1024 * 1024;

bool ReadWhole(const std::string& path, Bytes& out) {
  zarn::FileBytes file = zarn::ReadRegularFile(path, kMaxInput);
  if (file.status.kind == zarn::FileStatus::kTooLarge) {
    std::cerr << path << ": larger than 64 MiB; not a settings file or description\n";
    return false;
  }
  if (!file.status) {
    std::cerr << path << ": " << file.status.Message() << "\n";
    return false;
  }
  out = std::move(file.bytes);
  return true;
}

bool Write(const std::string& path, std::span<const std::uint8_t> bytes) {
  const zarn::FileStatus status = zarn::WriteFileAtomically(path, {bytes});
  if (status) return true;
  std::cerr << path << ": cannot be written (" << status.Message() << "); nothing was changed\n";
  return false;
}

void Report(const std::string& path, const std::vector<zarn::tool::Diagnostic>& list,
            const char* what) {
  for (const auto& d : list) {
    std::cerr << path;
    if (d.line) std::cerr << ":" << d.line;
    if (d.line && d.column) std::cerr << ":" << d.column;
    std::cerr << ": " << what << ": " << d.message << "\n";
  }
}

std::string_view AsText(const Bytes& b) {
  return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}

int CompileCommand(const std::string& in, const std::string& out) {
  Bytes text;
  if (!ReadWhole(in, text)) return kFailed;
  const auto result = zarn::tool::Compile(AsText(text));
  Report(in, result.errors, "error");
  Report(in, result.warnings, "warning");
  if (!result.ok()) {
    std::cerr << out << ": not written\n";
    return kFailed;
  }
  return Write(out, result.bytes) ? 0 : kFailed;
}

int DumpCommand(const std::string& in, const std::string* out) {
  Bytes bytes;
  if (!ReadWhole(in, bytes)) return kFailed;
  const auto result = zarn::tool::Dump(zarn::ByteView(bytes.data(), bytes.size()));
  if (!result.ok()) {
    char at[16];
    std::snprintf(at, sizeof at, "0x%04X", *result.errorOffset);
    std::cerr << in << ": " << at << ": " << result.error << " (the editor refuses this file)\n";
    return kFailed;
  }
  if (!out) {
    std::cout << result.text;
    std::cout.flush();
    return std::cout ? 0 : kFailed;
  }
  return Write(*out, std::span(reinterpret_cast<const std::uint8_t*>(result.text.data()),
                               result.text.size()))
             ? 0
             : kFailed;
}

int CheckCommand(const std::string& in, const std::string* imagePath) {
  Bytes bytes;
  if (!ReadWhole(in, bytes)) return kFailed;
  std::vector<zarn::tool::Finding> findings;
  const zarn::ByteView settings(bytes.data(), bytes.size());
  if (imagePath) {
    // Loaded as the editor loads it: the first 4 MiB.
    zarn::ImageBuffer image;
    if (!image.ReadImage(*imagePath)) {
      std::cerr << *imagePath << ": cannot be read\n";
      return kFailed;
    }
    const zarn::ByteView loaded = image.Loaded();
    findings = zarn::tool::Check(settings, &loaded, zarn::tool::BlockIdOfName(in));
  } else {
    findings = zarn::tool::Check(settings);
  }
  for (const auto& f : findings) std::cout << in << ": " << zarn::tool::FormatFinding(f) << "\n";
  if (findings.empty()) std::cout << in << ": no problems found\n";
  return findings.empty() ? 0 : kFailed;
}

int ImageCommand(const std::string& in, const std::string& out) {
  Bytes text;
  if (!ReadWhole(in, text)) return kFailed;
  const auto result = zarn::tool::MakeImage(AsText(text));
  Report(in, result.errors, "error");
  if (!result.ok()) {
    std::cerr << out << ": not written\n";
    return kFailed;
  }
  return Write(out, result.bytes) ? 0 : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    std::cout << kUsage;
    return 0;
  }
  const std::string command = args.empty() ? "" : args[0];
  const std::size_t n = args.size();
  try {
    if (command == "compile" && n == 3) return CompileCommand(args[1], args[2]);
    if (command == "dump" && (n == 2 || n == 3))
      return DumpCommand(args[1], n == 3 ? &args[2] : nullptr);
    if (command == "check" && (n == 2 || n == 3))
      return CheckCommand(args[1], n == 3 ? &args[2] : nullptr);
    if (command == "image" && n == 3) return ImageCommand(args[1], args[2]);
  } catch (const std::exception& e) {
    std::cerr << "zarn-settings: " << e.what() << "\n";
    return kFailed;
  }
  std::cerr << kUsage;
  return kUsageError;
}
