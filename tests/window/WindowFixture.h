// A temporary program folder with a Settings folder, image files in it, and a main window whose
// dialogs and message boxes are answered by a script instead of a user; typing any text, and
// acting on a real modal window once it is up.
// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "Builders.h"
#include "app/Unit1.h"

namespace zarn::test {

inline constexpr std::uint32_t kBlockId = 0x00c0ffee;
inline constexpr std::uint32_t kBlockAt = 0x2000;

// One page with one text field of 9 bytes at 0x100.
inline Bytes TextBoard() {
  SettingsBuilder s;
  s.Page("Main").Text(8, 8, s.Field(0x100, 9));
  return s.Build();
}

// The first page's text field.
inline QLineEdit* FirstTextField(TForm1& w) {
  return w.PageControl->widget(0)->findChild<QLineEdit*>();
}

// Replaces the first page's text field's text by typing, and leaves the field as a click
// elsewhere would.
inline void TypeIntoFirstField(TForm1& w, const QString& text) {
  QLineEdit* edit = FirstTextField(w);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
  w.EditExit(edit);
}
inline constexpr std::size_t kImageSize = 0x10000;
inline constexpr std::uint32_t kBlockLength = 0x400;

struct DialogAnswer {
  bool confirm = true;
  QString file;
};

// What a dialog looked like when the window ran it.
struct DialogSeen {
  QString name;
  QFileDialog::AcceptMode mode;
  QStringList filters;
  QString defaultSuffix;
  QStringList preselected;
  QString folder;  // where it opened
};

struct MessageSeen {
  QString text;
  QString caption;
  QMessageBox::Icon icon;
  QString details;  // the informative text
};

struct QuestionSeen {
  QString text;
  QString caption;
};

class WindowFixture {
 public:
  // The window's own settings (the recent files) go to a folder of the fixture's, never to the
  // user's, and so do the person's and the system's settings folders: only the fixture's files
  // are found.
  WindowFixture() {
    QDir(dir_.path()).mkpath(QStringLiteral("Settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
#ifdef _WIN32
    qputenv("APPDATA", QDir::toNativeSeparators(xdg_.path() + QStringLiteral("/home")).toUtf8());
#else
    qputenv("XDG_DATA_HOME", QFile::encodeName(xdg_.path() + QStringLiteral("/home")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(xdg_.path() + QStringLiteral("/system")));
#endif
  }

  QString Folder() const { return dir_.path() + QLatin1Char('/'); }
  QString Path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

  void PutSettings(std::uint32_t blockId, const Bytes& bytes) {
    WriteFile(SettingsPath(blockId).toStdString(), bytes);
  }
  QString SettingsPath(std::uint32_t blockId) const {
    return Path(QStringLiteral("Settings/%1.dat").arg(blockId, 8, 16, QLatin1Char('0')));
  }
  QString PutImage(const QString& name, const Bytes& bytes) {
    WriteFile(Path(name).toStdString(), bytes);
    return Path(name);
  }
  Bytes Read(const QString& path) const { return ReadFile(path.toStdString()); }
  // The person's own settings folder and the one system folder, as the window sees them
  // (with the platform's separators: QDir::toNativeSeparators). Windows looks in no system
  // folder: a file there is never read.
  QString OwnSettingsFolder() const {
#ifdef _WIN32
    return xdg_.path() + QStringLiteral("/home/Zarn Setup/Settings");
#else
    return xdg_.path() + QStringLiteral("/home/zarn-setup/Settings");
#endif
  }
  QString SystemSettingsFolder() const {
    return xdg_.path() + QStringLiteral("/system/zarn-setup/Settings");
  }
#ifdef _WIN32
  static constexpr bool kSystemFolders = false;
#else
  static constexpr bool kSystemFolders = true;
#endif

  // The main window, shown and active, its dialogs and messages going through the script.
  TForm1& Window() {
    if (!form_) {
      form_ = std::make_unique<TForm1>(Folder());
      form_->DialogSeam().runDialog = [this](QFileDialog& dialog, QString& file) {
        dialogs.push_back({dialog.objectName(), dialog.acceptMode(), dialog.nameFilters(),
                           dialog.defaultSuffix(), dialog.selectedFiles(),
                           dialog.directory().absolutePath()});
        if (answers.empty()) return false;
        DialogAnswer a = answers.front();
        answers.pop_front();
        file = a.file;
        return a.confirm;
      };
      form_->DialogSeam().showMessage = [this](const QString& text, const QString& caption,
                                               QMessageBox::Icon icon, const QString& details) {
        messages.push_back({text, caption, icon, details});
      };
      form_->DialogSeam().askToSave = [this](const QString& text, const QString& caption) {
        questions.push_back({text, caption});
        if (saveAnswers.empty()) return QMessageBox::Cancel;
        const QMessageBox::StandardButton a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
      };
      form_->DialogSeam().askToOverwrite = [this](const QString& text, const QString& caption) {
        overwriteQuestions.push_back({text, caption});
        if (overwriteAnswers.empty()) return false;
        const bool a = overwriteAnswers.front();
        overwriteAnswers.pop_front();
        return a;
      };
      form_->DialogSeam().askToDropEdits = [this](const QString& text, const QString& caption,
                                                  const QString&) {
        dropQuestions.push_back({text, caption});
        if (dropAnswers.empty()) return false;
        const bool a = dropAnswers.front();
        dropAnswers.pop_front();
        return a;
      };
      form_->show();
      form_->activateWindow();
      if (!QTest::qWaitForWindowActive(form_.get())) qWarning("the window did not become active");
    }
    return *form_;
  }
  void CloseWindow() { form_.reset(); }
  // A second main window on the same program folder and settings, as a second run would open.
  std::unique_ptr<TForm1> SecondWindow() const { return std::make_unique<TForm1>(Folder()); }

  std::deque<DialogAnswer> answers;
  std::vector<DialogSeen> dialogs;
  std::vector<MessageSeen> messages;
  // Answers to "save the changes?", Cancel when none is left.
  std::deque<QMessageBox::StandardButton> saveAnswers;
  std::vector<QuestionSeen> questions;
  // Answers to "overwrite the file another program changed?", Cancel when none is left.
  std::deque<bool> overwriteAnswers;
  std::vector<QuestionSeen> overwriteQuestions;
  // Answers to "drop the edits for the new image?", keep them when none is left.
  std::deque<bool> dropAnswers;
  std::vector<QuestionSeen> dropQuestions;

 private:
  QTemporaryDir dir_;
  QTemporaryDir config_;  // apart, so that the dialogs' folder holds only the test's files
  QTemporaryDir xdg_;     // the same
  std::unique_ptr<TForm1> form_;
};

// Runs act on the next modal window once it is up: exec() blocks the test until the window
// closes. A window still open 10 s after act is closed, so that a fault fails the test rather
// than hanging it.
inline void OnNextModal(std::function<void(QWidget*)> act) {
  auto* poll = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(poll, &QTimer::timeout, [poll, act, started] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) {
      if (started->elapsed() > 10000) poll->deleteLater();
      return;
    }
    poll->stop();
    poll->deleteLater();
    QPointer<QWidget> guard(modal);
    act(modal);
    QTimer::singleShot(10000, [guard] {
      if (guard && guard->isVisible()) {
        qWarning("a modal window was left open");
        guard->close();
      }
    });
  });
  poll->start(10);
}

// Types any text, one key event per character, as a keyboard with those keys would.
inline void Type(QWidget* widget, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
    const QString key = text.mid(i, n);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
    i += n - 1;
  }
}

// An image of kImageSize bytes with a good setup block for blockId at kBlockAt; bytes puts
// values into the block (offsets from the block's first byte) before the checksum is set.
inline Bytes BlockImage(std::uint32_t blockId = kBlockId,
                        const std::vector<std::pair<std::uint32_t, Bytes>>& bytes = {}) {
  Bytes image = MakeImage(kImageSize, kBlockAt, blockId, kBlockLength);
  for (const auto& [at, b] : bytes)
    for (std::size_t i = 0; i < b.size(); ++i) image[kBlockAt + at + i] = b[i];
  FixChecksum(image, kBlockAt);
  return image;
}
inline Bytes Number(std::uint32_t v) {
  Bytes b;
  Append32(b, v);
  return b;
}
inline Bytes TextBytes(const std::string& text, std::size_t size) {
  Bytes b(size, 0);
  for (std::size_t i = 0; i < text.size() && i < size; ++i)
    b[i] = static_cast<std::uint8_t>(text[i]);
  return b;
}

}  // namespace zarn::test
