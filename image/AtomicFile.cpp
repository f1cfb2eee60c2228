#include "image/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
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

}  // namespace

bool WriteFileAtomically(const std::string& path,
                         std::initializer_list<std::span<const std::uint8_t>> parts) {
  if (path.empty()) return false;
  const std::string target = ResolveTarget(path);
  const std::size_t slash = target.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return false;

  // A replaced file keeps its permission bits; a new one gets what creating it would give.
  mode_t mode;
  uid_t owner = 0;
  gid_t group = 0;
  bool replacing = false;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
    // Renaming over a file would get past its write protection; writing it would not.
    if (::access(target.c_str(), W_OK) != 0) return false;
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
  if (fd < 0) return false;
  tempPath.assign(name.data());

  bool ok = ::fchmod(fd, mode) == 0;
  // A replaced file keeps its owner where we may give it (as root, say); otherwise it becomes
  // ours, as any rewrite would make it.
  if (ok && replacing) (void)!::fchown(fd, owner, group);
  for (const auto& part : parts) {
    if (!ok) break;
    ok = WriteAll(fd, part.data(), part.size());
  }
  if (ok) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(tempPath.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tempPath.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace zarn
