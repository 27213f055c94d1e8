#pragma once
// Where the pictures on the preview menus' buttons come from. The menus
// draw their button strips themselves (PictureMenu.h); for each button they
// ask a provider for the icon of a standard name (the freedesktop icon
// naming: "go-up", "edit-delete", ...). The program installs a provider
// that takes the desktop theme's icons; without one, and in the tests, the
// icons are plain shapes drawn here.
//
// Providers are called on the thread that builds a menu (the views build
// their writers on the UI thread) and only for strips not yet in the
// menus' folder.

#include "core/String.h"

class CPicture;

class CPictureMenuImages
{
public:
    virtual ~CPictureMenuImages() = default;

    // The path of a PNG file (transparent background) showing the icon of
    // that name at size × size pixels; an empty path when there is none,
    // and the menu then draws a plain shape instead.
    virtual CString GetIconFile(const CString& iconName, int size) = 0;

protected:
    CPictureMenuImages() = default;
    CPictureMenuImages(const CPictureMenuImages&) = default;
    CPictureMenuImages& operator=(const CPictureMenuImages&) = default;
};

// Icons drawn as plain shapes, one per known name (an arrow, a cross, a
// plus, ...; a square for any other name), saved as
// icon_<name>_<size>.png in a folder.
class CDrawnPictureMenuImages : public CPictureMenuImages
{
public:
    // folder ends with "/" and exists.
    explicit CDrawnPictureMenuImages(const CString& folder);

    CString GetIconFile(const CString& iconName, int size) override;

private:
    CString m_folder;
};

// The plain shape of an icon name, dark on transparent, size × size.
CPicture DrawMenuIconShape(const CString& iconName, int size);

// The provider the writers use unless given one: the one installed with
// SetPictureMenuImages, else drawn shapes in the process's temporary
// folder.
CPictureMenuImages& GetPictureMenuImages();
// Installs the program's provider (not owned; it must outlive every writer
// built after this call); null goes back to the drawn shapes.
void SetPictureMenuImages(CPictureMenuImages* images);
