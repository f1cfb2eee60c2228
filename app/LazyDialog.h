// A file dialog made the first time it is wanted. Making one reads the current folder and the
// MIME database, which a window that has just started has no use for; once made, the dialog
// stays, and with it the name last chosen in it.
// SPDX-License-Identifier: MIT
#pragma once

#include <QFileDialog>
#include <functional>
#include <utility>

namespace zarn {

class LazyFileDialog {
 public:
  LazyFileDialog() = default;
  LazyFileDialog(const LazyFileDialog&) = delete;
  LazyFileDialog& operator=(const LazyFileDialog&) = delete;

  // How the dialog is made; set once, before the first use.
  void SetMaker(std::function<QFileDialog*()> make) { make_ = std::move(make); }

  QFileDialog* get() {
    if (dialog_ == nullptr && make_) dialog_ = make_();
    return dialog_;
  }
  QFileDialog* operator->() { return get(); }
  QFileDialog& operator*() { return *get(); }
  bool Made() const { return dialog_ != nullptr; }

 private:
  std::function<QFileDialog*()> make_;
  QFileDialog* dialog_ = nullptr;  // owned by its parent window
};

}  // namespace zarn
