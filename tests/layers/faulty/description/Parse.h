// The description library reaching up into the window, with Qt.
#include <QString>
#include "app/Window.h"
