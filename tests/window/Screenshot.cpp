// Makes the README screenshot: the real main window with a demo image loaded, grabbed to a PNG.
//   zarn-window-shot [--find QUERY | --changes] OUT.png [IMAGE [PROGRAM_FOLDER]]
// Without an image a demo image and settings file are made in a temporary folder. With one, its
// settings file is looked up under PROGRAM_FOLDER (default: the folder of this program). With
// --find, the find box is opened and QUERY typed into it before the picture is taken. With
// --changes, the first list's choice and the first text field's text are changed, the list of
// changes is opened, and the picture shows the window and the list side by side.
// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "Builders.h"
#include "app/ChangesPanel.h"
#include "app/FindBox.h"
#include "app/Unit1.h"
#include "image/Fields.h"

namespace {

using namespace zarn::test;

constexpr std::uint32_t kDemoId = 0x5a41524e;

// A board with enough pages to wrap the tabs into two rows.
void MakeDemo(const QString& folder, QString& imagePath) {
  Bytes image = MakeImage(512 * 1024, 0x10000, kDemoId, 1024);
  SettingsBuilder s;
  s.Title("Demo board rev. B");
  const auto cpuName = s.Field(100, 17);
  const auto owner = s.Field(140, 33);
  const auto clock = s.Field(200, 4);
  const auto boot = s.Field(204, 4);
  const auto ratio = s.Field(208, 4);
  const auto first = s.Field(212, 4);
  const auto fan = s.Field(216, 4);
  const auto dev0 = s.Field(300, 16);
  const auto dev1 = s.Field(316, 16);
  const auto dev2 = s.Field(332, 16);
  auto put = [&](std::uint32_t at, const std::string& text) {
    for (std::size_t i = 0; i < 16; ++i)
      image[0x10000 + at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
  };
  put(100, "Fast CPU 3000");
  put(140, "Workshop & Lab");
  for (int i = 0; i < 17; ++i) image[0x10000 + 140 + 16 + i] = 0;
  put(300, "SATA disk");
  put(316, "USB stick");
  put(332, "Network");
  Put32(image, 0x10000 + 200, 2);
  Put32(image, 0x10000 + 204, 1);
  Put32(image, 0x10000 + 208, 3);
  Put32(image, 0x10000 + 212, 0);
  Put32(image, 0x10000 + 216, 1);
  FixChecksum(image, 0x10000);

  s.Page("&Main").Origin(16, 16);
  s.Label(0, 4, "CPU &name").Text(120, 0, cpuName);
  s.Shift(0, 30).Label(0, 4, "&Owner").Text(120, 0, owner);
  s.Shift(0, 30)
      .Label(0, 4, "CPU &clock")
      .FixedList(120, 0, clock, {"100 MHz", "133 MHz", "166 MHz", "200 MHz"});
  s.Shift(0, 30)
      .Label(0, 4, "Clock &ratio")
      .FixedList(120, 0, ratio,
                 {"x8", "x9", "x10", "x11", "x12", "x13", "x14", "x15", "x16", "x17", "x18"});
  s.Shift(0, 30)
      .Label(0, 4, "Fan && pump")
      .FixedList(120, 0, fan, {"Silent", "Normal", "Full speed"});
  s.Page("&Boot").Origin(16, 16);
  s.Label(0, 4, "&First boot device").NameList(140, 0, first, {dev0, dev1, dev2});
  s.Shift(0, 30).Label(0, 4, "Boot &mode").FixedList(140, 0, boot, {"Legacy", "UEFI", "Both"});
  s.Shift(0, 30).Label(0, 4, "Device 1 name").Text(140, 0, dev0);
  s.Shift(0, 30).Label(0, 4, "Device 2 name").Text(140, 0, dev1);
  s.Shift(0, 30).Label(0, 4, "Device 3 name").Text(140, 0, dev2);
  for (const char* name :
       {"Chipset", "Memory timing", "Integrated peripherals", "Power management", "PnP and PCI",
        "Health status", "Frequency and voltage", "Security", "Exit"})
    s.Page(name).Origin(16, 16).Label(0, 4, std::string("Settings of ") + name);

  QDir(folder).mkpath(QStringLiteral("Settings"));
  WriteFile((folder + QStringLiteral("/Settings/5a41524e.dat")).toStdString(), s.Build());
  imagePath = folder + QStringLiteral("/demo.bin");
  WriteFile(imagePath.toStdString(), image);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QString find;
  bool changes = false;
  if (argc >= 2 && QByteArray(argv[1]) == "--changes") {
    changes = true;
    argv[1] = argv[0];
    --argc;
    ++argv;
  } else if (argc >= 3 && QByteArray(argv[1]) == "--find") {
    find = QString::fromLocal8Bit(argv[2]);
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [--find QUERY | --changes] OUT.png [IMAGE [PROGRAM_FOLDER]]\n",
                 argv[0]);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir temp;
  QString imagePath, folder;
  if (argc >= 3) {
    imagePath = QString::fromLocal8Bit(argv[2]);
    folder = argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString();
  } else {
    folder = temp.path() + QLatin1Char('/');
    MakeDemo(temp.path(), imagePath);
  }

  // The window's recent files go to a scratch folder, not to the user's settings.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, temp.path());
  TForm1 form(folder);
  form.DialogSeam().showMessage = [](const QString& text, const QString& caption, QMessageBox::Icon,
                                     const QString&) {
    std::fprintf(stderr, "message: %s (%s)\n", qPrintable(text), qPrintable(caption));
  };
  // The edits of --changes are dropped when the picture is taken.
  form.DialogSeam().askToSave = [](const QString&, const QString&) { return QMessageBox::Discard; };
  form.show();
  form.LoadBios(imagePath);
  if (!find.isEmpty()) {
    // Typed as a person types it, key by key.
    form.activateWindow();
    form.Finder()->Open();
    for (QChar c : find) {
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(form.Finder()->Edit(), &key);
    }
  }
  if (changes) {
    // Two edits as a user makes them, each one step: the first list's next choice, and a word
    // added to the first text field.
    const zarn::PagePlan& plan = form.Plan();
    for (const zarn::PlannedControl& c : plan.controls) {
      if (c.kind == zarn::ControlKind::kFixedList && c.selection) {
        const std::uint32_t next = (*c.selection + 1) % static_cast<std::uint32_t>(c.items.size());
        form.ApplyImageEdit(QStringLiteral("Choice"), [&](zarn::ImageBuffer& image) {
          zarn::SetField(image, form.Settings().Data(), c.field, next);
        });
        break;
      }
    }
    for (const zarn::PlannedControl& c : plan.controls) {
      if (c.kind == zarn::ControlKind::kText && c.editable) {
        const std::string text = std::string(c.text.substr(0, 8)) + " 2";
        form.ApplyImageEdit(QStringLiteral("Text"), [&](zarn::ImageBuffer& image) {
          zarn::StoreText(image, form.Settings().Data(), c.field, text);
        });
        break;
      }
    }
    form.ShowChanges();
    form.Changes()->List()->setCurrentRow(0);
  }
  int status = 1;
  // ZARN_SHOT_DELAY_MS keeps the window up longer, for a look at it on a real display.
  const int delay = qEnvironmentVariableIsSet("ZARN_SHOT_DELAY_MS")
                        ? qEnvironmentVariableIntValue("ZARN_SHOT_DELAY_MS")
                        : 300;
  QTimer::singleShot(delay, [&] {
    QPixmap shot = form.grab();
    if (changes) {
      // The window and the list of changes beside it, as they stand on the desktop.
      const QPixmap panel = form.Changes()->grab();
      constexpr int kGap = 8;
      QPixmap both(shot.width() + kGap + panel.width(), std::max(shot.height(), panel.height()));
      both.fill(form.palette().color(QPalette::Window).darker(115));
      QPainter painter(&both);
      painter.drawPixmap(0, 0, shot);
      painter.drawPixmap(shot.width() + kGap, 0, panel);
      painter.end();
      shot = both;
    }
    status = shot.save(out) ? 0 : 1;
    std::printf("title: %s\n", qPrintable(form.windowTitle()));
    app.quit();
  });
  app.exec();
  return status;
}
