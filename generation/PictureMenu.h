#pragma once
// The pop-up menu of a preview element: a strip of buttons that shows over
// the element while the pointer is on it, the button under the pointer
// drawn highlighted, and a click on it calls the button's command through
// window.external (the views' script objects).
//
// A menu of n buttons keeps n + 1 strip pictures (PNG) in its folder: the
// plain strip and one strip per button with that button highlighted. They
// are named after their buttons' picture numbers
// (menu_278_281_280_285_286.png), made once and then reused by every menu
// with the same buttons, also by later writers and runs.
//
// Markup of Write for the element p1 (all on one line, no white space, so
// that the menu adds nothing to the page's layout):
//   <span class="orv-menu" id="p1_menu">
//     <img id="p1_menu_0" src="plain strip" style="...display:none...">
//     <img id="p1_menu_1" src="strip 1" style="..." onclick="window.external.MoveImageUp('p1');"
//          alt="Move up" title="Move up">  ... one image per button
//   </span>
// WriteTrigger writes data-orv-menu="p1_menu" into the element's own tag;
// the page script (resources/js/Preview.js) shows, highlights and hides the
// menu from the pointer's events. Ids are written escaped for their
// attribute and the script reaches them through document.getElementById.

#include <iosfwd>
#include <list>
#include <span>
#include <string>
#include <vector>

#include "core/String.h"

class CPictureMenuCommandGenerator;
class CPictureMenuImages;

// A row of a menu table: the button's command (also the number of its
// plain picture), the number of its highlighted picture, the string-table
// id of its tooltip.
struct CPictureMenuEntry
{
    unsigned command;
    unsigned highlightedBitmap;
    unsigned tooltip;
};

struct CPictureMenuItem
{
    int command = 0;
    // The strip with this item's button highlighted.
    CString stripPath;
    CString tooltip;
};

// Side of one button of a strip, in pixels.
inline constexpr int kPictureMenuButtonSize = 28;
// Side of the icon drawn centred on a button.
inline constexpr int kPictureMenuIconSize = 20;

class CPictureMenu
{
public:
    CPictureMenu() = default;

    // Builds the strips (when not in imageFolder yet, which ends with "/")
    // and the items, in table order. Icons come from images, or from the
    // process's provider (PictureMenuImages.h). A strip that cannot be
    // drawn or saved is traced and left out; the markup still names it.
    void Create(const CString& imageFolder, std::span<const CPictureMenuEntry> entries);
    void Create(const CString& imageFolder, std::span<const CPictureMenuEntry> entries, CPictureMenuImages& images);

    // The menu of the element elementId (UTF-8), to be written before the
    // element; generator gives each button's call.
    void Write(std::ostream& out, const char* elementId, const CPictureMenuCommandGenerator& generator) const;
    // The attribute that ties the element to its menu, written into the
    // element's own tag (with its leading blank).
    static void WriteTrigger(std::ostream& out, const char* elementId);

    // The strip of the pictures numbered ids, left to right: folder +
    // "menu_<id>_<id>...png". Drawn and saved only when no such file
    // exists. Numbers of highlighted pictures draw their button highlighted;
    // an unknown number draws an empty button.
    static CString CreateStripBitmap(const CString& folder, const std::vector<unsigned>& ids,
                                     CPictureMenuImages& images);
    // One image of the menu: index 0 is the plain strip (no alt, no
    // command), index i the strip with button i highlighted. command is a
    // call as the generators write it (ready for the attribute); null or
    // empty writes no onclick.
    static void WriteMenuImage(std::ostream& out, const char* elementId, int index, const CString& imagePath,
                               const CString* alt, const std::string* command);

    // The id of the element's menu: elementId + "_menu".
    static std::string MenuId(const char* elementId);

    const std::list<CPictureMenuItem>& GetItems() const { return m_items; }
    const CString& GetStripPath() const { return m_stripPath; }

private:
    std::list<CPictureMenuItem> m_items;
    CString m_stripPath;
};

// The menus a window shows, each a table of entries that lives as long as
// the program (the writers' constant tables).
using CPictureMenuTables = std::vector<std::span<const CPictureMenuEntry>>;

// Draws every strip of these menus into the user's cache on a thread of its
// own, started before the window shows, so that the first pages find them
// there: drawn on the UI thread as the first project opened, decoding the
// icons waited on the picture library's threads, which the cover workers
// keep busy. The icon files are asked of images here, on the caller's
// thread (the providers may only be called there). Menus created meanwhile
// wait for the drawing instead of drawing the same strips again. A strip
// that cannot be drawn is traced and drawn by its menu as before.
void PrepareMenuStrips(const CPictureMenuTables& menus, CPictureMenuImages& images);
// Waits until the strips of PrepareMenuStrips are drawn; at once when none
// are being drawn. The program waits for it before it ends.
void WaitForPreparedMenuStrips();
