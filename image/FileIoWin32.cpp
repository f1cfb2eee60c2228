// The file layer on Windows: wide paths, devices and pipes refused before they are opened, and
// the save put in place with ReplaceFileW or MoveFileExW.
// SPDX-License-Identifier: MIT
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <new>
#include <random>
#include <thread>

#include "image/FileIo.h"
#include "image/SaveSink.h"
#include "image/WidePath.h"

namespace zarn {
namespace {

FileStatus Failed(FileStatus::Kind kind, DWORD error = ::GetLastError()) {
  return FileStatus{kind, static_cast<int>(error)};
}

SaveSink saveSink = nullptr;
void* saveSinkContext = nullptr;

bool NotFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() { Close(); }
  void Close() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
  }
};

bool WriteAll(HANDLE h, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD wrote = 0;
    if (!::WriteFile(h, data, want, &wrote, nullptr)) return false;
    if (wrote == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    data += wrote;
    size -= wrote;
  }
  return true;
}

// A short name of its own in folder (which ends with a separator, or is empty for the current
// folder).
std::wstring TemporaryName(const std::wstring& folder) {
  static constexpr wchar_t kLetters[] =
      L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::minstd_rand random(std::random_device{}());
  std::wstring name = folder + L".zarn-";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters / sizeof *kLetters - 1)];
  return name;
}

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity id;
  id.device = info.dwVolumeSerialNumber;
  id.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // 100-nanosecond steps since 1601.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime;
  id.modifiedSeconds = static_cast<std::int64_t>(ticks / 10000000);
  id.modifiedNanoseconds = static_cast<std::int64_t>(ticks % 10000000 * 100);
  return id;
}

std::optional<FileIdentity> IdentityOfHandle(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  if (h == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(h, &info)) return std::nullopt;
  return IdentityFrom(info);
}

// Creates a new file of ours in folder, fills it with the parts and flushes it to disk. Returns
// 0 or the error; tempPath names the file once it was created.
DWORD WriteNewFile(const std::wstring& folder,
                   std::initializer_list<std::span<const std::uint8_t>> parts,
                   std::wstring& tempPath, std::optional<FileIdentity>& written) {
  Handle file;
  for (int tries = 0; tries < 100 && file.h == INVALID_HANDLE_VALUE; ++tries) {
    tempPath = TemporaryName(folder);
    file.h = ::CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
      const DWORD error = ::GetLastError();
      tempPath.clear();
      return error;
    }
  }
  if (file.h == INVALID_HANDLE_VALUE) {
    tempPath.clear();
    return ERROR_FILE_EXISTS;
  }
  for (const auto& part : parts)
    if (!WriteAll(file.h, part.data(), part.size())) return ::GetLastError();
  if (!::FlushFileBuffers(file.h)) return ::GetLastError();
  // Its identity now, from its own handle: the replace keeps the file (its number, size and
  // time) and only gives it the target's name, which may name another writer's file a moment
  // later. The handle cannot stay open over the replace: ReplaceFileW then fails with a sharing
  // violation (under wine at least), so the new file is not locked before it has its name.
  written = IdentityOfHandle(file.h);
  file.Close();
  return 0;
}

// The identity of the file at a path already in the system's form.
std::optional<FileIdentity> IdentityOfSystemPath(const std::wstring& path) {
  Handle h;
  h.h = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  return IdentityOfHandle(h.h);
}

// The lock writers take turns by: LockFileEx on one byte far past any file's end. A lock on
// Windows also keeps others from reading and writing the bytes it covers, and no one reads
// there. The lock is on the old file, and a save gives the path a new one: a writer that waited
// finds, once it holds the lock, that the path names another file, and starts again on that one.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF, kLockOffsetLow = 0xFFFFFF00;

bool TryLock(HANDLE h, DWORD& error) {
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return true;
  error = ::GetLastError();
  return false;
}

// Locks the file at target, waiting at most kSaveLockWaitMilliseconds for another writer of
// this program. exists becomes false when the file is gone meanwhile; a file that cannot be
// opened for the lock (no right to read it) is written without one, the identity checks still
// holding.
FileStatus TakeTargetLock(const std::wstring& target, Handle& lock, bool& exists) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kSaveLockWaitMilliseconds);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    lock.Close();
    lock.h = ::CreateFileW(target.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock.h == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (NotFound(error)) exists = false;
      return error == ERROR_ACCESS_DENIED || NotFound(error) ? FileStatus{}
                                                             : Failed(FileStatus::kWriteFailed);
    }
    DWORD error = 0;
    if (TryLock(lock.h, error)) {
      const std::optional<FileIdentity> locked = IdentityOfHandle(lock.h);
      const std::optional<FileIdentity> now = IdentityOfSystemPath(target);
      if (!now) {
        lock.Close();
        exists = false;
        return FileStatus{};
      }
      if (locked && locked->device == now->device && locked->file == now->file) return FileStatus{};
    } else if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      lock.Close();  // a file system without locks
      return FileStatus{};
    }
    if (std::chrono::steady_clock::now() >= deadline) return FileStatus{FileStatus::kBusy, 0};
    if (error != 0) {
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
  }
}

// Puts the new file in place of an existing target. The old file is kept under a name of its
// own until the new one is in place, so that whatever step fails, the target holds either its
// old bytes or the new ones. Returns 0 or the error.
DWORD ReplaceTarget(const std::wstring& target, const std::wstring& folder,
                    const std::wstring& temp, DWORD attributes) {
  // ReplaceFileW gives the new file the old one's attributes on Windows; said once more here
  // for the systems that copy only the access list (wine).
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (attributes & kKept) ::SetFileAttributesW(temp.c_str(), attributes & kKept);
  std::wstring backup;
  do backup = TemporaryName(folder);
  while (Exists(backup));
  if (::ReplaceFileW(target.c_str(), temp.c_str(), backup.c_str(), REPLACEFILE_WRITE_THROUGH,
                     nullptr, nullptr)) {
    ::DeleteFileW(backup.c_str());
    return 0;
  }
  const DWORD error = ::GetLastError();
  // The old file went to the backup name and the new one did not follow: the old one goes back.
  if (!Exists(target) && Exists(backup))
    ::MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
  return error;
}

}  // namespace

std::string SystemErrorText(int error) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = n && text ? std::wstring(text, n) : std::wstring();
  if (text) ::LocalFree(text);
  while (!words.empty() && (std::iswspace(words.back()) || words.back() == L'.')) words.pop_back();
  if (words.empty()) return "system error " + std::to_string(static_cast<unsigned>(error));
  return Narrow(words);
}

RegularFile::RegularFile(const std::string& path, std::uint64_t limit)
    : limit_(std::min<std::uint64_t>(limit, UINT64_MAX / 2)) {
  // A device is never opened: opening a serial port or a console has effects of its own.
  if (NamesDevice(path)) {
    status_ = FileStatus{FileStatus::kNotRegular, 0};
    return;
  }
  // Others may go on reading, writing and renaming the file while it is read, as on Linux.
  // Backup semantics let a folder open, so that it is refused as a folder.
  HANDLE h =
      ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    status_ = Failed(NotFound(error) ? FileStatus::kMissing : FileStatus::kCannotOpen, error);
    return;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    status_ = FileStatus{FileStatus::kNotRegular, 0};
  } else if (!::GetFileInformationByHandle(h, &info)) {
    status_ = Failed(FileStatus::kCannotOpen);
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    status_ = FileStatus{FileStatus::kNotRegular, 0};
  } else {
    const std::uint64_t size =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > limit_) {
      status_ = TooLarge();
    } else {
      reportedSize_ = size;
      handle_ = h;
      return;
    }
  }
  ::CloseHandle(h);
}

RegularFile::~RegularFile() {
  if (handle_ != nullptr) ::CloseHandle(handle_);
}

// Large pages on Windows need a privilege that a user is not given by default.
void AdviseLargePages(std::uint8_t*, std::size_t) {}

const int RegularFile::kOutOfMemory = ERROR_NOT_ENOUGH_MEMORY;

FileStatus RegularFile::ReadSome(std::uint8_t* data, std::size_t size, std::size_t& got) {
  DWORD n = 0;
  got = 0;
  if (!::ReadFile(handle_, data, static_cast<DWORD>(size), &n, nullptr))
    return ::GetLastError() == ERROR_HANDLE_EOF ? FileStatus{} : Failed(FileStatus::kReadFailed);
  got = n;
  return FileStatus{};
}

void SetSaveSink(SaveSink sink, void* context) {
  saveSink = sink;
  saveSinkContext = context;
}

FileStatus WriteFileAtomically(const std::string& path,
                               std::initializer_list<std::span<const std::uint8_t>> parts,
                               const SaveGuard& guard) {
  if (path.empty()) return Failed(FileStatus::kWriteFailed, ERROR_PATH_NOT_FOUND);
  if (NamesDevice(path)) return FileStatus{FileStatus::kNotRegular, 0};
  const std::wstring target = SystemPath(path);
  const std::size_t slash = target.find_last_of(L"\\:");
  if (slash + 1 == target.size()) return Failed(FileStatus::kWriteFailed, ERROR_INVALID_NAME);
  const std::wstring folder =
      slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1);

  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) return Failed(FileStatus::kWriteFailed, error);
    if (error != ERROR_FILE_NOT_FOUND) return Failed(FileStatus::kCannotOpen, error);
  } else {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileStatus{FileStatus::kNotRegular, 0};
    // Replacing a file would get past its read-only mark and past a program that holds it open
    // without sharing; opening it for writing would not, and says why.
    HANDLE h = ::CreateFileW(target.c_str(), GENERIC_WRITE | DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (!NotFound(error)) return Failed(FileStatus::kWriteFailed, error);
      exists = false;  // gone meanwhile
    } else {
      if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return FileStatus{FileStatus::kNotRegular, 0};
      }
      ::CloseHandle(h);
    }
  }
  if (guard.createOnly && exists) return FileStatus{FileStatus::kExists, 0};

  // Held from the caller's check of the file to the replace.
  Handle lock;
  if (exists) {
    if (FileStatus locked = TakeTargetLock(target, lock, exists); !locked) return locked;
    if (guard.createOnly && exists) return FileStatus{FileStatus::kExists, 0};
  }
  // What the caller's check looks at: the file before the check, so that a change made while it
  // runs is one the last look before the replace sees.
  std::optional<FileIdentity> checked;
  if (exists) checked = IdentityOfSystemPath(target);
  if (guard.mayReplace && !guard.mayReplace()) return FileStatus{FileStatus::kChangedMeanwhile, 0};

  if (saveSink != nullptr)
    return saveSink(Narrow(target), std::span(parts.begin(), parts.size()), saveSinkContext);

  std::wstring temp;
  std::optional<FileIdentity> written;
  DWORD error = WriteNewFile(folder, parts, temp, written);
  FileStatus::Kind kind = FileStatus::kWriteFailed;
  // The target once more, just before the replace: a program that takes no lock may have
  // written or replaced it while the new file was written.
  const bool checks = guard.mayReplace || guard.createOnly;
  if (error == 0 && checks && checked && IdentityOfSystemPath(target) != checked) {
    kind = FileStatus::kChangedMeanwhile;
    error = ERROR_FILE_EXISTS;
  }
  if (error == 0) {
    if (exists) {
      error = ReplaceTarget(target, folder, temp, attributes);
    } else {
      // A target that was not there is created without replacing when the caller checked: a
      // second name for the new file, which never replaces one (MoveFileExW without
      // MOVEFILE_REPLACE_EXISTING looks, then moves under wine, and two saves at once both
      // succeeded), or that move where the volume has no hard links (FAT).
      if (checks && ::CreateHardLinkW(target.c_str(), temp.c_str(), nullptr)) {
        ::DeleteFileW(temp.c_str());
      } else if (checks && ::GetLastError() != ERROR_INVALID_FUNCTION &&
                 ::GetLastError() != ERROR_NOT_SUPPORTED) {
        error = ::GetLastError();
      } else if (!::MoveFileExW(
                     temp.c_str(), target.c_str(),
                     MOVEFILE_WRITE_THROUGH | (checks ? 0 : MOVEFILE_REPLACE_EXISTING))) {
        error = ::GetLastError();
      }
      if (checks && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
        kind = guard.createOnly ? FileStatus::kExists : FileStatus::kChangedMeanwhile;
    }
  }
  if (error == 0 && guard.saved != nullptr) {
    if (!written) written = IdentityOfSystemPath(target);
    *guard.saved = written.value_or(FileIdentity{});
  }
  if (error != 0) {
    if (!temp.empty()) ::DeleteFileW(temp.c_str());
    return kind == FileStatus::kWriteFailed ? Failed(kind, error) : FileStatus{kind, 0};
  }
  return FileStatus{};
}

namespace {

// The file a path names, opened for asking only (no access to its data, everyone's sharing).
bool Information(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  if (NamesDevice(path)) return false;
  const HANDLE h = ::CreateFileW(SystemPath(path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool got = ::GetFileInformationByHandle(h, &info);
  ::CloseHandle(h);
  return got;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!Information(path, info)) return std::nullopt;
  return IdentityFrom(info);
}

std::optional<FileIdentity> RegularFile::Identity() const {
  if (handle_ == nullptr) return std::nullopt;
  return IdentityOfHandle(handle_);
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return false;
  // One name is one file, whatever two questions would see: another writer may replace the file
  // between them.
  if (a == b) return true;
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (Information(a, ia) && Information(b, ib))
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
  // Not both there: the same full path, letters of any case (names are not told apart by it).
  auto full = [](const std::string& path) {
    std::wstring wide = SystemPath(path);
    const DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (need > 0) {
      std::wstring out(need, L'\0');
      const DWORD got = ::GetFullPathNameW(wide.c_str(), need, out.data(), nullptr);
      if (got > 0 && got < need) wide = out.substr(0, got);
    }
    return wide;
  };
  const std::wstring fa = full(a), fb = full(b);
  return ::CompareStringOrdinal(fa.data(), static_cast<int>(fa.size()), fb.data(),
                                static_cast<int>(fb.size()), TRUE) == CSTR_EQUAL;
}

bool StandardOutputIsFile(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION out, in;
  const HANDLE stdOut = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (stdOut == nullptr || stdOut == INVALID_HANDLE_VALUE ||
      ::GetFileType(stdOut) != FILE_TYPE_DISK || !::GetFileInformationByHandle(stdOut, &out))
    return false;
  if (path == "-") {
    const HANDLE stdIn = ::GetStdHandle(STD_INPUT_HANDLE);
    if (stdIn == nullptr || stdIn == INVALID_HANDLE_VALUE ||
        ::GetFileType(stdIn) != FILE_TYPE_DISK || !::GetFileInformationByHandle(stdIn, &in))
      return false;
  } else if (!Information(path, in)) {
    return false;
  }
  return in.dwVolumeSerialNumber == out.dwVolumeSerialNumber &&
         in.nFileIndexHigh == out.nFileIndexHigh && in.nFileIndexLow == out.nFileIndexLow;
}

}  // namespace zarn
