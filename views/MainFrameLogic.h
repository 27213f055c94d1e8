#pragma once
// What the main window does, without the window: it owns the open project
// and the recent list, wires the three views to each other as observers,
// routes their notifications back into them, carries out the frame's
// commands and opens, creates and saves projects.
//
// The window side (app/MainFrame) implements CMainFrameShell (title,
// messages, dialogs) and CMainFrameViews (the three views, whatever they
// are), forwards its commands to OnCommand and the views' notifications to
// OnNotification, and calls Start once its panes exist and Shutdown when it
// closes. UI thread only.
//
// Failures: a project that cannot be saved (by Save, Save As, before
// another project opens, or at close) stays open with its changes; the
// user is told why and chooses what to do (AskAfterFailedSave). A template
// error while a project opens goes to the pages view's error page. Any other failure of opening a project the user chose (or the
// last project, at start) is shown in a message and the project that was
// open before (or the default project) stays open; the file that failed is
// never written. A program without its own layouts or styles
// (CProgramDataMissing) can open no project at all: that failure passes on
// to the caller, which ends the run with it. A project file that is not there (a disk not mounted) is
// made anew only when the user asks for it (a new project, the command
// line) and for the default project; otherwise the user is told it is
// missing and may take it off the recent list. Other failures of a command pass on to the caller.

// Standard headers
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Ours
#include "core/String.h"
#include "gallery/GalleryProject.h"
#include "views/RecentProjects.h"
#include "views/ViewNotifications.h"

// The program's name, the title of its windows and message boxes.
inline constexpr unsigned IDS_APP_TITLE = 128;

class CExceptionBase;
class CGallery;
class CTemplateParsingException;

// The three views, as the frame sees them.
class CMainFrameViews
{
public:
    virtual ~CMainFrameViews() = default;

    virtual CGalleryProjectConsumer& Pages() = 0;
    virtual CGalleryProjectConsumer& Folder() = 0;
    virtual CGalleryProjectConsumer& Galleries() = 0;

    // Each view's own handling of its notifications.
    virtual void PagesUpdateProject(int code, const CNotificationArgument& argument, CGalleryProject* project) = 0;
    virtual void FolderUpdateProject(int code, const CNotificationArgument& argument, CGalleryProject* project) = 0;
    virtual void GalleriesUpdateProject(int code, const CNotificationArgument& argument,
                                        CGalleryProject* project) = 0;

    // The pages view's Layout and Style submenu commands: true when the id
    // was one.
    virtual bool HandleMenuCommand(int id) = 0;
    virtual void UpdateRecentProjects(const std::vector<CString>& recentProjects) = 0;
    virtual void Deploy(CGalleryProject* project) = 0;
    virtual void ShowTemplateError(const CTemplateParsingException& error, CGalleryProject* project) = 0;
    // The folder view's folder choice.
    virtual void ChooseFolder() = 0;
};

// The user's answer when the project could not be saved.
enum class ESaveFailureChoice
{
    Retry,              // try the same file again
    SaveElsewhere,      // choose another file (Save As)
    CloseWithoutSaving, // only offered while the window closes
    Keep,               // stay with the project open, unsaved (Cancel)
};

// The window's part: title, messages and dialogs.
class CMainFrameShell
{
public:
    virtual ~CMainFrameShell() = default;

    virtual void ShowTitle(const CString& title) = 0;
    virtual void ShowMessage(const CString& text) = 0;
    // The same message once the work under way is over, never inside it:
    // a view meets a picture it cannot read while it draws, and a box shown
    // there would let the next drawing start in the middle of this one.
    // Messages given meanwhile come one after the other.
    virtual void ShowMessageLater(const CString& text) = 0;
    // As ShowMessageLater, but the text is asked of compose only when its
    // box comes (an empty text shows none): what gathers while the box
    // waits behind the work under way, or behind another box, is told in
    // that one box.
    virtual void ShowGatheredLater(std::function<CString()> compose) = 0;
    // The window's notice of what the open project misses (its pictures,
    // layouts or styles that are away); an empty text takes it away. It
    // stays until the user closes it or another project opens, and never
    // waits for the user.
    virtual void ShowMissingContent(const CString& text) = 0;
    // The project file dialog; nothing when cancelled. The save dialog asks
    // nothing about an existing file: the file written may have another
    // name than the one typed, so the logic asks (AskToReplace).
    virtual std::optional<CString> ChooseProjectFile(bool save, const CString& currentPath) = 0;
    // Asks whether an existing project file may be replaced (text: the
    // question, naming it); true for yes.
    virtual bool AskToReplace(const CString& text) = 0;
    // Tells that a project file is missing and asks whether it goes from
    // the recent list (text: the message and the question); true for yes.
    virtual bool AskToRemoveMissing(const CString& text) = 0;
    // Tells where a copy kept when an earlier session ended is (text) and
    // asks whether to open it now: the copy lies in a hidden folder that the
    // file dialogs do not show. True: open it.
    virtual bool AskToOpenRecoveredCopy(const CString& text) = 0;
    // The new-project dialog; the full path of the new project file, or
    // nothing when cancelled.
    virtual std::optional<CString> ChooseNewProject(const CString& currentPath) = 0;
    virtual void ShowAbout() = 0;
    // The stamp and advertisement dialogs over the gallery; true on OK.
    virtual bool EditWatermark(CGallery& gallery) = 0;
    virtual bool EditSignature(CGallery& gallery) = 0;
    virtual void EditAds(CGallery& gallery) = 0;
    // Closes the window (which then calls Shutdown).
    virtual void CloseWindow() = 0;
    // Tells why the project could not be saved (text: the message with the
    // failure's three texts) and asks what to do; closing: the window is
    // closing, so closing without saving is one of the answers.
    virtual ESaveFailureChoice AskAfterFailedSave(const CString& text, bool closing) = 0;
};

class CMainFrameLogic
{
public:
    // settings: the frame's settings (GetMainFrameSettings in the program),
    // whose default project path is the fallback project. commandLinePath:
    // the project named on the command line, or empty. Nothing is owned.
    CMainFrameLogic(CMainFrameViews& views, CMainFrameShell& shell, CMainFrameSettings& settings,
                    CString commandLinePath);
    CMainFrameLogic(const CMainFrameLogic&) = delete;
    CMainFrameLogic& operator=(const CMainFrameLogic&) = delete;

    // Registers the observers, loads the recent list and opens the project
    // named on the command line, else the most recent one; then tells of
    // copies kept when an earlier session ended (CProjectRecovery).
    void Start();
    // Saves the project to the most recent path and writes the recent list;
    // true when the window may close. When the save fails and the window
    // can stay (canStayOpen), the user chooses: retry, save elsewhere,
    // close without saving, or keep the window (false). When it cannot
    // stay (the session ends), a copy goes to the recovery folder and the
    // next start says where.
    bool Shutdown(bool canStayOpen);

    // A command of the menus or the toolbars; false when it is not the
    // frame's.
    bool OnCommand(int id);
    // A view's notification. A picture that a view cannot read is told
    // once for the whole run, whichever views and workers meet it; those
    // met before their box shows are told together in it. Previews that
    // cannot be shown are told once for the whole run, in a box of their
    // own once the work under way is over.
    void OnNotification(const CViewNotification& notification);

    // The recent project n steps before the open one (0: the open one is
    // saved and read again); std::uint32_t(-1): a new project.
    void OpenRecentProject(std::uint32_t index);

    CGalleryProject& GetProject() { return m_project; }
    const CRecentProjects& GetRecentProjects() const { return m_recent; }
    // "Orvelstrand - <name>" for a project path.
    static CString TitleFor(const CString& projectPath);
    // The project file path as chosen, with ".gallery" appended when it has
    // another or no extension.
    static CString WithGalleryExtension(const CString& path);
    // The path itself when no file is there, else the first of
    // "<path without .gallery> 2.gallery", " 3.gallery", ... that is free.
    static CString FreeProjectPath(const CString& path);

private:
    // Whether opening a path where no file is may make a new project there.
    enum class EMissingFile { Create, Refuse };
    // Whether an open tells what the project misses (CMissingContentNotice):
    // not when the open project is only read again after another failed to
    // open, as its notice was given when the user opened it.
    enum class ENotice { Tell, Keep };
    // Opens the project; false, with the failure in m_lastFailure, when a
    // failure other than a template error prevented it. A missing file
    // that may not be made leaves the open project as it is. Throws
    // CProgramDataMissing.
    bool OpenProject(const CString& path, EMissingFile missing, ENotice notice = ENotice::Tell);
    // Saves the open project, opens the path and makes it the most recent;
    // when it cannot be opened, the previous project is opened again.
    void SwitchProject(const CString& path, EMissingFile missing);
    // SwitchProject without saving the open project first.
    void OpenInstead(const CString& path, EMissingFile missing);
    // Opens the default project (created when missing; a new one beside it
    // when it is the file that failed), makes it the most recent and says
    // why in a message.
    struct SOpenFailure
    {
        CString text;         // the three texts of the failure
        bool missing = false; // no file was there
    };
    void OpenDefaultProject(const CString& failedPath, const SOpenFailure& failure);
    // Shows the message of a failed open of path; for a missing file it
    // also asks whether the path goes from the recent list.
    void TellOpenFailure(const CString& path, const SOpenFailure& failure, const CString& text);
    void AddToRecentProjects(const CString& path);
    void SaveProject(const CString& path);
    // Saves to path; on a failure asks the user until the project is saved
    // (here or elsewhere) or the user gives up. Never throws a save failure.
    // SavedElsewhere: the user chose another file (or the open one) after
    // the failure and the project went there; path was never written.
    enum class ESaveOutcome { Saved, SavedElsewhere, NotSaved, Discarded };
    ESaveOutcome SaveOrAsk(const CString& path, bool closing);
    void AnnounceRecoveredCopies();
    // The box of the pictures gathered since the last one, and none left.
    CString TakeUnreadPictures();
    // The user's cache folder given up for a temporary one: the covers
    // named in it are named again, and the user is told once.
    void TellCacheNotice();
    void UpdateAllViews(int hint);
    // True when the project was saved to the chosen file.
    bool SaveAs();
    // After a Save As into another folder: tells which of the project's own
    // layouts and styles it goes on using from the folder it came from, and
    // how to take them along.
    void TellOwnDescriptorsStay(const CString& path);
    // The file the save dialog's choice will write, once the user has let
    // an existing one be replaced (a No shows the dialog again); nothing
    // when the dialog was cancelled.
    std::optional<CString> ChooseSaveAsPath();
    void OpenDialog();
    CGallery* CurrentGallery();

    CMainFrameViews& m_views;
    CMainFrameShell& m_shell;
    CMainFrameSettings& m_settings;
    CString m_commandLinePath;
    CGalleryProject m_project;
    CRecentProjects m_recent;
    // The recent list was read (Start ran): before that a close has nothing
    // to save, and must not write the empty list over the stored one.
    bool m_recentLoaded = false;
    SOpenFailure m_lastFailure; // of the last failed open
    // The texts of the pictures that could not be read, told already: each
    // names its picture and why.
    std::set<CString> m_toldPictures;
    // Those of them whose box has not shown yet, in the order met.
    std::vector<CString> m_untoldPictures;
    // The user was told that the previews cannot be shown.
    bool m_toldPreviewsNotShown = false;
};

// The text of one box for the pictures that could not be read (each text
// names its picture and why): one picture's text as it is; for more, how
// many, the texts of the first few and how many more.
CString UnreadPicturesText(const std::vector<CString>& texts);

// A place on the screen, in pixels.
struct SFrameRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const SFrameRect&) const = default;
};
// Where the main window goes when it is not maximised, inside the screen's
// work area: no size is kept between sessions, so three quarters of the
// area each way, centred.
SFrameRect RestoredFrameRect(const SFrameRect& workArea);
// The smallest the main window may be made: 640 x 480, or the whole work
// area where that is smaller.
SFrameRect MinimumFrameSize(const SFrameRect& workArea);

// Process exit codes: a normal close ends with 0; a failed start or a
// failure that ended the program with a non-zero code.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;
// A command line the program does not understand: written with the usage,
// nothing done.
inline constexpr int kExitUsage = 2;
// The project path of the command line: its first argument (after the
// program's name, and after a "--" that lets a path begin with "-"), taken
// whole; empty when there is none.
CString CommandLineProjectPath(const std::vector<CString>& arguments);

// What the command line (the arguments after the program's name) asks for,
// decided before anything starts: an argument beginning with "-" (before a
// "--") is an option, never a project's name.
struct SCommandLine
{
    enum class EAsk { Run, Help, Version, UnknownOption };
    EAsk ask = EAsk::Run;
    // The option not understood (EAsk::UnknownOption).
    std::string option;
};
SCommandLine ReadCommandLine(const std::vector<std::string>& arguments);
// The short usage, its lines ended; the program's name as it was called.
std::string CommandLineUsage(const std::string& program);
