// The editor's entry: one application, one main window, the event loop until it closes.
// SPDX-License-Identifier: MIT
#ifdef _WIN32
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#endif

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "app/CommandLine.h"
#include "app/Translations.h"
#include "app/Unit1.h"

namespace {

int Answer(const StartRequest& request) {
#ifdef _WIN32
  // A window program has no console of its own: the answer goes to the one it was started from,
  // or to the pipe it was given, as the same bytes as on Linux.
  if (::GetStdHandle(STD_OUTPUT_HANDLE) == nullptr && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
    (void)!std::freopen("CONOUT$", "w", stdout);
    (void)!std::freopen("CONOUT$", "w", stderr);
  }
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  std::fputs(request.output.toLocal8Bit().constData(), stdout);
  if (!request.error.isEmpty())
    std::fprintf(stderr, "%s\n", request.error.toLocal8Bit().constData());
  return request.exitStatus;
}

// Until the application stands, a fatal message from Qt means it found no display to open a
// window on (no DISPLAY, one that cannot be reached, no platform plugin that starts): said in
// one line, with exit status 1, not with Qt's abort and a core dump.
bool starting = true;
QtMessageHandler qtHandler = nullptr;

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!(starting && type == QtFatalMsg)) {
    if (qtHandler) qtHandler(type, context, message);
    return;
  }
#ifdef _WIN32
  // Windows always has a desktop: what fails is the platform plugin beside the program. Said on
  // the console or pipe the program was started from, else in a message box.
  constexpr char kText[] =
      "zarn-setup: the window cannot be opened: Qt's platform plugin "
      "(platforms\\qwindows.dll beside the program) did not start";
  const bool piped = ::GetStdHandle(STD_ERROR_HANDLE) != nullptr;
  if (piped || ::AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!piped) (void)!std::freopen("CONOUT$", "w", stderr);
    std::fprintf(stderr, "%s\n", kText);
    std::fflush(stderr);
  } else {
    ::MessageBoxA(nullptr, kText, kPlainTitle, MB_OK | MB_ICONERROR);
  }
#else
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr,
               "zarn-setup: no display to open the window on (%s); the editor needs a desktop "
               "session\n",
               display && *display ? "the display cannot be reached" : "DISPLAY is not set");
  std::fflush(stderr);
#endif
  std::_Exit(1);
}

// The words the program was started with, whole: on Windows from the wide command line, since
// argv holds them in the ANSI code page, which loses every character it lacks.
QStringList Words(int argc, char* argv[]) {
  QStringList words;
#ifdef _WIN32
  int count = 0;
  if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) words.push_back(QString::fromWCharArray(wide[i]));
    ::LocalFree(wide);
    if (count == argc) return words;
    words.clear();
  }
#endif
  for (int i = 0; i < argc; ++i) words.push_back(QString::fromLocal8Bit(argv[i]));
  return words;
}

}  // namespace

int main(int argc, char* argv[]) {
  const QStringList words = Words(argc, argv);
  // --help and --version are answered before the application looks for a display: a core
  // application is enough for the desktop's language and for the program's name in the usage.
  if (ParseArguments(words.mid(1)).exitStatus == 0) {
    QCoreApplication core(argc, argv);
    QTranslator own;
    QTranslator qtbase;
    InstallTranslators(own, qtbase, QLocale::system());
    return Answer(ParseArguments(words.mid(1)));
  }
  // Qt takes its own options (-reverse, -display ...) wherever they stand; what follows "--" is
  // the program's alone, so Qt is not shown it.
  int qtArgc = 0;
  std::vector<char*> qtArgv;
  QStringList afterEnd;
  for (int i = 0; i < argc; ++i) {
    if (!afterEnd.isEmpty() || (i > 0 && std::strcmp(argv[i], "--") == 0)) {
      afterEnd.push_back(words[i]);
      continue;
    }
    qtArgv.push_back(argv[i]);
    ++qtArgc;
  }
  qtArgv.push_back(nullptr);
  qtHandler = qInstallMessageHandler(OnQtMessage);
  QApplication app(qtArgc, qtArgv.data());
  starting = false;
  QApplication::setApplicationName(QStringLiteral("zarn-setup"));
  // The desktop entry: what a Wayland desktop takes the window's icon and name from.
  QApplication::setDesktopFileName(QStringLiteral("zarn-setup"));
  // The desktop's language: the editor's own texts and Qt's (its dialogs, the message boxes'
  // buttons). Without a translation for it, as under C or English, the texts stay as written.
  QTranslator own;
  QTranslator qtbase;
  InstallTranslators(own, qtbase, QLocale::system());
  // What Qt left of its part, each word taken whole from the words above (Qt keeps argv's own
  // pointers, in their order).
  QStringList left;
  for (int j = 1, i = 1; j < qtArgc; ++j) {
    while (i < argc && argv[i] != qtArgv[j]) ++i;
    if (i < argc) left.push_back(words[i]);
  }
  const StartRequest request = ParseArguments(left + afterEnd);
  if (request.exitStatus >= 0) return Answer(request);
  try {
    TForm1 form;
    StartEditor(form, request);
    return QApplication::exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QString::fromLatin1(kPlainTitle),
                          QString::fromLocal8Bit(e.what()));
  } catch (...) {
    QMessageBox::critical(nullptr, QString::fromLatin1(kPlainTitle), QString());
  }
  return 0;
}
