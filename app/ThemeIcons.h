#pragma once
// Toolbar pictures made at run time from the desktop's icon theme and kept
// as PNG files in the process's temporary folder (views/ToolBarIcons.h says
// which theme names stand for which icon id). An icon the theme lacks is
// drawn as a plain coloured shape with a letter, never left empty. UI thread
// only (the theme lookup is GTK's).

// wx
#include <wx/bitmap.h>
#include <wx/iconbndl.h>

// Ours
#include "core/String.h"
#include "generation/PictureMenuImages.h"

class CThemeIcons
{
public:
    // The PNG file of the icon at size x size pixels, made on the first call
    // for that id and size. Throws CFileException when it cannot be written.
    static CString GetIconFile(int iconId, int size = 24);
    // The icon read back from its file.
    static wxBitmap GetBitmap(int iconId, int size = 24);
    // The drawn stand-in (also used directly by tests).
    static wxImage DrawFallback(int iconId, int size);
    // The program's window icon in the usual sizes: its own theme icon
    // when installed, else the theme's graphics program or photo icon.
    // Empty only when the theme has none of them.
    static wxIconBundle GetProgramIcons();
};

// The preview menus' button pictures from the desktop's icon theme (see
// generation/PictureMenuImages.h); the program installs one at start.
class CThemePictureMenuImages : public CPictureMenuImages
{
public:
    // The theme's icon of that name as icon_<name>_<size>.png in the
    // process's temporary folder; empty when the theme has none.
    CString GetIconFile(const CString& iconName, int size) override;
};
