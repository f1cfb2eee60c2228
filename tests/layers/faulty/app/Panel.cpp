// A part of the window that reaches for the main window itself, and names its class.
#include "app/Unit1.h"

int Shown() { return sizeof(TForm1::Inner); }

void Run(TForm1& window) {
  // A member of the main window used here, not defined.
  TForm1::Inner inner;
  window.Go();
  (void)inner;
}
