// Large boards for the window benchmarks, written into a temporary program folder, and the
// main window with one loaded.
// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "Builders.h"
#include "app/Unit1.h"

namespace zarn::bench {

using test::Bytes;
using test::SettingsBuilder;

inline constexpr std::uint32_t kBoardId = 0x0000b16b;
inline constexpr std::uint32_t kBlockAt = 0x1000;

// What a board shows, in screen texts, so that bare widgets can be given the same.
struct BoardControl {
  enum Kind { kLabel, kList, kText } kind;
  int left, top;
  QString caption;     // label
  QStringList items;   // list
  int selection = -1;  // list
  QString text;        // text field
  int maxLength = 0;   // text field
};
struct BoardPage {
  QString name, caption;
  std::vector<BoardControl> controls;
};

struct Board {
  Bytes settings;
  Bytes image;
  std::vector<BoardPage> pages;
  std::vector<std::uint32_t> offsets;  // of the records
};

inline void PutText(Bytes& image, std::uint32_t at, const std::string& text, std::uint32_t size) {
  for (std::uint32_t i = 0; i < size; ++i)
    image[kBlockAt + at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

// 40 pages with 2,000 controls: 1,000 lists of 8 items, 500 text fields, 500 labels.
inline Board MakeLargeBoard() {
  Board b;
  b.image = test::MakeImage(1024 * 1024, kBlockAt, kBoardId, 0x20000);
  SettingsBuilder s;
  s.Title("Large board");
  std::uint32_t at = 0x100;
  for (int p = 0; p < 40; ++p) {
    BoardPage page{QStringLiteral("Page_%1").arg(p), QStringLiteral("Page %1").arg(p), {}};
    s.Page(page.caption.toStdString());
    for (int c = 0; c < 50; ++c) {
      const int left = (c % 3) * 200, top = (c / 3) * 18;
      if (c % 4 < 2) {
        std::vector<std::string> texts;
        QStringList items;
        for (int i = 0; i < 8; ++i) {
          texts.push_back("Option " + std::to_string(p) + "." + std::to_string(c) + "." +
                          std::to_string(i));
          items << QString::fromStdString(texts.back());
        }
        const std::uint32_t ref = s.Field(at, 4);
        test::Put32(b.image, kBlockAt + at, static_cast<std::uint32_t>(c % 8));
        at += 4;
        s.FixedList(left, top, ref, texts);
        page.controls.push_back({BoardControl::kList, left, top, {}, items, c % 8, {}, 0});
      } else if (c % 4 == 2) {
        const std::string text = "Value " + std::to_string(p * 100 + c);
        const std::uint32_t ref = s.Field(at, 17);
        PutText(b.image, at, text, 17);
        at += 17;
        s.Text(left, top, ref);
        page.controls.push_back(
            {BoardControl::kText, left, top, {}, {}, -1, QString::fromStdString(text), 16});
      } else {
        const std::string caption =
            "Setting &" + std::to_string(c) + " of page " + std::to_string(p);
        s.Label(left, top, caption);
        page.controls.push_back(
            {BoardControl::kLabel, left, top, QString::fromStdString(caption), {}, -1, {}, 0});
      }
    }
    b.pages.push_back(std::move(page));
  }
  test::FixChecksum(b.image, kBlockAt);
  b.settings = s.Build();
  b.offsets = s.RecordOffsets();
  return b;
}

// 200 name lists of 32 names each and one text field. Every list shows the text field's name
// first (as boot-order lists all show the same devices), then 31 names of its own.
inline Board MakeNameListBoard() {
  Board b;
  b.image = test::MakeImage(1024 * 1024, kBlockAt, kBoardId, 0x30000);
  SettingsBuilder s;
  s.Title("Name lists");
  std::uint32_t at = 0x100;
  BoardPage page{QStringLiteral("Page_0"), QStringLiteral("Names"), {}};
  s.Page("Names");
  const std::uint32_t shared = s.Field(at, 16);
  PutText(b.image, at, "Shared drive", 16);
  at += 16;
  for (int l = 0; l < 200; ++l) {
    std::vector<std::uint32_t> refs{shared};
    QStringList items{QStringLiteral("Shared drive")};
    for (int n = 1; n < 32; ++n) {
      const std::string name = "Device " + std::to_string(l) + "/" + std::to_string(n);
      refs.push_back(s.Field(at, 16));
      PutText(b.image, at, name, 16);
      items << QString::fromStdString(name);
      at += 16;
    }
    const std::uint32_t sel = s.Field(at, 4);
    test::Put32(b.image, kBlockAt + at, static_cast<std::uint32_t>(l % 32));
    at += 4;
    s.NameList((l % 4) * 150, (l / 4) * 5, sel, refs);
    page.controls.push_back(
        {BoardControl::kList, (l % 4) * 150, (l / 4) * 5, {}, items, l % 32, {}, 0});
  }
  s.Text(0, 260, shared);
  test::FixChecksum(b.image, kBlockAt);
  b.settings = s.Build();
  b.offsets = s.RecordOffsets();
  b.pages.push_back(std::move(page));
  return b;
}

// pageCount page records and nothing else, with captions of differing widths, so that the
// tabs wrap into many rows.
inline Board MakeManyPagesBoard(int pageCount) {
  Board b;
  b.image = test::MakeImage(64 * 1024, kBlockAt, kBoardId, 0x100);
  SettingsBuilder s;
  s.Title("Many pages");
  for (int p = 0; p < pageCount; ++p) {
    const std::string caption =
        std::string(static_cast<std::size_t>(1 + p % 7), 'W') + " " + std::to_string(p);
    s.Page(caption);
    b.pages.push_back({QStringLiteral("Page_%1").arg(p), QString::fromStdString(caption), {}});
  }
  test::FixChecksum(b.image, kBlockAt);
  b.settings = s.Build();
  b.offsets = s.RecordOffsets();
  return b;
}

// One page of settings, a label and a list or a text field each, one row below the other.
inline Board MakeCrowdedBoard(int settings) {
  Board b;
  b.image = test::MakeImage(64 * 1024, kBlockAt, kBoardId, 0x100);
  PutText(b.image, 0x50, "Disk", 16);
  SettingsBuilder s;
  s.Title("Crowded page");
  const std::uint32_t choice = s.Field(0x40, 4), text = s.Field(0x50, 16);
  s.Page("Crowded");
  b.pages.push_back({QStringLiteral("Page_0"), QStringLiteral("Crowded"), {}});
  for (int i = 0; i < settings; ++i) {
    s.Label(0, i * 24, "Setting " + std::to_string(i));
    if (i % 2 == 0)
      s.FixedList(200, i * 24, choice, {"Off", "On"});
    else
      s.Text(200, i * 24, text);
  }
  test::FixChecksum(b.image, kBlockAt);
  b.settings = s.Build();
  b.offsets = s.RecordOffsets();
  return b;
}

// Writes the board's settings file under folder/Settings and its image as folder/board.bin.
inline QString WriteBoard(const QString& folder, const Board& b) {
  QDir(folder).mkpath(QStringLiteral("Settings"));
  test::WriteFile(
      (folder + QStringLiteral("/Settings/%1.dat").arg(kBoardId, 8, 16, QLatin1Char('0')))
          .toStdString(),
      b.settings);
  const QString image = folder + QStringLiteral("/board.bin");
  test::WriteFile(image.toStdString(), b.image);
  return image;
}

// The main window on a temporary program folder that holds the board, shown, with the board's
// image loaded and what the load posted delivered. The window's recent files go to the board's
// folder, not to the user's settings.
struct LoadedBoard {
  QTemporaryDir dir;
  Board board;
  QString image;
  std::unique_ptr<TForm1> form;
  explicit LoadedBoard(Board b = MakeLargeBoard()) : board(std::move(b)) {
    image = WriteBoard(dir.path(), board);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    form = std::make_unique<TForm1>(dir.path() + QLatin1Char('/'));
    form->show();
    form->LoadBios(image);
    QCoreApplication::processEvents();
  }
};

}  // namespace zarn::bench
