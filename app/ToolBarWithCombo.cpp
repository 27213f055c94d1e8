#include "app/ToolBarWithCombo.h"

// wx
#include <wx/menu.h>

// Ours
#include "app/ThemeIcons.h"
#include "core/FormattedString.h"
#include "views/MainFrameCommands.h"

namespace {

constexpr int kIconSize = 24;

wxItemKind ItemKind(std::int32_t kind)
{
    // GTK has no button that is wholly a drop-down: it gets a button with
    // the drop-down arrow, so the user sees that a menu comes, and a click
    // on its main part is turned into the drop-down request (OnTool).
    return kind == TOOLBAR_DROPDOWN || kind == TOOLBAR_WHOLE_DROPDOWN ? wxITEM_DROPDOWN : wxITEM_NORMAL;
}

} // namespace

CToolBarWithCombo::CToolBarWithCombo(wxWindow* parent, const CToolBarDescriptor& descriptor, wxWindowID id)
    : wxToolBar(parent, id, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT | wxTB_NODIVIDER),
      m_descriptor(descriptor)
{
    SetToolBitmapSize(wxSize(kIconSize, kIconSize));
    for (const SToolBarRow& row : m_descriptor.GetDescription()) {
        const wxString text(LoadStringText(static_cast<unsigned>(row.stringId)).GetString());
        // The tip goes in with the tool: GTK keeps the one a tool was made with.
        const wxString tip =
            row.tipId != 0 ? wxString(LoadStringText(static_cast<unsigned>(row.tipId)).GetString()) : text;
        AddTool(ToWindowId(row.commandId), text, CThemeIcons::GetBitmap(row.iconId, kIconSize), tip, ItemKind(row.kind));
    }
    Realize();
    Bind(wxEVT_TOOL, &CToolBarWithCombo::OnTool, this);
}

bool CToolBarWithCombo::IsWholeDropDown(int commandId) const
{
    for (const SToolBarRow& row : m_descriptor.GetDescription()) {
        if (row.commandId == commandId)
            return row.kind == TOOLBAR_WHOLE_DROPDOWN;
    }
    return false;
}

void CToolBarWithCombo::OnTool(wxCommandEvent& event)
{
    if (!IsWholeDropDown(FromWindowId(event.GetId()))) {
        // The command may open a dialog, and GTK shows the tip of the tool
        // under the resting pointer again, over it: the tool has no tip
        // until its command is done. So the owner gets the command here,
        // inside that time, instead of after this handler.
        const wxString tip = GetToolShortHelp(event.GetId());
        SetToolShortHelp(event.GetId(), wxString());
        wxCommandEvent command(event);
        GetParent()->HandleWindowEvent(command);
        SetToolShortHelp(event.GetId(), tip);
        return;
    }
    wxCommandEvent dropDown(wxEVT_TOOL_DROPDOWN, event.GetId());
    dropDown.SetEventObject(this);
    HandleWindowEvent(dropDown);
}

void CToolBarWithCombo::ShowDropDown(wxMenu& menu)
{
    // The tools of a GTK toolbar are not windows of their own and have no
    // rectangle to ask for; the pointer is over the button that was clicked.
    PopupMenu(&menu);
}
