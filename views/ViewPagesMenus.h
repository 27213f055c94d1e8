#pragma once
// The menus the pages view keeps in step with the project, as plain data:
// the frame's Gallery > Layout and Gallery > Style submenus, the recent
// projects in the frame's File menu, and the Open button's drop-down. The
// view's logic rebuilds them; whoever shows them (the frame's menu bar, the
// view's toolbar) copies them into real menus when told they changed.

#include <vector>

#include "core/String.h"

// Command ids. The layout and style ranges move out of wx's own id range
// (4999 to 5999) and keep their offsets: item n of the Layout submenu is
// ID_LAYOUT_FIRST + n.
inline constexpr int ID_LAYOUT_FIRST = 15000;
inline constexpr int ID_STYLE_FIRST = 15200;
// Each range holds this many items; later layouts or styles are left out of
// the menu rather than taking ids of the other range.
inline constexpr int kMenuRangeSize = 200;
// The entry of a layout or style the project names that is away: the
// gallery's own, listed checked and marked missing; choosing it changes
// nothing.
inline constexpr int ID_LAYOUT_KEPT = ID_STYLE_FIRST + kMenuRangeSize;
inline constexpr int ID_STYLE_KEPT = ID_LAYOUT_KEPT + 1;
// The Open drop-down: the open project is ID_RECENT_POPUP_FIRST + 1 (the
// File > Open command), older ones count up from there.
inline constexpr int ID_RECENT_POPUP_FIRST = 57600;
// File menu entries of the recent projects other than the open one, from
// ID_RECENT_FILE_FIRST + 1 (the one opened before it) up.
inline constexpr int ID_RECENT_FILE_FIRST = 33000;

// The frame commands on the view's toolbar (the frame carries them out)...
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_GALLERY_DEPLOY = 32780;
inline constexpr int ID_EFFECTS_WATERMARK = 32792;
inline constexpr int ID_EFFECTS_SIGNATURE = 32794;
// ...and the view's own: Visibility, and the Layout and Style drop-downs.
inline constexpr int ID_PAGE_VISIBILITY = 32795;
inline constexpr int ID_TOOLBAR_LAYOUT = 113;
inline constexpr int ID_TOOLBAR_STYLE = 114;

struct CMenuItemData
{
    int id = 0;
    CString text;
    bool checked = false;

    friend bool operator==(const CMenuItemData&, const CMenuItemData&) = default;
};

struct CViewPagesMenus
{
    // One item per layout of the project's catalog, in catalog order; then
    // the gallery's layout when it is away (ID_LAYOUT_KEPT).
    std::vector<CMenuItemData> layouts;
    // One item per style of the current layout's group, in catalog order;
    // then the style of the page shown when it is away (ID_STYLE_KEPT).
    std::vector<CMenuItemData> styles;
    // The Open drop-down: the open project (checked) first, then older ones.
    std::vector<CMenuItemData> recentPopup;
    // File menu: the recent projects other than the open one, newest first,
    // after a separator that is there only when fileRecent is not empty.
    std::vector<CMenuItemData> fileRecent;
};
