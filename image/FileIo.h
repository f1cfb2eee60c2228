// Reading a whole file the user named, and writing a whole file so that the target is either
// fully replaced or left untouched. Failures are values that say why.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace zarn {

// The outcome of a file operation. error is the errno value behind kCannotOpen, kReadFailed
// and kWriteFailed (0 when there is none to give).
struct FileStatus {
  enum Kind {
    kOk,
    kMissing,      // nothing by that name: the path can still be written to
    kCannotOpen,   // exists but cannot be opened (permissions, a loop of links ...)
    kNotRegular,   // a folder, FIFO, device or socket
    kTooLarge,     // past the limit the caller gave
    kReadFailed,
    kWriteFailed,
  };
  Kind kind = kOk;
  int error = 0;

  bool ok() const { return kind == kOk; }
  explicit operator bool() const { return ok(); }
  // Why, in a few words for a message ("No such file or directory", "not a regular file" ...).
  std::string Message() const;
};

struct FileBytes {
  std::vector<std::uint8_t> bytes;
  FileStatus status;
};

// Reads the whole regular file at path, if it holds at most limit bytes. Never blocks on a
// FIFO or device: those are refused before anything is read.
FileBytes ReadRegularFile(const std::string& path, std::uint64_t limit);

// Writes the concatenation of parts to a temporary file in the target's folder, flushes it to
// disk and renames it over path. A symbolic link is followed, so the file it names is replaced
// and the link stays. On any failure the target is byte-for-byte as it was and no temporary file
// is left behind.
FileStatus WriteFileAtomically(const std::string& path,
                               std::initializer_list<std::span<const std::uint8_t>> parts);

}  // namespace zarn
