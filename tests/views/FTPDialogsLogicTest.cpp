/*
 * Tests the FTP dialogs' logic with no network. It covers how a task result becomes the text shown
 * to the user, how a reply becomes one line, and how a trailing ".." is resolved. Most tests drive
 * the folder browser: a CFTPBrowseFolderLogic built over a fake engine, a queued poster and fake
 * dialogs. Each test starts it, posts engine reports through the notify window the engine was
 * given, and drains the poster as an event loop would. A recording view counts refreshes, label
 * edits and the timer state, so the tests can check what the browser asked of its view.
 */
#include <gtest/gtest.h>

#include "ftpengine/DirectoryListing.h"
#include "ftpengine/TaskResult.h"
#include "views/FTPBrowseFolderLogic.h"
#include "views/FTPTaskResultText.h"
#include "views/WizardFakes.h"

namespace {

TEST(FTPTaskResultTextTest, ShowsSuccessRefusalAndErrorNumbers)
{
    // The empty entry is left out of the shown text, as the refusal case's expected text proves; a
    // success shows no transcript at all.
    const std::vector<CString> transcript{L"220 Ready\r\n", L"USER ann\r\n", L"", L"PASS ****\r\n",
                                          L"530 Login incorrect.\r\n"};
    struct Case
    {
        const char* name;
        // Built from a socket error, the last reply and the transcript. A failure appends the
        // socket error as eight hex digits, so 10060 becomes 0x0000274c, followed by its name and
        // description.
        CTaskResult result;
        const wchar_t* text;
    } cases[] = {
        {"success", CTaskResult(0, FTPReply(230, L"230 Ok\r\n"), transcript), L"Connection succeed.\r\n\r\n"},
        {"refusal", CTaskResult(0, FTPReply(530, L"530 Login incorrect.\r\n"), transcript),
         L"Connection failed. See below\r\n\r\n220 Ready\r\nUSER ann\r\nPASS ****\r\n530 Login incorrect.\r\n"},
        {"time-out", CTaskResult(10060, FTPReply(220, L"220 Ready\r\n"), {L"220 Ready\r\n"}),
         L"Connection failed. See below\r\n\r\n220 Ready\r\n0x0000274c Connection timed out\r\nA connection "
         L"attempt failed because the connected party did not properly respond after a period of time, or the "
         L"established connection failed because the connected host has failed to respond."},
        {"busy greeting", CTaskResult(6, FTPReply(200, L""), {L"", L"120-Busy.\r\n120 Ready in 5 minutes.\r\n"}),
         L"Connection failed. See below\r\n\r\n120-Busy.\r\n120 Ready in 5 minutes.\r\n0x00000006 Server not ready "
         L"yet\r\nThe server greeted the connection with a preliminary reply (120): it is busy and cannot take a "
         L"session yet. Its greeting above says when it expects to be ready; try again then."},
        // Error 6 for another reason (a server that closed without a
        // greeting) is not that.
        {"closed without greeting", CTaskResult(6, FTPReply(200, L""), {L"", L""}),
         L"Connection failed. See below\r\n\r\n0x00000006 Unknown error\r\nNo additional information is available"},
        {"no address in PASV", CTaskResult(11004),
         L"Connection failed. See below\r\n\r\n0x00002afc Unknown error\r\nNo additional information is available"},
        {"more than the engine accepts", CTaskResult(10055),
         L"Connection failed. See below\r\n\r\n0x00002747 Too much data from the server\r\nThe server sent more "
         L"than the program accepts: a reply longer than 1024 KiB, or a folder listing of more than 50000 entries or "
         L"64 MiB. For a folder this large, type the path of the folder you want instead of browsing to it."},
        {"refused name", CTaskResult(123),
         L"Connection failed. See below\r\n\r\n0x0000007b Invalid name\r\nThe name holds a line break or a NUL "
         L"character, which an FTP command cannot carry."},
    };
    // The case name goes into the failure message, so a mismatch says which result broke.
    for (const Case& c : cases) EXPECT_EQ(FormatTaskResultText(c.result), CString(c.text)) << c.name;
    // The name alone is the hex form of the number plus its name: 995 gives 0x000003e3.
    EXPECT_EQ(FormatSocketErrorName(995), CString(L"0x000003e3 Operation aborted"));
    // Only the first 25 characters are compared.
    EXPECT_EQ(FormatSocketErrorDescription(10061).Left(25), CString(L"No connection could be ma"));
}

TEST(FTPTaskResultTextTest, ReplyBecomesOneLine)
{
    EXPECT_EQ(ReplyAsLine(L"550 No such file.\r\n"), CString(L"550 No such file."));
    // The line break between reply lines becomes two spaces, the trailing one is dropped, and
    // markup is kept as it is.
    EXPECT_EQ(ReplyAsLine(L"550-First\r\n550 <b>Second</b>\r\n"), CString(L"550-First  550 <b>Second</b>"));
}

TEST(FTPBrowseFolderTest, ParentReferenceIsResolved)
{
    const struct
    {
        const wchar_t* directory;
        const wchar_t* shown;
    } cases[] = {{L"a/b/..", L"a"}, {L"a/..", L""}, {L"a/b", L"a/b"}, {L"..", L".."}, {L"x/y/z/..", L"x/y"},
                 {L"/srv/..", L""}, {L"", L""}};
    // A trailing ".." removes the segment before it ("x/y/z/.." gives "x/y"), and "/srv/.." gives
    // "" with no slash. A lone ".." has nothing to remove and stays.
    for (const auto& c : cases) EXPECT_EQ(ResolveParentReference(c.directory), CString(c.shown)) << c.directory;
}

class CRecordingBrowseView : public CFTPBrowseFolderView
{
public:
    void ShowListing() override { ++refreshes; }
    void EditLabel(int index) override { edited.push_back(index); }
    void SetTimer(bool on) override { timer = on; }
    int refreshes = 0;
    std::vector<int> edited;
    bool timer = false;
};

class FTPBrowseFolderLogicTest : public testing::Test
{
protected:
    FTPBrowseFolderLogicTest()
    {
        CFTPConnectionSettings settings;
        settings.SetServer(L"ftp.example.org");
        settings.SetDirectory(L"www");
        auto engine = std::make_unique<CFakeEngine>();
        m_engine = engine.get();
        // The fake engine is moved into the browser; m_engine keeps a raw pointer to it, usable
        // only while m_browser lives.
        m_browser = std::make_unique<CFTPBrowseFolderLogic>(settings, true, std::move(engine), m_poster, m_dialogs);
        m_browser->SetView(&m_view);
    }

    // The engine reports a listing of `directory` (null text: a failure).
    void List(const CString& directory, const wchar_t* text, std::unique_ptr<CTaskResult> result = Success())
    {
        // The started report is drained before the done report is posted, so the browser sees them
        // in the order a real transfer gives them.
        CFTPNotifyWindow& window = **m_engine->window;
        window.PostListStarted();
        m_poster->Drain();
        // A null listing goes with a failed result.
        window.PostListDone(std::move(result),
                            text ? std::make_unique<CFTPDirectoryListing>(directory, text) : nullptr);
        m_poster->Drain();
    }

    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> texts;
        for (const auto& item : m_browser->GetItems()) texts.push_back(item.text.str());
        return texts;
    }

    // Five entries: ".", "..", the folder "photos", the file "index.html" and the folder "&amp;
    // <b>". The browser lists the folders other than "." and the listing's "..", puts its own ".."
    // first, and keeps names unescaped.
    static constexpr const wchar_t* kListing =
        L"drwxr-xr-x 2 u g 4096 Jan 1 2026 .\r\ndrwxr-xr-x 2 u g 4096 Jan 1 2026 ..\r\n"
        L"drwxr-xr-x 2 u g 4096 Jan 1 2026 photos\r\n-rw-r--r-- 1 u g 12 Jan 1 2026 index.html\r\n"
        L"drwxr-xr-x 2 u g 4096 Jan 1 2026 &amp; <b>\r\n";

    // Shared, so reports posted through it can still be drained after the browser is destroyed, as
    // ReportAfterCloseReachesNobody does.
    std::shared_ptr<CQueuedPoster> m_poster = std::make_shared<CQueuedPoster>();
    CFakeWizardDialogs m_dialogs;
    CRecordingBrowseView m_view;
    CFakeEngine* m_engine = nullptr;
    std::unique_ptr<CFTPBrowseFolderLogic> m_browser;
};

TEST_F(FTPBrowseFolderLogicTest, ListsFoldersWithParentAndOpensThem)
{
    m_browser->Start();
    // Start makes exactly one engine call, for the settings' directory "www".
    ASSERT_EQ(m_engine->calls->size(), 1u);
    EXPECT_EQ(m_engine->calls->back().settings.GetDirectory(), CString(L"www"));
    List(L"www", kListing);
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"..", L"photos", L"&amp; <b>"}));
    // The ".." item is selected first, so OK takes the listed folder.
    EXPECT_EQ(m_browser->GetSelected(), 0);
    EXPECT_TRUE(m_browser->IsOkEnabled());
    EXPECT_EQ(m_browser->GetAddress(), CString(L"ftp://ftp.example.org/www"));
    EXPECT_EQ(m_browser->GetListText(), CString(kListing));

    // Item 1 is "photos"; opening it appends it to the current directory.
    m_browser->OpenItem(1);
    EXPECT_EQ(m_engine->calls->back().settings.GetDirectory(), CString(L"www/photos"));
    List(L"www/photos", L"");
    m_browser->OpenItem(0);
    // Opening ".." sends the path with "/.." appended; the shown directory is resolved only once
    // its listing arrives.
    EXPECT_EQ(m_engine->calls->back().settings.GetDirectory(), CString(L"www/photos/.."));
    List(L"www/photos/..", kListing);
    EXPECT_EQ(m_browser->GetSettings().GetDirectory(), CString(L"www"));
    m_browser->OpenItem(0);
    List(L"www/..", kListing);
    // The login folder has no ".." item.
    EXPECT_EQ(m_browser->GetSettings().GetDirectory(), CString());
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"photos", L"&amp; <b>"}));
}

TEST_F(FTPBrowseFolderLogicTest, OkAtTheLoginFolderTakesItUnlessASubFolderIsSelected)
{
    // The login folder has no ".." item to stand for it: nothing is
    // selected, and OK takes the listed folder, not its first sub-folder.
    m_browser->Start();
    List(L"www", kListing);
    m_browser->OpenItem(0);
    List(L"www/..", kListing);
    ASSERT_EQ(Texts(), (std::vector<std::wstring>{L"photos", L"&amp; <b>"}));
    // No ".." item stands for the login folder, so nothing is selected.
    EXPECT_EQ(m_browser->GetSelected(), -1);
    EXPECT_EQ(m_browser->GetChosenSettings().GetDirectory(), CString());
    EXPECT_EQ(m_browser->GetAddress(), CString(L"ftp://ftp.example.org/"));

    m_browser->Select(0);
    EXPECT_EQ(m_browser->GetChosenSettings().GetDirectory(), CString(L"photos"));
    // The user took the selection away again.
    m_browser->Select(-1);
    EXPECT_EQ(m_browser->GetChosenSettings().GetDirectory(), CString());

    // A new folder that is given up leaves the login folder chosen too.
    m_browser->NewFolder();
    // The new item takes index 2, after the two folders; a null name gives it up.
    m_browser->EndLabelEdit(2, nullptr);
    EXPECT_EQ(m_browser->GetSelected(), -1);
    EXPECT_EQ(m_browser->GetChosenSettings().GetDirectory(), CString());
}

TEST_F(FTPBrowseFolderLogicTest, KeepsTheListingsOwnTextForTroubleshooting)
{
    // A listing may be large: the browser holds its text, not a copy of it.
    m_browser->Start();
    CFTPNotifyWindow& window = **m_engine->window;
    window.PostListStarted();
    m_poster->Drain();
    auto listing = std::make_unique<CFTPDirectoryListing>(L"www", CString(kListing));
    const wchar_t* const text = listing->GetText().GetString();
    window.PostListDone(Success(), std::move(listing));
    m_poster->Drain();
    EXPECT_EQ(m_browser->GetListText(), CString(kListing));
    // The same buffer address shows the browser kept the listing's text rather than a copy.
    EXPECT_EQ(m_browser->GetListText().GetString(), text);
}

TEST_F(FTPBrowseFolderLogicTest, WaitingItemGrowsDotsAndIgnoresInput)
{
    m_browser->Start();
    (*m_engine->window)->PostListStarted();
    m_poster->Drain();
    EXPECT_TRUE(m_view.timer);
    EXPECT_TRUE(m_browser->IsBusy());
    EXPECT_FALSE(m_browser->IsOkEnabled());
    EXPECT_FALSE(m_browser->IsNewFolderEnabled());
    // Each tick adds a dot up to 30, and the 31st tick starts again with none.
    for (int dots = 1; dots <= 30; ++dots)
    {
        m_browser->OnTimer();
        EXPECT_EQ(m_browser->GetItems()[0].text, CString(L"Getting folders") + CString(L'.', dots));
    }
    m_browser->OnTimer();
    EXPECT_EQ(m_browser->GetItems()[0].text, CString(L"Getting folders"));
    const size_t calls = m_engine->calls->size();
    // Input while busy is ignored: no new engine call is made.
    m_browser->OpenItem(0);
    EXPECT_FALSE(m_browser->CanEditLabel(0));
    EXPECT_EQ(m_engine->calls->size(), calls);
    (*m_engine->window)->PostListDone(Success(), std::make_unique<CFTPDirectoryListing>(L"www", kListing));
    m_poster->Drain();
    // The timer is turned off once the listing arrives.
    EXPECT_FALSE(m_view.timer);
}

TEST_F(FTPBrowseFolderLogicTest, FailedListingKeepsLastGoodFolderAndShowsResult)
{
    m_browser->Start();
    List(L"www", kListing);
    m_browser->OpenItem(1);
    // The failure leaves the directory at "www", empties the items, disables OK and shows the
    // result once through the dialogs.
    List(L"", nullptr, Refusal(550, L"550 No access.\r\n"));
    EXPECT_EQ(m_browser->GetSettings().GetDirectory(), CString(L"www"));
    EXPECT_TRUE(m_browser->GetItems().empty());
    EXPECT_FALSE(m_browser->IsOkEnabled());
    ASSERT_EQ(m_dialogs.results.size(), 1u);
    EXPECT_EQ(m_dialogs.results[0].GetLastReply().code, 550);
}

TEST_F(FTPBrowseFolderLogicTest, NewFolderAndRenameWaitForTheServer)
{
    m_browser->Start();
    List(L"www", kListing);
    // The ".." item cannot be renamed, and RenameItem on it starts no edit.
    EXPECT_FALSE(m_browser->CanEditLabel(0));  // ".."
    m_browser->RenameItem(0);
    EXPECT_TRUE(m_view.edited.empty());

    // Cancelled or empty names remove the new item.
    const CString empty;
    // A null and an empty name both cancel. The new item, at index 3 after "..", "photos" and
    // "&amp; <b>", is removed again.
    for (const CString* name : {static_cast<const CString*>(nullptr), &empty})
    {
        m_browser->NewFolder();
        EXPECT_EQ(m_view.edited.back(), 3);
        m_browser->EndLabelEdit(3, name);
        EXPECT_EQ(m_browser->GetItems().size(), 3u);
    }

    // A name the engine refuses: the result is shown, no item stays.
    m_browser->NewFolder();
    // A line break in a name; the engine's error 123 is shown as "Invalid name" per the first
    // test.
    const CString bad(L"evil\r\nDELE index.html");
    m_browser->EndLabelEdit(3, &bad);
    EXPECT_EQ(m_engine->calls->back().kind, "mkdir");
    // The mkdir call carries the listed folder as its directory, with the new name passed
    // separately.
    EXPECT_EQ(m_engine->calls->back().settings.GetDirectory(), CString(L"www"));
    // The browser stays busy until the engine reports back.
    EXPECT_TRUE(m_browser->IsBusy());
    (*m_engine->window)->PostCreateDirDone(SocketError(123));
    m_poster->Drain();
    EXPECT_EQ(m_browser->GetItems().size(), 3u);
    ASSERT_EQ(m_dialogs.results.size(), 1u);
    EXPECT_EQ(m_dialogs.results[0].GetSocketError(), 123);

    m_browser->NewFolder();
    const CString name(L"gallery");
    m_browser->EndLabelEdit(3, &name);
    (*m_engine->window)->PostCreateDirDone(Success());
    m_poster->Drain();
    EXPECT_EQ(Texts().back(), L"gallery");
    // On success the new item stays as a folder and becomes the selection.
    EXPECT_EQ(m_browser->GetItems().back().kind, CFTPBrowseFolderLogic::kFolder);
    // OK takes the new folder, and the path line says so.
    EXPECT_EQ(m_browser->GetSelected(), 3);
    EXPECT_EQ(m_browser->GetChosenSettings().GetDirectory(), CString(L"www/gallery"));
    EXPECT_EQ(m_browser->GetAddress(), CString(L"ftp://ftp.example.org/www/gallery"));
    // The parent item stands for the listed folder itself.
    m_browser->Select(0);
    EXPECT_EQ(m_browser->GetChosenSettings().GetDirectory(), CString(L"www"));
    m_browser->Select(1);
    EXPECT_EQ(m_browser->GetChosenSettings().GetDirectory(), CString(L"www/photos"));

    // A refused rename keeps the old name.
    const CString renamed(L"pics");
    // The new name shows at once, and the call names the old one. A refusal restores "photos" and
    // adds a second result.
    m_browser->EndLabelEdit(1, &renamed);
    EXPECT_EQ(m_engine->calls->back().kind, "rename");
    EXPECT_EQ(m_engine->calls->back().path, CString(L"photos"));
    EXPECT_EQ(Texts()[1], L"pics");
    (*m_engine->window)->PostRenameDirDone(Refusal(550, L"550 Denied.\r\n"));
    m_poster->Drain();
    EXPECT_EQ(Texts()[1], L"photos");
    EXPECT_EQ(m_dialogs.results.size(), 2u);
}

TEST_F(FTPBrowseFolderLogicTest, ReportAfterCloseReachesNobody)
{
    m_browser->Start();
    // Holding the window keeps it alive after the browser is gone, so reports can still be posted
    // to it.
    std::shared_ptr<CFTPNotifyWindow> window = *m_engine->window;
    window->PostListStarted();
    // The browser is destroyed between the start and the done reports.
    m_browser.reset();
    const int refreshes = m_view.refreshes;
    const bool timer = m_view.timer;
    window->PostListDone(Success(), std::make_unique<CFTPDirectoryListing>(L"www", kListing));
    window->PostCreateDirDone(Refusal(550, L"550 Denied.\r\n"));
    // Run as the event loop would; under the sanitizer build a call that
    // reached the freed browser fails here.
    m_poster->Drain();
    EXPECT_EQ(m_view.refreshes, refreshes) << "the closed browser's view is left alone";
    EXPECT_EQ(m_view.timer, timer);
    EXPECT_TRUE(m_dialogs.results.empty()) << "no result shown for a closed browser";
}

} // namespace
