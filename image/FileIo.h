// Reading a whole file the user named, and writing a whole file so that the target is either
// fully replaced or left untouched. Failures are values that say why.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/FileStatus.h"

namespace zarn {

// Which file a path names now, as far as telling another program's change apart goes: the
// device and file number (links followed), its size and its modification time to the
// nanosecond. A save that replaces the file gives it a new file number and time.
struct FileIdentity {
  std::uint64_t device = 0, file = 0, size = 0;
  std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileBytes {
  std::vector<std::uint8_t> bytes;
  FileStatus status;
};

// Paths are the system's bytes on Linux and UTF-8 on Windows, where they are opened with the
// wide calls (long paths included).
//
// A regular file open for reading, with a cap on how many bytes may be read from it in all.
// Opening never blocks: a FIFO or device is opened without waiting and refused by fstat before
// anything is read, and so is a file of the kernel's own file systems (proc, sysfs, debugfs ...),
// whose files are made up as they are read, may report size 0 and never end. On Windows a device
// name (CON, NUL, COM1 ... with any extension, in any folder), a \\.\ path and a pipe are
// refused before anything is opened, and anything the system does not call a disk file after.
// The size fstat reports is only a hint (a file may grow while it is read), so the cap is also
// checked while reading.
class RegularFile {
 public:
  // Opens path and refuses anything but a regular file that holds data, and a file that
  // reports more than limit bytes. status() says how it went.
  RegularFile(const std::string& path, std::uint64_t limit);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  const FileStatus& status() const { return status_; }
  // The size fstat reported.
  std::uint64_t ReportedSize() const { return reportedSize_; }
  // The identity of the file that was opened (from its descriptor, not its path, which may name
  // another file by now); nothing when it could not be opened.
  std::optional<FileIdentity> Identity() const;

  // Reads until size bytes are in or the file ends; got says how many came. Fails with
  // kTooLarge once the bytes read in all would pass the limit.
  FileStatus Read(std::uint8_t* data, std::size_t size, std::size_t& got);
  // Appends the rest of the file to out. Fails with kTooLarge once the bytes read in all
  // would pass the limit; out then holds what was read.
  FileStatus ReadRest(std::vector<std::uint8_t>& out);

 private:
  static constexpr std::uint64_t kPage = 4096;
  // The system's error for memory that ran out (ENOMEM, ERROR_NOT_ENOUGH_MEMORY).
  static const int kOutOfMemory;
  // How many more bytes a read may ask for: what the limit leaves, rounded up to whole pages.
  std::uint64_t Allowance() const;
  FileStatus TooLarge() const;
  // One read call of the system's, of at most size bytes (1 GiB at the most): got says how
  // many came, 0 at the end of the file. Each side of the file layer has its own; the capped
  // loops over it are shared.
  FileStatus ReadSome(std::uint8_t* data, std::size_t size, std::size_t& got);

#ifdef _WIN32
  void* handle_ = nullptr;  // a HANDLE
#else
  int fd_ = -1;
#endif
  FileStatus status_;
  std::uint64_t limit_ = 0;
  std::uint64_t reportedSize_ = 0;
  std::uint64_t consumed_ = 0;
};

// The size of a large page, the unit AdviseLargePages works in: 2 MiB on x86-64 and on ARM
// systems of 4 KiB pages.
inline constexpr std::size_t kLargePage = 0x200000;

// A hint for fresh memory that a read is about to fill: the whole large pages inside
// [data, data + size) may be given by the system as large pages, each one page fault instead of
// 512 (a 4 MiB image read into fresh memory spends most of its time in those faults otherwise).
// Nothing else changes: the memory reads as before, and is zero where nothing was written.
// Nothing on systems without such a hint (Windows: large pages need a privilege).
void AdviseLargePages(std::uint8_t* data, std::size_t size);

// Reads the whole regular file at path, if it holds at most limit bytes. Never blocks on a
// FIFO or device: those are refused before anything is read.
FileBytes ReadRegularFile(const std::string& path, std::uint64_t limit);

// Writes the concatenation of parts to a new file in the target's folder, flushes it to disk
// and renames it over path. On any failure the target is byte-for-byte as it was and no
// temporary file is left behind.
// - The new file has no name while it is written (O_TMPFILE): a process killed meanwhile leaves
//   nothing behind. It is named (.zarn-XXXXXX) only once it is whole and on disk, just before the
//   rename. A file system without unnamed files gets a named temporary file from the start.
// - A symbolic link is followed, so the file it names is replaced (or created, when the link
//   dangles) and the link stays; a loop of links fails with ELOOP.
// - A replaced file keeps its permission bits (set-user-id and set-group-id included), its
//   owner and group where the process may give them, and its extended attributes and ACLs.
// - A hard-linked target is split: the rename gives the path a new file, the other names keep
//   the old content. The file is never written in place.
// - A write past the file-size limit (ulimit -f) is a failure like any other: the process
//   ignores SIGXFSZ from the first save on, unless it has set a handler of its own.
// On Windows the new file is named (.zarn-XXXXXX) from the start, is flushed, and replaces an
// existing target with ReplaceFileW, which keeps the target's attributes, access list and
// streams; a new target is put in place with MoveFileExW (write-through). A read-only target and
// one another program holds open without sharing are refused with the system's reason; links
// are not followed by the save itself.
//
// Writers take turns. Every save of this program holds a lock on the target from the moment it
// looks at the file it replaces until the new file is in its place, so that two saves at once
// run one after the other, and a save that waited finds the file the other one left (see
// SaveGuard). The lock is advisory: a program that takes none is caught by the identity check
// just before the rename instead.
struct SaveGuard {
  // Asked once the save holds the lock, before anything is written: whether the file now at the
  // target may be replaced (the caller's "still the file I read" check). A no ends the save with
  // kChangedMeanwhile. Empty: any file may be replaced. The save then checks again just before
  // the rename that the target is still the file it was when this was asked, and a target that
  // was absent is then created without replacing a file that appeared.
  std::function<bool()> mayReplace;
  // Only a new file is written: a file at the target, found first or appearing while the save
  // runs, stays as it is and the save fails with kExists.
  bool createOnly = false;
  // Filled on success with the identity of the file the save left, taken from the new file's
  // own descriptor (the path may name another writer's file a moment later).
  FileIdentity* saved = nullptr;
};
// How long a save waits for another writer of this program to finish with the same target
// before it gives up with kBusy.
inline constexpr int kSaveLockWaitMilliseconds = 2000;

FileStatus WriteFileAtomically(const std::string& path,
                               std::initializer_list<std::span<const std::uint8_t>> parts,
                               const SaveGuard& guard = {});

// The identity of the file at path, or nothing when there is none (or it cannot be asked).
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Whether two paths name one file: the same name (made absolute), else the same device and file
// number when both exist, else the same absolute path once "." and ".." are taken out. The name
// comes first so that a file another writer replaces meanwhile is still its own name's file.
// "-" (standard input or output) is no file.
bool SameFile(const std::string& a, const std::string& b);

// Whether standard output writes into the file at path ("-": the file standard input reads),
// as a shell's "> FILE" or ">> FILE" onto one of a command's inputs makes it. Only a regular
// file counts: a terminal or a pipe is no file a command reads.
bool StandardOutputIsFile(const std::string& path);

}  // namespace zarn
