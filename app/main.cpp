// The editor's entry: one application, one main window, the event loop until it closes.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "app/Unit1.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zarn-setup"));
  try {
    TForm1 form;
    form.show();
    return QApplication::exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QString::fromLatin1(kPlainTitle),
                          QString::fromLocal8Bit(e.what()));
  } catch (...) {
    QMessageBox::critical(nullptr, QString::fromLatin1(kPlainTitle), QString());
  }
  return 0;
}
