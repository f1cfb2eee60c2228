// A description file on disk with learned settings added to it: read, edited as a person
// would edit it (see AddLearnedSettings), and written back in one atomic save, but only while
// it still holds the text it was read with. The command line's learn --into and the window's
// learning both write through here.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "description/Learn.h"
#include "image/FileStatus.h"

namespace zarn::tool {

struct DescriptionText {
  std::string text;
  FileStatus status;  // why it could not be read, when it could not
};

// Reads a description file, of at most the size a description may have.
DescriptionText ReadDescriptionFile(const std::string& path);

enum class DescriptionWrite {
  kWritten,           // the settings are in the file
  kRefused,           // edit.errors says why; the file was not touched
  kChangedMeanwhile,  // the file no longer holds the text it was read with; not touched
  kFileError,         // status says why it could not be written; the file is as it was
};

struct DescriptionFileResult {
  DescriptionWrite outcome = DescriptionWrite::kRefused;
  LearnedEdit edit;  // the new text and what was added, or every reason for a refusal
  FileStatus status;
  bool ok() const { return outcome == DescriptionWrite::kWritten; }
};

// Adds the settings to the description file at path, whose text was read as asRead (the
// places learning went by came from it). All or nothing, in one write: the file is replaced only
// when every setting can be added and, checked under the save's lock, the file still holds
// asRead byte for byte, so that an editor's save meanwhile is never written over.
DescriptionFileResult AddToDescriptionFile(const std::string& path, std::string_view asRead,
                                           const std::vector<LearnedAddition>& additions,
                                           std::uint32_t blockLength);

}  // namespace zarn::tool
