// SPDX-License-Identifier: MIT
#include "description/DescriptionFile.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "image/FileIo.h"
#include "image/Limits.h"

namespace zarn::tool {

DescriptionText ReadDescriptionFile(const std::string& path) {
  FileBytes file = ReadRegularFile(path, kMaxDescriptionFile);
  DescriptionText read;
  read.status = file.status;
  if (file.status) read.text.assign(file.bytes.begin(), file.bytes.end());
  return read;
}

DescriptionFileResult AddToDescriptionFile(const std::string& path, std::string_view asRead,
                                           const std::vector<LearnedAddition>& additions,
                                           std::uint32_t blockLength) {
  DescriptionFileResult result;
  result.edit = AddLearnedSettings(asRead, additions, blockLength);
  if (!result.edit.ok()) return result;
  SaveGuard guard;
  guard.mayReplace = [&] {
    const FileBytes now = ReadRegularFile(path, kMaxDescriptionFile);
    return now.status &&
           std::equal(now.bytes.begin(), now.bytes.end(), asRead.begin(), asRead.end(),
                      [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
  };
  const auto& text = result.edit.text;
  result.status = WriteFileAtomically(
      path, {std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())}, guard);
  result.outcome = result.status ? DescriptionWrite::kWritten
                   : result.status.kind == FileStatus::kChangedMeanwhile
                       ? DescriptionWrite::kChangedMeanwhile
                       : DescriptionWrite::kFileError;
  return result;
}

}  // namespace zarn::tool
