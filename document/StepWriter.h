// A step of the document as the writer of settings given by their shown values (SetShownValue,
// profiles): each write goes through the step, and so through the document's write rule.
// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "document/Document.h"
#include "settings/SettingValue.h"

namespace zarn {

class StepWriter : public SettingWriter {
 public:
  explicit StepWriter(Document::Step& step) : step_(step) {}
  std::optional<std::string> Choose(std::size_t control, std::uint32_t index) override {
    return Why(step_.Choose(control, index));
  }
  std::optional<std::string> Type(std::size_t control, std::string_view utf8) override {
    return Why(step_.Type(control, utf8));
  }
  void Keep(std::size_t control) override { step_.Keep(control); }

 private:
  static std::optional<std::string> Why(Outcome done) {
    return done ? std::nullopt : std::optional<std::string>(std::move(done.why));
  }
  Document::Step& step_;
};

}  // namespace zarn
