/*
 * Sets up a pages view for tests, with a real gallery project and recording fakes around it.
 * CViewPagesBench builds the project from pictures it writes into a scratch folder and wires the
 * view to the notifier, host, dialogs, frame and two observer consumers. Tests call StartProject,
 * then Render, then read what the fakes recorded. CRoutingNotifier feeds most notifications
 * straight back into the view's UpdateProject, as the frame does. m_store is declared first, so
 * its environment is in place before the project and view are constructed.
 */
#pragma once
// A pages view under test: a real project with pictures made at test time,
// the view's logic with recording fakes around it (the frame's routing of
// notifications back into UpdateProject, the page host, the dialogs, the
// frame's menus and deploy command, two observers), and helpers that write
// extra layouts and styles into a scratch folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/String.h"
#include "core/TempFolder.h"
#include "gallery/CoverWorkers.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "generation/ContentGeneratorPreview.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"
#include "views/DlgEditingLogic.h"
#include "views/HTMLPageHost.h"
#include "views/ViewPages.h"

namespace pagestest {

// Routes every notification but the recent-project one and a picture's
// failure back into the view, as the frame does, before Notify returns.
class CRoutingNotifier : public CViewNotifier
{
public:
    // Every notification is recorded, including those not routed. Routing happens inside this
    // call, so the view re-enters UpdateProject before its own Notify returns. With view null, it
    // only records.
    void Notify(CViewNotification notification) override
    {
        sent.push_back(notification);
        if (view && notification.code != CMD_OPEN_RECENT_PROJECT && notification.code != HINT_PICTURE_NOT_READ)
            view->UpdateProject(notification.code, notification.argument, project);
    }
    // Just the codes in the order they were sent, so a test can compare a whole sequence at once.
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const auto& n : sent) codes.push_back(n.code);
        return codes;
    }

    CViewPages* view = nullptr;
    CGalleryProject* project = nullptr;
    std::vector<CViewNotification> sent;
};

class CRecordingHost : public CHTMLPageHost
{
public:
    // Reset zeroes loads but keeps last, so last still holds the most recent page after a Reset.
    void Load(const std::string& utf8Html) override
    {
        ++loads;
        last = utf8Html;
    }
    void ShowMadePicture(const std::string& utf8Path) override { shownPictures.push_back(utf8Path); }
    int loads = 0;
    std::string last;
    std::vector<std::string> shownPictures;
};

class CFakeDialogs : public CViewPagesDialogs
{
public:
    // The shown text and note flag are captured before answering. Accept runs only when answer is
    // true, and the result is answer itself.
    bool EditText(CDlgEditTextPropertyLogic& dialog) override
    {
        lastTextShown = dialog.GetText();
        lastTextShowsNote = dialog.IsNoteShown();
        if (answer) dialog.Accept(newText);
        return answer;
    }
    bool EditReference(CDlgEditHrefLogic& dialog) override
    {
        lastUrlShown = dialog.GetUrl();
        if (answer) dialog.Accept(newUrl, newText);
        return answer;
    }
    // On a yes answer every listed element is accepted with visibility !hideAll; hideAll true
    // turns them all off. On a no answer nothing is accepted.
    bool ChangeVisibility(CDlgVisibilityLogic& dialog) override
    {
        ++visibilityShown;
        lastElements = dialog.GetItems();
        if (!answer) return false;
        std::vector<std::pair<CString, bool>> items = lastElements;
        for (auto& item : items) item.second = !hideAll;
        dialog.Accept(items);
        return true;
    }

    // busyDepth is the balance of open busy calls and returns to 0 once each true has a matching
    // false; busyShown counts only the true calls.
    void ShowBusy(bool busy) override
    {
        busyDepth += busy ? 1 : -1;
        if (busy) ++busyShown;
    }

    int busyDepth = 0;
    int busyShown = 0;
    bool answer = true;
    bool hideAll = false;
    CString newText;
    CString newUrl;
    int visibilityShown = 0;
    std::vector<std::pair<CString, bool>> lastElements;
    CString lastTextShown;
    bool lastTextShowsNote = false;
    CString lastUrlShown;
};

class CFakeFrame : public CViewPagesFrame
{
public:
    void OnMenusChanged(const CViewPagesMenus& menus) override
    {
        ++menuChanges;
        lastMenus = menus;
    }
    void Deploy(CGalleryProject&) override { ++deploys; }

    int menuChanges = 0;
    CViewPagesMenus lastMenus;
    int deploys = 0;
};

class CRecordingConsumer : public CGalleryProjectConsumer
{
public:
    void UpdateView(int hint, CGalleryProject*) override { hints.push_back(hint); }
    std::vector<int> hints;
};

// A project whose picture orders, when asked, are done by the time
// MakeCover returns: the workers were quicker than the view that ordered
// them (a damaged file fails at once).
class CQuickOrdersProject : public CGalleryProject
{
public:
    // After the base order is placed, waiting on every cover worker makes the result visible as
    // soon as MakeCover returns. This is skipped when the flag is off or there are no workers.
    void MakeCover(CCoverOrder order, bool urgent) override
    {
        CGalleryProject::MakeCover(std::move(order), urgent);
        if (ordersDoneAtOnce && GetCoverWorkers()) GetCoverWorkers()->WaitAll();
    }
    bool ordersDoneAtOnce = false;
};

class CViewPagesBench
{
protected:
    CViewPagesBench()
    {
        // The shared registry settings are closed both here and in the destructor, so a bench
        // neither starts nor leaves them open.
        CGalleryProject::GetRegistrySettings().Close();
        m_notifier.view = &m_view;
        m_notifier.project = &m_project;
        m_view.AddConsumer(&m_folderObserver);
        m_view.AddConsumer(&m_galleriesObserver);
    }
    ~CViewPagesBench() { CGalleryProject::GetRegistrySettings().Close(); }

    // A new project whose gallery holds count pictures named pic0, pic1, ...
    // in that order.
    void StartProject(int count, int side = 24)
    {
        m_project.New();
        std::vector<CString> paths;
        for (int i = 0; i < count; ++i)
        {
            const std::string path = m_folder / ("pictures/pic" + std::to_string(i) + ".png");
            // Files already written are reused, so a second StartProject in the same test does not
            // write them again.
            if (!std::filesystem::exists(path))
            {
                std::filesystem::create_directories(std::filesystem::path(path).parent_path());
                // Shades repeat every 12 pictures. For i=3 the shade is 85, giving colour {85, 90,
                // 115}; side 24 gives a 24x16 picture.
                const double shade = 40.0 + 15.0 * (i % 12);
                testpictures::SaveAs(testpictures::Solid(side, side * 2 / 3, {shade, 90, 200 - shade}), path, "png");
            }
            paths.emplace_back(path);
        }
        CGallery& gallery = Gallery();
        // A gallery that adds to the front would reverse the list, so adding in reverse leaves
        // pic0 first.
        if (gallery.IsAddToFront()) std::reverse(paths.begin(), paths.end());
        for (const CString& path : paths) gallery.AddPicture(path);
    }

    CGallery& Gallery() { return *m_project.GetCurrentGallery(); }
    void Render() { m_view.UpdateView(HINT_PROJECT_LOADED, &m_project); }
    // Only notifications, load count, observer hints and visibility count are cleared. Busy
    // counters, menu counters and the last recorded texts stay.
    void Reset()
    {
        m_notifier.sent.clear();
        m_host.loads = 0;
        m_folderObserver.hints.clear();
        m_galleriesObserver.hints.clear();
        m_dialogs.visibilityShown = 0;
    }
    CString GalleryText(const CString& name)
    {
        CVariant value;
        Gallery().GetVariables().GetVariable(name, value);
        return value.ToText();
    }

    std::string WriteFile(const std::string& relative, const std::string& bytes)
    {
        const std::string path = m_folder / relative;
        // CScratchFolder::Write needs the folder to exist, so missing parents are created here.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return m_folder.Write(relative, bytes);
    }
    void WriteLayoutDescriptor(const std::string& name, const std::string& group)
    {
        // The descriptor names a folder equal to the layout name; WriteLayout puts that folder's
        // index.html beside it. The path is then registered in the project's catalog.
        const std::string path = WriteFile("Templates/" + name + ".xml",
                                           "<template name=\"" + name + "\" folder=\"" + name + "\" group=\"" + group +
                                               "\"><page file=\"index.html\" multipage=\"1\"/></template>");
        m_project.GetCatalog().AddTemplate(CString(path));
    }
    void WriteLayout(const std::string& name, const std::string& group, const std::string& indexHtml)
    {
        WriteFile("Templates/" + name + "/index.html", indexHtml);
        WriteLayoutDescriptor(name, group);
    }
    void WriteStyle(const std::string& name, const std::string& group)
    {
        WriteFile("Styles/" + name + "/style.css", "body { color: black; }");
        const std::string path = WriteFile("Styles/" + name + ".xml", "<style name=\"" + name + "\" css=\"style.css\" folder=\"" +
                                                                          name + "\" group=\"" + group + "\"/>");
        m_project.GetCatalog().AddStyle(CString(path));
    }
    int LayoutPosition(const CString& name) const
    {
        // n is the position in the catalog's own iteration order; -1 means no layout has that
        // name.
        int n = 0;
        for (const auto& [key, layout] : m_project.GetCatalog().GetTemplates())
        {
            if (layout.GetName() == name) return n;
            ++n;
        }
        return -1;
    }

    CScopedKeyStore m_store;
    CScratchFolder m_folder;
    CQuickOrdersProject m_project;
    CRoutingNotifier m_notifier;
    CRecordingHost m_host;
    CFakeDialogs m_dialogs;
    CFakeFrame m_frame;
    CRecordingConsumer m_folderObserver;
    CRecordingConsumer m_galleriesObserver;
    // m_view is declared last, so every fake it refers to is constructed before it. Its factory
    // builds a preview generator in the process temp folder that places orders through the view's
    // picture orders.
    CViewPages m_view{m_notifier, m_host, m_dialogs, m_frame,
                      [](CPreviewPictureOrders& orders) -> std::unique_ptr<CContentGenerator> {
                          return std::make_unique<CContentGeneratorPreview>(GetProcessTempFolder().GetPath(), &orders);
                      }};
};

} // namespace pagestest
