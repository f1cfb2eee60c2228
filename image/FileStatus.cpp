// SPDX-License-Identifier: MIT
#include "image/FileStatus.h"

#include <string>

namespace zarn {
namespace {

std::string SizeText(std::uint64_t bytes) {
  constexpr struct {
    std::uint64_t unit;
    const char* name;
  } kUnits[] = {{1ull << 30, " GiB"}, {1ull << 20, " MiB"}, {1ull << 10, " KiB"}};
  // Largest unit first, and only exact multiples count, so the size is never rounded: 2048 gives
  // "2 KiB", but 1536 stays "1536 bytes".
  for (const auto& u : kUnits)
    if (bytes >= u.unit && bytes % u.unit == 0) return std::to_string(bytes / u.unit) + u.name;
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

std::string FileStatus::Message() const {
  switch (kind) {
    case kOk:
      return "done";
    case kMissing:
      return error ? SystemErrorText(error) : "No such file or directory";
    case kNotRegular:
      return "not a regular file";
    case kKernelFile:
      return "a file of the kernel's own, not a stored file";
    case kTooLarge:
      return size ? "too large (over " + SizeText(size) + ")" : "too large";
    case kWrongSize:
      return "wrong size (not " + SizeText(size) + ")";
    case kChangedMeanwhile:
      return "changed by another program while it was being written";
    case kExists:
      return "already exists";
    case kBusy:
      return "being written by another program";
    case kCannotOpen:
    case kReadFailed:
    case kWriteFailed:
      if (error != 0) return SystemErrorText(error);
      return kind == kCannotOpen   ? "cannot be opened"
             : kind == kReadFailed ? "cannot be read"
                                   : "cannot be written";
  }
  return "failed";
}

}  // namespace zarn
