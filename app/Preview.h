// The live preview of a settings description (zarn-setup --preview DESC.toml [IMAGE]): the
// description compiled in memory and shown in the main window on IMAGE, or on the image its
// [image] table makes, and built again each time the file is saved, on the same page and with
// the focus where it was. Only the pages the save changed are built anew: the others keep their
// widgets, showing the new values (see BuildPageControls). A bar above the pages lists the
// description's mistakes and the warnings of the check as FILE:LINE:COLUMN: lines; a click on one
// shows its control framed. The preview writes nothing of itself: not the Settings folder, not
// the image (the image in memory has no file behind it; Save BIOS As writes it where the person
// names), and the description only when Tools ▸ Learn from Images… is told to add a setting to
// it. The description is an input of the window's document, so no other writer of the window
// replaces it. A new image the description makes takes the window's edits along when its
// setup block is the same; otherwise the person is asked before they are dropped.
// SPDX-License-Identifier: MIT
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/Shell.h"
#include "image/ByteView.h"

class QAction;
class QListWidget;
class QListWidgetItem;
class QToolBar;

namespace zarn {

class LearnDialog;
class Document;
class PageView;

// What the preview asks of the window it shows in, besides what every part asks.
class PreviewHost : public Shell {
 public:
  // Shows settings data made in memory instead of a file of the Settings folder: on image when
  // it is given, whose bytes become the image in memory with no file behind it, else on the
  // image in memory as it is, edits kept. On a new image, kKeepEdits makes the history's steps
  // again onto it (Document::AdoptKeepingSteps), kDropEdits starts the history afresh. The title
  // names the settings' title and titleNote. kRefused, with the reason in problem and the pages
  // as they were, when image holds no setup block or the data is refused; kEditsNotKept, with
  // the reason and everything as it was, when the edits cannot be kept on image.
  enum class OnNewImage { kKeepEdits, kDropEdits };
  enum class Shown { kShown, kRefused, kEditsNotKept };
  virtual Shown ShowSettingsData(std::vector<std::uint8_t> settings, const ByteView* image,
                                 const QString& titleNote, QString& problem,
                                 OnNewImage edits = OnNewImage::kDropEdits) = 0;
  // Asks whether to drop the edits made in the window for an image they cannot be kept on:
  // false when nothing answers.
  virtual bool AskToDropEdits(const QString& text, const QString& caption) = 0;
  // Nothing but the preview is shown from now on: no other image is loaded, opened or dropped.
  virtual void ShowOnlyPreview() = 0;

 protected:
  ~PreviewHost() = default;
};

class Preview : public QObject {
 public:
  // Watches description; image may be empty (the description's [image] table makes one). The
  // bar goes into the host's window, above view's pages; description is an input of doc.
  Preview(Document& doc, PageView& view, PreviewHost& host, const QString& description,
          const QString& image);

  // Reads the description as it is on disk and shows what it makes; a description with mistakes
  // keeps the pages shown last. Runs at start and after every change of the file.
  void Rebuild();

  // The bar and what it lists, in order.
  QListWidget* Bar() const { return list_; }
  QStringList BarLines() const;
  // Tools ▸ Learn from Images…, and its dialog once opened (app/LearnDialog.h).
  QAction* LearnAction() const { return learn_; }
  LearnDialog* Learner() const { return learner_; }
  // How many times pages were built from the description: for tests and benchmarks.
  int Builds() const { return builds_; }
  // A change of the file is taken this long after the last one, so that an editor's save in
  // several writes is read once it is whole.
  static constexpr int kSettleMilliseconds = 10;
  // The bar shows this many lines; more scroll.
  static constexpr int kBarRows = 4;
  // It lists at most this many findings, then how many more there are: more than a person reads
  // in a bar, and each one laid out costs time on every save.
  static constexpr std::size_t kMaxBarLines = 100;

 private:
  struct Line {
    QString text;
    std::optional<std::uint32_t> record;  // the record of the control it is about
  };
  void Watch();
  void Changed();
  void Show(const std::vector<Line>& lines);
  void Chosen(QListWidgetItem* item);
  void OpenLearner();
  // The description holds new settings at these block offsets: built, the first is shown framed.
  void ShowLearned(const std::vector<std::uint32_t>& blockOffsets);
  // The image the pages are to stand on: with replace, next holds the bytes of a new one;
  // without, the image in memory stays. False, with the problem in lines, when there is none.
  bool ImageFor(const std::string& text, std::vector<Line>& lines, std::vector<std::uint8_t>& next,
                bool& replace);

  Document& doc_;
  PageView& view_;
  PreviewHost& host_;
  QString path_, imagePath_, shownName_;
  QFileSystemWatcher watcher_;
  QTimer settle_;
  QByteArray lastText_;
  bool shown_ = false;               // whether pages of the description are shown
  std::vector<std::uint8_t> image_;  // the image file's bytes, or the last image [image] made
  bool imageLoaded_ = false;         // whether image_ is what the window shows
  bool asking_ = false;              // whether the person is being asked about the edits
  bool changedWhileAsking_ = false;  // the file changed while asking_
  QToolBar* bar_;
  QListWidget* list_;
  int builds_ = 0;
  QAction* learn_;
  LearnDialog* learner_ = nullptr;
};

}  // namespace zarn
