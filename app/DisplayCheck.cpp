#include "app/DisplayCheck.h"

// Standard headers
#include <cstdlib>

std::string MissingDisplayMessage()
{
    auto named = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (named("DISPLAY") || named("WAYLAND_DISPLAY"))
        return {};
    return "orvelstrand: no display found: neither DISPLAY nor WAYLAND_DISPLAY is set "
           "(run it on a desktop, or under xvfb-run for a try without one).";
}
