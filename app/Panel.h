#pragma once
// The base window of the folder view and the pages view: a toolbar strip at
// the top (once the view has made it) over a client window that fills the
// rest. A panel without a toolbar gives the client its whole area. Command
// events of the toolbar pass through the panel up to the view and the frame.

// wx
#include <wx/panel.h>

class CToolBarWithCombo;
class CToolBarDescriptor;
class wxBoxSizer;

class CPanel : public wxPanel
{
public:
    explicit CPanel(wxWindow* parent, wxWindowID id = wxID_ANY);

    // Builds the panel's toolbar from the table (which must outlive the
    // panel) and puts it at the top. Once per panel; returns the toolbar,
    // which the panel owns as a child window.
    CToolBarWithCombo* CreateToolBar(const CToolBarDescriptor& descriptor);
    CToolBarWithCombo* GetToolBar() const { return m_band; }

    // Makes the window the panel's client (reparented to the panel) under
    // the toolbar. nullptr forgets the client (not destroyed) and repaints
    // the panel.
    void SetClient(wxWindow* client);
    wxWindow* GetClient() const { return m_client; }

private:
    wxBoxSizer* m_sizer = nullptr;
    CToolBarWithCombo* m_band = nullptr;
    wxWindow* m_client = nullptr;
};
