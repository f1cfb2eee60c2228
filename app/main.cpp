// The editor's entry: one application, one main window, the event loop until it closes.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "app/CommandLine.h"
#include "app/Unit1.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zarn-setup"));
  const StartRequest request = ParseArguments(QCoreApplication::arguments().mid(1));
  if (request.exitStatus >= 0) {
    std::fprintf(stderr, "%s\n", request.error.toLocal8Bit().constData());
    return request.exitStatus;
  }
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
