#pragma once
// A toolbar built from a table (views/ToolBarDescriptor.h): text under
// 24x24 theme pictures, one button per row in table order. A click sends
// wxEVT_TOOL with the row's command id as a window id (ToWindowId of
// views/MainFrameCommands.h: wx takes no tool or menu id from 32767 up, so
// a handler compares FromWindowId(event.GetId()) with the command); the arrow of a drop-down button, and
// any click on a whole drop-down button, send wxEVT_TOOL_DROPDOWN with that
// id instead. Both travel up to the panel's owner like any command event;
// the owner answers a drop-down with ShowDropDown and its menu.

// Standard headers
#include <optional>
#include <vector>

// wx
#include <wx/toolbar.h>

// Ours
#include "views/ToolBarDescriptor.h"

class CToolBarWithCombo : public wxToolBar
{
public:
    CToolBarWithCombo(wxWindow* parent, const CToolBarDescriptor& descriptor, wxWindowID id = wxID_ANY);

    // Pops the menu up at the button that was clicked.
    void ShowDropDown(wxMenu& menu);

    const CToolBarDescriptor& GetDescriptor() const { return m_descriptor; }

private:
    // A tool's tip taken off while its command ran with the pointer on it.
    struct SHeldTip
    {
        int toolId = 0;
        wxString tip;
        // The tool's GTK widgets that had a tip of their own, kept from
        // showing it meanwhile.
        std::vector<void*> widgets;
    };

    void OnTool(wxCommandEvent& event);
    void OnToolEnter(wxCommandEvent& event);
    bool IsWholeDropDown(int commandId) const;
    bool IsUnderPointer(int toolId) const;
    // The GTK widget of the tool (a toolbar item), or nullptr.
    void* ToolWidget(int toolId) const;
    // Takes the tool's tip off (GTK hides it at once) until GiveTipBack.
    void HoldTip(int toolId);
    void GiveTipBack();

    const CToolBarDescriptor& m_descriptor;
    std::optional<SHeldTip> m_heldTip;
};
