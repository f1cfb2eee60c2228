#include "image/FileIo.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "image/BusErrorGuard.h"
#include "image/MappedReadSeam.h"
#include "image/SaveSink.h"

namespace zarn {
namespace {

FileStatus Failed(FileStatus::Kind kind, int error = errno) { return FileStatus{kind, error}; }

SaveSink saveSink = nullptr;
void* saveSinkContext = nullptr;
void (*mappedReadHook)(void*) = nullptr;
void* mappedReadHookContext = nullptr;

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
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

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

}  // namespace

std::string FileStatus::Message() const {
  switch (kind) {
    case kOk:
      return "done";
    case kMissing:
      return std::strerror(error ? error : ENOENT);
    case kNotRegular:
      return "not a regular file";
    case kTooLarge:
      return "too large";
    case kCannotOpen:
    case kReadFailed:
    case kWriteFailed:
      if (error != 0) return std::strerror(error);
      return kind == kCannotOpen   ? "cannot be opened"
             : kind == kReadFailed ? "cannot be read"
                                   : "cannot be written";
  }
  return "failed";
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
  } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
    status_ = Failed(FileStatus::kTooLarge, 0);
  } else {
    reportedSize_ = static_cast<std::uint64_t>(st.st_size);
    allocated_ = static_cast<std::uint64_t>(st.st_blocks) * 512;
    return;
  }
  ::close(fd_);
  fd_ = -1;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

FileStatus RegularFile::Read(std::uint8_t* data, std::size_t size, std::size_t& got) {
  got = 0;
  if (!status_) return status_;
  if (consumed_ > limit_) return Failed(FileStatus::kTooLarge, 0);
  while (got < size) {
    // A little past the limit is enough to tell that the file is too large.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - got, Allowance()));
    const ssize_t n = ::read(fd_, data + got, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failed(FileStatus::kReadFailed);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    consumed_ += static_cast<std::uint64_t>(n);
    if (consumed_ > limit_) return Failed(FileStatus::kTooLarge, 0);
  }
  return FileStatus{};
}

bool RegularFile::CopyMapped(std::size_t size, void (*copy)(void*, const std::uint8_t*),
                             void* context) {
  if (!status_ || consumed_ != 0 || size == 0 || size > reportedSize_ || size > limit_)
    return false;
  // A file with holes is read: a mapping gives each page of a hole memory of its own on some
  // file systems (tmpfs), where a read copies zeros.
  if (allocated_ < reportedSize_) return false;
  // Only a file whose bytes the page cache holds. The kernel's own files are read as they
  // expect to be: some of them (a device's registers under /sys) map memory that is no file.
  struct statfs fs;
  if (::fstatfs(fd_, &fs) != 0) return false;
  switch (fs.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case EFIVARFS_MAGIC:
      return false;
  }
  // MAP_POPULATE maps every page of the file at once instead of a few at each fault.
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0);
  if (map == MAP_FAILED) return false;
  struct Work {
    void (*copy)(void*, const std::uint8_t*);
    void* context;
    const std::uint8_t* bytes;
  } work{copy, context, static_cast<const std::uint8_t*>(map)};
  if (mappedReadHook != nullptr) mappedReadHook(mappedReadHookContext);
  const bool done = RunGuardedAgainstBusError(
      map, size,
      [](void* w) {
        const auto* run = static_cast<const Work*>(w);
        run->copy(run->context, run->bytes);
      },
      &work);
  ::munmap(map, size);
  if (!done || ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) != static_cast<off_t>(size))
    return false;
  consumed_ = size;
  return true;
}

std::uint64_t RegularFile::Allowance() const {
  // Whole pages: some files under /proc take only reads of a multiple of their record size.
  return (limit_ - consumed_ + kPage) / kPage * kPage;
}

FileStatus RegularFile::ReadRest(std::vector<std::uint8_t>& out) {
  if (!status_) return status_;
  if (consumed_ > limit_) return Failed(FileStatus::kTooLarge, 0);
  // Room for what fstat says is left and a little more to see the end; more only if the file
  // holds more than it said. Whole pages, as above.
  const std::uint64_t hinted = reportedSize_ > consumed_ ? reportedSize_ - consumed_ : 0;
  try {
    std::size_t have = out.size();
    out.resize(have +
               static_cast<std::size_t>(std::min(Allowance(), (hinted + kPage) / kPage * kPage)));
    for (;;) {
      std::size_t got;
      const FileStatus status = Read(out.data() + have, out.size() - have, got);
      have += got;
      if (!status) {
        out.resize(have);
        return status;
      }
      if (have < out.size()) break;  // the end of the file
      const std::uint64_t more = std::max<std::uint64_t>(have, 65536) / kPage * kPage;
      out.resize(have + static_cast<std::size_t>(std::min(Allowance(), more)));
    }
    out.resize(have);
  } catch (const std::bad_alloc&) {
    return Failed(FileStatus::kTooLarge, ENOMEM);
  }
  return FileStatus{};
}

FileBytes ReadRegularFile(const std::string& path, std::uint64_t limit) {
  FileBytes out;
  RegularFile file(path, limit);
  out.status = file.ReadRest(out.bytes);
  if (!out.status) {
    out.bytes.clear();
    out.bytes.shrink_to_fit();
  }
  return out;
}

void SetMappedReadHook(void (*hook)(void*), void* context) {
  mappedReadHook = hook;
  mappedReadHookContext = context;
}

void SetSaveSink(SaveSink sink, void* context) {
  saveSink = sink;
  saveSinkContext = context;
}

FileStatus WriteFileAtomically(const std::string& path,
                               std::initializer_list<std::span<const std::uint8_t>> parts) {
  if (path.empty()) return Failed(FileStatus::kWriteFailed, ENOENT);
  Target target;
  if (FileStatus resolved = ResolveTarget(path, target); !resolved) return resolved;
  const std::size_t slash = target.path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.path.substr(0, slash + 1);
  if (slash + 1 == target.path.size()) return Failed(FileStatus::kWriteFailed, EISDIR);

  // A replaced file keeps its permission bits; a new one gets what creating it would give.
  mode_t mode;
  if (target.exists) {
    if (!S_ISREG(target.st.st_mode)) return Failed(FileStatus::kNotRegular, 0);
    // Renaming over a file would get past its write protection; writing it would not.
    if (::access(target.path.c_str(), W_OK) != 0) return Failed(FileStatus::kWriteFailed);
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

  // A short name of its own: one built from the target's name would pass the limit of 255
  // bytes a name has when the target's name is near it.
  std::string tempPath = folder + ".zarn-XXXXXX";
  const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
  if (fd < 0) return Failed(FileStatus::kWriteFailed);

  int error = 0;
  auto step = [&error](bool done) {
    if (!done && error == 0) error = errno ? errno : EIO;
    return done;
  };
  bool ok = true;
  for (const auto& part : parts) {
    if (!ok) break;
    ok = step(WriteAll(fd, part.data(), part.size()));
  }
  if (ok && target.exists) {
    // The owner where we may give it (as root, say); otherwise the file becomes ours, as any
    // rewrite would make it.
    (void)!::fchown(fd, target.st.st_uid, target.st.st_gid);
    if (const int copied = CopyAttributes(target.path, fd); copied != 0) {
      errno = copied;
      ok = step(false);
    }
  }
  // The mode last: a change of owner, and a write by anyone but root, clear the set-user-id and
  // set-group-id bits.
  if (ok) ok = step(::fchmod(fd, mode) == 0);
  if (ok) ok = step(::fsync(fd) == 0);
  if (!step(::close(fd) == 0)) ok = false;
  if (ok) ok = step(::rename(tempPath.c_str(), target.path.c_str()) == 0);
  if (!ok) {
    ::unlink(tempPath.c_str());
    return Failed(FileStatus::kWriteFailed, error);
  }
  // Make the rename itself durable.
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return FileStatus{};
}

}  // namespace zarn
