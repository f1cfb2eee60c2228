// A part of the window that reaches for the main window itself, and names its class.
#include "app/Unit1.h"
int Shown() { return sizeof(TForm1::Inner); }
  // TForm1::Go() is the main window's, not this file's.
