/*
 * Keeps a vertical box sizer with the toolbar, once made, at index 0 and the client stretched
 * below it.
 */
#include "app/Panel.h"

// wx
#include <wx/sizer.h>

// Ours
#include "app/ToolBarWithCombo.h"

CPanel::CPanel(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE)
{
    m_sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_sizer);
}

CToolBarWithCombo* CPanel::CreateToolBar(const CToolBarDescriptor& descriptor)
{
    // A second call returns the first toolbar and ignores the new descriptor.
    if (m_band)
        return m_band;
    m_band = new CToolBarWithCombo(this, descriptor);
    m_sizer->Insert(0, m_band, wxSizerFlags().Expand());
    Layout();
    return m_band;
}

void CPanel::SetClient(wxWindow* client)
{
    if (m_client) {
        // Detach takes the old client out of the sizer without destroying it.
        m_sizer->Detach(m_client);
        m_client = nullptr;
    }
    if (client) {
        if (client->GetParent() != this)
            client->Reparent(this);
        m_client = client;
        m_sizer->Add(m_client, wxSizerFlags(1).Expand());
        m_client->Show();
    }
    Layout();
    Refresh();
}
