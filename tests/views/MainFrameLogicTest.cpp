// The main frame's logic: observers, routing, commands, the recent list and
// opening projects, with the views and the window faked.

// Standard headers
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

// POSIX
#include <sys/mount.h>
#include <unistd.h>

// Third-party
#include <gtest/gtest.h>

// Ours
#include "core/Exceptions.h"
#include "core/Paths.h"
#include "gallery/Gallery.h"
#include "platform/Picture.h"
#include "views/MainFrameCommands.h"
#include "views/MainFrameLogic.h"
#include "views/MissingContentNotice.h"
#include "views/ProjectRecovery.h"
#include "support/ReadBytes.h"
#include "support/FullDisk.h"
#include "support/ScopedKeyStore.h"
#include "support/SpecialFiles.h"
#include "support/TestPictures.h"

namespace {

class CRecordingView : public CGalleryProjectConsumer
{
public:
    CRecordingView(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void UpdateView(int hint, CGalleryProject*) override { m_log.push_back(m_name + ":" + std::to_string(hint)); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class CFakeViews : public CMainFrameViews
{
public:
    std::vector<std::string> log;
    std::vector<CString> recent;
    CRecordingView pages{"pages", log};
    CRecordingView folder{"folder", log};
    CRecordingView galleries{"galleries", log};

    CGalleryProjectConsumer& Pages() override { return pages; }
    CGalleryProjectConsumer& Folder() override { return folder; }
    CGalleryProjectConsumer& Galleries() override { return galleries; }
    void PagesUpdateProject(int code, const CNotificationArgument&, CGalleryProject*) override
    {
        log.push_back("pages.UpdateProject:" + std::to_string(code));
    }
    void FolderUpdateProject(int code, const CNotificationArgument&, CGalleryProject*) override
    {
        log.push_back("folder.UpdateProject:" + std::to_string(code));
    }
    void GalleriesUpdateProject(int code, const CNotificationArgument&, CGalleryProject*) override
    {
        log.push_back("galleries.UpdateProject:" + std::to_string(code));
    }
    bool HandleMenuCommand(int id) override
    {
        log.push_back("menu:" + std::to_string(id));
        return true;
    }
    void UpdateRecentProjects(const std::vector<CString>& list) override { recent = list; }
    void Deploy(CGalleryProject*) override { log.push_back("deploy"); }
    void ShowTemplateError(const CTemplateParsingException&, CGalleryProject*) override { log.push_back("error page"); }
    void ChooseFolder() override { log.push_back("choose folder"); }
};

class CFakeShell : public CMainFrameShell
{
public:
    CString title;
    std::vector<CString> messages;
    std::deque<std::optional<CString>> answers;
    int closes = 0;
    std::vector<std::string> dialogs;
    // The answers to failed saves, in turn (Keep when none is left), and
    // what was asked: the text and whether the window was closing.
    std::deque<ESaveFailureChoice> saveChoices;
    std::vector<std::pair<CString, bool>> saveQuestions;

    void ShowTitle(const CString& text) override { title = text; }
    void ShowMessage(const CString& text) override { messages.push_back(text); }
    std::vector<CString> laterMessages;
    void ShowMessageLater(const CString& text) override { laterMessages.push_back(text); }
    // The boxes asked for with ShowGatheredLater that have not come yet.
    std::deque<std::function<CString()>> waitingBoxes;
    void ShowGatheredLater(std::function<CString()> compose) override { waitingBoxes.push_back(std::move(compose)); }
    // The waiting boxes come, as the window shows them once the work under
    // way is over: their texts, an empty one showing no box.
    std::vector<CString> ShowWaitingBoxes()
    {
        std::vector<CString> shown;
        for (; !waitingBoxes.empty(); waitingBoxes.pop_front())
            if (const CString text = waitingBoxes.front()(); !text.IsEmpty())
                shown.push_back(text);
        return shown;
    }
    // Every notice of missing content given (an empty one takes it away).
    std::vector<CString> notices;
    void ShowMissingContent(const CString& text) override { notices.push_back(text); }
    // The replace questions asked, and their answers in turn (No when none
    // is left); the path each project file dialog opened at.
    std::vector<CString> replaceQuestions;
    std::deque<bool> replaceAnswers;
    std::vector<CString> fileDialogsAt;

    std::optional<CString> ChooseProjectFile(bool, const CString& at) override
    {
        fileDialogsAt.push_back(at);
        return Next();
    }
    bool AskToReplace(const CString& text) override
    {
        replaceQuestions.push_back(text);
        return NextOr(replaceAnswers, false);
    }
    // The recovered copies offered, and the answers in turn (not now when
    // none is left).
    std::vector<CString> recoveredOffers;
    std::deque<bool> recoveredAnswers;
    bool AskToOpenRecoveredCopy(const CString& text) override
    {
        recoveredOffers.push_back(text);
        return NextOr(recoveredAnswers, false);
    }
    // The missing-project questions asked, and their answers in turn (Keep
    // when none is left).
    std::vector<CString> missingQuestions;
    std::deque<bool> removeAnswers;
    bool AskToRemoveMissing(const CString& text) override
    {
        missingQuestions.push_back(text);
        if (removeAnswers.empty())
            return false;
        const bool answer = removeAnswers.front();
        removeAnswers.pop_front();
        return answer;
    }
    std::optional<CString> ChooseNewProject(const CString&) override { return Next(); }
    void ShowAbout() override { dialogs.push_back("about"); }
    bool EditWatermark(CGallery&) override
    {
        dialogs.push_back("watermark");
        return true;
    }
    bool EditSignature(CGallery&) override
    {
        dialogs.push_back("signature");
        return false;
    }
    void EditAds(CGallery&) override { dialogs.push_back("ads"); }
    void CloseWindow() override { ++closes; }
    ESaveFailureChoice AskAfterFailedSave(const CString& text, bool closing) override
    {
        saveQuestions.emplace_back(text, closing);
        return NextOr(saveChoices, ESaveFailureChoice::Keep);
    }

private:
    // The first of the answers, taken; otherwise when none is left.
    template <typename T> static T NextOr(std::deque<T>& answers, T otherwise)
    {
        if (answers.empty())
            return otherwise;
        const T answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::optional<CString> Next()
    {
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class MainFrameLogicTest : public testing::Test
{
protected:
    MainFrameLogicTest() { m_store.Environment().Set("XDG_DATA_HOME", (m_documents / "data").c_str()); }

    CScopedKeyStore m_store;
    CScratchFolder m_documents;
    CString m_defaultPath = CString(m_documents / "Orvelstrand/My Orvelstrand.gallery");
    CMainFrameSettings m_settings{m_defaultPath};
    CFakeViews m_views;
    CFakeShell m_shell;

    CString Path(const std::string& name) const { return CString(m_documents / name); }
    // A new project's file, made at test time.
    CString MakeProject(const std::string& name) const
    {
        const CString path = Path(name);
        CGalleryProject project;
        project.Open(path);
        return path;
    }

    // A session that ends while the default project, changed, cannot be
    // saved: its changes go to a recovery copy.
    void EndSessionUnsaved()
    {
        CMainFrameLogic frame(m_views, m_shell, m_settings, {});
        frame.Start();
        frame.GetProject().GetDeploySettings().SetFolder(L"/srv/unsaved");
        std::filesystem::permissions(m_defaultPath.ToUtf8(), std::filesystem::perms::owner_read);
        EXPECT_TRUE(frame.Shutdown(false));
    }

    static void WriteFile(const CString& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path.ToUtf8()).parent_path());
        std::ofstream(path.ToUtf8(), std::ios::binary) << bytes;
    }
    void StoreRecent(std::initializer_list<CString> entries)
    {
        m_settings.Open();
        CRecentProjects list;
        for (const CString& entry : entries)
            list.Add(entry, CRecentProjects::kMaxCount);
        list.Save(m_settings);
    }
};

TEST_F(MainFrameLogicTest, FirstStartCreatesTheDefaultProject)
{
    CMainFrameLogic frame(m_views, m_shell, m_settings, {});
    frame.Start();
    EXPECT_TRUE(std::filesystem::exists(m_defaultPath.ToUtf8()));
    EXPECT_STREQ(m_shell.title.GetString(), L"Orvelstrand - My Orvelstrand");
    EXPECT_TRUE(m_shell.messages.empty());
    EXPECT_EQ(m_views.recent, std::vector<CString>{m_defaultPath});
    // Each view is told of the loaded project: pages, folder, galleries.
    const std::vector<std::string> loaded{"pages:28672", "folder:28672", "galleries:28672"};
    EXPECT_EQ(m_views.log, loaded);
    EXPECT_EQ(m_settings.GetDWORDValue(L"RecentProjectsCount"), 10u);
    EXPECT_EQ(m_settings.GetDWORDValue(L"EnableExplorerPopupMenu"), 0u);
}

TEST_F(MainFrameLogicTest, ObserversAreWiredInTheirOrder)
{
    CMainFrameLogic frame(m_views, m_shell, m_settings, {});
    frame.Start();
    struct SCase
    {
        CGalleryProjectConsumer& notifier;
        std::vector<std::string> told;
    };
    const SCase cases[] = {
        // Pictures added from the folder may give a gallery its cover.
        {m_views.folder, {"pages:1", "folder:1", "galleries:1"}},
        {m_views.pages, {"folder:1", "galleries:1"}},
        {m_views.galleries, {"galleries:1", "pages:1", "folder:1"}},
    };
    for (const SCase& c : cases) {
        m_views.log.clear();
        c.notifier.UpdateProject(1, 0, &frame.GetProject());
        EXPECT_EQ(m_views.log, c.told);
    }
}

TEST_F(MainFrameLogicTest, NotificationsGoBackToTheirView)
{
    const CString older = MakeProject("older.gallery");
    StoreRecent({older, m_defaultPath});
    CMainFrameLogic frame(m_views, m_shell, m_settings, {});
    frame.Start();
    m_views.log.clear();
    frame.OnNotification({IDC_FOLDER_VIEW, HINT_PICTURE_ADDED, std::int32_t{3}});
    frame.OnNotification({IDC_GALLERIES_VIEW, HINT_CURRENT_GALLERY_CHANGED, std::int32_t{1}});
    frame.OnNotification({IDC_PAGES_VIEW, HINT_TEXT_EDITED, CString(L"x")});
    const std::vector<std::string> routed{"folder.UpdateProject:" + std::to_string(HINT_PICTURE_ADDED),
                                          "galleries.UpdateProject:" + std::to_string(HINT_CURRENT_GALLERY_CHANGED),
                                          "pages.UpdateProject:" + std::to_string(HINT_TEXT_EDITED)};
    EXPECT_EQ(m_views.log, routed);

    // The pages view's recent-project choice: one step back is the older.
    frame.OnNotification({IDC_PAGES_VIEW, CMD_OPEN_RECENT_PROJECT, std::int32_t{1}});
    EXPECT_STREQ(m_shell.title.GetString(), L"Orvelstrand - older");
    EXPECT_EQ(frame.GetRecentProjects().Current(), older);
    // An index the list does not have changes nothing.
    frame.OnNotification({IDC_PAGES_VIEW, CMD_OPEN_RECENT_PROJECT, std::int32_t{7}});
    EXPECT_EQ(frame.GetRecentProjects().Current(), older);
}

TEST_F(MainFrameLogicTest, APictureNotReadIsToldOnceWhicheverViewMeetsIt)
{
    CMainFrameLogic frame(m_views, m_shell, m_settings, {});
    frame.Start();
    m_views.log.clear();
    const CString broken(L"Could not read the picture /p/broken.jpg.\nIt is not a JPEG, PNG, GIF, BMP or PCX picture.");
    const CString large(L"Could not read the picture /p/large.jpg.\nIts header declares 20000 x 15000 pixels.");
    // The gallery tree meets it at every drawing, the pages view at each
    // page that shows it.
    for (const int view : {IDC_GALLERIES_VIEW, IDC_PAGES_VIEW, IDC_GALLERIES_VIEW})
        for (const CString& text : {broken, large})
            frame.OnNotification({view, HINT_PICTURE_NOT_READ, text});
    // Told while the views draw, never as a box in their midst, and no view
    // refreshes for it.
    EXPECT_TRUE(m_shell.messages.empty());
    EXPECT_TRUE(m_views.log.empty());
    const std::vector<CString> boxes = m_shell.ShowWaitingBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "met together, told together";
    EXPECT_NE(boxes[0].Find(broken), -1) << boxes[0].ToUtf8();
    EXPECT_NE(boxes[0].Find(large), -1) << boxes[0].ToUtf8();
    // Met again later (another page, another drawing): told already.
    for (const CString& text : {broken, large})
        frame.OnNotification({IDC_PAGES_VIEW, HINT_PICTURE_NOT_READ, text});
    EXPECT_TRUE(m_shell.ShowWaitingBoxes().empty());
    EXPECT_TRUE(m_shell.laterMessages.empty());
}

namespace {

// The text a view gives for the unreadable picture n.
CString UnreadPicture(int n)
{
    return CString::FromUtf8("Could not read the picture /moved/p" + std::to_string(n) +
                             ".jpg.\nNo such file or directory.");
}

} // namespace

// A folder moved away, or a gallery of damaged files: every picture fails,
// one after the other as the workers reach them. However many there are,
// those met before their box comes share it, and it names the first few and
// counts the rest.
TEST_F(MainFrameLogicTest, PicturesNotReadTogetherAreToldInOneBox)
{
    const struct
    {
        int count;
        std::vector<int> named; // the pictures the box names
        const wchar_t* more;    // how it counts the rest, or nothing
    } cases[] = {
        {1, {0}, nullptr},
        {2, {0, 1}, nullptr},
        {4, {0, 1, 2, 3}, nullptr},
        {5, {0, 1, 2}, L"... and 2 more."},
        {40, {0, 1, 2}, L"... and 37 more."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        CFakeShell shell;
        CMainFrameLogic frame(m_views, shell, m_settings, {});
        for (int i = 0; i < c.count; ++i)
            frame.OnNotification({i % 2 ? IDC_PAGES_VIEW : IDC_GALLERIES_VIEW, HINT_PICTURE_NOT_READ, UnreadPicture(i)});
        EXPECT_TRUE(shell.messages.empty());
        std::vector<CString> boxes = shell.ShowWaitingBoxes();
        boxes.insert(boxes.end(), shell.laterMessages.begin(), shell.laterMessages.end());
        ASSERT_EQ(boxes.size(), 1u) << "one box, not one per picture";
        const CString& box = boxes.front();
        if (c.count == 1)
            EXPECT_EQ(box, UnreadPicture(0));
        else
            EXPECT_EQ(box.Find(CString::FromUtf8(std::to_string(c.count) + " pictures could not be read.")), 0)
                << box.ToUtf8();
        for (int i = 0; i < c.count; ++i)
        {
            const bool named = std::find(c.named.begin(), c.named.end(), i) != c.named.end();
            EXPECT_EQ(box.Find(UnreadPicture(i)) != -1, named) << i << "\n" << box.ToUtf8();
        }
        if (c.more)
            EXPECT_EQ(box.Right(static_cast<int>(std::wcslen(c.more))), CString(c.more)) << box.ToUtf8();
        else
            EXPECT_EQ(box.Find(L"more"), -1) << box.ToUtf8();
    }
}

// Pictures met while their box waits (behind another box, or the work under
// way) join it; those met while it is up come in the next one, together,
// and none is told twice.
TEST_F(MainFrameLogicTest, PicturesNotReadWhileTheirBoxWaitsJoinIt)
{
    CMainFrameLogic frame(m_views, m_shell, m_settings, {});
    frame.Start();
    for (int i = 0; i < 3; ++i)
        frame.OnNotification({IDC_PAGES_VIEW, HINT_PICTURE_NOT_READ, UnreadPicture(i)});
    EXPECT_EQ(m_shell.waitingBoxes.size() + m_shell.laterMessages.size(), 1u) << "the three wait in one box";

    // Its box comes; while it is up, two more pictures and one told before.
    ASSERT_FALSE(m_shell.waitingBoxes.empty());
    const CString first = m_shell.waitingBoxes.front()();
    m_shell.waitingBoxes.pop_front();
    for (const int i : {3, 1, 4})
        frame.OnNotification({IDC_GALLERIES_VIEW, HINT_PICTURE_NOT_READ, UnreadPicture(i)});
    const std::vector<CString> next = m_shell.ShowWaitingBoxes();
    ASSERT_EQ(next.size(), 1u) << "the pictures met while a box is up share the next one";
    EXPECT_EQ(first.Find(L"3 pictures could not be read."), 0) << first.ToUtf8();
    EXPECT_EQ(next[0].Find(L"2 pictures could not be read."), 0) << next[0].ToUtf8();
    for (const int i : {3, 4})
        EXPECT_NE(next[0].Find(UnreadPicture(i)), -1) << next[0].ToUtf8();
    EXPECT_EQ(next[0].Find(UnreadPicture(1)), -1) << "told once per run";
}

// The previews cannot be shown (the filter that keeps them off the network
// could not be made): every view hears it as it starts. The user is told
// once, in a box of its own that comes when the work under way is over,
// with its three texts whole; a failure told already (a full disk the cache
// told of) has no text and no box.
TEST_F(MainFrameLogicTest, PreviewsThatCannotBeShownAreToldOnceInFull)
{
    const CString failure(L"The previews cannot be shown.\nThe disk that holds the folder /run/user/0/orv/ is full: "
                          L"No space left on device.\nFree some space on that disk, then start the program again.");
    const struct
    {
        const char* name;
        std::vector<CString> sent; // by the three views in turn, then again
        std::vector<CString> told;
    } cases[] = {
        {"each view fails alike", {failure, failure, failure, failure}, {failure}},
        {"told already", {CString(), CString(), CString()}, {}},
    };
    const int views[] = {IDC_PAGES_VIEW, IDC_FOLDER_VIEW, IDC_GALLERIES_VIEW};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeShell shell;
        CMainFrameLogic frame(m_views, shell, m_settings, {});
        frame.Start();
        m_views.log.clear();
        for (std::size_t i = 0; i < c.sent.size(); ++i)
            frame.OnNotification({views[i % std::size(views)], HINT_PREVIEWS_NOT_SHOWN, c.sent[i]});
        EXPECT_EQ(shell.laterMessages, c.told);
        EXPECT_TRUE(shell.messages.empty()) << "never a box in the midst of the work under way";
        EXPECT_TRUE(shell.waitingBoxes.empty());
        EXPECT_TRUE(m_views.log.empty()) << "no view refreshes for it";
    }
}

TEST_F(MainFrameLogicTest, UnreadableLastProjectOpensTheDefaultAndStaysUntouched)
{
    const CString damaged = Path("damaged.gallery");
    const std::string garbage = "<project version=\"2.0\"><gallery";
    WriteFile(damaged, garbage);
    StoreRecent({damaged});
    {
        CMainFrameLogic frame(m_views, m_shell, m_settings, {});
        frame.Start();
        ASSERT_EQ(m_shell.messages.size(), 1u);
        EXPECT_NE(m_shell.messages[0].Find(damaged), -1);
        EXPECT_EQ(m_shell.messages[0].Find(L"what:"), -1) << "the failure reads as sentences";
        EXPECT_STREQ(m_shell.title.GetString(), L"Orvelstrand - My Orvelstrand");
        EXPECT_EQ(frame.GetRecentProjects().Current(), m_defaultPath);
        EXPECT_TRUE(frame.Shutdown(true));
    }
    EXPECT_EQ(ReadBytes(damaged.ToUtf8()), garbage);

    // The next start opens the default project without a message.
    CFakeShell again;
    CMainFrameLogic frame(m_views, again, m_settings, {});
    frame.Start();
    EXPECT_TRUE(again.messages.empty());
    EXPECT_EQ(ReadBytes(damaged.ToUtf8()), garbage);
}

TEST_F(MainFrameLogicTest, DamagedDefaultProjectGetsANewProjectBesideIt)
{
    const std::string garbage = "not a project";
    WriteFile(m_defaultPath, garbage);
    CMainFrameLogic frame(m_views, m_shell, m_settings, {});
    frame.Start();
    ASSERT_EQ(m_shell.messages.size(), 1u);
    const CString beside = Path("Orvelstrand/My Orvelstrand 2.gallery");
    EXPECT_EQ(frame.GetRecentProjects().Current(), beside);
    EXPECT_STREQ(m_shell.title.GetString(), L"Orvelstrand - My Orvelstrand 2");
    EXPECT_TRUE(frame.Shutdown(true));
    EXPECT_EQ(ReadBytes(m_defaultPath.ToUtf8()), garbage);
    EXPECT_TRUE(std::filesystem::exists(beside.ToUtf8()));
}

TEST_F(MainFrameLogicTest, FailedOpenKeepsTheOpenProject)
{
    CMainFrameLogic frame(m_views, m_shell, m_settings, {});
    frame.Start();
    const CString damaged = Path("damaged.gallery");
    WriteFile(damaged, "<project");
    m_shell.answers.push_back(damaged);
    frame.OnCommand(ID_FRAME_OPEN);
    ASSERT_EQ(m_shell.messages.size(), 1u);
    EXPECT_NE(m_shell.messages[0].Find(damaged), -1);
    EXPECT_STREQ(m_shell.title.GetString(), L"Orvelstrand - My Orvelstrand");
    EXPECT_EQ(frame.GetRecentProjects().Entries(), std::vector<CString>{m_defaultPath});
    EXPECT_TRUE(frame.GetProject().IsLoaded());
    EXPECT_TRUE(frame.Shutdown(true));
    EXPECT_EQ(ReadBytes(damaged.ToUtf8()), "<project");
}

// A folder given as the project, whichever way: the box says it is a
// folder and to choose the project file, and each path of its first lines
// stands on a line of its own, so that the box wraps a path, when at all,
// never right after its first "/".
TEST_F(MainFrameLogicTest, AFolderGivenAsTheProjectIsToldAsAFolder)
{
    const CString folder = Path("Documents/Holiday.gallery");
    std::filesystem::create_directories(folder.ToUtf8());
    const struct
    {
        const char* name;
        bool commandLine; // else chosen with Open
    } cases[] = {{"on the command line", true}, {"chosen with Open", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeShell shell;
        CMainFrameLogic frame(m_views, shell, m_settings, c.commandLine ? folder : CString());
        frame.Start();
        if (!c.commandLine) {
            shell.answers.push_back(folder);
            frame.OnCommand(ID_FRAME_OPEN);
        }
        ASSERT_EQ(shell.messages.size(), 1u);
        const CString& text = shell.messages[0];
        EXPECT_EQ(text, L"The project\n" + folder + L"\ncould not be opened;\n" + m_defaultPath +
                            L"\nstays open.\n\n" + folder + L" is a folder, not a project file.\nChoose the project "
                            L"file itself, a file whose name ends in .gallery, or start a new project.")
            << text;
        EXPECT_STREQ(shell.title.GetString(), L"Orvelstrand - My Orvelstrand");
        EXPECT_EQ(frame.GetRecentProjects().Entries(), std::vector<CString>{m_defaultPath});
        EXPECT_TRUE(frame.Shutdown(true));
        EXPECT_TRUE(std::filesystem::is_directory(folder.ToUtf8()));
        EXPECT_TRUE(std::filesystem::is_empty(folder.ToUtf8()));
    }
}

// A pipe, a socket or a device given as the project, whichever way, is
// told as a folder is, and never opened: a pipe would hold the window, half
// drawn, until something writes into it.
TEST_F(MainFrameLogicTest, APipeSocketOrDeviceGivenAsTheProjectIsToldAndNeverOpened)
{
    std::filesystem::create_directories(m_documents / "Documents");
    CWatchedPipe pipe(m_documents / "Documents/Trip.gallery");
    MakeSocketFile(m_documents / "Documents/Socket.gallery");
    const CString pipePath = Path("Documents/Trip.gallery");
    const CString socketPath = Path("Documents/Socket.gallery");
    enum class EWay { CommandLine, Open, Recent };
    const struct
    {
        const char* name;
        EWay way;
        CString path;
        const wchar_t* kind;
    } cases[] = {
        {"a pipe on the command line", EWay::CommandLine, pipePath, L"a named pipe"},
        {"a pipe chosen with Open", EWay::Open, pipePath, L"a named pipe"},
        {"a pipe chosen from the recent projects", EWay::Recent, pipePath, L"a named pipe"},
        {"a socket on the command line", EWay::CommandLine, socketPath, L"a socket"},
        {"a device chosen with Open", EWay::Open, L"/dev/null", L"a device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.way == EWay::Recent)
            StoreRecent({c.path, m_defaultPath});
        else
            StoreRecent({m_defaultPath});
        CFakeShell shell;
        CMainFrameLogic frame(m_views, shell, m_settings, c.way == EWay::CommandLine ? c.path : CString());
        frame.Start();
        if (c.way == EWay::Open) {
            shell.answers.push_back(c.path);
            frame.OnCommand(ID_FRAME_OPEN);
        } else if (c.way == EWay::Recent) {
            frame.OpenRecentProject(1);
        }
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(shell.messages[0], L"The project\n" + c.path + L"\ncould not be opened;\n" + m_defaultPath +
                                         L"\nstays open.\n\n" + c.path + L" is " + c.kind +
                                         L", not a project file.\nChoose the project file itself, a file whose name "
                                         L"ends in .gallery, or start a new project.")
            << shell.messages[0];
        EXPECT_STREQ(shell.title.GetString(), L"Orvelstrand - My Orvelstrand");
        EXPECT_TRUE(frame.GetProject().IsLoaded());
        const std::vector<CString> listed =
            c.way == EWay::Recent ? std::vector<CString>{c.path, m_defaultPath} : std::vector<CString>{m_defaultPath};
        EXPECT_EQ(frame.GetRecentProjects().Entries(), listed);
        EXPECT_TRUE(frame.Shutdown(true));
        EXPECT_FALSE(pipe.WasOpened()) << "the pipe was opened for reading";
        EXPECT_TRUE(pipe.IsThere());
        EXPECT_TRUE(std::filesystem::is_socket(socketPath.ToUtf8()));
    }
}

// A recent project whose file is not there (its disk not mounted) is never
// made anew at its path: the user is told and may take it off the list.
TEST_F(MainFrameLogicTest, AMissingRecentProjectIsNamedAndNeverWritten)
{
    const CString offline = "/nonexistent-disk/Trip.gallery";
    const CString gone = Path("gone/Holiday.gallery");
    const struct
    {
        const char* name;
        bool atStart;    // the most recent entry at start; else chosen from the list
        CString missing;
        bool remove;
    } cases[] = {
        {"the last project at start, kept on the list", true, gone, false},
        {"the last project at start, removed", true, offline, true},
        {"chosen from the list, kept", false, gone, false},
        {"chosen from the list, removed", false, offline, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRecent(c.atStart ? std::initializer_list<CString>{m_defaultPath, c.missing}
                              : std::initializer_list<CString>{c.missing, m_defaultPath});
        CFakeShell shell;
        shell.removeAnswers.push_back(c.remove);
        CMainFrameLogic frame(m_views, shell, m_settings, {});
        frame.Start();
        if (!c.atStart)
            frame.OpenRecentProject(1);
        EXPECT_TRUE(shell.messages.empty());
        ASSERT_EQ(shell.missingQuestions.size(), 1u);
        EXPECT_NE(shell.missingQuestions[0].Find(c.missing + L"\" is not there"), -1) << shell.missingQuestions[0];
        EXPECT_NE(shell.missingQuestions[0].Find(L"Remove \"" + c.missing + L"\" from the recent projects?"), -1);
        // The default project stays (or becomes) the open one.
        EXPECT_STREQ(shell.title.GetString(), L"Orvelstrand - My Orvelstrand");
        EXPECT_TRUE(frame.GetProject().IsLoaded());
        EXPECT_EQ(frame.GetRecentProjects().Current(), m_defaultPath);
        const std::vector<CString> listed = c.remove ? std::vector<CString>{m_defaultPath}
                                                     : std::vector<CString>{c.missing, m_defaultPath};
        EXPECT_EQ(frame.GetRecentProjects().Entries(), listed);
        EXPECT_EQ(m_views.recent, listed);
        EXPECT_TRUE(frame.Shutdown(true));
        EXPECT_FALSE(std::filesystem::exists(c.missing.ToUtf8()));
        EXPECT_FALSE(std::filesystem::exists(GetParentFolder(c.missing).ToUtf8()));
        // The list as it was left is the next start's.
        CRecentProjects stored;
        stored.Load(m_settings);
        EXPECT_EQ(stored.Entries(), listed);
    }
}

TEST_F(MainFrameLogicTest, CommandLineProjectIsOpenedAndBecomesTheMostRecent)
{
    const CString named = Path("named project.gallery");
    CMainFrameLogic frame(m_views, m_shell, m_settings, named);
    frame.Start();
    EXPECT_STREQ(m_shell.title.GetString(), L"Orvelstrand - named project");
    EXPECT_EQ(frame.GetRecentProjects().Entries(), (std::vector<CString>{m_defaultPath, named}));
}

TEST_F(MainFrameLogicTest, SaveAsAppendsTheExtensionAndNewSwitchesProject)
{
    CMainFrameLogic frame(m_views, m_shell, m_settings, {});
    frame.Start();
    m_shell.answers.push_back(Path("copy"));
    frame.OnCommand(ID_FRAME_SAVE_AS);
    const CString copy = Path("copy.gallery");
    EXPECT_TRUE(std::filesystem::exists(copy.ToUtf8()));
    EXPECT_EQ(frame.GetRecentProjects().Current(), copy);
    EXPECT_STREQ(m_shell.title.GetString(), L"Orvelstrand - copy");
    EXPECT_EQ(m_views.log.back(), "pages:" + std::to_string(HINT_PROJECT_SAVED_AS));

    m_shell.answers.push_back(Path("fresh"));
    frame.OnCommand(ID_FRAME_NEW);
    EXPECT_EQ(frame.GetRecentProjects().Current(), Path("fresh.gallery"));
    EXPECT_TRUE(std::filesystem::exists(Path("fresh.gallery").ToUtf8()));

    // Cancelled dialogs change nothing.
    frame.OnCommand(ID_FRAME_NEW);
    frame.OnCommand(ID_FRAME_OPEN);
    EXPECT_EQ(frame.GetRecentProjects().Current(), Path("fresh.gallery"));
}

// A project using its own Templates/Custom.xml, saved with Save As: into
// its own folder nothing is said; into another one the user learns that
// the saved project goes on using that layout from its old folder, and how
// to take it along. The saved file opens with that layout all the same.
TEST_F(MainFrameLogicTest, SaveAsElsewhereTellsThatTheProjectsOwnLayoutStaysWhereItIs)
{
    const struct
    {
        const char* what;
        std::string chosen;
        bool told;
    } cases[] = {
        {"its own folder", "projA/B", false},
        {"another folder", "other/B", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const CString custom = Path("projA/Templates/Custom.xml");
        WriteFile(custom, R"(<template name="Custom" folder="Custom"><page file="index.html"/></template>)");
        WriteFile(Path("projA/Templates/Custom/index.html"), "<html><body>custom</body></html>");
        const CString project = Path("projA/A.gallery");
        WriteFile(project, "<project><gallery index=\"0\"><style template=\"" + custom.ToUtf8() +
                               "\" template_page=\"index.html\"/><picture_list/></gallery></project>");
        m_shell.messages.clear();
        {
            CMainFrameLogic frame(m_views, m_shell, m_settings, project);
            frame.Start();
            ASSERT_EQ(frame.GetProject().GetGalleryAt(0)->GetCurrentTemplateKey(), custom);
            m_shell.answers.push_back(Path(c.chosen));
            frame.OnCommand(ID_FRAME_SAVE_AS);
            EXPECT_TRUE(frame.Shutdown(true));
        }
        const CString saved = Path(c.chosen + ".gallery");
        const std::vector<CString> told =
            c.told ? std::vector<CString>{L"The project saved as \"" + saved +
                                          L"\" goes on using its own layouts and styles (Custom) from \"" +
                                          Path("projA") +
                                          L"\", where it was before; they were not copied and it finds them there "
                                          L"as long as they stay. To keep them beside the new file, copy the "
                                          L"Templates and Styles folders from there into \"" +
                                          Path(c.chosen).Left(Path(c.chosen).ReverseFind(L'/')) + L"\"."}
                   : std::vector<CString>{};
        EXPECT_EQ(m_shell.messages, told);
        CGalleryProject reopened;
        reopened.Open(saved);
        EXPECT_EQ(reopened.GetGalleryAt(0)->GetCurrentTemplateKey(), custom);
        EXPECT_EQ(reopened.GetGalleryAt(0)->GetCurrentTemplate().GetName(), CString(L"Custom"));
    }
}

// A full disk: the question gives the system's reason and asks for room,
// not for a look at the folder and its rights.
TEST_F(MainFrameLogicTest, AFullDiskIsNamedAsTheReason)
{
    CFullDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
    CMainFrameLogic frame(m_views, m_shell, m_settings, {});
    frame.Start();
    m_shell.answers = {CString(disk.Path() + "/Trip")};
    frame.OnCommand(ID_FRAME_SAVE_AS);
    ASSERT_EQ(m_shell.saveQuestions.size(), 1u);
    const CString& text = m_shell.saveQuestions[0].first;
    EXPECT_NE(text.Find(CString(std::strerror(ENOSPC))), -1) << text;
    EXPECT_NE(text.Find(L"Make room"), -1) << text;
    EXPECT_EQ(text.Find(L"Check that the folder exists"), -1) << text;
    EXPECT_EQ(frame.GetRecentProjects().Current(), m_defaultPath);
}

// The user's cache folder cannot be used from the start: something else in
// its place, a base the user may not write, a full disk. The project given
// on the command line opens all the same, its cover made in a temporary
// folder, and the user is told once, in one message, which folder, the
// system's reason and what to do; nothing more, however many pictures are
// made later.
TEST_F(MainFrameLogicTest, AnUnusableCacheOpensTheProjectAndIsToldOnce)
{
    struct SCase
    {
        const char* name;
        // Spoils the cache's base (which it makes); the errno its use then
        // fails with, or 0 where the case cannot be made here.
        std::function<int(const std::string& base)> spoil;
        const wchar_t* todo;
    };
    CFullDisk disk;
    CScratchFolder readOnly;
    const SCase cases[] = {
        {"a file in the cache folder's place",
         [](const std::string& base) {
             std::filesystem::create_directories(base);
             std::ofstream(base + "/orvelstrand") << "not a folder";
             return ENOTDIR;
         },
         L"move that file or link away"},
        {"a base the user may not write",
         [&](const std::string&) {
             // Root may write anywhere: a file system mounted read-only
             // refuses root too.
             if (geteuid() != 0) {
                 std::filesystem::permissions(readOnly.Path(), std::filesystem::perms::owner_read |
                                                                   std::filesystem::perms::owner_exec);
                 return EACCES;
             }
             return mount("tmpfs", readOnly.Path().c_str(), "tmpfs", MS_RDONLY, "size=16k") == 0 ? EROFS : 0;
         },
         L"Let your user write to it"},
        {"a full disk", [&](const std::string&) { return disk.Mounted() ? ENOSPC : 0; },
         L"Free some space on its disk"},
    };
    const std::string bases[] = {m_documents / "cache", readOnly.Path(), disk.Path()};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const SCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const int error = c.spoil(bases[i]);
        if (error == 0) {
            std::cout << "skipped here: " << c.name << "\n";
            continue;
        }
        m_store.Environment().Set("XDG_CACHE_HOME", bases[i].c_str());
        const std::string name = "trip" + std::to_string(i);
        const std::string picture = m_documents / (name + "/a.jpg");
        std::filesystem::create_directories(m_documents / name);
        testpictures::SaveAs(testpictures::Solid(64, 48, {30, 120, 200}), picture, "jpg");
        const CString path = Path(name + ".gallery");
        {
            CGalleryProject project;
            project.Open(path);
            project.GetGallery(project.GetRootGalleryIndex())->AddPicture(CString::FromUtf8(picture));
            project.Save(path);
        }

        CFakeShell shell;
        CMainFrameLogic frame(m_views, shell, m_settings, path);
        frame.Start();
        EXPECT_EQ(shell.title, CString(L"Orvelstrand - ") + CString::FromUtf8(name));
        EXPECT_EQ(frame.GetRecentProjects().Current(), path);
        EXPECT_TRUE(shell.messages.empty()) << (shell.messages.empty() ? "" : shell.messages[0].ToUtf8());
        const CString cover = frame.GetProject().GetGallery(frame.GetProject().GetRootGalleryIndex())->GetThumbnailPath();
        EXPECT_EQ(CPicture::Load(cover).GetWidth() > 0, true) << cover.ToUtf8();
        for (int made = 0; made < 3; ++made)
            frame.OnNotification(CViewNotification{IDC_GALLERIES_VIEW, HINT_COVER_MADE, cover});
        ASSERT_EQ(shell.laterMessages.size(), 1u);
        const CString& text = shell.laterMessages[0];
        EXPECT_NE(text.Find(CString::FromUtf8(bases[i] + "/orvelstrand")), -1) << text.ToUtf8();
        EXPECT_NE(text.Find(CString::FromUtf8(std::strerror(error))), -1) << text.ToUtf8();
        EXPECT_NE(text.Find(c.todo), -1) << text.ToUtf8();
        EXPECT_EQ(text.Find(L"Unexpected"), -1) << text.ToUtf8();
    }
    umount(readOnly.Path().c_str());
}

// Save As onto another project's file asks first, naming the file that
// will be written whatever was typed; No shows the dialog again and leaves
// that file as it was, Yes replaces it.
TEST_F(MainFrameLogicTest, SaveAsAsksBeforeReplacingTheFileItWrites)
{
    const CString holidays = Path("Holidays.gallery");
    const struct
    {
        const char* name;
        CString typed;
        std::deque<bool> answers;
        std::size_t questions;
        bool replaced;
    } cases[] = {
        {"without the extension, no", Path("Holidays"), {false}, 1, false},
        {"without the extension, yes", Path("Holidays"), {true}, 1, true},
        {"with the extension, no", holidays, {false}, 1, false},
        {"with the extension, yes", holidays, {true}, 1, true},
        {"a free name", Path("Elsewhere"), {}, 0, false},
        {"the open file", m_defaultPath, {}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path("Elsewhere.gallery").ToUtf8());
        WriteFile(holidays, "the holidays project");
        CFakeShell shell;
        CMainFrameLogic frame(m_views, shell, m_settings, {});
        frame.Start();
        frame.GetProject().GetDeploySettings().SetFolder(L"/srv/edited");
        // After a No the dialog is cancelled.
        shell.answers = {c.typed, std::nullopt};
        shell.replaceAnswers = c.answers;
        frame.OnCommand(ID_FRAME_SAVE_AS);

        const CString written = CMainFrameLogic::WithGalleryExtension(c.typed);
        ASSERT_EQ(shell.replaceQuestions.size(), c.questions);
        if (c.questions) {
            EXPECT_NE(shell.replaceQuestions[0].Find(L"\"" + written + L"\""), -1) << shell.replaceQuestions[0];
        }
        EXPECT_EQ(ReadBytes(holidays.ToUtf8()) == "the holidays project", !c.replaced);
        if (c.replaced || !c.questions) {
            EXPECT_NE(ReadBytes(written.ToUtf8()).find("/srv/edited"), std::string::npos);
            EXPECT_EQ(frame.GetRecentProjects().Current(), written);
        }
        if (!c.replaced && c.questions) {
            // No: the dialog again, at the file it would have written; then
            // cancelled, the open project stays the open one.
            ASSERT_EQ(shell.fileDialogsAt.size(), 2u);
            EXPECT_EQ(shell.fileDialogsAt[1], holidays);
            EXPECT_EQ(frame.GetRecentProjects().Current(), m_defaultPath);
        }
        frame.Shutdown(true);
        // The next case starts with the default project again.
        CRecentProjects list;
        list.Add(m_defaultPath, CRecentProjects::kMaxCount);
        list.Save(m_settings);
    }
}

// Every frame command that is not about files reaches what it opens, once.
TEST_F(MainFrameLogicTest, EachMenuCommandRunsItsAction)
{
    const CString older = MakeProject("older.gallery");
    StoreRecent({older, m_defaultPath});
    CMainFrameLogic frame(m_views, m_shell, m_settings, {});
    frame.Start();
    const struct
    {
        int id;
        std::vector<std::string> dialogs;
        std::vector<std::string> views;
    } cases[] = {
        // A watermark confirmed with OK refreshes the pages; a cancelled
        // signature does not.
        {ID_FRAME_WATERMARK, {"watermark"}, {"pages:" + std::to_string(HINT_PROJECT_LOADED)}},
        {ID_FRAME_SIGNATURE, {"signature"}, {}},
        {ID_FRAME_ADS, {"ads"}, {}},
        {ID_FRAME_DEPLOY, {}, {"deploy"}},
        {ID_FRAME_OPEN_FOLDER, {}, {"choose folder"}},
        {ID_FRAME_ABOUT, {"about"}, {}},
        {ID_FRAME_EXIT, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        m_shell.dialogs.clear();
        m_views.log.clear();
        EXPECT_TRUE(frame.OnCommand(c.id));
        EXPECT_EQ(m_shell.dialogs, c.dialogs);
        EXPECT_EQ(m_views.log, c.views);
    }
    EXPECT_EQ(m_shell.closes, 1) << "Exit closes the window";

    // The File menu's first recent project is the one before the open one.
    m_views.log.clear();
    EXPECT_TRUE(frame.OnCommand(ID_FRAME_RECENT_FIRST + 1));
    EXPECT_EQ(frame.GetRecentProjects().Current(), older);
    EXPECT_STREQ(m_shell.title.GetString(), L"Orvelstrand - older");
    EXPECT_EQ(m_views.log, (std::vector<std::string>{"pages:28672", "folder:28672", "galleries:28672"}));
}

// A project that cannot be saved stays open with its changes whatever the
// user tried; the file on disk is never replaced behind the user's back.
TEST_F(MainFrameLogicTest, FailedSavesKeepTheProjectOpenAndLetTheUserChoose)
{
    CMainFrameLogic frame(m_views, m_shell, m_settings, {});
    frame.Start();
    frame.GetProject().GetDeploySettings().SetFolder(L"/srv/site-edited");
    const std::string before = ReadBytes(m_defaultPath.ToUtf8());
    std::filesystem::permissions(m_defaultPath.ToUtf8(), std::filesystem::perms::owner_read);

    // Ctrl+S: told why, retried, then left as it is.
    m_shell.saveChoices = {ESaveFailureChoice::Retry, ESaveFailureChoice::Keep};
    frame.OnCommand(ID_FRAME_SAVE);
    ASSERT_EQ(m_shell.saveQuestions.size(), 2u);
    EXPECT_NE(m_shell.saveQuestions[0].first.Find(m_defaultPath), -1);
    EXPECT_NE(m_shell.saveQuestions[0].first.Find(L"Permission denied"), -1) << m_shell.saveQuestions[0].first;
    EXPECT_FALSE(m_shell.saveQuestions[0].second);
    EXPECT_EQ(ReadBytes(m_defaultPath.ToUtf8()), before);
    EXPECT_TRUE(frame.GetProject().IsLoaded());

    // New and a recent project: nothing else opens while the changes
    // cannot be saved.
    m_shell.saveQuestions.clear();
    m_shell.answers = {Path("fresh")};
    frame.OnCommand(ID_FRAME_NEW);
    frame.OpenRecentProject(0);
    EXPECT_EQ(m_shell.saveQuestions.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(Path("fresh.gallery").ToUtf8()));
    EXPECT_EQ(frame.GetRecentProjects().Current(), m_defaultPath);
    EXPECT_EQ(frame.GetProject().GetDeploySettings().GetFolder(), CString(L"/srv/site-edited"));

    // Save As into a place that cannot hold a file: asked again, then the
    // user picks a good place and the work goes there.
    WriteFile(Path("a file"), "x");
    m_shell.saveQuestions.clear();
    m_shell.answers = {Path("a file/copy"), Path("copy")};
    m_shell.saveChoices = {ESaveFailureChoice::SaveElsewhere};
    frame.OnCommand(ID_FRAME_SAVE_AS);
    EXPECT_EQ(m_shell.saveQuestions.size(), 1u);
    EXPECT_EQ(frame.GetRecentProjects().Current(), Path("copy.gallery"));
    EXPECT_STREQ(m_shell.title.GetString(), L"Orvelstrand - copy");
    EXPECT_NE(ReadBytes(Path("copy.gallery").ToUtf8()).find("/srv/site-edited"), std::string::npos);

    // Closing: Cancel keeps the window; Close without saving lets it go and
    // leaves the file as it was.
    std::filesystem::permissions(Path("copy.gallery").ToUtf8(), std::filesystem::perms::owner_read);
    const std::string copied = ReadBytes(Path("copy.gallery").ToUtf8());
    frame.GetProject().GetDeploySettings().SetFolder(L"/srv/later");
    m_shell.saveQuestions.clear();
    m_shell.saveChoices = {ESaveFailureChoice::Keep};
    EXPECT_FALSE(frame.Shutdown(true));
    m_shell.saveChoices = {ESaveFailureChoice::CloseWithoutSaving};
    EXPECT_TRUE(frame.Shutdown(true));
    ASSERT_EQ(m_shell.saveQuestions.size(), 2u);
    EXPECT_TRUE(m_shell.saveQuestions[0].second);
    EXPECT_EQ(ReadBytes(Path("copy.gallery").ToUtf8()), copied);
}

// The question's text names the choices its buttons offer, no more: while
// the window closes, closing without saving is one of them, and the text
// does not promise that the project stays open.
TEST_F(MainFrameLogicTest, TheFailedSaveQuestionNamesItsChoices)
{
    CMainFrameLogic frame(m_views, m_shell, m_settings, {});
    frame.Start();
    std::filesystem::permissions(m_defaultPath.ToUtf8(), std::filesystem::perms::owner_read);
    frame.OnCommand(ID_FRAME_SAVE);
    EXPECT_FALSE(frame.Shutdown(true));
    ASSERT_EQ(m_shell.saveQuestions.size(), 2u);
    for (const auto& [text, closing] : m_shell.saveQuestions) {
        SCOPED_TRACE(closing ? "closing" : "saving");
        for (const wchar_t* choice : {L"Retry", L"Save As...", L"Cancel"})
            EXPECT_NE(text.Find(choice), -1) << text;
        EXPECT_EQ(text.Find(L"without saving") != -1, closing) << text;
        EXPECT_EQ(text.Find(L"It stays open"), -1) << text;
        EXPECT_NE(text.Find(L"Permission denied"), -1) << "the reason is given: " << text;
    }
}

// A Save As that fails, then goes elsewhere from the failure's question:
// the file actually written becomes the open one (the recent list, the
// title, later saves); the file that failed is never named anywhere.
TEST_F(MainFrameLogicTest, AFailedSaveAsAdoptsTheFileSavedInstead)
{
    WriteFile(Path("a file"), "x");
    const CString failed = Path("a file/copy.gallery");
    const struct
    {
        const char* name;
        CString chosen;  // the inner Save As's choice
        CString written; // the file that then holds the project
        int savedAsHints;
    } cases[] = {
        {"another file", Path("elsewhere"), Path("elsewhere.gallery"), 1},
        {"the open file", m_defaultPath, m_defaultPath, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeViews views;
        CFakeShell shell;
        CMainFrameLogic frame(views, shell, m_settings, {});
        frame.Start();
        views.log.clear();
        const CString marker = CString(L"/srv/") + CString::FromUtf8(c.name);
        frame.GetProject().GetDeploySettings().SetFolder(marker);
        shell.answers = {Path("a file/copy"), c.chosen};
        shell.saveChoices = {ESaveFailureChoice::SaveElsewhere};
        frame.OnCommand(ID_FRAME_SAVE_AS);

        EXPECT_EQ(shell.saveQuestions.size(), 1u);
        EXPECT_EQ(frame.GetRecentProjects().Current(), c.written);
        const std::vector<CString>& entries = frame.GetRecentProjects().Entries();
        EXPECT_EQ(std::count(entries.begin(), entries.end(), failed), 0) << "the file that failed is not recent";
        EXPECT_EQ(shell.title, CMainFrameLogic::TitleFor(c.written));
        EXPECT_EQ(std::count(views.log.begin(), views.log.end(), "pages:" + std::to_string(HINT_PROJECT_SAVED_AS)),
                  c.savedAsHints);
        EXPECT_NE(ReadBytes(c.written.ToUtf8()).find(marker.ToUtf8()), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(failed.ToUtf8()));

        // Ctrl+S goes to the same file, without a question.
        frame.GetProject().GetDeploySettings().SetFolder(marker + L"-later");
        frame.OnCommand(ID_FRAME_SAVE);
        EXPECT_EQ(shell.saveQuestions.size(), 1u);
        EXPECT_NE(ReadBytes(c.written.ToUtf8()).find((marker + L"-later").ToUtf8()), std::string::npos);
    }
}

// When the window cannot stay (the session ends), the changes go to a copy
// in the user's data folder, and the next start says where, once.
TEST_F(MainFrameLogicTest, SessionEndKeepsARecoveryCopyAndTheNextStartTellsOfIt)
{
    EndSessionUnsaved();
    EXPECT_TRUE(m_shell.saveQuestions.empty()) << "nobody is asked as the session ends";
    const std::string copy = m_documents / "data/orvelstrand/recovered/My Orvelstrand.gallery";
    EXPECT_NE(ReadBytes(copy).find("/srv/unsaved"), std::string::npos);
    EXPECT_EQ(ReadBytes(m_defaultPath.ToUtf8()).find("/srv/unsaved"), std::string::npos);

    // The copy lies in a hidden folder that the Open dialog does not show:
    // the box that tells of it offers to open it.
    CFakeShell next;
    next.recoveredAnswers.push_back(true);
    CMainFrameLogic frame(m_views, next, m_settings, {});
    frame.Start();
    ASSERT_EQ(next.recoveredOffers.size(), 1u);
    EXPECT_NE(next.recoveredOffers[0].Find(CString(copy)), -1) << next.recoveredOffers[0];
    EXPECT_NE(next.recoveredOffers[0].Find(m_defaultPath), -1);
    EXPECT_TRUE(next.messages.empty());
    EXPECT_EQ(frame.GetRecentProjects().Current(), CString(copy));
    EXPECT_EQ(frame.GetProject().GetDeploySettings().GetFolder(), CString(L"/srv/unsaved")) << "the changes are back";

    CFakeShell third;
    CMainFrameLogic again(m_views, third, m_settings, {});
    again.Start();
    EXPECT_TRUE(third.messages.empty());
    EXPECT_TRUE(third.recoveredOffers.empty()) << "told once";
}

// Not now: the copy stays where it is and the project opened as before.
TEST_F(MainFrameLogicTest, ARecoveryCopyNotOpenedStaysAndTheProjectOpensAsBefore)
{
    EndSessionUnsaved();
    const std::string copy = m_documents / "data/orvelstrand/recovered/My Orvelstrand.gallery";
    CFakeShell next;
    CMainFrameLogic frame(m_views, next, m_settings, {});
    frame.Start();
    EXPECT_EQ(next.recoveredOffers.size(), 1u);
    EXPECT_EQ(frame.GetRecentProjects().Current(), m_defaultPath);
    EXPECT_NE(ReadBytes(copy).find("/srv/unsaved"), std::string::npos);
}

using ProjectRecoveryTest = MainFrameLogicTest;

// The note of kept copies gains a line and keeps the earlier ones; a note
// that cannot be written fails the keeping, since nobody would hear of the
// copy otherwise.
TEST_F(ProjectRecoveryTest, TheNoteKeepsEarlierCopiesAndMustBeWritten)
{
    CGalleryProject project;
    project.New();
    const CString note = CProjectRecovery::GetFolder() + L"recovered.txt";
    WriteFile(note, "/kept/earlier.gallery\t/lost/earlier.gallery\n");
    const CString copy = CProjectRecovery::Keep(project, Path("Trip.gallery"));
    const std::vector<SRecoveredProject> notes = CProjectRecovery::TakeNotes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].copy, CString(L"/kept/earlier.gallery"));
    EXPECT_EQ(notes[0].original, CString(L"/lost/earlier.gallery"));
    EXPECT_EQ(notes[1].copy, copy);
    EXPECT_EQ(notes[1].original, Path("Trip.gallery"));

    std::filesystem::create_directories(note.ToUtf8());
    try {
        CProjectRecovery::Keep(project, Path("Trip.gallery"));
        ADD_FAILURE() << "a copy kept without its note";
    } catch (const CExceptionBase& error) {
        EXPECT_NE(CString(error.GetWhat()).Find(note), -1) << CGenericException::Describe(error);
    }
}

// A pipe in place of the note holds neither the start that reads it nor a
// copy kept at a session's end: it is never opened, and a copy that cannot
// be noted fails as when the note cannot be written.
TEST_F(ProjectRecoveryTest, APipeInPlaceOfTheNoteIsNeverOpened)
{
    std::filesystem::create_directories(CProjectRecovery::GetFolder().ToUtf8());
    CWatchedPipe pipe((CProjectRecovery::GetFolder() + L"recovered.txt").ToUtf8());
    CMainFrameLogic frame(m_views, m_shell, m_settings, {});
    frame.Start();
    EXPECT_TRUE(m_shell.recoveredOffers.empty());
    EXPECT_TRUE(m_shell.messages.empty());
    EXPECT_STREQ(m_shell.title.GetString(), L"Orvelstrand - My Orvelstrand");
    CGalleryProject project;
    project.New();
    EXPECT_THROW(CProjectRecovery::Keep(project, Path("Trip.gallery")), CExceptionBase);
    EXPECT_FALSE(pipe.WasOpened()) << "the pipe was opened for reading";
    EXPECT_TRUE(pipe.IsThere());
}

// Any file name survives the note, tabs and line feeds included (in the
// original's folder and name, so in the copy's name too), after a note an
// older version wrote with one line per copy.
TEST_F(ProjectRecoveryTest, TheNoteKeepsFileNamesWithTabsAndLineFeeds)
{
    CGalleryProject project;
    project.New();
    WriteFile(CProjectRecovery::GetFolder() + L"recovered.txt", "/kept/earlier.gallery\t/lost/earlier.gallery\n");
    const CString originals[] = {
        Path("tab\tfolder/Trip\t1.gallery"),
        Path("line\nfolder/Trip\n2.gallery"),
        Path("both\t\n/\n\t.gallery"),
        Path("plain/Trip.gallery"),
    };
    std::vector<CString> copies;
    for (const CString& original : originals)
        copies.push_back(CProjectRecovery::Keep(project, original));

    const std::vector<SRecoveredProject> notes = CProjectRecovery::TakeNotes();
    ASSERT_EQ(notes.size(), 1 + std::size(originals));
    EXPECT_EQ(notes[0].copy, CString(L"/kept/earlier.gallery"));
    EXPECT_EQ(notes[0].original, CString(L"/lost/earlier.gallery"));
    for (std::size_t i = 0; i < std::size(originals); ++i) {
        SCOPED_TRACE(originals[i].ToUtf8());
        EXPECT_EQ(notes[i + 1].original, originals[i]);
        EXPECT_EQ(notes[i + 1].copy, copies[i]);
        EXPECT_TRUE(std::filesystem::exists(notes[i + 1].copy.ToUtf8())) << "the note names the copy itself";
    }
    EXPECT_TRUE(CProjectRecovery::TakeNotes().empty()) << "told once";
}

// Opening a project writes nothing on the terminal; the trace has it.
TEST_F(MainFrameLogicTest, OpeningIsQuietOnTheTerminal)
{
    testing::internal::CaptureStderr();
    CMainFrameLogic frame(m_views, m_shell, m_settings, {});
    frame.Start();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(RecentProjectsTest, CountsCaseAndOrder)
{
    struct SCase
    {
        int stored;       // entries stored before
        DWORD count;      // "RecentProjectsCount"
        std::size_t kept; // entries after one more is added
    };
    const SCase cases[] = {{0, 10, 1}, {10, 10, 10}, {11, 10, 10}, {5, 0, 1}, {40, 100, 30}, {3, 10, 4}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " entries, count " << c.count);
        CRecentProjects list;
        for (int i = 0; i < c.stored; ++i)
            list.Add(CString(("/p/" + std::to_string(i)).c_str()), CRecentProjects::kMaxCount);
        list.Add(L"/p/new", c.count);
        ASSERT_EQ(list.Entries().size(), c.kept);
        // The newest is always kept, at the back.
        EXPECT_EQ(list.Current(), CString(L"/p/new"));
    }

    CRecentProjects list;
    for (const wchar_t* path : {L"/p/A.gallery", L"/p/a.gallery", L"/p/b.gallery"})
        list.Add(path, 10);
    // Paths that differ in case are two files.
    EXPECT_EQ(list.Entries().size(), 3u);
    list.Add(L"/p/A.gallery", 10);
    EXPECT_EQ(list.Entries(), (std::vector<CString>{L"/p/a.gallery", L"/p/b.gallery", L"/p/A.gallery"}));
    EXPECT_EQ(list.FromBack(0), CString(L"/p/A.gallery"));
    EXPECT_EQ(list.FromBack(2), CString(L"/p/a.gallery"));
    EXPECT_FALSE(list.FromBack(3));
    EXPECT_FALSE(list.FromBack(0xFFFFFFFF));
}

TEST(RecentProjectsTest, LoweredCountKeepsTheNewestAndStaleEntriesDoNotReturn)
{
    CScopedKeyStore store;
    CMainFrameSettings settings(L"/docs/default.gallery");
    settings.Open();
    CRecentProjects list;
    for (int i = 0; i < 12; ++i)
        list.Add(CString(("/p/" + std::to_string(i)).c_str()), 20);
    list.Save(settings);

    settings.SetDWORDValue(L"RecentProjectsCount", 3);
    CRecentProjects lowered;
    lowered.Load(settings);
    EXPECT_EQ(lowered.Entries(), (std::vector<CString>{L"/p/9", L"/p/10", L"/p/11"}));
    lowered.Save(settings);

    // Raised again: the entries dropped above are gone for good.
    settings.SetDWORDValue(L"RecentProjectsCount", 30);
    CRecentProjects raised;
    raised.Load(settings);
    EXPECT_EQ(raised.Entries(), lowered.Entries());

    // Nothing stored: the default project.
    CScopedKeyStore empty;
    CMainFrameSettings fresh(L"/docs/default.gallery");
    fresh.Open();
    fresh.SetStringValue(L"ProjectFileName", L"");
    CRecentProjects none;
    none.Load(fresh);
    EXPECT_EQ(none.Entries(), std::vector<CString>{L"/docs/default.gallery"});
}

TEST(MainFrameCommandsTest, CommandsAndPrivateIds)
{
    struct SCase
    {
        int id;
        EFrameCommand command;
    };
    const SCase cases[] = {
        {57600, EFrameCommand::New},         {57601, EFrameCommand::Open},      {57603, EFrameCommand::Save},
        {57604, EFrameCommand::SaveAs},      {57665, EFrameCommand::Exit},      {57664, EFrameCommand::About},
        {32780, EFrameCommand::Deploy},      {32789, EFrameCommand::OpenFolder}, {32792, EFrameCommand::Watermark},
        {32794, EFrameCommand::Signature},   {32797, EFrameCommand::Ads},       {33000, EFrameCommand::Recent},
        {33029, EFrameCommand::Recent},      {33030, EFrameCommand::None},      {15000, EFrameCommand::None},
        {57607, EFrameCommand::None},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ClassifyFrameCommand(c.id), c.command) << c.id;
    EXPECT_EQ(RecentIndex(33021), 21);

    // Ranges wx cannot take move out with their offsets; others stay; the
    // way back gives the command again.
    const std::pair<int, int> ids[] = {
        {5000, 15000},  {5000 + 250, 15250}, {5200 + 3, 15203}, {4999, 14999}, {4998, 4998},
        {6000, 6000},   {33000, 17000},      {33029, 17029},    {32780, 16780}, {57600, 19600},
        {57665, 19665}, {202, 202},          {32766, 32766},
    };
    for (const auto& [command, window] : ids) {
        EXPECT_EQ(ToWindowId(command), window) << command;
        EXPECT_LT(ToWindowId(command), 0x7fff) << command;
        EXPECT_EQ(FromWindowId(window), command) << window;
    }
}

// The window's place un-maximised: three quarters of the work area each
// way, centred on it, wherever the area lies; never below 640 x 480 but
// where the screen is smaller.
TEST(MainFrameGeometryTest, RestoredPlaceAndSmallestSize)
{
    const struct
    {
        SFrameRect area;
        SFrameRect restored;
        SFrameRect minimum;
    } cases[] = {
        {{0, 0, 1600, 1000}, {200, 125, 1200, 750}, {0, 0, 640, 480}},
        {{1920, 32, 1280, 992}, {2080, 156, 960, 744}, {0, 0, 640, 480}},
        {{0, 0, 600, 400}, {75, 50, 450, 300}, {0, 0, 600, 400}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RestoredFrameRect(c.area), c.restored);
        EXPECT_EQ(MinimumFrameSize(c.area), c.minimum);
    }
}

TEST(MainFrameCommandsTest, CommandLineAndNames)
{
    EXPECT_EQ(CommandLineProjectPath({}), CString());
    EXPECT_EQ(CommandLineProjectPath({L"/a b/c.gallery", L"--more"}), CString(L"/a b/c.gallery"));
    // "--" ends the options: what follows is the project, whatever it
    // begins with.
    EXPECT_EQ(CommandLineProjectPath({L"--", L"/-a.gallery"}), CString(L"/-a.gallery"));
    EXPECT_EQ(CommandLineProjectPath({L"--"}), CString());
    const CString relative = CommandLineProjectPath({L"sub/../p.gallery"});
    EXPECT_EQ(relative, CString(std::filesystem::current_path().string() + "/p.gallery"));

    EXPECT_EQ(CMainFrameLogic::WithGalleryExtension(L"/x/p"), CString(L"/x/p.gallery"));
    EXPECT_EQ(CMainFrameLogic::WithGalleryExtension(L"/x/p.gallery"), CString(L"/x/p.gallery"));
    EXPECT_EQ(CMainFrameLogic::WithGalleryExtension(L"/x/p.GALLERY"), CString(L"/x/p.GALLERY"));
    EXPECT_EQ(CMainFrameLogic::WithGalleryExtension(L"/x.gallery/p"), CString(L"/x.gallery/p.gallery"));
    EXPECT_EQ(CMainFrameLogic::TitleFor(L"/x/My Orvelstrand.gallery"), CString(L"Orvelstrand - My Orvelstrand"));
}

} // namespace

namespace {

// Projects of pictures made now; "away" has lost the files of two of its
// three pictures (their folder renamed), "whole" misses nothing.
class MissingContentOpenTest : public MainFrameLogicTest
{
protected:
    MissingContentOpenTest()
    {
        // Two levels below the projects: a renamed folder there is not
        // where a moved picture is looked for.
        m_away = ProjectOf("away.gallery", "disk/trip", {"a.jpg", "b.jpg", "c.jpg"});
        std::filesystem::rename(m_documents / "disk/trip", m_documents / "disk/trip-renamed");
        std::filesystem::create_directories(m_documents / "disk/trip");
        std::filesystem::rename(m_documents / "disk/trip-renamed/c.jpg", m_documents / "disk/trip/c.jpg");
        m_whole = ProjectOf("whole.gallery", "home", {"d.jpg"});
    }

    CString ProjectOf(const std::string& name, const std::string& folder, const std::vector<std::string>& pictures)
    {
        std::filesystem::create_directories(m_documents / folder);
        CGalleryProject project;
        project.Open(Path(name));
        for (const std::string& picture : pictures) {
            const std::string path = m_documents / (folder + "/" + picture);
            testpictures::SaveAs(testpictures::Solid(64, 48, {30, 120, 200}), path, "jpg");
            project.GetGallery(project.GetRootGalleryIndex())->AddPicture(CString::FromUtf8(path));
        }
        project.Save(Path(name));
        return Path(name);
    }

    // What opening the project tells: what is missing, and where.
    void ExpectTellsOfAway(const CString& notice) const
    {
        EXPECT_FALSE(notice.IsEmpty());
        EXPECT_NE(notice.Find(CString(m_documents / "disk/trip")), -1) << notice.ToUtf8();
    }

    CString m_away;
    CString m_whole;
};

// Every way a project opens tells once what it misses: the start with the
// last project or the command line's, File Open, a recent project (the open
// one too: it is read again), a recovered copy. A project that misses
// nothing takes the notice away; refreshing the views and saving tell
// nothing; a failed open that keeps the project open tells nothing again.
TEST_F(MissingContentOpenTest, EachOpenTellsOnceWhatTheProjectMisses)
{
    StoreRecent({m_whole, m_away});
    CMainFrameLogic frame(m_views, m_shell, m_settings, {});
    frame.Start();
    ASSERT_EQ(m_shell.notices.size(), 1u) << "the start with the last project";
    ExpectTellsOfAway(m_shell.notices[0]);
    EXPECT_EQ(m_shell.notices[0], CMissingContentNotice::AtOpen(frame.GetProject().GetMissingContent()));

    struct SStep
    {
        const char* name;
        std::function<void()> act;
        // The notice the step gives: nothing, the one of "away", or an
        // empty one (taken away).
        enum { None, Away, Cleared } told;
    };
    const CString broken = Path("broken.gallery");
    WriteFile(broken, "<not a project");
    const SStep steps[] = {
        {"refreshes and notifications",
         [&] {
             m_views.pages.UpdateProject(1, 0, &frame.GetProject());
             frame.OnNotification({IDC_PAGES_VIEW, 1, CNotificationArgument()});
             frame.OnNotification({IDC_GALLERIES_VIEW, 1, CNotificationArgument()});
         },
         SStep::None},
        {"save", [&] { frame.OnCommand(ID_FRAME_SAVE); }, SStep::None},
        {"File Open of a whole project",
         [&] {
             m_shell.answers.push_back(m_whole);
             frame.OnCommand(ID_FRAME_OPEN);
         },
         SStep::Cleared},
        {"the recent project before", [&] { frame.OpenRecentProject(1); }, SStep::Away},
        {"the open project read again", [&] { frame.OpenRecentProject(0); }, SStep::Away},
        {"a file that fails to open: the project stays",
         [&] {
             m_shell.answers.push_back(broken);
             frame.OnCommand(ID_FRAME_OPEN);
         },
         SStep::None},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.name);
        const size_t before = m_shell.notices.size();
        step.act();
        if (step.told == SStep::None) {
            EXPECT_EQ(m_shell.notices.size(), before);
            continue;
        }
        ASSERT_EQ(m_shell.notices.size(), before + 1);
        if (step.told == SStep::Cleared)
            EXPECT_TRUE(m_shell.notices.back().IsEmpty()) << m_shell.notices.back().ToUtf8();
        else
            ExpectTellsOfAway(m_shell.notices.back());
    }
    EXPECT_EQ(frame.GetRecentProjects().Current(), m_away);
    EXPECT_EQ(m_shell.messages.size(), 1u) << "the failed open is told";
    EXPECT_TRUE(frame.Shutdown(true));

    // The command line's project, and a recovered copy of it.
    {
        CGalleryProject changed;
        changed.Open(m_away);
        CProjectRecovery::Keep(changed, m_away);
    }
    CFakeShell next;
    next.recoveredAnswers.push_back(true);
    CMainFrameLogic started(m_views, next, m_settings, m_away);
    started.Start();
    ASSERT_EQ(next.recoveredOffers.size(), 1u);
    ASSERT_EQ(next.notices.size(), 2u) << "the command line's project, then the copy";
    ExpectTellsOfAway(next.notices[0]);
    ExpectTellsOfAway(next.notices[1]);
    EXPECT_NE(started.GetRecentProjects().Current(), m_away) << "the copy is open";
}

} // namespace
