// Reading a file through a mapping of it: a file that another program cuts short meanwhile is a
// failed copy, read again the ordinary way, not a bus error that ends the program; bus errors
// that are not the copy's still reach the program's own handler.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "Builders.h"
#include "TempDir.h"
#include "image/BusErrorGuard.h"
#include "image/FileIo.h"
#include "image/ImageBuffer.h"
#include "image/MappedReadSeam.h"

namespace zarn {
namespace {

using test::Bytes;
using test::MakeImage;
using test::PutSetupBlock;
using test::TempDir;
using test::WriteFile;

// Bytes unlike MakeImage's fill, so that a load that took the file as it was before a rewrite
// shows in the comparison.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
  return bytes;
}

// What a copy out of the mapping saw.
struct Copied {
  Bytes bytes;
  bool started = false;
};

// A file cut short after it was opened: its size as fstat gave it is mapped, and the copy runs
// into pages that are no longer there.
TEST(RegularFile, CopyMappedGivesUpOnAFileCutShortAndReadStartsOver) {
  TempDir dir;
  const std::size_t size = 256 * 1024;
  const Bytes bytes = Pattern(size);
  struct Case {
    std::size_t cutTo;  // size itself: left whole
    bool copied;
  } cases[] = {{size, true}, {0, false}, {5000, false}, {64 * 1024, false}, {size - 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cutTo);
    WriteFile(dir.File("f.bin"), bytes);
    RegularFile file(dir.File("f.bin"), size);
    ASSERT_TRUE(file.status());
    ASSERT_EQ(truncate(dir.File("f.bin").c_str(), static_cast<off_t>(c.cutTo)), 0);
    Copied copied;
    copied.bytes.assign(size, 0);
    const auto copy = [](void* context, const std::uint8_t* from) {
      auto* out = static_cast<Copied*>(context);
      out->started = true;
      std::memcpy(out->bytes.data(), from, out->bytes.size());
    };
    EXPECT_EQ(file.CopyMapped(size, copy, &copied), c.copied);
    EXPECT_TRUE(copied.started);
    // Mapped bytes past the new end that share its last page read as zeros.
    Bytes now(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.cutTo));
    now.resize(size, 0);
    if (c.copied) {
      EXPECT_EQ(copied.bytes, now);
      std::size_t got = 99;
      std::uint8_t more[16];
      ASSERT_TRUE(file.Read(more, sizeof more, got));
      EXPECT_EQ(got, 0u);  // the next read goes on after the copied bytes
    } else {
      Bytes read(size + 1);
      std::size_t got = 0;
      ASSERT_TRUE(file.Read(read.data(), read.size(), got));
      read.resize(got);
      EXPECT_EQ(read, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.cutTo)));
    }
  }
}

// Holes are left to the read, which copies zeros for them; mapped, they would take memory.
TEST(RegularFile, CopyMappedLeavesAFileWithHolesToRead) {
  TempDir dir;
  WriteFile(dir.File("sparse.bin"), {});
  std::filesystem::resize_file(dir.File("sparse.bin"), 1 << 20);
  RegularFile file(dir.File("sparse.bin"), 1 << 20);
  ASSERT_TRUE(file.status());
  bool ran = false;
  EXPECT_FALSE(file.CopyMapped(
      1 << 20, [](void* context, const std::uint8_t*) { *static_cast<bool*>(context) = true; },
      &ran));
  EXPECT_FALSE(ran);
}

// A page of its own, mapped from a file of no bytes: reading it raises a bus error.
struct GonePage {
  GonePage() {
    fd = memfd_create("gone", 0);
    if (fd >= 0) map = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  ~GonePage() {
    if (map != MAP_FAILED) ::munmap(map, 4096);
    if (fd >= 0) ::close(fd);
  }
  const volatile std::uint8_t* bytes() const { return static_cast<const std::uint8_t*>(map); }
  int fd = -1;
  void* map = MAP_FAILED;
};

// The program's own handler: it notes the fault and puts a page of zeros where the gone page
// was, so that the read goes on.
struct Noted {
  int calls = 0;
  int code = 0;
  void* address = nullptr;
} noted;

void NoteAndMend(int, siginfo_t* info, void*) {
  ++noted.calls;
  noted.code = info->si_code;
  noted.address = info->si_addr;
  if (info->si_code > 0) {
    const auto page = reinterpret_cast<std::uintptr_t>(info->si_addr) & ~std::uintptr_t{4095};
    ::mmap(reinterpret_cast<void*>(page), 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
           -1, 0);
  }
}

// Sets a SIGBUS disposition for the test and puts the one before back.
struct BusDisposition {
  explicit BusDisposition(const struct sigaction& set) { ::sigaction(SIGBUS, &set, &before); }
  ~BusDisposition() { ::sigaction(SIGBUS, &before, nullptr); }
  struct sigaction before {};
};

struct sigaction Noting() {
  struct sigaction set {};
  set.sa_sigaction = NoteAndMend;
  set.sa_flags = SA_SIGINFO;
  sigemptyset(&set.sa_mask);
  return set;
}

TEST(BusErrorGuard, BusErrorsOutsideTheRangeReachTheProgramsHandler) {
  const BusDisposition program(Noting());
  GonePage guarded, other;
  ASSERT_NE(guarded.map, MAP_FAILED);
  ASSERT_NE(other.map, MAP_FAILED);
  noted = {};

  // A fault in another mapping.
  struct Work {
    const volatile std::uint8_t* read;
    int sum = -1;
  } work{other.bytes()};
  EXPECT_TRUE(RunGuardedAgainstBusError(
      guarded.map, 4096,
      [](void* w) { static_cast<Work*>(w)->sum = static_cast<Work*>(w)->read[10]; }, &work));
  EXPECT_EQ(work.sum, 0);
  EXPECT_EQ(noted.calls, 1);
  EXPECT_EQ(noted.code, BUS_ADRERR);
  EXPECT_EQ(noted.address, const_cast<std::uint8_t*>(other.bytes()) + 10);

  // A SIGBUS sent to the process, while the guard is in place, whatever the address says.
  noted = {};
  EXPECT_TRUE(RunGuardedAgainstBusError(
      guarded.map, 4096, [](void*) { ::raise(SIGBUS); }, nullptr));
  EXPECT_EQ(noted.calls, 1);
  EXPECT_LE(noted.code, 0);

  // The guard's own range is caught, and the program's handler is back afterwards.
  noted = {};
  struct sigaction now {};
  EXPECT_FALSE(RunGuardedAgainstBusError(
      guarded.map, 4096,
      [](void* w) { static_cast<Work*>(w)->sum = static_cast<Work*>(w)->read[0]; },
      &(work = Work{guarded.bytes()})));
  EXPECT_EQ(noted.calls, 0);
  ASSERT_EQ(::sigaction(SIGBUS, nullptr, &now), 0);
  EXPECT_TRUE(now.sa_flags & SA_SIGINFO);
  EXPECT_EQ(now.sa_sigaction, NoteAndMend);
}

TEST(BusErrorGuard, WithSigbusBlockedNothingRuns) {
  sigset_t bus, before;
  sigemptyset(&bus);
  sigaddset(&bus, SIGBUS);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &bus, &before), 0);
  GonePage page;
  bool ran = false;
  EXPECT_FALSE(RunGuardedAgainstBusError(
      page.map, 4096, [](void* r) { *static_cast<bool*>(r) = true; }, &ran));
  EXPECT_FALSE(ran);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// With no handler of the program's, a fault outside the guarded range ends it as it would have.
void FaultOutsideTheGuardWithTheDefaultAction() {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(SIGBUS, &byDefault, nullptr);
  GonePage guarded, other;
  const volatile std::uint8_t* read = other.bytes();
  RunGuardedAgainstBusError(
      guarded.map, 4096, [](void* r) { (void)static_cast<const volatile std::uint8_t*>(r)[0]; },
      const_cast<std::uint8_t*>(read));
  std::_Exit(0);
}

TEST(BusErrorGuardDeathTest, AFaultOutsideTheRangeStillEndsAProgramWithoutAHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FaultOutsideTheGuardWithTheDefaultAction(), ::testing::KilledBySignal(SIGBUS), "");
}

// Another program rewrites the image while it is being loaded: the load takes what the file
// holds once it is read again, and the image in memory stays whole.
TEST(ReadImage, AFileChangedWhileMappedIsReadAgain) {
  TempDir dir;
  struct Change {
    std::string path;
    Bytes bytes;
  };
  const auto rewrite = [](void* context) {
    const auto* change = static_cast<const Change*>(context);
    const int fd = ::open(change->path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, change->bytes.data(), change->bytes.size()),
              static_cast<ssize_t>(change->bytes.size()));
    ::close(fd);
  };
  struct Case {
    std::size_t size, blockAt;      // the file as it is opened: size, setup block's offset
    std::size_t newSize, newBlock;  // as it is rewritten before the copy
    bool found;
  } cases[] = {
      {kImageBufferSize, 0x3FFE00, 0x200000, 0x100, true},  // cut short: the block it now holds
      {kImageBufferSize, 0x3FFE00, 0x200000, 0, false},     // cut short: the block was past the end
      {kImageBufferSize, 0x100, 0, 0, false},               // emptied
      {kImageBufferSize + 5000, 0x100, 0x100000 + 3, 0x1000, true},
      {1000, 0x100, 0x300000, 0x2F0000, true},  // grew: read on to its end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newSize);
    ImageBuffer image;
    WriteFile(dir.File("before.bin"), MakeImage(0x1000, 0x200, 0x77));
    ASSERT_TRUE(image.ReadImage(dir.File("before.bin")) && image.FindSetupBlock());

    WriteFile(dir.File("image.bin"), MakeImage(c.size, c.blockAt, 1));
    Change change{dir.File("image.bin"), Pattern(c.newSize)};
    if (c.newBlock != 0) PutSetupBlock(change.bytes, c.newBlock, 2);
    SetMappedReadHook(rewrite, &change);
    const bool read = image.ReadImage(dir.File("image.bin"));
    SetMappedReadHook(nullptr, nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(image.ImageSize(), std::min(c.newSize, std::size_t{kImageBufferSize}));
    EXPECT_TRUE(
        std::equal(change.bytes.begin(), change.bytes.begin() + image.ImageSize(), image.Data()));
    EXPECT_EQ(image.FindSetupBlock(), c.found);
    EXPECT_EQ(image.SetupBlockOffset(), c.found ? static_cast<std::int32_t>(c.newBlock) : -1);
    ASSERT_TRUE(image.SaveBios(dir.File("out.bin")));
    EXPECT_EQ(test::ReadFile(dir.File("out.bin")).size(), c.newSize);
  }
}

}  // namespace
}  // namespace zarn
