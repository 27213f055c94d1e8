/*
 * Holds both toolbars' rows as constant arrays in this file and hands each out as a span; the
 * arrays live for the whole program, so the spans stay valid.
 */
#include "views/ToolBarDescriptor.h"

// Standard headers
#include <array>

namespace {

// Command ids the buttons send. The frame and the views own their meaning;
// these tables only carry them.
constexpr std::int32_t kOpenFolder = 112;
constexpr std::int32_t kLayoutMenu = 113;
constexpr std::int32_t kStyleMenu = 114;
constexpr std::int32_t kFileNew = 57600;
constexpr std::int32_t kFileOpen = 57601;
constexpr std::int32_t kFileSave = 57603;
constexpr std::int32_t kWatermark = 32792;
constexpr std::int32_t kSignature = 32794;
constexpr std::int32_t kVisibility = 32795;
constexpr std::int32_t kDeploy = 32780;

// One button with a separate arrow: text 175, picture 327, tip 176; the pages view's Open button
// reuses picture 327.
constexpr std::array kFolderRows{
    SToolBarRow{TOOLBAR_DROPDOWN, 0, kOpenFolder, 175, 327, 176},
};

// No row here gives a tip id, so tipId stays 0 and each tip is the button's text.
constexpr std::array kPagesRows{
    SToolBarRow{TOOLBAR_BUTTON, 0, kFileNew, 228, 264},
    SToolBarRow{TOOLBAR_DROPDOWN, 0, kFileOpen, 224, 327},
    SToolBarRow{TOOLBAR_BUTTON, 0, kFileSave, 227, 265},
    SToolBarRow{TOOLBAR_WHOLE_DROPDOWN, 0, kLayoutMenu, 225, 263},
    SToolBarRow{TOOLBAR_WHOLE_DROPDOWN, 0, kStyleMenu, 226, 262},
    SToolBarRow{TOOLBAR_BUTTON, 0, kWatermark, 183, 312},
    SToolBarRow{TOOLBAR_BUTTON, 0, kSignature, 235, 314},
    SToolBarRow{TOOLBAR_BUTTON, 0, kVisibility, 237, 322},
    SToolBarRow{TOOLBAR_BUTTON, 0, kDeploy, 131, 261},
};

} // namespace

std::span<const SToolBarRow> CViewFolderToolBar::GetDescription() const
{
    return kFolderRows;
}

std::span<const SToolBarRow> CViewPagesToolBar::GetDescription() const
{
    return kPagesRows;
}
