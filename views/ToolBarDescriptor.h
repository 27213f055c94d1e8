#pragma once
// The toolbars of the folder view and the pages view as constant tables: one
// row per button, in the order the buttons stand. The window side
// (app/ToolBarWithCombo) builds a toolbar from a table; a button's text comes
// from the string table and its 24x24 picture from the icon id (see
// views/ToolBarIcons.h).

// Standard headers
#include <cstdint>
#include <span>

struct SToolBarRow
{
    // 0 push button; 1 button with a separate drop-down arrow; 2 a button that
    // is wholly a drop-down (a click opens its menu).
    std::int32_t kind = 0;
    // 0 in every row: a button sizes itself to its picture and text.
    std::int32_t width = 0;
    // The command the button sends, and the id of its drop-down request.
    std::int32_t commandId = 0;
    // String-table id of the button's text.
    std::int32_t stringId = 0;
    // Which picture the button shows.
    std::int32_t iconId = 0;
    // String-table id of the button's tip; 0: the tip is the button's text.
    std::int32_t tipId = 0;
};

inline constexpr std::int32_t TOOLBAR_BUTTON = 0;
inline constexpr std::int32_t TOOLBAR_DROPDOWN = 1;
inline constexpr std::int32_t TOOLBAR_WHOLE_DROPDOWN = 2;

class CToolBarDescriptor
{
public:
    virtual ~CToolBarDescriptor() = default;
    // The rows, valid for the life of the program.
    virtual std::span<const SToolBarRow> GetDescription() const = 0;
};

// The folder view's toolbar: "Open folder" with a drop-down arrow.
class CViewFolderToolBar : public CToolBarDescriptor
{
public:
    std::span<const SToolBarRow> GetDescription() const override;
};

// The pages view's toolbar: New, Open (with arrow: recent projects), Save,
// Layout and Style (whole drop-downs), Watermark, Signature, Visibility,
// Deploy.
class CViewPagesToolBar : public CToolBarDescriptor
{
public:
    std::span<const SToolBarRow> GetDescription() const override;
};
