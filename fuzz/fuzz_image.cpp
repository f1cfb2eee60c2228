// Arbitrary bytes as an image file: read, scan for the setup block, save, and read again.
//
// Input: when the first byte has its high bit set, the three first bytes give a count of zeros
// put before the rest (b1 | b2 << 8) * 64 + (b0 & 0x7F) * 16, so that small inputs also reach
// blocks near the scan limit and files past 4 MiB.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/ImageBuffer.h"

namespace {

// An in-memory file that ReadImage can open by path.
struct MemFile {
  explicit MemFile(const std::vector<std::uint8_t>& bytes) {
    fd = memfd_create("zarn-fuzz-image", 0);
    if (fd < 0) std::abort();
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  ~MemFile() { close(fd); }
  int fd;
  std::string path;
};

std::vector<std::uint8_t> ReadBack(const std::string& path) {
  std::vector<std::uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) std::abort();
  std::uint8_t chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  std::fclose(f);
  return out;
}

const std::string& SaveFolder() {
  static const std::string folder = [] {
    std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    pattern += "/zarn-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zarn::ImageBuffer* image = new zarn::ImageBuffer();
  std::size_t lead = 0;
  if (size >= 3) {
    if (data[0] & 0x80) lead = (data[1] | data[2] << 8) * 64u + (data[0] & 0x7Fu) * 16u;
    data += 3;
    size -= 3;
  }
  std::vector<std::uint8_t> bytes(lead, 0);
  bytes.insert(bytes.end(), data, data + size);
  MemFile file(bytes);

  if (!image->ReadImage(file.path)) std::abort();
  if (image->ImageSize() != std::min<std::size_t>(bytes.size(), zarn::kImageBufferSize))
    std::abort();
  const bool found = image->FindSetupBlock();
  const std::int32_t offset = image->SetupBlockOffset();
  const std::uint32_t id = image->BlockId();
  if (found != (offset >= 0)) std::abort();
  if (found && (offset % 16 != 0 || offset >= std::int32_t{zarn::kSetupScanLimit})) std::abort();

  // A save writes the file back at its full length, changing at most the checksum byte.
  const std::string saved = SaveFolder() + "/saved.bin";
  if (!image->SaveBios(saved)) std::abort();
  const std::vector<std::uint8_t> back = ReadBack(saved);
  if (back.size() != bytes.size()) std::abort();
  const std::size_t checksum =
      found ? static_cast<std::size_t>(offset) + zarn::kSetupChecksumOffset : back.size();
  const std::size_t before = std::min(checksum, back.size());
  if (before > 0 && std::memcmp(back.data(), bytes.data(), before) != 0) std::abort();
  if (before + 1 < back.size() && std::memcmp(back.data() + before + 1, bytes.data() + before + 1,
                                              back.size() - before - 1) != 0)
    std::abort();
  // A block that was taken passes its checksum test again in the saved file. (A block whose
  // length is below 17 gets a zero checksum byte, which may make an earlier candidate pass.)
  if (found) {
    if (!image->ReadImage(saved) || !image->FindSetupBlock()) std::abort();
    if (image->SetupBlockOffset() > offset || !image->CheckSetupBlock(offset) ||
        image->BlockId() != id)
      std::abort();
  }
  return 0;
}
