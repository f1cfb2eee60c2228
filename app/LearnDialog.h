// Tools ▸ Learn from Images… of the preview: a base image and changed images of one board
// compared as `zarn-settings learn` compares them, each run of setup block bytes that differs
// listed with what it most likely is, and a new one added to the description the preview shows,
// as `learn --into` adds it. Three steps from two images to a new control: the base image, the
// changed images, then the new setting's page, label and choices. The window is reached through
// the hooks alone: its file dialogs and messages, and what it does once the description holds
// the new setting (build it again and show the control).
// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "description/Learn.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace zarn {

class Document;

class LearnDialog : public QDialog {
 public:
  struct Hooks {
    // Shows a file dialog modally: whether the person chose, with the (first) file chosen.
    std::function<bool(QFileDialog& dialog, QString& fileName)> runDialog;
    std::function<void(const QString& text, const QString& caption, QMessageBox::Icon icon,
                       const QString& details)>
        showMessage;
    // The description now holds new settings at these block offsets: the pages are to show them.
    std::function<void(const std::vector<std::uint32_t>& blockOffsets)> added;
    // The page shown, offered first for a new setting.
    std::function<int()> currentPage;
  };

  // description: the file the preview shows, which Add to Description writes; doc: what the
  // window shows of it, for the pages offered and the names of what is described already.
  LearnDialog(QWidget* parent, const Document& doc, QString description, Hooks hooks);
  ~LearnDialog() override;

  // Asks for the base image and then the changed images, and shows what differs; nothing is
  // shown when the person cancels.
  void Start();
  // Compares the images and lists what differs. False, with the message shown, when they
  // cannot be compared (unreadable, no setup block, another board or firmware).
  bool Compare(const QString& base, const QStringList& changed);

  // The list: a row per run, its columns the offset, the values, the kind and the setting.
  QTreeWidget* Runs() const { return runs_; }
  QStringList Lines() const;
  // What differs in each image, above the list.
  QString Summary() const;
  QPushButton* AddButton() const { return add_; }
  QPushButton* SeriesButton() const { return series_; }

  // Asks the page, label and (for a list) choices of the selected new run and adds it.
  void AddSelected();
  // Asks the page and the labels' pattern, and adds the series: one setting per changed image.
  void AddSeries();

  // Whether the images may make a series: several changed images, each compared with the base
  // alone (as learn --series compares them); and why some image shows no one new setting, a
  // line each. Whether each setting can be added is the description's to say, for all at once.
  bool Series() const;
  QStringList SeriesProblems() const;

 private:
  struct Images;
  void ChooseImages();
  void Fill();
  void UpdateButtons();
  const tool::LearnedSetting* Selected() const;
  bool Addable(const tool::LearnedSetting& s) const;
  // The choices a number's list gets unless told: each index as the image that holds it.
  QStringList ChoicesOf(const tool::LearnedSetting& s) const;
  QStringList PageNames() const;
  // The description as it is on disk; false with the reason shown.
  bool ReadDescription(std::string& text);
  // Writes the description read as original with the settings added, all or none, if it still
  // holds original; false with every reason shown.
  bool Write(const std::string& original, const std::vector<tool::LearnedAddition>& additions);

  const Document& doc_;
  QString description_;
  Hooks hooks_;
  // Children of the window while this dialog is not shown (the first time), else of this one:
  // a dialog goes over its parent.
  QPointer<QFileDialog> baseDialog_;
  QPointer<QFileDialog> changedDialog_;
  std::unique_ptr<Images> images_;
  std::vector<tool::LearnedSetting> settings_;
  std::size_t more_ = 0;  // settings that differ beyond those listed
  QLabel* summary_;
  QTreeWidget* runs_;
  QPushButton* add_;
  QPushButton* series_;
};

}  // namespace zarn
