// A bare Qt Widgets window of the editor's shape with the demo's pages: a menu bar with the
// editor's menus, tab pages of labels, drop-down lists and line edits, a status bar. It shows
// itself first and then, from the event loop, makes its pages and takes the title given, as the
// editor does with an image named on its command line. The start-up benchmark measures both.
//
//   bare-window TITLE
// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

namespace {

struct Control {
  const char* label;
  QStringList items;  // empty: a line edit
  const char* text;
};
struct Page {
  const char* caption;
  std::vector<Control> controls;
};

// The demo's pages (samples/demo.toml).
const std::vector<Page>& DemoPages() {
  static const std::vector<Page> pages = {
      {"Main",
       {{"&Owner name", {}, "Workshop bench 3"},
        {"Asset tag", {}, "DB1-0042"},
        {"Quiet boot", {"Off", "On"}, nullptr},
        {"Boot delay", {"None", "1 second", "2 seconds", "5 seconds", "10 seconds"}, nullptr}}},
      {"Boot",
       {{"Boot mode", {"Legacy", "UEFI", "UEFI, then legacy"}, nullptr},
        {"Device 1 name", {}, "SATA disk"},
        {"Device 2 name", {}, "USB stick"},
        {"Device 3 name", {}, "Network"},
        {"Device 4 name", {}, ""},
        {"First boot device", {"SATA disk", "USB stick", "Network"}, nullptr},
        {"Second boot device", {"SATA disk", "USB stick", "Network"}, nullptr}}},
      {"Power && fans",
       {{"Fan mode", {"Silent", "Standard", "Full speed"}, nullptr},
        {"Warn at CPU temperature", {"70 \u00B0C", "80 \u00B0C", "90 \u00B0C"}, nullptr},
        {"After power loss", {"Stay off", "Power on", "Last state"}, nullptr},
        {"Wake on LAN", {"Disabled", "Enabled"}, nullptr}}},
  };
  return pages;
}

void BuildPages(QTabWidget& tabs) {
  for (const Page& p : DemoPages()) {
    auto* page = new QWidget();
    tabs.addTab(page, QString::fromUtf8(p.caption));
    int top = 20;
    for (const Control& c : p.controls) {
      auto* label = new QLabel(QString::fromUtf8(c.label), page);
      label->move(24, top + 4);
      label->resize(label->sizeHint());
      if (c.items.isEmpty()) {
        auto* edit = new QLineEdit(QString::fromUtf8(c.text), page);
        edit->setGeometry(204, top, 250, edit->sizeHint().height());
      } else {
        auto* list = new QComboBox(page);
        list->addItems(c.items);
        list->setCurrentIndex(0);
        list->setGeometry(204, top, 145, list->sizeHint().height());
      }
      top += 32;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString title = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Bare");
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare window"));
  QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
  for (const char* item :
       {"Load BIOS", "Save BIOS", "Save BIOS As", "Export Settings…", "Apply Settings…", "Quit"})
    file->addAction(QString::fromUtf8(item));
  QMenu* edit = window.menuBar()->addMenu(QStringLiteral("&Edit"));
  for (const char* item : {"Undo", "Redo", "Find…", "Changes…"})
    edit->addAction(QString::fromUtf8(item));
  QMenu* eeprom = window.menuBar()->addMenu(QStringLiteral("EE&Prom"));
  eeprom->addAction(QStringLiteral("Inject EEProm"));
  eeprom->addAction(QStringLiteral("Extract EEprom"));
  QMenu* help = window.menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("Keyboard Shortcuts"));
  help->addAction(QStringLiteral("About"));
  auto* tabs = new QTabWidget(&window);
  tabs->setFixedSize(620, 320);
  window.setCentralWidget(tabs);
  window.statusBar()->showMessage(QStringLiteral(" "));
  window.show();
  QTimer::singleShot(0, &window, [&] {
    BuildPages(*tabs);
    window.setWindowTitle(title);
  });
  return QApplication::exec();
}
