#pragma once
// The pages view's logic: shows the current gallery's current page as the
// deployed site will show it, with the preview menus through which the user
// edits the gallery in place.
//
// The circuit: a page command (the script bridge calls one of the eight
// commands) or a toolbar button notifies the frame through CViewNotifier
// with control IDC_PAGES_VIEW; the frame routes every code but
// CMD_OPEN_RECENT_PROJECT back into UpdateProject, which changes the
// gallery, renders the page again (UpdateView) and tells the observers
// registered with AddConsumer (the folder view, then the galleries view).
//
// API for the main frame (all on the UI thread):
//   UpdateProject(code, argument, project)  every notification from control 202 but 1043
//   UpdateView(hint, project)               HINT_PROJECT_LOADED after opening, the stamp dialogs' OK, ...
//   ShowTemplateError(exception, project)   opening a project failed with a template error
//   HandleMenuCommand(id)                   Layout/Style submenu ids; true when it was one
//   UpdateRecentProjects(list)              the recent list was loaded or changed
//   Deploy(project)                         the Deploy command
//   GetMenus()                              the menu data; CViewPagesFrame::OnMenusChanged says when it changed
// The view's own window (app/) calls OnToolbarCommand, OnRecentProjectChosen
// and feeds LoadURL with followed links.
//
// The project is the frame's for the whole run; the view keeps the pointer it
// was last given.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gallery/GalleryIterator.h"
#include "gallery/GalleryProject.h"
#include "generation/ContentGeneratorPreview.h"
#include "views/ContentURLLoader.h"
#include "views/ExternalDispatchCommands.h"
#include "views/ViewNotifications.h"
#include "views/ViewPagesDialogs.h"
#include "views/ViewPagesMenus.h"

class CCompoundTemplateSection;
class CContentGenerator;
class CHTMLPageHost;
class CTemplateParsingException;

class CViewPages : public CGalleryProjectConsumer,
                   public CViewPagesExternalDispatchCommands,
                   public CContentURLLoader,
                   private CPreviewPictureOrders
{
public:
    // Makes the writer of one rendering: the preview writer in the program,
    // a test's own writer in tests. It orders its pictures from orders (the
    // view), which makes them on the project's picture workers.
    using WriterFactory = std::function<std::unique_ptr<CContentGenerator>(CPreviewPictureOrders& orders)>;

    // None of the references is owned; all must outlive the view.
    CViewPages(CViewNotifier& notifier, CHTMLPageHost& host, CViewPagesDialogs& dialogs, CViewPagesFrame& frame,
               WriterFactory writerFactory);
    ~CViewPages() override;
    CViewPages(const CViewPages&) = delete;
    CViewPages& operator=(const CViewPages&) = delete;

    // --- The circuit ----------------------------------------------------------

    // Applies a notification to the project's current gallery, then renders,
    // tells the observers and, when the gallery's cover may have changed,
    // notifies HINT_VIEW_GALLERIES. A picture index outside the gallery
    // changes nothing; a cancelled visibility dialog ends the circuit.
    // HINT_COVER_MADE (a picture of the workers, argument its file) only
    // shows the picture in the page shown when a placeholder waits for it
    // there, or throws why it could not be made.
    void UpdateProject(int code, const CNotificationArgument& argument, CGalleryProject* project);
    void UpdateProject(int code, std::intptr_t argument, CGalleryProject* project) override;
    // Hints with HINT_VIEW_PAGES render the page; HINT_PROJECT_LOADED and
    // HINT_CURRENT_GALLERY_CHANGED also rebuild the layout and style menus.
    // A template that cannot be parsed shows the error page instead.
    void UpdateView(int hint, CGalleryProject* project) override;
    // The error page for a template error: what went wrong, the file (the
    // included file when the error is in one), the line, and the file's text
    // around the error. Every inserted text is escaped.
    void ShowTemplateError(const CTemplateParsingException& error, CGalleryProject* project);

    // --- Menus ------------------------------------------------------------------

    const CViewPagesMenus& GetMenus() const { return m_menus; }
    // The layout at position n of the catalog (HINT_LAYOUT_SELECTED), then
    // the check mark moves to item n.
    void SelectLayout(int n);
    // The style at position n of the style menu (HINT_STYLE_SELECTED).
    void SelectStyle(int n);
    // A command id of the Layout or Style submenu: selects it and returns
    // true; false for any other id.
    bool HandleMenuCommand(int id);
    // The recent projects, oldest first; the last is the open project.
    void UpdateRecentProjects(const std::vector<CString>& recentProjects);

    // --- The view's own window ---------------------------------------------------

    // A toolbar command of the view: Visibility notifies
    // HINT_CHANGE_VISIBILITY; false for the frame's commands (the window
    // passes them on).
    bool OnToolbarCommand(int id);
    // A choice in the Open drop-down (its item id): the frame opens that
    // recent project (CMD_OPEN_RECENT_PROJECT with its position from the
    // open project).
    void OnRecentProjectChosen(int id);
    // The deployment wizard over the project (the frame provides it).
    void Deploy(CGalleryProject* project);

    // --- The page's commands (CViewPagesExternalDispatchCommands) ------------------

    void ChangeVisibility(const CString& ignored) override;
    void RotateImageRight(const CString& elementId) override;
    void RotateImageLeft(const CString& elementId) override;
    void MoveImageUp(const CString& elementId) override;
    void MoveImageDown(const CString& elementId) override;
    void DeleteImage(const CString& elementId) override;
    void EditText(const CString& variable, const CString& title, const CString& elementHtml, std::int32_t screenX,
                  std::int32_t screenY, bool multiLine) override;
    void EditReference(const CString& title, const CString& urlVariable, const CString& textVariable) override;

    // A followed link of the page (HINT_LINK_FOLLOWED with the text).
    void LoadURL(const CString& url) override;

    // The HTML of the last page loaded (for tests and benchmarks).
    const std::string& GetLastPage() const { return m_lastPage; }

private:
    // CPreviewPictureOrders: to the project's picture workers, first in
    // their queue (the page is on screen).
    bool Order(CCoverOrder order) override;
    void ShowMadePicture(const CString& file);
    // Keeps why, when the last order for the file failed, to be told with
    // the other pictures of the page that could not be read; true then.
    bool KeepIfNotRead(const CString& file);
    // Tells the frame of the pictures kept, each in turn and at once.
    void TellUnreadPictures();

    void Notify(int code, CNotificationArgument argument = std::int32_t{0});
    void RenderPage(CCompoundTemplateSection& root, CGalleryProject& project);
    void LoadPage(std::string html);
    // The picture index of a slot of the page shown; -1 when the id names no
    // picture of that page or the gallery changed since it was rendered.
    int PictureIndexOnPage(const CString& elementId);
    // The iterator, when it is still bound to the current gallery.
    CGalleryIterator* BoundIterator();
    void PictureCommand(const CString& elementId, int code);

    void RebuildLayoutMenu(CGalleryProject& project);
    void RebuildStyleMenu(CGalleryProject& project);
    void MenusChanged();

    CViewNotifier& m_notifier;
    CHTMLPageHost& m_host;
    CViewPagesDialogs& m_dialogs;
    CViewPagesFrame& m_frame;
    WriterFactory m_writerFactory;
    CGalleryProject* m_project = nullptr;
    CGalleryIterator m_iterator;
    // The gallery the iterator was bound to by the last rendering; -1 when
    // none (or the rendering failed).
    int m_boundGalleryIndex = -1;
    CViewPagesMenus m_menus;
    std::string m_lastPage;
    // The files of the pictures that the page shown waits for.
    std::set<CString> m_awaitedPictures;
    // Why each picture that could not be read failed, kept until the page
    // shown waits for none of its pictures, so that they are met together.
    std::vector<CString> m_unreadPictures;
};

// The keys of the styles of the current layout's group, in catalog order.
std::vector<CString> GetTemplateStyles(const CGalleryProject& project);
