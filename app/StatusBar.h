// The line under the pages: the file that "Save BIOS" writes, whether the image in memory
// differs from it, and a short note about the last thing done.
// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <QString>
#include <QStringList>

namespace zarn {

// A label that shortens a long text in the middle instead of widening the window.
class ElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  void SetFullText(const QString& text);
  const QString& FullText() const { return full_; }
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Elide();
  QString full_;
};

class ImageStatus {
 public:
  // How long a note stays before the target shows again.
  static constexpr int kNoteMilliseconds = 8000;

  explicit ImageStatus(QStatusBar& bar);
  ~ImageStatus();
  ImageStatus(const ImageStatus&) = delete;
  ImageStatus& operator=(const ImageStatus&) = delete;

  // The target of "Save BIOS" (empty: no image yet), whether a file is there, and whether the
  // image in memory differs from what was last loaded or saved.
  void ShowTarget(const QString& path, bool exists, bool modified);
  // A note that replaces the target for a while. One too long for the bar ends in "…" and is
  // whole in the bar's tooltip; details, when given, follow it there.
  void Note(const QString& text, const QString& details = QString());
  // The help of the control with the focus, shown until the focus leaves it or a note takes its
  // place; empty when the focus is on no control with help.
  void ShowHelp(const QString& help);
  // The help shown now.
  QString HelpText() const { return helpShown_ ? bar_.currentMessage() : QString(); }

  QString TargetText() const { return target_->FullText(); }
  bool ModifiedShown() const { return !modified_->text().isEmpty(); }
  // The note shown now, whole.
  QString NoteText() const {
    return bar_.currentMessage().isEmpty() || helpShown_ ? QString() : note_;
  }
  // The bar's tooltip while the note shows: the whole note when cut, and its details.
  QString NoteToolTip() const {
    return bar_.currentMessage().isEmpty() || helpShown_ ? QString() : bar_.toolTip();
  }

 private:
  QStatusBar& bar_;
  ElidedLabel* target_;
  QLabel* modified_;
  QString note_;
  QMetaObject::Connection noteGone_;
  bool helpShown_ = false;
};

// The status texts, one place for each wording.
QString NewFileText(const QString& path);
QString SavedText(const QString& path);
QString RefusedCharacterText(char32_t c);
// A text field is full: "Main / Owner name holds at most 15 characters" (with no name, "This
// field ...").
QString FullFieldText(const QString& settingName, int maxLength);
// After a load: "2 settings hold a value with no choice or a text without its NUL", and the
// details, one "Page / Label: #7 (no choice)" line each (the first kMaxListedWrong of them).
inline constexpr int kMaxListedWrong = 20;
QString WrongValuesText(int count);
QString WrongValuesDetails(const QStringList& lines);

}  // namespace zarn
