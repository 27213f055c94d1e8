/*
 * Maps toolbar icon ids to theme icon names and a drawn fallback through one constant table
 * searched in order; an id missing from the table gets no names and the default fallback shape.
 */
#include "views/ToolBarIcons.h"

// Standard headers
#include <array>
#include <string_view>

namespace {

struct SIconRow
{
    std::int32_t iconId;
    // Up to three names, the preferred first; an empty slot is padding and ThemeIconNames skips
    // it.
    std::array<std::string_view, 3> names;
    SIconFallback fallback;
};

// Names of the freedesktop icon naming standard first (every theme
// has them), then names the Adwaita theme adds.
constexpr std::array kIcons{
    SIconRow{261, {"document-send", "mail-send", "network-transmit"}, {0x3465A4, L'D'}},
    SIconRow{262, {"preferences-desktop-theme", "preferences-color", "applications-graphics"}, {0xC17D11, L'S'}},
    SIconRow{263, {"document-page-setup", "view-grid", "view-paged"}, {0x4E9A06, L'L'}},
    SIconRow{264, {"document-new", "text-x-generic", ""}, {0x555753, L'N'}},
    SIconRow{265, {"document-save", "media-floppy", ""}, {0x204A87, L'S'}},
    SIconRow{312, {"insert-image", "image-x-generic", ""}, {0x75507B, L'W'}},
    SIconRow{314, {"insert-text", "accessories-text-editor", "format-text-bold"}, {0x8F5902, L'T'}},
    SIconRow{322, {"view-reveal-symbolic", "document-properties", "dialog-information"}, {0x2E3436, L'V'}},
    SIconRow{327, {"document-open", "folder-open", "folder"}, {0xEDD400, L'O'}},
};

// Linear search over the table's rows; null for an id that is not listed.
const SIconRow* Find(std::int32_t iconId)
{
    for (const SIconRow& row : kIcons) {
        if (row.iconId == iconId)
            return &row;
    }
    return nullptr;
}

} // namespace

std::vector<std::string> ThemeIconNames(std::int32_t iconId)
{
    std::vector<std::string> names;
    if (const SIconRow* row = Find(iconId)) {
        for (std::string_view name : row->names) {
            if (!name.empty())
                names.emplace_back(name);
        }
    }
    return names;
}

SIconFallback IconFallback(std::int32_t iconId)
{
    const SIconRow* row = Find(iconId);
    // An unlisted id gets the default grey 0x808080 with '?'.
    return row ? row->fallback : SIconFallback{};
}

CString IconFileName(std::int32_t iconId)
{
    // Built from the number alone, so any id, listed or not, gets a name: 261 gives
    // "toolbar_icon_261.png".
    return CString(("toolbar_icon_" + std::to_string(iconId) + ".png").c_str());
}
