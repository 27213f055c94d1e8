#pragma once
// The program's one top-level window: the menu bar, the pages view on the
// left (75% of the width) and the folder view over the galleries view on
// the right, in two fixed splitters. What it does lives in CMainFrameLogic;
// this class owns the widgets, turns menu, toolbar and view events into
// calls of the logic, and shows the dialogs the logic asks for.
//
// Creating the frame builds everything but opens no project: Start (called
// once the frame is shown) opens the command line's project or the last
// one. Closing the window saves the project and the recent list, then
// destroys the window; when the save fails the user chooses whether the
// window stays (see CMainFrameLogic::Shutdown). Failures of Start and of event handlers pass on to
// the application (its exception hooks), except those the logic handles.

// Standard headers
#include <deque>
#include <functional>
#include <memory>

// wx
#include <wx/frame.h>

// Ours
#include "app/MainFramePanes.h"
#include "views/MainFrameLogic.h"

class CViewNotificationEvent;
class CStaticSplitter;
class wxInfoBar;
class wxMenu;

class CMainFrame : public wxFrame, private CMainFrameShell
{
public:
    // settings: the frame's settings (not owned; GetMainFrameSettings in the
    // program). commandLinePath: the project to open, or empty.
    CMainFrame(CMainFrameSettings& settings, const CString& commandLinePath);
    ~CMainFrame() override;

    // Opens the project (see CMainFrameLogic::Start).
    void Start();
    // The session ends: the project is saved, or a recovery copy kept when
    // it cannot be (CMainFrameLogic::Shutdown), without asking anything.
    // Once only; the window may then only close.
    void EndSession();

    CMainFrameLogic& GetLogic() { return *m_logic; }
    CMainFramePanes& GetPanes() { return *m_panes; }
    CStaticSplitter* GetVerticalSplitter() const { return m_vertical; }
    CStaticSplitter* GetHorizontalSplitter() const { return m_horizontal; }
    // The bar over the panes that tells what the open project misses.
    wxInfoBar* GetMissingContentNotice() const { return m_notice; }

private:
    // CMainFrameShell
    void ShowTitle(const CString& title) override;
    void ShowMessage(const CString& text) override;
    void ShowMessageLater(const CString& text) override;
    void ShowGatheredLater(std::function<CString()> compose) override;
    void ShowLaterMessages();
    void ShowMissingContent(const CString& text) override;
    std::optional<CString> ChooseProjectFile(bool save, const CString& currentPath) override;
    bool AskToReplace(const CString& text) override;
    bool AskToRemoveMissing(const CString& text) override;
    bool AskToOpenRecoveredCopy(const CString& text) override;
    std::optional<CString> ChooseNewProject(const CString& currentPath) override;
    void ShowAbout() override;
    bool EditWatermark(CGallery& gallery) override;
    bool EditSignature(CGallery& gallery) override;
    void EditAds(CGallery& gallery) override;
    void CloseWindow() override;
    ESaveFailureChoice AskAfterFailedSave(const CString& text, bool closing) override;

    void CreateMenus();
    void CreatePanes();
    void OnCommand(wxCommandEvent& event);
    void OnViewNotification(CViewNotificationEvent& event);
    void OnClose(wxCloseEvent& event);
    // The notice's height for its text wrapped at the window's width.
    void FitNoticeHeight();
    static void OnNoticeLaidOut(CMainFrame* frame);

    std::unique_ptr<CMainFramePanes> m_panes;
    std::unique_ptr<CMainFrameLogic> m_logic;
    CStaticSplitter* m_vertical = nullptr;
    CStaticSplitter* m_horizontal = nullptr;
    wxInfoBar* m_notice = nullptr;
    // Messages waiting to be shown (ShowMessageLater, ShowGatheredLater),
    // the one shown first; each gives its text when its box comes.
    std::deque<std::function<CString()>> m_laterMessages;
    bool m_noticeWatched = false;
    SFrameMenus m_menus;
    bool m_shutDown = false;
};
