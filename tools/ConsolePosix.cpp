// SPDX-License-Identifier: MIT
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/Console.h"

namespace zarn::cli {
namespace {

// A single write may take fewer bytes than asked for, so the loop moves on by what was taken:
// 65536 bytes of which 4096 go out leave 61440 for the next turn. An empty span returns true
// without a write.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    // A signal came before a byte was written; p and left are unchanged, so the same write is
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::vector<std::string> StartArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool WriteStandardOutputBytes(std::span<const std::uint8_t> bytes, std::string& why) {
  if (WriteAll(STDOUT_FILENO, bytes)) return true;
  why = std::strerror(errno);
  return false;
}

std::optional<std::string> StandardInputFile(std::uint64_t limit, std::string& why) {
  // A copy in memory that the core can open by path like any regular file: a pipe could not
  // be, and an image is read whole anyway.
  const int fd = ::memfd_create("zarn-settings-stdin", MFD_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot be copied: ") + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<std::uint8_t> chunk(1 << 16);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The text is built before close, which may overwrite errno.
      why = std::string("cannot be read: ") + std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    // Tested before the chunk is copied, so the copy stays within limit; input of exactly limit
    // bytes is accepted.
    if (total > limit) {
      why = "larger than 1 GiB";
      ::close(fd);
      return std::nullopt;
    }
    if (!WriteAll(fd, std::span(chunk.data(), static_cast<std::size_t>(n)))) {
      why = std::string("cannot be copied: ") + std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
  }
  // fd stays open on purpose: the path is good only while it is. Opening that path starts at
  // offset 0, so the copy needs no rewind.
  return "/proc/self/fd/" + std::to_string(fd);
}

std::string ProgramFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

}  // namespace zarn::cli
