/*
 * Declares the class whose member definitions the layer check looks for in app/.
 */
#pragma once
class TForm1 {
 public:
  struct Inner {};
  void Go();
};
