// The capped reads of a regular file, the same on every system: each side of the file layer
// (FileIo.cpp, FileIoWin32.cpp) opens the file and gives the one read call below them.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <new>

#include "image/FileIo.h"

namespace zarn {

FileStatus RegularFile::TooLarge() const {
  FileStatus status{FileStatus::kTooLarge, 0};
  status.size = limit_;
  return status;
}

std::uint64_t RegularFile::Allowance() const {
  // A little past the limit is enough to tell that the file is too large; whole pages, which
  // the page cache hands over without a partial copy.
  return (limit_ - consumed_ + kPage) / kPage * kPage;
}

FileStatus RegularFile::Read(std::uint8_t* data, std::size_t size, std::size_t& got) {
  got = 0;
  if (!status_) return status_;
  if (consumed_ > limit_) return TooLarge();
  while (got < size) {
    // A little past the limit is enough to tell that the file is too large; at most 1 GiB a
    // call, which every system's read takes.
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>({size - got, Allowance(), std::uint64_t{1} << 30}));
    std::size_t n = 0;
    if (const FileStatus read = ReadSome(data + got, want, n); !read) return read;
    if (n == 0) break;
    got += n;
    consumed_ += n;
    if (consumed_ > limit_) return TooLarge();
  }
  return FileStatus{};
}

FileStatus RegularFile::ReadRest(std::vector<std::uint8_t>& out) {
  if (!status_) return status_;
  if (consumed_ > limit_) return TooLarge();
  // Room for what the system says is left and a little more to see the end; more only if the
  // file holds more than it said. Whole pages, as above.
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
    return FileStatus{FileStatus::kTooLarge, kOutOfMemory};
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

}  // namespace zarn
