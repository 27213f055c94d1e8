#pragma once
// Standard headers
#include <string>

// GTK aborts with a long trace when it finds no display; the program says so
// in one line instead. Returns the message to print, or an empty text when a
// display is named (X11 or Wayland).
std::string MissingDisplayMessage();
