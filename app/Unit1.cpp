// SPDX-License-Identifier: MIT
#include "app/Unit1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QFont>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>

#include "app/ComparePanel.h"
#include "app/EditController.h"
#include "app/FindBox.h"
#include "app/MessageDetails.h"
#include "app/PageTabs.h"
#include "app/PageView.h"
#include "app/ProfileDialogs.h"
#include "app/ProgramIcon.h"
#include "app/RecentFiles.h"
#include "app/StatusBar.h"
#include "ui_Unit1.h"

namespace {

// Builds the main window and hands most later work to its parts. The constructor makes the form
// and its actions first, then the dialog makers, the menus and the keys, then the parts, which
// share one document and one page view, and fixes the window's size near the end. Steps lean on
// earlier ones: the parts place their commands beside actions already in the File menu. Afterwards
// the menu actions lead to the Click handlers, while the list and edit handlers pass straight on
// to the page view.
constexpr int kClientWidth = 620;
constexpr int kClientHeight = 320;

}  // namespace

TForm1::TForm1(const QString& exeFolder, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()) {
  SetUpComponents();
  SetUpFileDialogs();
  SetUpFileMenu();
  SetUpHelpMenu();
  SetUpKeys();
  SetUpParts();
  SetUpSeam();
  // The watcher starts with no path, so it reports nothing until one is added. The lambda drops
  // the path that the signal carries.
  fileWatch_ = new QFileSystemWatcher(this);
  connect(fileWatch_, &QFileSystemWatcher::fileChanged, this, [this] { WatchImageFile(); });
  // Comes after the menus and the status bar's widgets are in place, because the fixed height is
  // worked out from the size hints of both bars.
  FixClientArea();

  SetTitle(QString::fromLatin1(kPlainTitle));
  exeFolder_ =
      exeFolder.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') : exeFolder;
  // A given folder may lack the final slash: "/opt/zarn" becomes "/opt/zarn/", and one that ends
  // in a slash stays as it is.
  if (!exeFolder_.endsWith(QLatin1Char('/'))) exeFolder_ += QLatin1Char('/');
  PageControl->setFocus();
}

// setupUi creates the form's widgets and actions, so it has to run first. The members filled after
// it point at those same objects, and the later set-up steps reach the form through them.
void TForm1::SetUpComponents() {
  ui_->setupUi(this);
  setWindowIcon(zarn::ProgramIcon());
  PageControl = ui_->PageControl;
  MainMenu1 = ui_->MainMenu1;
  File1 = ui_->File1;
  LoadBIOS1 = ui_->LoadBIOS1;
  SaveBIOS1 = ui_->SaveBIOS1;
  SaveBIOSAs1 = ui_->SaveBIOSAs1;
  EEprom1 = ui_->EEprom1;
  InjectEEProm1 = ui_->InjectEEProm1;
  ExtractEEprom1 = ui_->ExtractEEprom1;

  // The menus' marked letters (Alt+F, Alt+E, Alt+P, Alt+H); what they are called and show stays
  // the plain name.
  File1->setTitle(QCoreApplication::translate("TForm1", "&File"));
  EEprom1->setTitle(QCoreApplication::translate("TForm1", "EE&Prom"));

  // Typed characters search a list by prefix; a pause this long starts a new prefix.
  QApplication::setKeyboardInputInterval(500);

  QFont font(QStringLiteral("MS Sans Serif"));
  // Given in pixels, not points, so the size does not follow the screen's dots per inch; the
  // client area around it is fixed in pixels too.
  font.setPixelSize(11);
  setFont(font);

  // The designer's test button: it loads a fixed file name and is never shown.
  Button1 = new QPushButton(QStringLiteral("Button1"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  // The button is a child of the window itself, whose coordinates start above the menu bar, so the
  // bar's height is added to count the 80 pixels from below it.
  Button1->setGeometry(392, 80 + MainMenu1->sizeHint().height(), 75, 25);
  Button1->setVisible(false);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

// Hands over makers instead of finished dialogs, so a dialog need not exist before it is wanted.
// NewDialog gets the object name, mode, filter and default suffix of each; the last two makers
// then adjust their dialog before returning it.
void TForm1::SetUpFileDialogs() {
  OpenDialog1.SetMaker([this] {
    return NewDialog("OpenDialog1", QFileDialog::AcceptOpen,
                     QCoreApplication::translate("TForm1", "BIOS Files|*.bin;*.rom|All Files|*.*"),
                     QStringLiteral("bin"));
  });
  SaveDialog1.SetMaker([this] {
    return NewDialog("SaveDialog1", QFileDialog::AcceptSave,
                     QCoreApplication::translate("TForm1", "BIOS Files|*.bin;*.rom|All Files|*.*"),
                     QStringLiteral("bin"));
  });
  OpenDialogEEProm.SetMaker([this] {
    return NewDialog("OpenDialogEEProm", QFileDialog::AcceptOpen,
                     QCoreApplication::translate("TForm1", "EEProm Files|*.bin|All Files|*.*"),
                     QStringLiteral("bin"));
  });
  SaveDialogEEProm.SetMaker([this] {
    QFileDialog* dialog = NewDialog(
        "SaveDialogEEProm", QFileDialog::AcceptSave,
        QCoreApplication::translate("TForm1", "EEProm|*.bin|All Files|*.*"), QStringLiteral("bin"));
    dialog->selectFile(QStringLiteral("eeprom"));
    return dialog;
  });
  OpenDialogOriginal.SetMaker([this] {
    QFileDialog* dialog = NewDialog(
        "OpenDialogOriginal", QFileDialog::AcceptOpen,
        QCoreApplication::translate("TForm1", "BIOS Files|*.bin;*.rom;*.orig|All Files|*.*"),
        QStringLiteral("bin"));
    dialog->setWindowTitle(QCoreApplication::translate("TForm1", "The Original Image on the Chip"));
    return dialog;
  });
}

void TForm1::SetUpFileMenu() {
  connect(LoadBIOS1, &QAction::triggered, this, [this] { LoadBIOS1Click(); });
  connect(SaveBIOS1, &QAction::triggered, this, [this] { SaveBIOS1Click(); });
  connect(SaveBIOSAs1, &QAction::triggered, this, [this] { SaveBIOSAs1Click(); });
  connect(InjectEEProm1, &QAction::triggered, this, [this] { InjectEEProm1Click(); });
  connect(ExtractEEprom1, &QAction::triggered, this, [this] { ExtractEEprom1Click(); });

  // After the file commands: the write plan, the images opened last, then Quit; the Help menu
  // comes last.
  File1->addSeparator();
  WritePlan1 = File1->addAction(QCoreApplication::translate("TForm1", "Write Plan…"));
  WritePlan1->setObjectName(QStringLiteral("WritePlan1"));
  connect(WritePlan1, &QAction::triggered, this, [this] { WritePlan1Click(); });
  File1->addSeparator();
  OpenRecent1 = File1->addMenu(QCoreApplication::translate("TForm1", "Open Recent"));
  OpenRecent1->setObjectName(QStringLiteral("OpenRecent1"));
  // The list fills the submenu now and again whenever it is about to open. The callback gets a
  // path only if it was still a file when the entry was clicked.
  recent_ = new zarn::RecentFiles(
      *OpenRecent1, [this](const QString& file) { OpenImage(file); }, this);
  SetUpImageInfoCommands();
  File1->addSeparator();
  Quit1 = File1->addAction(QCoreApplication::translate("TForm1", "Quit"));
  Quit1->setObjectName(QStringLiteral("Quit1"));
  Quit1->setShortcuts(QKeySequence::Quit);
  // Windows, for one, has no standard key for Quit; the list is then empty and Ctrl+Q is set
  // instead.
  if (Quit1->shortcuts().isEmpty()) Quit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // Closing asks about unsaved changes, as the window's close button does.
  connect(Quit1, &QAction::triggered, this, [this] { close(); });
  // The desktop's usual keys for the file commands, shown beside them in the menu. Where the
  // platform names none for "Save As", the common Ctrl+Shift+S.
  LoadBIOS1->setShortcuts(QKeySequence::Open);
  SaveBIOS1->setShortcuts(QKeySequence::Save);
  SaveBIOSAs1->setShortcuts(QKeySequence::SaveAs);
  if (SaveBIOSAs1->shortcuts().isEmpty())
    SaveBIOSAs1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
}

void TForm1::SetUpHelpMenu() {
  Help1 = MainMenu1->addMenu(QCoreApplication::translate("TForm1", "&Help"));
  Help1->setObjectName(QStringLiteral("Help1"));
  KeyboardShortcuts1 =
      Help1->addAction(QCoreApplication::translate("TForm1", "Keyboard Shortcuts"));
  KeyboardShortcuts1->setObjectName(QStringLiteral("KeyboardShortcuts1"));
  connect(KeyboardShortcuts1, &QAction::triggered, this, [this] { KeyboardShortcuts1Click(); });
  About1 = Help1->addAction(QCoreApplication::translate("TForm1", "About Zarn Setup"));
  About1->setObjectName(QStringLiteral("About1"));
  // On macOS this role moves the entry into the application menu; elsewhere it stays under Help.
  About1->setMenuRole(QAction::AboutRole);
  connect(About1, &QAction::triggered, this, [this] { About1Click(); });
}

void TForm1::SetUpKeys() {
  // Needs SetUpFileMenu to have run: the hint takes its key from the Load action, for example
  // Ctrl+O, written in the platform's own notation.
  PageControl->SetEmptyText(
      QCoreApplication::translate(
          "TForm1",
          "To begin, open a BIOS image with File \u25B8 Load BIOS (%1), or drop one here.")
          .arg(LoadBIOS1->shortcut().toString(QKeySequence::NativeText)));
  // F10 opens the first menu, as on desktops that do not reserve it.
  auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(menuKey, &QShortcut::activated, this,
          [this] { MainMenu1->setActiveAction(File1->menuAction()); });
  setAcceptDrops(true);
}

void TForm1::SetUpParts() {
  status_ = std::make_unique<zarn::ImageStatus>(*statusBar());
  // The status line has to exist already, as the view takes a reference to it. The callback tests
  // editController_ because it can be null: the destructor resets it before it stops the view.
  view_ = std::make_unique<zarn::PageView>(*this, *PageControl, doc_, *status_, [this] {
    if (editController_) editController_->Update();
  });
  WritePlanButton = new QToolButton(this);
  WritePlanButton->setObjectName(QStringLiteral("WritePlanButton"));
  // The button takes its text and enabled state from the menu action and triggers it when clicked,
  // so both ways end in WritePlan1Click.
  WritePlanButton->setDefaultAction(WritePlan1);
  WritePlanButton->setAutoRaise(true);
  // Set after the default action, which brings a tooltip of its own.
  WritePlanButton->setToolTip(QCoreApplication::translate(
      "TForm1",
      "The flashrom command that writes only the erase blocks changed since the "
      "original"));
  statusBar()->addPermanentWidget(WritePlanButton);
  WritePlanButton->setVisible(false);
  // The find box gets two lookups, so each call sees the document's plan and the controls as they
  // are then. The first lambda spells out its return type because it would otherwise return a copy
  // of the plan, not a reference to it.
  findBox_ = new zarn::FindBox(*this, *PageControl,
                               {[this]() -> const zarn::PagePlan& { return doc_.Plan(); },
                                [this](std::uint32_t record) { return view_->ControlOf(record); }});
  SetUpProfileCommands();
  SetUpCompareCommand();
  SetUpEditMenu();
}

// Fills seam_ with the real dialogs. Code that asks through it can be given an answer without any
// dialog, by putting another function in the same place.
void TForm1::SetUpSeam() {
  seam_.runDialog = &TForm1::ExecDialog;
  seam_.showMessage = [this](const QString& text, const QString& caption, QMessageBox::Icon icon,
                             const QString& details) { ExecMessage(text, caption, icon, details); };
  seam_.askToSave = [this](const QString& text, const QString& caption) {
    return ExecQuestion(text, caption);
  };
  seam_.askToOverwrite = [this](const QString& text, const QString& caption) {
    return ExecOverwriteQuestion(text, caption);
  };
  seam_.askToDropEdits = [this](const QString& text, const QString& caption,
                                const QString& details) {
    return ExecDropEditsQuestion(text, caption, details);
  };
}

void TForm1::FixClientArea() {
  // A fixed client area of 620 x 320 between the menu bar and the status bar; only minimize and
  // close. The page
  // control keeps its place while a load hides it, so the window never shrinks to its menu.
  QSizePolicy policy = PageControl->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  PageControl->setSizePolicy(policy);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // setWindowFlags replaces the whole set, so each wanted button is named and maximize is simply
  // left out. It also hides a window already on screen, so it belongs before the first show.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // With a menu bar 22 pixels high and a status bar of 20, the window becomes 620 x 362.
  const QSize size(kClientWidth, kClientHeight + MainMenu1->sizeHint().height() +
                                     statusBar()->sizeHint().height());
  setFixedSize(size);
  // Centres the window in the area that task bars leave free. If that is 1920 x 1080 at the
  // origin, its centre is (959, 539) and a 620 x 362 window moves to (649, 358). Without a screen
  // the position is left alone.
  if (QScreen* s = screen())
    move(s->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
}

TForm1::~TForm1() {
  // The Edit controller watches the document, and the pages go before the image and settings
  // they show: no exit event may reach them.
  editController_.reset();
  // Child widgets are deleted by the base class, after this window's own members are gone, so the
  // view is stopped here while everything it uses still exists.
  view_->Stop();
}

// Differs from NameListChange in name only: both pass the sender to the view's one list handler.
void TForm1::FixedListChange(QObject* Sender) { view_->ListChange(Sender); }

void TForm1::NameListChange(QObject* Sender) { view_->ListChange(Sender); }

void TForm1::EditExit(QObject* Sender) { view_->EditExit(Sender); }

void TForm1::BuildPages(zarn::BuiltPages* built) { view_->Build(built); }

QWidget* TForm1::ControlOf(std::uint32_t recordOffset) const {
  return view_->ControlOf(recordOffset);
}

bool TForm1::ImageChanged() const { return doc_.IsModified(); }

// Each call makes a new preview; the pointer goes to the caller and is not kept here.
zarn::Preview* TForm1::StartPreview(const QString& description, const QString& image) {
  return new zarn::Preview(doc_, *view_, *this, description, image);
}

void TForm1::SetUpProfileCommands() {
  profiles_ = new zarn::ProfileCommands(doc_, *view_, *this);
  // After "Save BIOS As", whatever else the menu holds after it.
  zarn::AddCommand(*File1, SaveBIOSAs1->objectName(), *profiles_->ExportSettings1, *SaveBIOSAs1);
  // Finds Export by its object name, so Export must already be in the menu, or Apply would land at
  // the end. Both follow the enabled state of Save BIOS As.
  zarn::AddCommand(*File1, profiles_->ExportSettings1->objectName(), *profiles_->ApplySettings1,
                   *SaveBIOSAs1);
  // Added last, because AddCommand inserts directly behind Save BIOS As: a separator already there
  // would end up below Export instead of above it.
  File1->insertSeparator(profiles_->ExportSettings1);
}

// Must follow SetUpProfileCommands: with no ApplySettings1 in the menu, AddCommand would put
// Compare With at the very end.
void TForm1::SetUpCompareCommand() {
  compare_ = new zarn::ComparePanel(doc_, *view_, *this);
  // After Apply Settings, whatever else the menu holds after it.
  zarn::AddCommand(*File1, QStringLiteral("ApplySettings1"), *compare_->CompareWith1, *SaveBIOSAs1);
}

// The zarn:: is needed, since the bare name would find this method itself, which takes no
// argument.
QStringList TForm1::ChangeLines() { return zarn::ChangeLines(doc_.ChangesSinceSaved()); }
