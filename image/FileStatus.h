// What became of a file operation, with its reason: the value every read and save of a file the
// user named returns, up to the one place that tells the user.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace zarn {

// The outcome of a file operation. error is the system's error behind kMissing, kCannotOpen,
// kReadFailed and kWriteFailed (0 when there is none to give): an errno value, on Windows a
// Win32 error code.
struct FileStatus {
  enum Kind {
    kOk,
    kMissing,     // nothing by that name: the path can still be written to
    kCannotOpen,  // exists but cannot be opened (permissions, a loop of links ...)
    kNotRegular,  // a folder, FIFO, device or socket
    kKernelFile,  // a file the kernel makes up as it is read (/proc, /sys ...), never data
    kTooLarge,    // past the cap the caller gave (size)
    kWrongSize,   // not the one size the caller needs (size)
    kReadFailed,
    kWriteFailed,
    kChangedMeanwhile,  // a save found the target changed or replaced by another program
    kExists,            // a save that only creates found a file at the target
    kBusy,              // another writer of this program held the target past the wait
  };
  Kind kind = kOk;
  int error = 0;
  // The cap a kTooLarge file passed, or the size a kWrongSize file must have.
  std::uint64_t size = 0;

  bool ok() const { return kind == kOk; }
  explicit operator bool() const { return ok(); }
  // Why, in a few words for a message ("Permission denied", "not a regular file", "too large
  // (over 1 GiB)" ...).
  std::string Message() const;
};

// The system's own words for error (errno, or a Win32 error code on Windows), without a
// closing full stop.
std::string SystemErrorText(int error);

}  // namespace zarn
