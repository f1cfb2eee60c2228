// Runs a command line written for the shell (words in single or double quotes, "<file",
// ">file", ">>file" and "2>file") and gives its exit status, -1 when it did not exit. On Linux
// the shell runs it; on Windows, where there is none to hand, the words and redirections are
// read here and the program is started with them. A backslash is a path's separator there, so
// only "\'" (from Quote) means a quote. ">/dev/full" works on both: on Windows it is a handle that
// refuses every write, as that device does on Linux.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>

#include <vector>

#include "image/WidePath.h"
#else
#include <sys/wait.h>

#include <cstdlib>
#endif

namespace zarn::test {

#ifdef _WIN32
namespace detail {

// One argument as CommandLineToArgvW reads it back.
inline std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

inline HANDLE OpenForChild(const std::string& path, bool write, bool append = false) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (write && path == "/dev/full")  // the null device, opened for reading only
    return ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // ">>": appended to, as a shell opens it (FILE_APPEND_DATA writes at the end).
  const HANDLE h = ::CreateFileW(zarn::Widen(path).c_str(),
                                 append  ? FILE_APPEND_DATA | SYNCHRONIZE
                                 : write ? GENERIC_WRITE
                                         : GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                 append  ? OPEN_ALWAYS
                                 : write ? CREATE_ALWAYS
                                         : OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  return h;
}

}  // namespace detail

inline int RunCommand(const std::string& line) {
  std::vector<std::string> words;
  std::string in, out, err;
  std::string word;
  bool inWord = false;
  std::string* target = nullptr;  // the redirection the next word names
  bool append = false;            // standard output by ">>"
  auto finish = [&] {
    if (!inWord) return;
    if (target)
      *target = word;
    else
      words.push_back(word);
    target = nullptr;
    word.clear();
    inWord = false;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      finish();
    } else if (c == '\'') {
      inWord = true;
      const std::size_t end = line.find('\'', i + 1);
      word += line.substr(i + 1, end - i - 1);
      i = end == std::string::npos ? line.size() : end;
    } else if (c == '"') {
      inWord = true;
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
          ++i;
        word += line[i];
      }
    } else if (c == '\\' && i + 1 < line.size() && line[i + 1] == '\'') {
      inWord = true;
      word += line[++i];
    } else if (!inWord &&
               (c == '<' || c == '>' || (c == '2' && i + 1 < line.size() && line[i + 1] == '>'))) {
      finish();
      if (c == '2') ++i;
      if (c == '>' && i + 1 < line.size() && line[i + 1] == '>') {
        ++i;
        append = true;
      }
      target = c == '<' ? &in : c == '>' ? &out : &err;
    } else {
      inWord = true;
      word += c;
    }
  }
  finish();
  if (words.empty()) return -1;

  std::wstring program = zarn::Widen(words[0]);
  for (wchar_t& ch : program)
    if (ch == L'/') ch = L'\\';
  std::wstring commandLine = detail::QuoteArgument(program);
  for (std::size_t i = 1; i < words.size(); ++i)
    commandLine += L" " + detail::QuoteArgument(zarn::Widen(words[i]));

  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  HANDLE opened[3] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
  const std::string* names[3] = {&in, &out, &err};
  const DWORD standard[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE* slots[3] = {&start.hStdInput, &start.hStdOutput, &start.hStdError};
  for (int s = 0; s < 3; ++s) {
    if (names[s]->empty()) {
      *slots[s] = ::GetStdHandle(standard[s]);
      continue;
    }
    opened[s] = detail::OpenForChild(*names[s], s != 0, s == 1 && append);
    *slots[s] = opened[s];
  }
  PROCESS_INFORMATION process{};
  int status = -1;
  if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &start, &process)) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (::GetExitCodeProcess(process.hProcess, &code)) status = static_cast<int>(code);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
  }
  for (HANDLE h : opened)
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  return status;
}
#else
inline int RunCommand(const std::string& line) {
  const int raw = std::system(line.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}
#endif

}  // namespace zarn::test
