// SPDX-License-Identifier: MIT
#include <windows.h>
// After windows.h, which it needs:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

#include "image/FileStatus.h"
#include "image/WidePath.h"
#include "tools/Console.h"

namespace zarn::cli {

// The parameters are unused because the words come from the UTF-16 command line.
std::vector<std::string> StartArguments(int, char**) {
  // Bytes out as they are: no "\r\n" for "\n", the same output as on Linux; a console shows
  // UTF-8 as UTF-8.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> out;
  int count = 0;
  // The array is one allocation and its strings lie inside it, so it is freed once, after the
  // words have been converted. Index 0 is the program.
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) return out;
  for (int i = 1; i < count; ++i) out.push_back(Narrow(words[i]));
  ::LocalFree(words);
  return out;
}

bool WriteStandardOutputBytes(std::span<const std::uint8_t> bytes, std::string& why) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    DWORD wrote = 0;
    // WriteFile counts in 32 bits, so large output goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three writes.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
    // A write that succeeds without taking a byte also ends the loop, which would otherwise never
    // finish.
    if (!::WriteFile(out, p, want, &wrote, nullptr) || wrote == 0) {
      why = SystemErrorText(static_cast<int>(::GetLastError()));
      return false;
    }
    p += wrote;
    left -= wrote;
  }
  return true;
}

std::optional<std::string> StandardInputFile(std::uint64_t limit, std::string& why) {
  // A temporary file that goes when the program ends (the handle kept open until then), which
  // the core opens by path like any regular file: a pipe could not be.
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  // With 0 as its number, GetTempFileNameW picks an unused name and creates an empty file there to
  // hold it.
  if (::GetTempPathW(MAX_PATH + 1, folder) == 0 ||
      ::GetTempFileNameW(folder, L"zrn", 0, name) == 0) {
    why = "cannot be copied: " + SystemErrorText(static_cast<int>(::GetLastError()));
    return std::nullopt;
  }
  // CREATE_ALWAYS because the empty file exists already. The share flags let the path be opened
  // again while this writing, delete-on-close handle is held.
  const HANDLE copy = ::CreateFileW(
      name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // Without a handle nothing deletes the file on close, so the empty one is removed by name, after
  // the error text has been taken.
  if (copy == INVALID_HANDLE_VALUE) {
    why = "cannot be copied: " + SystemErrorText(static_cast<int>(::GetLastError()));
    ::DeleteFileW(name);
    return std::nullopt;
  }
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  std::vector<std::uint8_t> chunk(1 << 16);
  std::uint64_t total = 0;
  // Callers build text before the call, so GetLastError is read before CloseHandle can change it.
  // Closing also deletes the copy.
  auto fail = [&](std::string text) -> std::optional<std::string> {
    why = std::move(text);
    ::CloseHandle(copy);
    return std::nullopt;
  };
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(in, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;  // the writer is done
      return fail("cannot be read: " + SystemErrorText(static_cast<int>(error)));
    }
    if (n == 0) break;
    total += n;
    if (total > limit) return fail("larger than 1 GiB");
    DWORD wrote = 0;
    if (!::WriteFile(copy, chunk.data(), n, &wrote, nullptr) || wrote != n)
      return fail("cannot be copied: " + SystemErrorText(static_cast<int>(::GetLastError())));
  }
  // copy is left open here, since closing it would delete the file the returned path names.
  return Narrow(name);
}

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the path was cut off. A path of 300 characters fills
    // the first 260, the buffer doubles to 520, and the second call returns 300, which fits.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::string() : Narrow(path.substr(0, slash));
}

}  // namespace zarn::cli
