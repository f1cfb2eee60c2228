// Completion of zarn-settings command lines for the shells (bash, zsh, fish, PowerShell): the
// hidden "zarn-settings complete INDEX WORD..." answers with what may follow at the cursor,
// reading setting names and choices from the image already on the line, and commands and
// options from zarn-settings' tables.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zarn::cli {

struct Completion {
  // kWords: the words below; kFiles: files ending in one of extensions (any file when there are
  // none) and folders; kFolders: folders only. Files are listed by the shell, not here.
  enum Kind { kWords, kFiles, kFolders } kind = kWords;
  std::vector<std::string> extensions;  // without the dot, lower case
  std::vector<std::string> words;       // whole words that start with the word at the cursor
};

// words: the line's words as the command gets them (quotes removed), words[0] the program;
// index: the word at the cursor (words.size() for a new word), cut at the cursor.
// An image named on the line is read, with the line's --settings; nothing is reported.
Completion Complete(const std::vector<std::string>& words, std::size_t index);

// "zarn-settings complete INDEX WORD...": raw is the command line after the program's name.
// Writes the kind ("words", "files EXT...", "folders") on the first line, then one word a line.
int CompleteCommand(const std::vector<std::string>& raw);

}  // namespace zarn::cli
