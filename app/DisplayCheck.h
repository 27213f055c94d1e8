#pragma once
// Standard headers
#include <cstdio>
#include <string>

// GTK aborts with a long trace when it finds no display; the program says so
// in one line instead. Returns the message to print, or an empty text when a
// display is named (X11 or Wayland).
std::string MissingDisplayMessage();

// The one line for a display that is named but could not be opened (no
// server there, or the server refused the connection): it names the display
// tried and, when the libraries said why, their reason.
std::string UnopenedDisplayMessage(const std::string& reason);

// Holds back what is written on standard error while it lives (the display
// libraries write a server's reason for a refusal there, on a line of their
// own), so that a failed start can say everything in one line. Whatever is
// not taken is written out when it goes.
class CHeldErrorOutput
{
public:
    CHeldErrorOutput();
    ~CHeldErrorOutput();
    CHeldErrorOutput(const CHeldErrorOutput&) = delete;
    CHeldErrorOutput& operator=(const CHeldErrorOutput&) = delete;

    // Ends the holding; what was held, its lines joined by "; ".
    std::string Take();

private:
    // Ends the holding; what was held, as written.
    std::string Release();

    std::FILE* m_held = nullptr;
    int m_original = -1;
};
