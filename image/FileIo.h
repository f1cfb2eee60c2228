// Reading a whole file the user named, and writing a whole file so that the target is either
// fully replaced or left untouched. Failures are values that say why.
#pragma once

#include <cstddef>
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
    kMissing,     // nothing by that name: the path can still be written to
    kCannotOpen,  // exists but cannot be opened (permissions, a loop of links ...)
    kNotRegular,  // a folder, FIFO, device or socket
    kTooLarge,    // past the limit the caller gave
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

// A regular file open for reading, with a cap on how many bytes may be read from it in all.
// Opening never blocks: a FIFO or device is opened without waiting and refused by fstat before
// anything is read. The size fstat reports is only a hint (files under /proc report 0 and may
// never end), so the cap is also checked while reading.
class RegularFile {
 public:
  // Opens path and refuses anything but a regular file, and a file that reports more than
  // limit bytes. status() says how it went.
  RegularFile(const std::string& path, std::uint64_t limit);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  const FileStatus& status() const { return status_; }
  // The size fstat reported.
  std::uint64_t ReportedSize() const { return reportedSize_; }

  // Reads until size bytes are in or the file ends; got says how many came. Fails with
  // kTooLarge once the bytes read in all would pass the limit.
  FileStatus Read(std::uint8_t* data, std::size_t size, std::size_t& got);
  // Hands the file's first size bytes (no more than fstat reported) to copy(context, bytes)
  // through a read-only mapping of the file, which spares the kernel's copy into a buffer of
  // ours. Returns false, with nothing read, when the file cannot be mapped or a page of it cannot
  // be read while copy runs (another program cut the file short meanwhile, or the disk failed to
  // deliver it): copy is then abandoned midway, as RunGuardedAgainstBusError describes, and the
  // caller reads the file with Read instead. On true the next Read continues after those bytes.
  bool CopyMapped(std::size_t size, void (*copy)(void* context, const std::uint8_t* bytes),
                  void* context);
  // Appends the rest of the file to out. Fails with kTooLarge once the bytes read in all
  // would pass the limit; out then holds what was read.
  FileStatus ReadRest(std::vector<std::uint8_t>& out);

 private:
  static constexpr std::uint64_t kPage = 4096;
  // How many more bytes a read may ask for: what the limit leaves, rounded up to whole pages.
  std::uint64_t Allowance() const;

  int fd_ = -1;
  FileStatus status_;
  std::uint64_t limit_ = 0;
  std::uint64_t reportedSize_ = 0;
  std::uint64_t allocated_ = 0;  // bytes of storage behind the file, as fstat reported them
  std::uint64_t consumed_ = 0;
};

// Reads the whole regular file at path, if it holds at most limit bytes. Never blocks on a
// FIFO or device: those are refused before anything is read.
FileBytes ReadRegularFile(const std::string& path, std::uint64_t limit);

// Writes the concatenation of parts to a temporary file in the target's folder, flushes it to
// disk and renames it over path. On any failure the target is byte-for-byte as it was and no
// temporary file is left behind.
// - A symbolic link is followed, so the file it names is replaced (or created, when the link
//   dangles) and the link stays; a loop of links fails with ELOOP.
// - A replaced file keeps its permission bits (set-user-id and set-group-id included), its
//   owner and group where the process may give them, and its extended attributes and ACLs.
// - A hard-linked target is split: the rename gives the path a new file, the other names keep
//   the old content. The file is never written in place.
// - A write past the file-size limit (ulimit -f) is a failure like any other: the process
//   ignores SIGXFSZ from the first save on, unless it has set a handler of its own.
FileStatus WriteFileAtomically(const std::string& path,
                               std::initializer_list<std::span<const std::uint8_t>> parts);

}  // namespace zarn
