// The main window's own commands: it may include the main window.
#include "app/Unit1.h"
void TForm1::Go() {}
