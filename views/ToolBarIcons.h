#pragma once
// Which picture stands for a toolbar icon id. The pictures come from the
// desktop's icon theme (app/ThemeIcons asks the theme for the names below, in
// order); when the theme has none of them, a plain drawn shape in the
// icon's own colour, with its letter, stands in, so a button never shows
// nothing.

// Standard headers
#include <cstdint>
#include <string>
#include <vector>

// Ours
#include "core/String.h"

struct SIconFallback
{
    std::uint32_t colour = 0x808080;   // 0xRRGGBB
    wchar_t letter = L'?';
};

// Theme icon names for the icon id, the preferred first; empty for an id
// that no toolbar uses.
std::vector<std::string> ThemeIconNames(std::int32_t iconId);

// The shape drawn when the theme has none of the names.
SIconFallback IconFallback(std::int32_t iconId);

// The PNG file name of the icon in the program's temporary folder, e.g.
// "toolbar_icon_327.png".
CString IconFileName(std::int32_t iconId);
