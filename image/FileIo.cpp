// SPDX-License-Identifier: MIT
#include "image/FileIo.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string_view>
#include <thread>

#include "image/SaveSink.h"

namespace zarn {
namespace {

FileStatus Failed(FileStatus::Kind kind, int error = errno) { return FileStatus{kind, error}; }

SaveSink saveSink = nullptr;
void* saveSinkContext = nullptr;

// Whether the file system of fd is one of the kernel's own: its files are views of the kernel's
// state, made up as they are read (/proc/self/pagemap reports size 0 and gives 8 bytes for every
// page of the address space), and some reads have effects. None of them is a file a user keeps.
bool OnKernelFileSystem(int fd) {
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case EFIVARFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case PSTOREFS_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case USBDEVICE_SUPER_MAGIC:
    case 0x62656570:  // configfs
    case 0x65735543:  // fusectl
      return true;
  }
  return false;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

struct Fd {
  int fd = -1;
  ~Fd() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

FileIdentity IdentityFrom(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.file = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::uint64_t>(st.st_size);
  id.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  id.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  return id;
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Linux follows at most 40 links in a path; a longer chain is treated as the loop it likely is.
constexpr int kMaxLinks = 40;

// The file that path names once the symbolic links in its last part are followed, and its
// status. A link that dangles gives the path it points to, with exists false: that is where
// the new file goes.
struct Target {
  std::string path;
  bool exists = false;
  struct stat st {};
};

FileStatus ResolveTarget(const std::string& path, Target& out) {
  out.path = path;
  for (int hops = 0;; ++hops) {
    if (::lstat(out.path.c_str(), &out.st) != 0) {
      if (errno == ENOENT) return FileStatus{};
      return Failed(FileStatus::kCannotOpen);
    }
    if (!S_ISLNK(out.st.st_mode)) {
      out.exists = true;
      return FileStatus{};
    }
    if (hops == kMaxLinks) return Failed(FileStatus::kCannotOpen, ELOOP);
    std::vector<char> link(static_cast<std::size_t>(std::max<off_t>(out.st.st_size, 255)) + 1);
    const ssize_t n = ::readlink(out.path.c_str(), link.data(), link.size());
    if (n < 0) return Failed(FileStatus::kCannotOpen);
    if (static_cast<std::size_t>(n) == link.size())
      return Failed(FileStatus::kCannotOpen, ENAMETOOLONG);
    std::string next(link.data(), static_cast<std::size_t>(n));
    if (next.empty()) return Failed(FileStatus::kCannotOpen, ENOENT);
    if (next.front() != '/') {
      // A relative link is read from the folder that holds it.
      const std::size_t slash = out.path.find_last_of('/');
      if (slash != std::string::npos) next = out.path.substr(0, slash + 1) + next;
    }
    out.path = std::move(next);
  }
}

// A write past the file-size limit raises SIGXFSZ, which by default ends the process with the
// user's edits. Ignored, the write fails with EFBIG instead and the save reports it. A handler
// the program set itself is left alone (write still fails with EFBIG once it returns).
void IgnoreFileSizeSignal() {
  struct sigaction current;
  if (::sigaction(SIGXFSZ, nullptr, &current) != 0) return;
  if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
  }
}

// Which attributes a save must carry over or fail: the user's own and the ACLs. The others
// (security.*, trusted.*) belong to the system; the process may not be allowed to set them, and
// the system gives the new file what its policy says.
bool MustCopy(std::string_view name) {
  return name.starts_with("user.") || name.starts_with("system.");
}

// Copies the extended attributes (ACLs among them) of the file at from onto fd. Returns 0 or
// the errno of an attribute that had to be copied and could not be.
int CopyAttributes(const std::string& from, int fd) {
  std::vector<char> names;
  for (;;) {
    const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : errno;  // the file system has none
    if (size == 0) return 0;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return errno;  // ERANGE: the list grew meanwhile
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    const std::size_t length = ::strnlen(name, names.size() - at);
    at += length + 1;
    if (length == 0) continue;
    const bool must = MustCopy(std::string_view(name, length));
    ssize_t got;
    for (;;) {
      const ssize_t size = ::getxattr(from.c_str(), name, nullptr, 0);
      if (size < 0) {
        got = -1;
        break;
      }
      value.resize(static_cast<std::size_t>(size));
      got = ::getxattr(from.c_str(), name, value.data(), value.size());
      if (got >= 0 || errno != ERANGE) break;
    }
    if (got < 0) {
      if (errno == ENODATA) continue;  // removed meanwhile
      if (must) return errno;
      continue;
    }
    if (::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(got), 0) != 0 && must)
      return errno;
  }
  return 0;
}

// A short name of its own: one built from the target's name would pass the limit of 255 bytes
// a name has when the target's name is near it.
std::string TemporaryName(const std::string& folder) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::minstd_rand random(std::random_device{}());
  std::string name = folder + ".zarn-";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// Gives the unnamed file fd a name in folder, in path. Returns 0 or the errno.
int NameUnnamedFile(int fd, const std::string& folder, std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int tries = 0; tries < 100; ++tries) {
    path = TemporaryName(folder);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno == EEXIST) continue;
    // Without /proc: AT_EMPTY_PATH, which needs CAP_DAC_READ_SEARCH.
    if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) continue;
    return errno;
  }
  return EEXIST;
}

// Fills fd, a new file of ours, with the parts and what it keeps of the target, and flushes it
// to disk. Returns 0 or the errno of the first step that failed.
int FillNewFile(int fd, std::initializer_list<std::span<const std::uint8_t>> parts,
                const Target& target, mode_t mode) {
  for (const auto& part : parts)
    if (!WriteAll(fd, part.data(), part.size())) return errno ? errno : EIO;
  if (target.exists) {
    // The owner where we may give it (as root, say); otherwise the file becomes ours, as any
    // rewrite would make it.
    (void)!::fchown(fd, target.st.st_uid, target.st.st_gid);
    if (const int copied = CopyAttributes(target.path, fd); copied != 0) return copied;
  }
  // The mode last: a change of owner, and a write by anyone but root, clear the set-user-id and
  // set-group-id bits.
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return errno ? errno : EIO;
  return 0;
}

// The lock writers of this program take turns by: flock on the file a save replaces. flock
// rather than fcntl's locks: a process's fcntl lock (not the OFD kind) goes away when any of its
// descriptors of the file closes, which the checks of the file do all the time, and both OFD and
// fcntl write locks need the file open for writing, which a read-only lock holder need not have.
// An flock belongs to one open of the file, so two saves in one process exclude each other too.
//
// The lock is on the old file, and a save gives the path a new one: a writer that waited on the
// old file finds, once it holds it, that the path names another file, and starts again on that
// one. The saving writer locks its new file before the rename, so that no writer can take the
// new file's lock until the save is done.
class TargetLock {
 public:
  // Locks the regular file at target.path, waiting at most kSaveLockWaitMilliseconds for
  // another writer, and brings target.st up to date with the file locked. A target that is gone
  // meanwhile becomes one that does not exist (nothing to lock).
  FileStatus Take(Target& target) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kSaveLockWaitMilliseconds);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      fd_.Close();
      constexpr int kOpen = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
      fd_.fd = ::open(target.path.c_str(), O_RDONLY | kOpen);
      // A file one may write but not read is locked through a write-only open (which changes
      // nothing: no O_TRUNC).
      if (fd_.fd < 0 && errno == EACCES) fd_.fd = ::open(target.path.c_str(), O_WRONLY | kOpen);
      if (fd_.fd < 0) {
        if (errno != ENOENT) return Failed(FileStatus::kWriteFailed);
        target.exists = false;
        return FileStatus{};
      }
      struct stat locked;
      if (::fstat(fd_.fd, &locked) != 0) return Failed(FileStatus::kWriteFailed);
      if (!S_ISREG(locked.st_mode)) return Failed(FileStatus::kNotRegular, 0);
      if (::flock(fd_.fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat now;
        if (::stat(target.path.c_str(), &now) != 0) {
          if (errno != ENOENT) return Failed(FileStatus::kWriteFailed);
          fd_.Close();
          target.exists = false;
          return FileStatus{};
        }
        // Replaced while we waited: the file to take turns on is the one there now.
        if (SameInode(now, locked)) {
          if (::fstat(fd_.fd, &target.st) != 0) return Failed(FileStatus::kWriteFailed);
          return FileStatus{};
        }
        if (std::chrono::steady_clock::now() >= deadline) return Failed(FileStatus::kBusy, 0);
        continue;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        // A file system without locks (some network shares): the identity checks still hold.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) {
          fd_.Close();
          target.st = locked;
          return FileStatus{};
        }
        return Failed(FileStatus::kWriteFailed);
      }
      if (std::chrono::steady_clock::now() >= deadline) return Failed(FileStatus::kBusy, 0);
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
  }

 private:
  Fd fd_;
};

// Puts the written file at tempPath in the target's place. With replace false the target must
// not exist: a file there (put there by anyone, at any moment) fails the step with EEXIST and
// is left alone. Returns 0 or the errno.
int PutInPlace(const std::string& tempPath, const std::string& targetPath, bool replace) {
  if (replace) return ::rename(tempPath.c_str(), targetPath.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, targetPath.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system that cannot rename without replacing: a second name never replaces either.
  if (::link(tempPath.c_str(), targetPath.c_str()) != 0) return errno;
  ::unlink(tempPath.c_str());
  return 0;
}

// Writes the new file and puts it in the target's place. It is written unnamed where the file
// system allows, so that a process killed meanwhile leaves nothing behind, and named only once
// it is whole and on disk, a moment before the rename. Elsewhere (no O_TMPFILE, or no way to
// name such a file without /proc) it is written under its temporary name from the start.
// checked: the identity of the target when the caller's check passed, or nothing when there
// was no target; the path must still name that file (or none) when the rename comes.
FileStatus WriteNewFile(const std::string& folder, const Target& target, mode_t mode,
                        std::initializer_list<std::span<const std::uint8_t>> parts,
                        const std::optional<FileIdentity>& checked, const SaveGuard& guard) {
  const char* dirPath = folder.empty() ? "." : folder.c_str();
  std::string tempPath;
  int error = 0;
  bool named = false;
  int fd = ::open(dirPath, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    error = FillNewFile(fd, parts, target, mode);
    if (error == 0) {
      named = NameUnnamedFile(fd, folder, tempPath) == 0;
      if (!named) {
        ::close(fd);
        fd = -1;
      }
    }
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return Failed(FileStatus::kWriteFailed);
  }
  if (fd < 0) {
    tempPath = folder + ".zarn-XXXXXX";
    fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) return Failed(FileStatus::kWriteFailed);
    named = true;
    error = FillNewFile(fd, parts, target, mode);
  }
  // Locked before it has the target's name: a writer that opens it there waits for this save.
  if (error == 0) (void)::flock(fd, LOCK_EX | LOCK_NB);
  FileStatus::Kind kind = FileStatus::kWriteFailed;
  // The target once more, just before the rename: a program that takes no lock may have
  // written or replaced it while the new file was written.
  if (error == 0 && (guard.mayReplace || guard.createOnly) && checked &&
      IdentityOf(target.path) != checked) {
    kind = FileStatus::kChangedMeanwhile;
    error = EEXIST;
  }
  // The rename before the close: the file has a name of its own now and keeps it no longer
  // than it must. The file is on disk already (fsync), so the close has nothing left to report.
  // A target that was not there is created without replacing when the caller checked for it.
  if (error == 0) {
    const bool replace = checked.has_value() || (!guard.mayReplace && !guard.createOnly);
    error = PutInPlace(tempPath, target.path, replace);
    if (error == EEXIST && !replace)
      kind = guard.createOnly ? FileStatus::kExists : FileStatus::kChangedMeanwhile;
  }
  struct stat st;
  if (error == 0 && guard.saved != nullptr) {
    if (::fstat(fd, &st) == 0)
      *guard.saved = IdentityFrom(st);
    else
      *guard.saved = FileIdentity{};
  }
  ::close(fd);
  if (error != 0) {
    if (named) ::unlink(tempPath.c_str());
    return FileStatus{kind, kind == FileStatus::kWriteFailed ? error : 0};
  }
  // Make the rename itself durable.
  const int dir = ::open(dirPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return FileStatus{};
}

}  // namespace

std::string SystemErrorText(int error) { return std::strerror(error); }

void AdviseLargePages(std::uint8_t* data, std::size_t size) {
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (at + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t to = (at + size) & ~(kLargePage - 1);
  // Only a hint: a system that gives no large pages leaves the memory as it was.
  if (from < to) (void)::madvise(data + (from - at), to - from, MADV_HUGEPAGE);
}

RegularFile::RegularFile(const std::string& path, std::uint64_t limit)
    : limit_(std::min<std::uint64_t>(limit, UINT64_MAX / 2)) {
  // Without blocking: opening a FIFO for reading would otherwise wait for a writer.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) {
    status_ = Failed(errno == ENOENT ? FileStatus::kMissing : FileStatus::kCannotOpen);
    return;
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    status_ = Failed(FileStatus::kCannotOpen);
  } else if (!S_ISREG(st.st_mode)) {
    status_ = Failed(FileStatus::kNotRegular, 0);
  } else if (OnKernelFileSystem(fd_)) {
    status_ = Failed(FileStatus::kKernelFile, 0);
  } else if (static_cast<std::uint64_t>(st.st_size) > limit_) {
    status_ = TooLarge();
  } else {
    reportedSize_ = static_cast<std::uint64_t>(st.st_size);
    return;
  }
  ::close(fd_);
  fd_ = -1;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

const int RegularFile::kOutOfMemory = ENOMEM;

FileStatus RegularFile::ReadSome(std::uint8_t* data, std::size_t size, std::size_t& got) {
  for (;;) {
    const ssize_t n = ::read(fd_, data, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return FileStatus{};
    }
    if (errno != EINTR) return Failed(FileStatus::kReadFailed);
  }
}

void SetSaveSink(SaveSink sink, void* context) {
  saveSink = sink;
  saveSinkContext = context;
}

FileStatus WriteFileAtomically(const std::string& path,
                               std::initializer_list<std::span<const std::uint8_t>> parts,
                               const SaveGuard& guard) {
  if (path.empty()) return Failed(FileStatus::kWriteFailed, ENOENT);
  Target target;
  if (FileStatus resolved = ResolveTarget(path, target); !resolved) return resolved;
  const std::size_t slash = target.path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.path.substr(0, slash + 1);
  if (slash + 1 == target.path.size()) return Failed(FileStatus::kWriteFailed, EISDIR);

  if (target.exists) {
    if (!S_ISREG(target.st.st_mode)) return Failed(FileStatus::kNotRegular, 0);
    // Renaming over a file would get past its write protection; writing it would not.
    if (::access(target.path.c_str(), W_OK) != 0) return Failed(FileStatus::kWriteFailed);
  }
  if (guard.createOnly && target.exists) return FileStatus{FileStatus::kExists, 0};

  // Held from the caller's check of the file to the rename.
  TargetLock lock;
  if (target.exists) {
    if (FileStatus locked = lock.Take(target); !locked) return locked;
    if (guard.createOnly && target.exists) return FileStatus{FileStatus::kExists, 0};
  }
  if (guard.mayReplace && !guard.mayReplace()) return FileStatus{FileStatus::kChangedMeanwhile, 0};
  std::optional<FileIdentity> checked;
  if (target.exists) checked = IdentityFrom(target.st);

  // A replaced file keeps its permission bits; a new one gets what creating it would give.
  mode_t mode;
  if (target.exists) {
    mode = target.st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  if (saveSink != nullptr) {
    return saveSink(target.path, std::span(parts.begin(), parts.size()), saveSinkContext);
  }

  IgnoreFileSizeSignal();
  return WriteNewFile(folder, target, mode, parts, checked, guard);
}

}  // namespace zarn

namespace zarn {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return IdentityFrom(st);
}

std::optional<FileIdentity> RegularFile::Identity() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
  return IdentityFrom(st);
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return false;
  // One name is one file, whatever two stat calls would see: another writer may replace the file
  // between them. (Not normalised: "link/.." need not be the folder the name is in.)
  std::error_code ec;
  if (std::filesystem::absolute(a, ec) == std::filesystem::absolute(b, ec)) return true;
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  const auto pa = std::filesystem::absolute(a, ec).lexically_normal();
  const auto pb = std::filesystem::absolute(b, ec).lexically_normal();
  return pa == pb;
}

bool StandardOutputIsFile(const std::string& path) {
  struct stat out, in;
  if (::fstat(STDOUT_FILENO, &out) != 0 || !S_ISREG(out.st_mode)) return false;
  const int got = path == "-" ? ::fstat(STDIN_FILENO, &in) : ::stat(path.c_str(), &in);
  return got == 0 && SameInode(in, out);
}

}  // namespace zarn
