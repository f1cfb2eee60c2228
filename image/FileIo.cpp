#include "image/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace zarn {
namespace {

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The file a path names, through any symbolic links; the path itself when it names no link.
std::string ResolveTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  }
  return path;
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

FileStatus Failed(FileStatus::Kind kind, int error = errno) { return FileStatus{kind, error}; }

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
      return kind == kCannotOpen ? "cannot be opened"
             : kind == kReadFailed ? "cannot be read"
                                   : "cannot be written";
  }
  return "failed";
}

FileBytes ReadRegularFile(const std::string& path, std::uint64_t limit) {
  FileBytes out;
  // Without blocking: opening a FIFO for reading would otherwise wait for a writer.
  Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) {
    out.status = Failed(errno == ENOENT ? FileStatus::kMissing : FileStatus::kCannotOpen);
    return out;
  }
  struct stat st;
  if (::fstat(file.fd, &st) != 0) {
    out.status = Failed(FileStatus::kCannotOpen);
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.status = Failed(FileStatus::kNotRegular, 0);
    return out;
  }
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    out.status = Failed(FileStatus::kTooLarge, 0);
    return out;
  }
  // The size fstat reports is only a hint (files under /proc report 0 and never end): read
  // until the end, but never past the limit.
  try {
    out.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    for (;;) {
      if (got == out.bytes.size()) {
        if (got > limit) break;
        out.bytes.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>(limit + 1, std::max<std::uint64_t>(2 * got, 4096))));
      }
      const ssize_t n = ::read(file.fd, out.bytes.data() + got, out.bytes.size() - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        out.bytes.clear();
        out.status = Failed(FileStatus::kReadFailed);
        return out;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    out.bytes.resize(got);
  } catch (const std::bad_alloc&) {
    out.bytes.clear();
    out.status = Failed(FileStatus::kTooLarge, 0);
    return out;
  }
  if (out.bytes.size() > limit) {
    out.bytes.clear();
    out.status = Failed(FileStatus::kTooLarge, 0);
  }
  return out;
}

FileStatus WriteFileAtomically(const std::string& path,
                         std::initializer_list<std::span<const std::uint8_t>> parts) {
  if (path.empty()) return Failed(FileStatus::kWriteFailed, ENOENT);
  const std::string target = ResolveTarget(path);
  const std::size_t slash = target.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return Failed(FileStatus::kWriteFailed, EISDIR);

  // A replaced file keeps its permission bits; a new one gets what creating it would give.
  mode_t mode;
  uid_t owner = 0;
  gid_t group = 0;
  bool replacing = false;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return Failed(FileStatus::kNotRegular, 0);
    // Renaming over a file would get past its write protection; writing it would not.
    if (::access(target.c_str(), W_OK) != 0) return Failed(FileStatus::kWriteFailed);
    mode = st.st_mode & 07777;
    owner = st.st_uid;
    group = st.st_gid;
    replacing = true;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  std::string tempPath =
      (slash == std::string::npos ? std::string() : folder) + "." + base + ".XXXXXX";
  std::vector<char> name(tempPath.begin(), tempPath.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return Failed(FileStatus::kWriteFailed);
  tempPath.assign(name.data());

  int error = 0;
  auto step = [&error](bool done) {
    if (!done && error == 0) error = errno ? errno : EIO;
    return done;
  };
  bool ok = step(::fchmod(fd, mode) == 0);
  // A replaced file keeps its owner where we may give it (as root, say); otherwise it becomes
  // ours, as any rewrite would make it.
  if (ok && replacing) (void)!::fchown(fd, owner, group);
  for (const auto& part : parts) {
    if (!ok) break;
    ok = step(WriteAll(fd, part.data(), part.size()));
  }
  if (ok) ok = step(::fsync(fd) == 0);
  if (!step(::close(fd) == 0)) ok = false;
  if (ok) ok = step(::rename(tempPath.c_str(), target.c_str()) == 0);
  if (!ok) {
    ::unlink(tempPath.c_str());
    return Failed(FileStatus::kWriteFailed, error);
  }
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return FileStatus{};
}

}  // namespace zarn
