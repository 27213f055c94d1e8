#include "app/MainFramePanes.h"

// wx
#include <wx/sizer.h>
#include <wx/stattext.h>

// Ours
#include "app/Panel.h"
#include "app/ToolBarWithCombo.h"
#include "views/ToolBarDescriptor.h"

namespace {

// A view that is not built yet: its pane shows its name, and it takes part
// in the observer wiring without doing anything.
class CPlaceholderView : public CGalleryProjectConsumer
{
public:
    void UpdateView(int, CGalleryProject*) override {}
};

CPanel* MakePlaceholderPane(wxWindow* parent, const wxString& name, const CToolBarDescriptor* toolBar)
{
    auto* panel = new CPanel(parent);
    if (toolBar)
        panel->CreateToolBar(*toolBar);
    auto* client = new wxPanel(panel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(client, wxID_ANY, name), wxSizerFlags().Border(wxALL, 12));
    client->SetSizer(sizer);
    panel->SetClient(client);
    return panel;
}

class CMainFramePaneSet : public CMainFramePanes
{
public:
    explicit CMainFramePaneSet(bool allowContextMenu) : m_allowContextMenu(allowContextMenu) {}

    void CreatePanes(wxWindow* pagesParent, wxWindow* columnParent, wxMenuBar*) override
    {
        m_pagesWindow = MakePlaceholderPane(pagesParent, "Pages", &m_pagesToolBar);
        m_folderWindow = MakePlaceholderPane(columnParent, "Folder", &m_folderToolBar);
        m_galleriesWindow = MakePlaceholderPane(columnParent, "Galleries", nullptr);
    }
    wxWindow* PagesWindow() const override { return m_pagesWindow; }
    wxWindow* FolderWindow() const override { return m_folderWindow; }
    wxWindow* GalleriesWindow() const override { return m_galleriesWindow; }

    CGalleryProjectConsumer& Pages() override { return m_pages; }
    CGalleryProjectConsumer& Folder() override { return m_folder; }
    CGalleryProjectConsumer& Galleries() override { return m_galleries; }
    void PagesUpdateProject(int code, const CNotificationArgument&, CGalleryProject* project) override
    {
        m_pages.UpdateProject(code, 0, project);
    }
    void FolderUpdateProject(int code, const CNotificationArgument&, CGalleryProject* project) override
    {
        m_folder.UpdateProject(code, 0, project);
    }
    void GalleriesUpdateProject(int code, const CNotificationArgument&, CGalleryProject* project) override
    {
        m_galleries.UpdateProject(code, 0, project);
    }
    bool HandleMenuCommand(int) override { return false; }
    void UpdateRecentProjects(const std::vector<CString>&) override {}
    void Deploy(CGalleryProject*) override {}
    void ShowTemplateError(const CTemplateParsingException&, CGalleryProject*) override {}
    void ChooseFolder() override {}

private:
    bool m_allowContextMenu;
    CViewPagesToolBar m_pagesToolBar;
    CViewFolderToolBar m_folderToolBar;
    CPlaceholderView m_pages;
    CPlaceholderView m_folder;
    CPlaceholderView m_galleries;
    wxWindow* m_pagesWindow = nullptr;
    wxWindow* m_folderWindow = nullptr;
    wxWindow* m_galleriesWindow = nullptr;
};

} // namespace

std::unique_ptr<CMainFramePanes> MakeMainFramePanes(bool allowContextMenu)
{
    return std::make_unique<CMainFramePaneSet>(allowContextMenu);
}
