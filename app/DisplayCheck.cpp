/*
 * Builds the one-line messages for a display that is not named or cannot be opened, from DISPLAY
 * and WAYLAND_DISPLAY. CHeldErrorOutput sends standard error into a temporary file while it lives.
 * Take returns what was held on one line, and the destructor writes back anything not taken.
 */
#include "app/DisplayCheck.h"

// Standard headers
#include <cstdlib>

#include <unistd.h>

namespace {

std::string Named(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable reads as empty, so unset and set-to-empty count alike.
    return value ? value : "";
}

} // namespace

std::string MissingDisplayMessage()
{
    if (!Named("DISPLAY").empty() || !Named("WAYLAND_DISPLAY").empty())
        return {};
    return "orvelstrand: no display found: neither DISPLAY nor WAYLAND_DISPLAY is set "
           "(run it on a desktop, or under xvfb-run for a try without one).";
}

std::string UnopenedDisplayMessage(const std::string& reason)
{
    // GTK tries a Wayland compositor first when one is named, then X11.
    std::string tried;
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const std::string value = Named(name);
        // Example: WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0 give "wayland-0 or :0"; with neither
        // set, tried stays empty.
        if (!value.empty())
            tried += (tried.empty() ? "" : " or ") + value;
    }
    return "orvelstrand: cannot open display " + tried + ": " +
           (reason.empty() ? "no display server answers there" : reason) + ".";
}

CHeldErrorOutput::CHeldErrorOutput()
{
    // A file, not a pipe: nothing written there can fill it and block.
    m_held = std::tmpfile();
    if (!m_held)
        return;
    // Flushed first so text buffered before the redirect reaches the real standard error.
    std::fflush(stderr);
    m_original = dup(STDERR_FILENO);
    // If either dup fails, holding is dropped; a null m_held then makes Release restore nothing
    // and return empty.
    if (m_original < 0 || dup2(fileno(m_held), STDERR_FILENO) < 0) {
        std::fclose(m_held);
        m_held = nullptr;
    }
}

CHeldErrorOutput::~CHeldErrorOutput()
{
    const std::string held = Release();
    std::fputs(held.c_str(), stderr);
}

std::string CHeldErrorOutput::Release()
{
    if (!m_held)
        return {};
    std::fflush(stderr);
    dup2(m_original, STDERR_FILENO);
    close(m_original);
    std::string held;
    std::rewind(m_held);
    char buffer[512];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, m_held)) > 0;)
        held.append(buffer, got);
    std::fclose(m_held);
    m_held = nullptr;
    return held;
}

std::string CHeldErrorOutput::Take()
{
    std::string lines = Release();
    // Example: "a\nb\n" loses its trailing break, and the remaining breaks become "; ", giving "a;
    // b".
    while (!lines.empty() && (lines.back() == '\n' || lines.back() == ' '))
        lines.pop_back();
    for (std::size_t end; (end = lines.find('\n')) != std::string::npos;)
        lines.replace(end, 1, "; ");
    return lines;
}
