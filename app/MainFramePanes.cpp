/*
 * Builds the main window's three views and connects them with the frame and its menus. CreatePanes
 * makes the pages, folder and galleries windows, and it must run before any other call, since the
 * view pointers stay null until then. Project updates, commands, recent projects, deploys and
 * template errors from the frame go to the matching view's logic. In the other direction, the
 * pages view treats this object as its CViewPagesFrame, and its menu changes rewrite the frame's
 * menus.
 */
#include "app/MainFramePanes.h"

// Standard headers
#include <vector>

// wx
#include <wx/menu.h>

// Ours
#include "app/ViewFolderWindow.h"
#include "app/ViewGalleriesWindow.h"
#include "app/ViewNotificationEvent.h"
#include "app/ViewPages.h"
#include "views/ViewPagesMenus.h"
#include "app/WizardDeploy.h"
#include "views/MainFrameCommands.h"

namespace {

// One object serves both sides: the public CMainFramePanes that the frame calls, and the private
// CViewPagesFrame that the pages view calls back.
class CMainFramePaneSet : public CMainFramePanes, private CViewPagesFrame
{
public:
    explicit CMainFramePaneSet(bool allowContextMenu) : m_allowContextMenu(allowContextMenu) {}

    void CreatePanes(wxWindow* pagesParent, wxWindow* columnParent, const SFrameMenus& menus) override
    {
        m_menus = menus;
        // The pages view's notifications start at its parent and travel up.
        m_pagesNotifier = std::make_unique<CWindowViewNotifier>(pagesParent);
        // Upcasting to the private base hands this object to the pages view as its frame, so the
        // view's menu changes and deploy requests come back to OnMenusChanged and the reference
        // overload of Deploy.
        CViewPagesFrame& frame = *this;
        m_pages = new CViewPagesWindow(pagesParent, IDC_PAGES_VIEW, m_allowContextMenu, *m_pagesNotifier, frame);
        m_folder = new CViewFolderWindow(columnParent, IDC_FOLDER_VIEW, m_allowContextMenu);
        m_galleries = new CViewGalleriesWindow(columnParent, IDC_GALLERIES_VIEW, m_allowContextMenu);
    }
    wxWindow* PagesWindow() const override { return m_pages; }
    wxWindow* FolderWindow() const override { return m_folder; }
    wxWindow* GalleriesWindow() const override { return m_galleries; }
    CCoverWorkers& CoverWorkers() override { return m_galleries->GetCoverWorkers(); }

    CGalleryProjectConsumer& Pages() override { return m_pages->GetLogic(); }
    CGalleryProjectConsumer& Folder() override { return m_folder->GetLogic(); }
    CGalleryProjectConsumer& Galleries() override { return m_galleries->GetLogic(); }
    void PagesUpdateProject(int code, const CNotificationArgument& argument, CGalleryProject* project) override
    {
        m_pages->GetLogic().UpdateProject(code, argument, project);
    }
    void FolderUpdateProject(int code, const CNotificationArgument& argument, CGalleryProject* project) override
    {
        m_folder->GetLogic().UpdateProject(code, argument, project);
    }
    void GalleriesUpdateProject(int code, const CNotificationArgument& argument, CGalleryProject* project) override
    {
        m_galleries->GetLogic().UpdateProject(code, argument, project);
    }
    // The pages view numbers its Layout and Style items as window ids.
    bool HandleMenuCommand(int id) override
    {
        // The menu's way to the pages toolbar's Visibility, which a narrow
        // window may have cut off.
        if (id == ID_PAGE_VISIBILITY) return m_pages->GetLogic().OnToolbarCommand(id);
        // Any other id goes through ToWindowId, and the pages logic's answer is returned
        // unchanged.
        return m_pages->GetLogic().HandleMenuCommand(ToWindowId(id));
    }
    void UpdateRecentProjects(const std::vector<CString>& list) override
    {
        m_pages->GetLogic().UpdateRecentProjects(list);
    }
    void Deploy(CGalleryProject* project) override { m_pages->GetLogic().Deploy(project); }
    void ShowTemplateError(const CTemplateParsingException& error, CGalleryProject* project) override
    {
        m_pages->GetLogic().ShowTemplateError(error, project);
    }
    void ChooseFolder() override { m_folder->ChooseFolder(); }

private:
    // CViewPagesFrame
    void OnMenusChanged(const CViewPagesMenus& menus) override
    {
        // A null menu in SFrameMenus is one the frame does not have, so its list is skipped.
        if (m_menus.layout)
            CViewPagesWindow::FillMenu(*m_menus.layout, menus.layouts);
        if (m_menus.style)
            CViewPagesWindow::FillMenu(*m_menus.style, menus.styles);
        if (m_menus.file)
            FillRecentProjects(*m_menus.file, menus.fileRecent);
    }
    // This is the pages view's own request: it runs the deploy wizard with the pages window as its
    // parent. The pointer overload above comes from the frame instead and goes to the pages logic.
    void Deploy(CGalleryProject& project) override { RunDeployWizard(m_pages, project); }

    // The File menu's recent projects: a separator and one entry each,
    // before the separator of Exit.
    void FillRecentProjects(wxMenu& file, const std::vector<CMenuItemData>& items)
    {
        // The previous entries and their separator are removed first, so each call rebuilds the
        // list rather than appending to it.
        for (wxMenuItem* item : m_recentItems)
            file.Destroy(item);
        m_recentItems.clear();
        if (items.empty())
            return;
        // The last two items are taken to be Exit's separator and Exit. With New, Open, Save,
        // separator and Exit the count is 5, so the new separator goes at 3 and the entries at 4,
        // 5 and on, which pushes Exit's separator down after them.
        std::size_t position = file.GetMenuItemCount() - 2;
        m_recentItems.push_back(file.InsertSeparator(position++));
        for (const CMenuItemData& item : items) {
            wxString text(item.text.GetString());
            // wx reads a single & as the mark of a keyboard shortcut, so a path such as "A&B"
            // would show as "AB"; doubling it keeps the ampersand.
            text.Replace("&", "&&");
            m_recentItems.push_back(file.Insert(position++, ToWindowId(item.id), text));
        }
    }

    bool m_allowContextMenu;
    SFrameMenus m_menus;
    std::unique_ptr<CWindowViewNotifier> m_pagesNotifier;
    CViewPagesWindow* m_pages = nullptr;
    CViewFolderWindow* m_folder = nullptr;
    CViewGalleriesWindow* m_galleries = nullptr;
    std::vector<wxMenuItem*> m_recentItems;
};

} // namespace

// The pane set comes back with no windows yet; CreatePanes has to follow before anything else.
std::unique_ptr<CMainFramePanes> MakeMainFramePanes(bool allowContextMenu)
{
    return std::make_unique<CMainFramePaneSet>(allowContextMenu);
}
