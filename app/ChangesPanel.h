// The list of changes (Edit > Changes...): every setting whose shown value differs between the
// file as loaded or last saved and the image in memory, and a line for other bytes that differ.
// It keeps up with every edit, undo and redo. Enter or a double click shows a change's control;
// Revert and Revert All put settings back as one undo step each. Compared with the settings'
// defaults instead, it lists what differs from them, and the two reset to them.
//
// It is a tool window of its own beside the main window rather than a box over the pages: the
// main window's client area is a fixed 620 x 320 filled by the pages, and the control a change
// shows must stay in sight next to the list.
// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace zarn {

class Document;
class PageView;
class Shell;

// Where the panel goes beside a window's frame on a screen's free room, as its left edge and
// width: on the right or else the left with room for its full width; else on the side with
// more room, narrowed to that room down to minWidth, so that the window stays in sight beside
// it; else at that side's edge of the room, over as little of the window as it can. An empty
// room (no screen known) puts it on the right at full width.
struct PanelSpot {
  int x = 0;
  int width = 0;
};
PanelSpot PlacePanel(const QRect& frame, const QRect& room, int width, int minWidth, int gap);

// A list of settings, as the list of changes and Compare With show them: a row a line
// "Page / Label: ...", keeping its control's record and its index in the plan (a row of other
// bytes keeps neither).
inline constexpr int kSettingRecordRole = Qt::UserRole;
inline constexpr int kSettingControlRole = Qt::UserRole + 1;
// Where the list of changes and Compare With stand: beside the main window, kPanelWidth wide
// where there is room, never narrower than kMinPanelWidth (narrower, their lines are cut too
// short to read), kGapToWindow pixels from its frame.
inline constexpr int kPanelWidth = 380;
inline constexpr int kMinPanelWidth = 240;
inline constexpr int kGapToWindow = 8;
// Every row's text, in order.
QStringList SettingRowLines(const QListWidget& list);
// The plan's indexes of the selected rows that are settings, and the shown name of the last.
std::vector<std::size_t> SelectedSettings(const QListWidget& list, QString& lastName);
// Shows row's setting on its page with the focus on it; nothing for a row of other bytes.
void ShowSettingRow(Shell& shell, const QListWidget& list, int row);

class ChangesPanel : public QWidget {
 public:
  // A tool window of shell's main window over doc, whose settings it shows on view's pages.
  ChangesPanel(Document& doc, PageView& view, Shell& shell);

  // Shows the panel beside the window, up to date, with the keyboard in the list.
  void Open();
  // Reads the changes again; the selected changes stay selected.
  void Refresh();
  // Shows the page of the change in row, gives its control the focus and marks it.
  void ShowChange(int row);
  // Puts the selected settings back, or all of them.
  void RevertSelected();
  void RevertAll();

  // What the image is compared with: the file as loaded or last saved, or the settings'
  // defaults (then Revert and Revert All reset to them).
  enum class Against { kSaved, kDefaults };
  void CompareWith(Against against);
  Against ComparedWith() const { return against_; }
  QComboBox* CompareBox() const { return compare_; }

  QListWidget* List() const { return list_; }
  QPushButton* RevertButton() const { return revert_; }
  QPushButton* RevertAllButton() const { return revertAll_; }
  // What the list shows, in order.
  QStringList Lines() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Place();
  // Moves the panel shown back onto its screen where it reaches past an end of it.
  void KeepOnScreen();
  void UpdateButtons();
  // Puts the settings of these controls (indexes into the plan) back as loaded or last saved,
  // as one undo step.
  void Revert(const std::vector<std::size_t>& controls, const QString& actionText);
  // The same against the defaults: writes each setting's default as one step.
  void ResetToDefaults(const std::vector<std::size_t>& controls, const QString& actionText);

  Document& doc_;
  PageView& view_;
  Shell& shell_;
  QWidget& window_;
  // The width the panel opens with where there is room (the person's, once they resized it),
  // and the width the last placing gave it.
  int wantedWidth_;
  int placedWidth_ = 0;
  Against against_ = Against::kSaved;
  QComboBox* compare_;
  QLabel* summary_;
  QListWidget* list_;
  QPushButton* revert_;
  QPushButton* revertAll_;
};

}  // namespace zarn
