// An image lent to a document for one command, as zarn-settings opens one: the document is
// made once for the fuzzer's whole run and takes the image and its settings for each call.
// A document made afresh for every call zero-fills the 8 MiB of its own image buffer first,
// which made the targets twenty times slower than the commands they drive.
// SPDX-License-Identifier: MIT
#pragma once

#include "document/Document.h"
#include "image/ImageBuffer.h"
#include "settings/SettingsFile.h"

namespace zarn::fuzz {

class LentImage {
 public:
  LentImage(ImageBuffer& image, const SettingsFile& settings) : image_(image) {
    Doc().Adopt(std::move(image), settings);
  }
  ~LentImage() { image_ = Doc().Release(); }
  LentImage(const LentImage&) = delete;
  LentImage& operator=(const LentImage&) = delete;

  // The document that holds the image until this ends.
  static Document& Doc() {
    static Document* doc = [] {
      auto* d = new Document;
      d->KeepNoSavedCopy();
      return d;
    }();
    return *doc;
  }

 private:
  ImageBuffer& image_;
};

}  // namespace zarn::fuzz
