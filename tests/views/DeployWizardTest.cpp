/*
 * Drives the deploy wizard through its pages and checks where each page leads, which buttons it
 * offers, what its texts say and what reaches the project's deploy settings. Each test builds a
 * CWizardPropSheetDeploy over a run, the dialogs, a poster and an engine factory, then steps it
 * with Start, Next, Back, Cancel and Finish. Reports that the run or an engine posts reach the
 * pages only when the poster runs them: Drain for the queued poster, RunUntil for the waiting one.
 * Most cases use CFakeRun and CFakeEngines. A few use a real deploy session, or the real FTP
 * engine against a scripted loopback server or a server on a small mounted disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "ftpengine/FTPDestination.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "generation/DeploySession.h"
#include "ftpengine/FtpTestSupport.h"
#include "support/FullDisk.h"
#include "support/HeldPictures.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"
#include "views/MissingContentNotice.h"
#include "views/WizardFakes.h"
#include "views/WizardPropSheetDeploy.h"

namespace {

namespace fs = std::filesystem;

// Records what the wizard asks of its view instead of drawing anything: each page index shown, the
// latest button mask and Cancel state, and whether and how the wizard closed. Tests read these
// fields after each step. cancelEnabled starts true and closed and finished start false, so a
// wizard that never updates or closes its view reads as open and cancellable.
class CRecordingSheetView : public CWizardSheetView
{
public:
    void ShowPageAt(int index) override { shown.push_back(index); }
    void UpdateButtons(unsigned b, bool cancel) override
    {
        buttons = b;
        cancelEnabled = cancel;
    }
    // The flag tells a Finish from a Cancel. The tests expect true after Finish on the error page
    // and false after every Cancel, so finished is only meaningful once closed is true.
    void CloseWizard(bool f) override
    {
        closed = true;
        finished = f;
    }
    std::vector<int> shown;
    unsigned buttons = 0;
    bool cancelEnabled = true;
    bool closed = false;
    bool finished = false;
};

// Saves a new connection entry with a fixed user name and password and returns its id, which the
// tests pass to SetFtpDestination. Port and directory are stored as given, and later tests read
// them back (2121, "www"). A failed Save is recorded as a test failure, but the id is still
// returned, so the calling test goes on.
int StoreConnection(const CString& name, const CString& server, std::uint16_t port, const CString& directory = {})
{
    CFTPDestination entry = CFTPDestinationStore().CreateNew(false);
    entry.SetDisplayName(name);
    entry.SetServer(server);
    entry.SetUserName(L"ann");
    entry.SetPassword(L"secret");
    entry.SetPort(port);
    entry.SetDirectory(directory);
    EXPECT_TRUE(entry.Save());
    return entry.GetId();
}

// Shows the FTP deploy page of `wizard` for the stored connection `id` and
// presses Next there: the run starts.
void NextOnFtpDeployPage(CWizardPropSheetDeploy& wizard, CFakeRun& run, CRecordingSheetView& view, int id)
{
    // The view is attached before Start, so the first button update is recorded. The helper jumps
    // straight to the deploy page and never visits the destination page, so the FTP kind is set in
    // the settings directly instead of by CheckInternet.
    wizard.Sheet().SetView(&view);
    run.settings.SetFtpDestination(id);
    run.settings.SetDestinationKind(CDeploySettings::kDestinationFtp);
    wizard.Sheet().Start();
    wizard.Sheet().ShowPage(IDD_DEPLOY_TO_FTP);
    wizard.Sheet().Next();
}

// Shared fixture: a scoped key store for the stored connections, a scratch folder for written
// files, a fake run, fake dialogs, a queued poster that holds posted calls until Drain, and fake
// engines handed to the wizard through their factory. Members are built in declaration order, and
// the wizard comes last.
class DeployWizardTest : public testing::Test
{
protected:
    DeployWizardTest()
    {
        // Attached before any page is shown, so even Start's first button update lands in m_view.
        m_wizard.Sheet().SetView(&m_view);
        // Folder deployments that do not set their own folder write below the scratch folder,
        // never into the working directory.
        m_run.settings.SetFolder(CString::FromUtf8(m_scratch / "site"));
    }

    // The id of the page the sheet shows now: the IDD_ value that the tests compare after each
    // step.
    int Current() { return m_wizard.Sheet().GetCurrentId(); }
    // at() throws when the wizard has made fewer engines than the index asks for, so reaching for
    // an engine that was never made fails loudly instead of reading past the list.
    CFakeEngine& EngineOf(int index) { return *m_engines.made.at(static_cast<size_t>(index)); }
    // The edit page's engine is made first, the FTP deploy page's second.
    CFakeEngine& TestEngine() { return EngineOf(0); }
    CFakeEngine& DeployEngine() { return EngineOf(1); }

    // From the destination page through a stored connection to the FTP
    // deploy page, Next pressed there.
    void StartFtpDeployment(int id, const CString& folder)
    {
        // The stored id is set before Start so the destination page preselects that connection.
        // CheckInternet then makes Next go to the folder-choice page, not the edit page, as the
        // stored-connection row of the flow test shows.
        m_run.settings.SetFtpDestination(id);
        m_wizard.Sheet().Start();
        m_wizard.Destination().CheckInternet();
        m_wizard.Sheet().Next();
        // ASSERT in a void helper only returns from the helper. gtest has already marked the test
        // failed, but the caller's next lines still run.
        ASSERT_EQ(Current(), IDD_SELECT_FTP_FOLDER);
        m_wizard.SelectFTPFolder().SetFolder(folder);
        m_wizard.Sheet().Next();
        ASSERT_EQ(Current(), IDD_DEPLOY_TO_FTP);
        m_wizard.Sheet().Next();
        // Next on the deploy page must start the run exactly once. Later helpers rely on the run's
        // work folder and window, which exist only after this start.
        ASSERT_EQ(m_run.starts, 1);
    }

    // The generation writes `count` files into the staging folder and ends.
    void GenerateFiles(int count)
    {
        // The staging folder is read from the FTP deploy page after Next, and the run must have
        // been started with it as its work folder. Each file is written there and entered in the
        // run's upload items under its full path, so the upload that follows gets exactly count
        // items.
        const CString staging = m_wizard.DeployToFTP().GetStagingFolder();
        ASSERT_FALSE(staging.IsEmpty());
        ASSERT_EQ(m_run.workFolder, staging);
        for (int i = 0; i < count; ++i)
        {
            const CString path = staging + CFormattedString(L"page%d.html", i);
            std::ofstream(path.ToUtf8()) << "x";
            m_run.uploadItems.emplace(path, CFTPUploadItem(path, ExtractLastName(path), CString()));
        }
        // The count is posted as complete, the preparing-upload step is posted, and the run ends,
        // in that order. Drain then runs all three on the test's thread. Only then does the page
        // move on, and its first engine call is the mkdir that the FTP test checks.
        m_run.window->PostGenerationProgress(count, count);
        m_run.window->PostGenerationPreparingUpload();
        // The first argument of End says whether the run was aborted. Here it was not, and no
        // error is passed, so the generation counts as successful.
        m_run.End(false);
        m_poster->Drain();
    }

    CScopedKeyStore m_keys;
    CScratchFolder m_scratch;
    CFakeRun m_run;
    CFakeWizardDialogs m_dialogs;
    // Run and engines post through this shared poster, and nothing reaches a page until a test
    // calls Drain. That lets each test check a page both before and after a report arrives.
    std::shared_ptr<CQueuedPoster> m_poster = std::make_shared<CQueuedPoster>();
    // Keeps every engine the factory hands out in made, in the order the wizard asked for them,
    // which is what EngineOf indexes.
    CFakeEngines m_engines;
    // Declared before m_wizard, so the view is built first and destroyed after the wizard that
    // points to it.
    CRecordingSheetView m_view;
    // Declared last: the run, dialogs, poster and engines it takes by reference already exist when
    // it is built, and it is destroyed before any of them.
    CWizardPropSheetDeploy m_wizard{m_run, m_dialogs, m_poster, m_engines.Factory()};
};

// A wizard of its own, run through a generation of `items` files up to the
// upload to the stored connection `id`.
struct CWizardAtUpload
{
    // Builds a separate wizard with its own run, view and engines but the caller's dialogs and
    // poster, so a test can collect warnings in dialogs of its own or share the fixture's poster.
    // The wizard member is declared after run, view and engines, so the factory and run it takes
    // are already built.
    CWizardAtUpload(int id, CWizardDialogs& dialogs, const std::shared_ptr<CQueuedPoster>& poster, int items = 0)
        : wizard{run, dialogs, poster, engines.Factory()}
    {
        wizard.Sheet().SetView(&view);
        run.settings.SetFtpDestination(id);
        wizard.Sheet().Start();
        wizard.Sheet().ShowPage(IDD_DEPLOY_TO_FTP);
        wizard.Sheet().Next();
        // The staging folder is only known after Next has started the run. The items are entered
        // in the run's upload list under staging paths, but no files are written, since the fake
        // engine never reads them.
        const CString staging = wizard.DeployToFTP().GetStagingFolder();
        for (int i = 0; i < items; ++i)
        {
            const CString path = staging + CFormattedString(L"page%d.html", i);
            run.uploadItems.emplace(path, CFTPUploadItem(path, ExtractLastName(path), CString()));
        }
        run.End(false);
        // Running the posted end of the run is what sends the upload call to the deploy engine.
        // The cancel test checks that this call is the last one before it posts any upload events.
        poster->Drain();
    }
    // Index 1, the same engine that the fixture's DeployEngine returns.
    CFakeEngine& Engine() { return *engines.made.at(1); }
    // window is dereferenced twice to reach the notify window. Through it the test posts upload
    // events as the engine's threads would.
    CFTPNotifyWindow& Window() { return **Engine().window; }

    // The four members are declared in this order so that run, view and engines are built before
    // the wizard that uses them and are destroyed after it.
    CFakeRun run;
    CRecordingSheetView view;
    CFakeEngines engines;
    CWizardPropSheetDeploy wizard;
};

TEST_F(DeployWizardTest, FlowTableAndBackFromEveryPage)
{
    // A single stored connection gives the destination list two items, so the cases below can
    // select by position.
    const int stored = StoreConnection(L"Home", L"home.example", 2121);
    struct Case
    {
        const char* name;
        std::function<void()> choose;
        int afterNext;
    } cases[] = {
        {"folder", [&] { m_wizard.Destination().CheckFolder(); }, IDD_SELECT_FOLDER},
        {"new connection",
         [&] {
             m_wizard.Destination().CheckInternet();
             m_wizard.Destination().SelectItem(1);  // "Home" sorts before "New Internet connection"
         },
         IDD_EDIT_FTP},
        {"stored connection",
         [&] {
             m_wizard.Destination().CheckInternet();
             m_wizard.Destination().SelectItem(0);
         },
         IDD_SELECT_FTP_FOLDER},
    };
    // Start opens on the destination page with only Next enabled.
    m_wizard.Sheet().Start();
    EXPECT_EQ(Current(), IDD_DEPLOY_DESTINATION);
    EXPECT_EQ(m_view.buttons, kWizardNext);
    // Each choice is followed by Next and then Back, so every case starts again from the
    // destination page and one case's page cannot leak into the next.
    for (const Case& c : cases)
    {
        c.choose();
        m_wizard.Sheet().Next();
        EXPECT_EQ(Current(), c.afterNext) << c.name;
        m_wizard.Sheet().Back();
        EXPECT_EQ(Current(), IDD_DEPLOY_DESTINATION) << c.name;
    }
    // Selecting the stored connection wrote its id into the run's settings, and neither Back nor
    // the later choices cleared it.
    EXPECT_EQ(m_run.settings.GetFtpDestination(), stored);

    // Back from the later pages.
    struct BackCase
    {
        int page;
        // Tells the fake run whether the edit page came before. It decides where Back from the
        // folder-choice page goes: to the edit page when it was shown, otherwise to the
        // destination page, as the two rows for that page show.
        bool connectionPageShown;
        int back;
    } backs[] = {{IDD_SELECT_FOLDER, false, IDD_DEPLOY_DESTINATION},
                 {IDD_DEPLOY_TO_FOLDER, false, IDD_SELECT_FOLDER},
                 {IDD_EDIT_FTP, true, IDD_DEPLOY_DESTINATION},
                 {IDD_SELECT_FTP_FOLDER, true, IDD_EDIT_FTP},
                 {IDD_SELECT_FTP_FOLDER, false, IDD_DEPLOY_DESTINATION},
                 {IDD_DEPLOY_TO_FTP, false, IDD_SELECT_FTP_FOLDER},
                 {IDD_DEPLOY_ERROR, false, IDD_DEPLOY_DESTINATION}};
    for (const BackCase& c : backs)
    {
        // Each page is reached by a direct jump, not by Next. Back is then checked against the
        // table, and Back must be enabled on every one of these pages.
        m_wizard.Sheet().ShowPage(c.page);
        ASSERT_EQ(Current(), c.page);
        m_run.connectionPageShown = c.connectionPageShown;
        EXPECT_TRUE(m_view.buttons & kWizardBack) << c.page;
        m_wizard.Sheet().Back();
        EXPECT_EQ(Current(), c.back) << c.page;
    }
    // The error page finishes the wizard without writing the settings back.
    m_wizard.Sheet().ShowPage(IDD_DEPLOY_ERROR);
    EXPECT_EQ(m_view.buttons, kWizardBack | kWizardFinish);
    // The commit count before Finish: Finish from the error page must leave it unchanged.
    const int commits = m_run.commits;
    m_wizard.Sheet().Finish();
    EXPECT_TRUE(m_view.closed);
    EXPECT_TRUE(m_view.finished);
    EXPECT_EQ(m_run.commits, commits);
}

TEST_F(DeployWizardTest, ConnectionListEditAndDelete)
{
    m_wizard.Sheet().Start();
    auto& page = m_wizard.Destination();
    // Nothing stored: only the new connection, and no Edit or Delete.
    page.CheckInternet();
    ASSERT_EQ(page.GetItems().size(), 1u);
    EXPECT_EQ(page.GetItems()[0].text, CString(L"New Internet connection"));
    // With only the new-connection item there is nothing to edit, so Edit is off.
    EXPECT_FALSE(page.IsEditEnabled());

    // Stored as Zeta, then alpha. The list sorts by name without regard to case: alpha, New
    // Internet connection, Zeta. A case-sensitive sort would instead give New, Zeta, alpha.
    const int zeta = StoreConnection(L"Zeta", L"z.example", 21);
    const int alpha = StoreConnection(L"alpha", L"a.example", 21);
    m_run.settings.SetFtpDestination(zeta);
    // FillConnections reads the store again. The settings' choice, Zeta, becomes the selection,
    // and Edit turns on for it.
    page.FillConnections();
    std::vector<std::wstring> texts;
    for (const auto& item : page.GetItems()) texts.push_back(item.text.str());
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"alpha", L"New Internet connection", L"Zeta"}));
    EXPECT_EQ(page.GetSelectedConnection(), zeta);
    EXPECT_TRUE(page.IsEditEnabled());
    // Edit follows the Internet choice: it goes off with the folder choice and is on again once
    // CheckInternet is pressed.
    page.CheckFolder();
    EXPECT_FALSE(page.IsEditEnabled());
    page.CheckInternet();

    // Delete asks first; No keeps the entry.
    m_dialogs.answerYes = false;
    page.Delete();
    ASSERT_EQ(m_dialogs.questions.size(), 1u);
    EXPECT_EQ(m_dialogs.questions[0], CString(L"Delete Internet connection 'Zeta'?"));
    EXPECT_EQ(page.GetItems().size(), 3u);
    m_dialogs.answerYes = true;
    // Yes removes the entry from the store and from the list, which shrinks from three items to
    // two.
    page.Delete();
    EXPECT_EQ(page.GetItems().size(), 2u);
    // The deleted entry was the settings' choice: the new connection is selected.
    EXPECT_EQ(page.GetSelectedConnection(), kNoDestinationId);
    // Loading the deleted id gives an entry with an empty server.
    EXPECT_EQ(CFTPDestinationStore().Load(zeta).GetServer(), CString());

    // Position 0 is alpha. Edit goes straight to the edit page, fills it with alpha's values and
    // makes alpha the settings' choice.
    page.SelectItem(0);
    page.Edit();
    EXPECT_EQ(Current(), IDD_EDIT_FTP);
    EXPECT_EQ(m_run.settings.GetFtpDestination(), alpha);
    EXPECT_EQ(m_wizard.EditFTP().GetServer(), CString(L"a.example"));
    EXPECT_FALSE(m_wizard.EditFTP().IsAllUsersEnabled());
}

TEST_F(DeployWizardTest, SettingsReachTheProjectOnlyFromADeployPage)
{
    m_wizard.Sheet().Start();
    m_wizard.Destination().CheckFolder();
    m_wizard.Sheet().Next();
    const CString folder = CString::FromUtf8(m_scratch / "out");
    fs::create_directories(folder.ToUtf8());
    m_wizard.SelectFolder().SetFolder(folder);
    // Choosing pages alone commits nothing. The one commit comes with Next onto the deploy page,
    // and it carries the chosen folder.
    EXPECT_EQ(m_run.commits, 0);
    m_wizard.Sheet().Next();
    EXPECT_EQ(Current(), IDD_DEPLOY_TO_FOLDER);
    EXPECT_EQ(m_run.commits, 1);
    EXPECT_EQ(m_run.committed.GetFolder(), folder);
    EXPECT_EQ(m_wizard.DeployToFolder().GetFolder(), folder);
    // On the folder deploy page before its run, both Back and Next are offered.
    EXPECT_EQ(m_view.buttons, kWizardBack | kWizardNext);
}

TEST_F(DeployWizardTest, LocalFolderMustBeAbsoluteAndWritable)
{
    const std::string file = m_scratch.Write("file", "x");
    // A path below a plain file can never be made as a folder, which gives the cannot-be-created
    // case.
    const std::string blocked = file + "/below";
    struct Case
    {
        const char* name;
        std::string folder;
        bool answerYes;
        // Whether Next reaches the deploy-to-folder page.
        bool goesOn;
        // Whether a question is asked. Only an absolute folder that is missing asks, whether or
        // not it can then be made.
        bool asks;
    } cases[] = {
        {"empty", "", true, false, false},
        {"relative", "site", true, false, false},
        {"existing", m_scratch.Path(), true, true, false},
        {"missing, created", m_scratch / "new/deeper", true, true, true},
        {"missing, not wanted", m_scratch / "other", false, false, true},
        {"a file", file, true, false, false},
        {"cannot be created", blocked, true, false, true},
    };
    m_wizard.Sheet().Start();
    m_wizard.Destination().CheckFolder();
    for (const Case& c : cases)
    {
        // Each case starts again on the folder page with the dialog records cleared, so the counts
        // below hold for that case alone.
        m_wizard.Sheet().ShowPage(IDD_SELECT_FOLDER);
        m_dialogs.questions.clear();
        m_dialogs.warnings.clear();
        m_dialogs.answerYes = c.answerYes;
        m_wizard.SelectFolder().SetFolder(CString::FromUtf8(c.folder));
        m_wizard.Sheet().Next();
        EXPECT_EQ(Current(), c.goesOn ? IDD_DEPLOY_TO_FOLDER : IDD_SELECT_FOLDER) << c.name;
        EXPECT_EQ(m_dialogs.questions.size(), c.asks ? 1u : 0u) << c.name;
        // A warning comes unless the page moved on or the user answered No. The empty, relative
        // and file cases warn without asking, and the blocked path warns after its Yes.
        EXPECT_EQ(m_dialogs.warnings.empty(), c.goesOn || !c.answerYes) << c.name;
        if (c.goesOn)
        {
            EXPECT_EQ(m_run.settings.GetFolder(), CString::FromUtf8(c.folder)) << c.name;
        }
    }
    // Yes made the missing folder together with its missing parent. No left nothing behind.
    EXPECT_TRUE(fs::is_directory(m_scratch / "new/deeper"));
    EXPECT_FALSE(fs::exists(m_scratch / "other"));
}

TEST_F(DeployWizardTest, FolderDeploymentOpensBrowserUnlessCancelled)
{
    m_run.settings.SetFolder(CString::FromUtf8(m_scratch.Path()));
    m_wizard.Sheet().Start();
    m_wizard.Sheet().ShowPage(IDD_DEPLOY_TO_FOLDER);
    m_wizard.Sheet().Next();
    // While the run goes, the only button is a disabled Finish.
    EXPECT_EQ(m_view.buttons, kWizardDisabledFinish);
    m_run.window->PostGenerationProgress(3, 7);
    m_poster->Drain();
    EXPECT_EQ(m_wizard.DeployToFolder().GetProgress().text, CString(L"Deployed pages: 3 of 7. "));
    m_run.End(false);
    m_poster->Drain();
    EXPECT_EQ(m_view.buttons, kWizardFinish);
    ASSERT_EQ(m_dialogs.opened.size(), 1u);
    // The browser is opened on index.html inside the deployed folder, joined with a forward slash.
    EXPECT_EQ(m_dialogs.opened[0], CString::FromUtf8(m_scratch.Path()) + L"/index.html");
    EXPECT_TRUE(m_dialogs.warnings.empty());

    // No program for web pages on this desktop: said, with the page's place.
    m_dialogs.browserAvailable = false;
    m_wizard.Sheet().ShowPage(IDD_DEPLOY_TO_FOLDER);
    m_wizard.Sheet().Next();
    m_run.End(false);
    m_poster->Drain();
    ASSERT_EQ(m_dialogs.warnings.size(), 1u);
    EXPECT_NE(m_dialogs.warnings[0].Find(CString::FromUtf8(m_scratch.Path()) + L"/index.html"), -1);
    EXPECT_NE(m_dialogs.warnings[0].Find(L"web browser"), -1);
    m_dialogs.opened.clear();
    m_dialogs.browserAvailable = true;

    // Unchecked before the end: stored as false, nothing opened.
    m_wizard.Sheet().ShowPage(IDD_DEPLOY_TO_FOLDER);
    m_wizard.Sheet().Next();
    // Unticked after Next, while the run is still going: the choice still counts for this run's
    // end.
    m_wizard.DeployToFolder().SetOpenBrowser(false);
    m_run.End(false);
    m_poster->Drain();
    EXPECT_TRUE(m_dialogs.opened.empty());
    // Finish commits the unticked choice to the project settings.
    m_wizard.Sheet().Finish();
    EXPECT_FALSE(m_run.committed.GetOpenBrowserAfterDeploy());

    // Cancel waits for the run's end, then closes without a browser. A
    // cancel that came when the run had just put the whole site in place
    // stopped nothing: the page then says that the site is there, still
    // without a browser.
    for (const bool tooLate : {false, true})
    {
        SCOPED_TRACE(tooLate ? "too late" : "in time");
        CFakeRun run;
        CRecordingSheetView view;
        // A fresh wizard for each round shares the fixture's dialogs, so the final check on opened
        // covers every round.
        CWizardPropSheetDeploy wizard{run, m_dialogs, m_poster, m_engines.Factory()};
        wizard.Sheet().SetView(&view);
        run.settings.SetFolder(CString::FromUtf8(m_scratch.Path()));
        wizard.Sheet().Start();
        wizard.Sheet().ShowPage(IDD_DEPLOY_TO_FOLDER);
        wizard.Sheet().Next();
        // Cancel while the run goes only asks the run to stop. The wizard stays open, with Cancel
        // disabled, until the run's end is drained.
        wizard.Sheet().Cancel();
        EXPECT_TRUE(run.cancelRequested);
        EXPECT_FALSE(view.closed);
        EXPECT_FALSE(view.cancelEnabled);
        // In time, the run ends aborted and the drained end closes the wizard. Too late, it ends
        // unaborted: the wizard stays open and shows the success text, Finish and Cancel enabled
        // again.
        run.End(!tooLate);
        m_poster->Drain();
        EXPECT_EQ(view.closed, !tooLate);
        EXPECT_FALSE(view.finished);
        if (tooLate)
        {
            EXPECT_EQ(wizard.DeployToFolder().GetProgress().text,
                      CString(L"The gallery has been deployed successfully."));
            EXPECT_EQ(view.buttons, kWizardFinish);
            EXPECT_TRUE(view.cancelEnabled);
        }
    }
    // No browser was opened in either round, not even after the too-late cancel whose site is in
    // place.
    EXPECT_TRUE(m_dialogs.opened.empty());
}

// A deployment that stops says on its last page what it left as it was:
// the folder (below the three texts of the error page after a failure, on
// the deploy page after a cancel), or the Internet site when nothing was
// uploaded. A folder made for the deployment was not there before: the
// page says that it went again, or why it could not. A failed upload may
// have left part of the site on the server, so nothing is claimed then.
TEST_F(DeployWizardTest, AStoppedDeploymentSaysWhatItLeftAsItWas)
{
    const CString folder = CString::FromUtf8(m_scratch / "site");
    const CString unchanged =
        L"Nothing in the folder " + folder + L" was changed: it is as it was before this deployment.";
    const CString nothingUploaded = L"Nothing was uploaded: the Internet site is as it was before this deployment.";
    const int id = StoreConnection(L"Site", L"ftp.example", 21);
    // Failure ends the run unaborted with an error. Aborted ends it aborted without one.
    // UserCancel presses Cancel first, and then the run also ends aborted.
    enum class EStop { Failure, Aborted, UserCancel };
    // Whether the run is told that its folder was made for this deployment, and whether a file of
    // the user's shows up there before the end.
    enum class EMade { No, Yes, AndFilledMeanwhile };
    struct Case
    {
        const char* name;
        int page;
        EStop stop;
        int shown;           // the page shown at the end
        const wchar_t* note; // the error page's
        const wchar_t* progress;
        EMade made = EMade::No;
    };
    const std::wstring cancelled =
        L"The deployment was cancelled. Nothing in the folder " + folder.str() + L" was changed.";
    const std::wstring removed =
        L"The folder " + folder.str() + L" did not exist before this deployment and was removed again.";
    const std::wstring cancelledRemoved = L"The deployment was cancelled. " + removed;
    const std::wstring kept = L"The folder " + folder.str() +
                              L" was made for this deployment but was not removed again: it holds files that the "
                              L"deployment did not put there.";
    const Case cases[] = {
        {"folder, failed", IDD_DEPLOY_TO_FOLDER, EStop::Failure, IDD_DEPLOY_ERROR, unchanged.GetString(), L""},
        {"folder, aborted", IDD_DEPLOY_TO_FOLDER, EStop::Aborted, IDD_DEPLOY_TO_FOLDER, L"", cancelled.c_str()},
        {"folder, cancelled", IDD_DEPLOY_TO_FOLDER, EStop::UserCancel, IDD_DEPLOY_TO_FOLDER, L"",
         L"Cancelling the deployment, please wait ... The folder is left as it was."},
        {"FTP, generation failed", IDD_DEPLOY_TO_FTP, EStop::Failure, IDD_DEPLOY_ERROR, nothingUploaded.GetString(),
         L""},
        {"made folder, failed", IDD_DEPLOY_TO_FOLDER, EStop::Failure, IDD_DEPLOY_ERROR, removed.c_str(), L"",
         EMade::Yes},
        {"made folder, aborted", IDD_DEPLOY_TO_FOLDER, EStop::Aborted, IDD_DEPLOY_TO_FOLDER, L"",
         cancelledRemoved.c_str(), EMade::Yes},
        {"made folder, cancelled", IDD_DEPLOY_TO_FOLDER, EStop::UserCancel, IDD_DEPLOY_TO_FOLDER, L"",
         L"Cancelling, please wait ... The new folder is removed again.", EMade::Yes},
        {"made folder that got other files, failed", IDD_DEPLOY_TO_FOLDER, EStop::Failure, IDD_DEPLOY_ERROR,
         kept.c_str(), L"", EMade::AndFilledMeanwhile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeRun run;
        CRecordingSheetView view;
        CFakeEngines engines;
        CWizardPropSheetDeploy wizard{run, m_dialogs, m_poster, engines.Factory()};
        wizard.Sheet().SetView(&view);
        run.settings.SetFolder(folder);
        run.settings.SetFtpDestination(id);
        wizard.Sheet().Start();
        if (c.made != EMade::No)
        {
            // Makes the folder on disk and hands the record to the run. This is how these cases
            // tell the wizard that the folder did not exist before the deployment.
            CMadeFolders made;
            made.Make(folder);
            run.AddMadeFolders(std::move(made));
        }
        wizard.Sheet().ShowPage(c.page);
        wizard.Sheet().Next();
        if (c.stop == EStop::UserCancel) wizard.Sheet().Cancel();
        // Read right after Cancel and before the end is drained. For a user cancel this is the
        // text checked, since the wizard closes once the end arrives.
        const CString progress = wizard.DeployToFolder().GetProgress().text;
        // A file the deployment did not write. With it there, the made folder must be kept, and
        // the note says why.
        if (c.made == EMade::AndFilledMeanwhile) m_scratch.Write("site/notes.txt", "the user's");
        run.End(c.stop != EStop::Failure,
                c.stop == EStop::Failure ? std::make_unique<CGenericException>(L"w", L"y", L"t") : nullptr);
        m_poster->Drain();
        EXPECT_EQ(view.closed, c.stop == EStop::UserCancel);
        if (c.stop == EStop::UserCancel)
        {
            EXPECT_EQ(progress, CString(c.progress));
            continue;
        }
        EXPECT_EQ(wizard.Sheet().GetCurrentId(), c.shown);
        if (c.shown == IDD_DEPLOY_ERROR)
        {
            EXPECT_EQ(wizard.DeployError().GetWhat(), CString(L"w"));
            EXPECT_EQ(wizard.DeployError().GetWhy(), CString(L"y"));
            EXPECT_EQ(wizard.DeployError().GetTodo(), CString(L"t"));
        }
        else
        {
            EXPECT_EQ(wizard.DeployToFolder().GetProgress().text, CString(c.progress));
            EXPECT_EQ(view.buttons, kWizardFinish);
        }
        EXPECT_EQ(wizard.DeployError().GetNote(), CString(c.note));
        // The folder remains only when it holds the user's file. It is removed here so the next
        // case starts without it.
        EXPECT_EQ(fs::exists(folder.ToUtf8()), c.made == EMade::AndFilledMeanwhile);
        fs::remove_all(folder.ToUtf8());
    }

    // An upload that the server refused: the error page claims nothing of
    // the server, also when an earlier failure on it did.
    CWizardAtUpload upload(id, m_dialogs, m_poster, 3);
    // A note left from an earlier failure is set first, to check that this refusal clears it.
    upload.wizard.DeployError().SetNote(nothingUploaded);
    upload.Window().PostUploadStarted(L"1");
    // A 550 refusal during the upload sends the wizard to the error page, and the note there is
    // emptied.
    upload.Window().PostUploadDone(Refusal(550, L"550 No room.\r\n"), L"1");
    m_poster->Drain();
    ASSERT_EQ(upload.wizard.Sheet().GetCurrentId(), IDD_DEPLOY_ERROR);
    EXPECT_EQ(upload.wizard.DeployError().GetNote(), CString());
}

// A run that first put its folder in order, after an earlier deployment
// that was cut off, says so when it ends: under its outcome on the deploy
// page, or after what the error page says the failure left as it was. The
// next run's own account replaces it.
TEST_F(DeployWizardTest, ADeploymentTellsWhatItPutInOrderFirst)
{
    const CString folder = CString::FromUtf8(m_scratch / "site");
    const CString told = L"The folder was put in order before this deployment began.";
    for (const bool failed : {false, true})
    {
        SCOPED_TRACE(failed ? "failed" : "deployed");
        CFakeRun run;
        run.settings.SetFolder(folder);
        run.settings.SetOpenBrowserAfterDeploy(false);
        CWizardPropSheetDeploy wizard{run, m_dialogs, m_poster, m_engines.Factory()};
        wizard.Sheet().Start();
        wizard.Sheet().ShowPage(IDD_DEPLOY_TO_FOLDER);
        wizard.Sheet().Next();
        // Set after Next has started the run and still shown at its end, so the wizard takes the
        // run's note when the run ends.
        run.folderTidyNote = told;
        run.End(false, failed ? std::make_unique<CGenericException>(L"w", L"y", L"t") : nullptr);
        m_poster->Drain();
        if (failed)
        {
            ASSERT_EQ(wizard.Sheet().GetCurrentId(), IDD_DEPLOY_ERROR);
            // After a failure the note is the unchanged-folder sentence, then one space, then the
            // tidy note.
            EXPECT_EQ(wizard.DeployError().GetNote(),
                      L"Nothing in the folder " + folder + L" was changed: it is as it was before this deployment. " +
                          told);
            continue;
        }
        EXPECT_EQ(wizard.DeployToFolder().GetFolderTidyNote(), told);
        EXPECT_EQ(wizard.DeployToFolder().GetProgress().text, CString(L"The gallery has been deployed successfully."));
        // The next run had nothing to put in order.
        wizard.Sheet().ShowPage(IDD_DEPLOY_TO_FOLDER);
        // A second run on the same wizard. The old note is gone as soon as it starts and stays
        // empty when it ends without one.
        wizard.Sheet().Next();
        EXPECT_EQ(wizard.DeployToFolder().GetFolderTidyNote(), CString());
        run.folderTidyNote = CString();
        run.End(false);
        m_poster->Drain();
        EXPECT_EQ(wizard.DeployToFolder().GetFolderTidyNote(), CString());
    }
}

// Once Next is clicked the page no longer asks for it; until the run reports
// its count the bar moves on its own with a text that says what is made.
// The browser choice is the project's as soon as it is made, whether the
// wizard ends with Finish or is closed.
TEST_F(DeployWizardTest, DeployPagesSayWhatGoesOnAndKeepTheBrowserChoice)
{
    m_run.settings.SetFolder(CString::FromUtf8(m_scratch.Path()));
    m_wizard.Sheet().Start();
    m_wizard.Sheet().ShowPage(IDD_DEPLOY_TO_FOLDER);
    CPropPageDeployToFolder& page = m_wizard.DeployToFolder();
    EXPECT_NE(page.GetInstruction().Find(L"click Next"), -1);
    EXPECT_TRUE(page.IsOpenBrowserChecked());
    page.SetOpenBrowser(false);
    EXPECT_FALSE(m_run.committed.GetOpenBrowserAfterDeploy()) << "closed now, the wizard keeps the choice";

    m_wizard.Sheet().Next();
    // Once Next is pressed the instruction goes. Until the first count the bar pulses, with a text
    // saying what is being made.
    EXPECT_EQ(page.GetInstruction(), CString());
    EXPECT_TRUE(page.GetProgress().pulsing);
    EXPECT_EQ(page.GetProgress().text, CString(L"Making the first pages and their pictures..."));
    m_run.window->PostGenerationProgress(1, 4);
    m_poster->Drain();
    EXPECT_FALSE(page.GetProgress().pulsing);
    // The first count, 1 of 4, stops the pulsing and sets the position to 1 and the range to 4.
    EXPECT_EQ(page.GetProgress().position, 1);
    EXPECT_EQ(page.GetProgress().range, 4);
    m_run.End(false);
    m_poster->Drain();
    EXPECT_EQ(page.GetInstruction(), CString()) << "no request to click Next above the outcome";
    EXPECT_EQ(page.GetProgress().text, CString(L"The gallery has been deployed successfully."));
    // Unticked, so nothing is opened at the end.
    EXPECT_TRUE(m_dialogs.opened.empty());

    // Closed instead of finished: the next deployment's box stays unticked.
    m_wizard.Sheet().Cancel();
    EXPECT_TRUE(m_view.closed);
    EXPECT_FALSE(m_run.committed.GetOpenBrowserAfterDeploy());
    // The next run starts from the committed settings, so its box starts unticked.
    CFakeRun next;
    next.settings = m_run.committed;
    CRecordingSheetView view;
    CWizardPropSheetDeploy wizard{next, m_dialogs, m_poster, m_engines.Factory()};
    wizard.Sheet().SetView(&view);
    wizard.Sheet().Start();
    wizard.Sheet().ShowPage(IDD_DEPLOY_TO_FOLDER);
    EXPECT_FALSE(wizard.DeployToFolder().IsOpenBrowserChecked());
    // Ticked again while the next run goes: the project has it when it ends.
    wizard.Sheet().Next();
    // Ticked again after Next. The end of the run commits it and opens the browser once.
    wizard.DeployToFolder().SetOpenBrowser(true);
    next.End(false);
    m_poster->Drain();
    EXPECT_TRUE(next.committed.GetOpenBrowserAfterDeploy());
    EXPECT_EQ(m_dialogs.opened.size(), 1u);
}

TEST_F(DeployWizardTest, FtpPageSaysWhatGoesOnFromTheStart)
{
    const int id = StoreConnection(L"Site", L"ftp.example", 2121, L"home/ann");
    m_run.settings.SetFtpDestination(id);
    m_wizard.Sheet().Start();
    m_wizard.Sheet().ShowPage(IDD_DEPLOY_TO_FTP);
    EXPECT_NE(m_wizard.DeployToFTP().GetInstruction().Find(L"click Next"), -1);
    m_wizard.Sheet().Next();
    const CPropPageDeployToFTP& page = m_wizard.DeployToFTP();
    EXPECT_EQ(page.GetInstruction(), CString());
    EXPECT_TRUE(page.GetProgress().pulsing);
    // Only that some text shows before the first count; the exact words are the FTP page's own.
    EXPECT_FALSE(page.GetProgress().text.IsEmpty());
    m_run.window->PostGenerationProgress(2, 5);
    m_poster->Drain();
    EXPECT_FALSE(page.GetProgress().pulsing);
    EXPECT_EQ(page.GetProgress().text, CString(L"Deployed pages: 2 of 5. "));
    // Cancelled and ended aborted, so the run is over before the fixture is destroyed.
    m_wizard.Sheet().Cancel();
    m_run.End(true);
    m_poster->Drain();
}

// A real run whose pictures are held on their workers cannot write its first
// page: both deploy pages count from the start all the same, 0 of the pages
// the run makes, with the bar at 0 instead of moving on its own.
TEST_F(DeployWizardTest, ARealRunIsCountedFromZeroBeforeItsFirstPage)
{
    const int id = StoreConnection(L"Site", L"ftp.example", 2121);
    CGalleryProject project;
    // A new project whose first gallery holds three pictures saved into the scratch folder.
    project.New();
    for (int i = 0; i < 3; ++i)
    {
        const std::string path = m_scratch / ("p" + std::to_string(i) + ".jpg");
        testpictures::SaveAs(testpictures::Stripes(320, 240, {{40.0 * i, 90, 200}, {230, 60, 60}}), path, "jpg");
        project.GetGallery(0)->AddPicture(CString::FromUtf8(path));
    }
    project.GetDeploySettings().SetFolder(CString::FromUtf8(m_scratch / "real-site"));
    project.GetDeploySettings().SetFtpDestination(id);
    // The shipped layout makes the index page and a page for each picture.
    const int pages = 1 + 3;
    // Both deploy pages with the same project. Each round builds its own session, run, view and
    // wizard over it.
    for (const int pageId : {IDD_DEPLOY_TO_FOLDER, IDD_DEPLOY_TO_FTP})
    {
        SCOPED_TRACE(pageId);
        CDeploySession session(project);
        // One picture worker, so holding pictures blocks the run before it can write its first
        // page.
        session.SetPictureWorkers(1);
        CDeploySessionRun run(session);
        CRecordingSheetView view;
        CWizardPropSheetDeploy wizard{run, m_dialogs, m_poster, m_engines.Factory()};
        wizard.Sheet().SetView(&view);
        wizard.Sheet().Start();
        wizard.Sheet().ShowPage(pageId);
        const auto progress = [&]() -> const CDeployProgress& {
            return pageId == IDD_DEPLOY_TO_FOLDER ? wizard.DeployToFolder().GetProgress()
                                                  : wizard.DeployToFTP().GetProgress();
        };
        {
            CHeldPictures held;
            // Next starts the real run. WaitForOne waits until a worker has taken a picture. The
            // drained page must then show 0 of 4, with the bar at 0 and not pulsing.
            wizard.Sheet().Next();
            ASSERT_TRUE(held.WaitForOne());
            m_poster->Drain();
            EXPECT_FALSE(progress().pulsing);
            EXPECT_EQ(progress().text, CFormattedString(L"Deployed pages: %d of %d. ", 0, pages));
            EXPECT_EQ(progress().position, 0);
            EXPECT_EQ(progress().range, pages);
            // Cancelled while it waits; then its pictures are let go.
            wizard.Sheet().Cancel();
        }
        // The held pictures are let go as the block above ends. Wait returns once the session's
        // run has stopped, and draining its end closes the wizard.
        session.Wait();
        m_poster->Drain();
        EXPECT_TRUE(view.closed);
        EXPECT_TRUE(session.IsAborted());
    }
}

// A folder that the wizard made when the user answered Yes to "Create it?"
// (with the parents it needed) belongs to the deployment: when the
// deployment does not finish, for a picture that cannot be read, a Cancel
// during the run, Back or Cancel on the last page or a wizard that is left,
// it goes again, and the page says that it was removed instead of that
// nothing in it was changed. A deployment that finishes keeps it.
TEST_F(DeployWizardTest, AFolderMadeForADeploymentThatDoesNotFinishGoesAgain)
{
    CGalleryProject project;
    project.New();
    for (int i = 0; i < 2; ++i)
    {
        const std::string path = m_scratch / ("p" + std::to_string(i) + ".jpg");
        testpictures::SaveAs(testpictures::Stripes(320, 240, {{60.0 * i, 90, 200}, {230, 60, 60}}), path, "jpg");
        project.GetGallery(0)->AddPicture(CString::FromUtf8(path));
    }
    // A second project with one readable picture and one text file named like a picture, which the
    // run cannot read. The damaged-picture case deploys this one.
    CGalleryProject damaged;
    damaged.New();
    damaged.GetGallery(0)->AddPicture(project.GetGallery(0)->GetPicture(0)->GetPath());
    damaged.GetGallery(0)->AddPicture(CString::FromUtf8(m_scratch.Write("broken.jpg", "not a picture")));

    enum class EStop { DamagedPicture, CancelDuringRun, BackOnLastPage, CancelOnLastPage, WizardLeft, Deployed };
    struct Case
    {
        const char* name;
        EStop stop;
    };
    const Case cases[] = {
        {"a damaged picture", EStop::DamagedPicture},     {"Cancel during the run", EStop::CancelDuringRun},
        {"Back on the last page", EStop::BackOnLastPage}, {"Cancel on the last page", EStop::CancelOnLastPage},
        {"the wizard left", EStop::WizardLeft},           {"a deployment that finishes", EStop::Deployed},
    };
    // Numbers the folders new1, new2 and so on, so no case can find a folder left over by an
    // earlier one.
    int round = 0;
    for (const Case& c : cases)
        for (const bool twoDeep : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (twoDeep ? ", two deep" : ", one deep"));
            const std::string outermost = m_scratch / ("new" + std::to_string(++round));
            // Two deep, the run has to make the outermost folder, x and site. The outermost folder
            // is the one whose absence shows that everything made went again.
            const std::string folder = twoDeep ? outermost + "/x/site" : outermost;
            CGalleryProject& deployed = c.stop == EStop::DamagedPicture ? damaged : project;
            deployed.GetDeploySettings().SetFolder(CString::FromUtf8(folder));
            auto session = std::make_unique<CDeploySession>(deployed);
            session->SetPictureWorkers(1);
            CDeploySessionRun run(*session);
            CRecordingSheetView view;
            auto wizard = std::make_unique<CWizardPropSheetDeploy>(run, m_dialogs, m_poster, m_engines.Factory());
            wizard->Sheet().SetView(&view);
            wizard->Sheet().Start();
            // Folder choice, then Next to the folder page, then Next again with Yes to the
            // question. This makes the folder from the deploy settings and reaches the deploy
            // page, where the folder must now exist.
            wizard->Destination().CheckFolder();
            wizard->Sheet().Next();
            m_dialogs.questions.clear();
            m_dialogs.answerYes = true;
            wizard->Sheet().Next();
            ASSERT_EQ(m_dialogs.questions.size(), 1u);
            ASSERT_EQ(wizard->Sheet().GetCurrentId(), IDD_DEPLOY_TO_FOLDER);
            ASSERT_TRUE(fs::is_directory(folder));

            switch (c.stop)
            {
            // The damaged and the finishing runs both go to their end. Wait blocks until the
            // session's run is over, and Drain delivers the end to the wizard.
            case EStop::DamagedPicture:
            case EStop::Deployed:
                wizard->Sheet().Next();
                session->Wait();
                m_poster->Drain();
                break;
            case EStop::CancelDuringRun:
            {
                // A picture is held while Cancel is pressed. The page says the new folder is
                // removed again. The held pictures are let go when this block ends, so the run can
                // stop.
                CHeldPictures held;
                wizard->Sheet().Next();
                ASSERT_TRUE(held.WaitForOne());
                wizard->Sheet().Cancel();
                EXPECT_EQ(wizard->DeployToFolder().GetProgress().text,
                          CString(L"Cancelling, please wait ... The new folder is removed again."));
            }
                session->Wait();
                m_poster->Drain();
                EXPECT_TRUE(view.closed);
                break;
            case EStop::BackOnLastPage:
                wizard->Sheet().Back();
                EXPECT_EQ(wizard->Sheet().GetCurrentId(), IDD_SELECT_FOLDER);
                break;
            case EStop::CancelOnLastPage:
                wizard->Sheet().Cancel();
                EXPECT_TRUE(view.closed);
                break;
            // The wizard is destroyed before the session it holds a run of. Leaving the wizard
            // this way must still remove the folder.
            case EStop::WizardLeft:
                wizard.reset();
                session.reset();
                break;
            }

            if (c.stop == EStop::Deployed)
            {
                // A finished deployment keeps the folder with its index page.
                EXPECT_EQ(wizard->Sheet().GetCurrentId(), IDD_DEPLOY_TO_FOLDER);
                EXPECT_TRUE(fs::is_regular_file(folder + "/index.html"));
                continue;
            }
            EXPECT_FALSE(fs::exists(outermost)) << "the folders made for the deployment are gone";
            if (c.stop == EStop::DamagedPicture)
            {
                EXPECT_EQ(wizard->Sheet().GetCurrentId(), IDD_DEPLOY_ERROR);
                // The note names the deploy folder and, when two deep, the outermost one too. The
                // middle folder x is not named.
                const std::wstring said =
                    L"The folder " + CString::FromUtf8(folder).str() +
                    L" did not exist before this deployment and was removed again" +
                    (twoDeep ? L", and so was " + CString::FromUtf8(outermost).str() + L", which was made for it too."
                             : std::wstring(L"."));
                EXPECT_EQ(wizard->DeployError().GetNote(), CString(said.c_str()));
            }
        }
}

TEST_F(DeployWizardTest, FtpDeploymentCreatesAndUploadsAtTheSamePlace)
{
    const int id = StoreConnection(L"Site", L"ftp.example", 2121, L"home/ann");
    // The folder gallery/2026 on a connection stored with directory home/ann and port 2121.
    StartFtpDeployment(id, L"gallery/2026");
    EXPECT_EQ(m_wizard.DeployToFTP().GetStep(), CString(L"Step 1 of 3. Generating gallery content..."));
    const CString staging = m_wizard.DeployToFTP().GetStagingFolder();
    GenerateFiles(12);

    auto& calls = *DeployEngine().calls;
    ASSERT_EQ(calls.size(), 1u);
    // The first call makes the chosen folder with the connection's directory left empty, so the
    // path goes as given. The port comes from the stored entry.
    EXPECT_EQ(calls[0].kind, "mkdir");
    EXPECT_EQ(calls[0].settings.GetDirectory(), CString());
    EXPECT_EQ(calls[0].path, CString(L"gallery/2026"));
    EXPECT_EQ(calls[0].settings.GetPort(), 2121);
    (*DeployEngine().window)->PostCreateDirDone(Refusal(550, L"550 Exists.\r\n"));
    m_poster->Drain();
    // A 550 refusal to make the folder does not stop the deployment. The upload follows with the
    // chosen folder as its directory and all twelve items.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].kind, "upload");
    EXPECT_EQ(calls[1].settings.GetDirectory(), CString(L"gallery/2026"));
    EXPECT_EQ(calls[1].items, 12u);
    EXPECT_EQ(m_wizard.DeployToFTP().GetStep(), CString(L"Step 3 of 3. Uploading gallery files..."));

    CFTPNotifyWindow& window = **DeployEngine().window;
    window.PostUploadStarted(L"1");
    for (const auto& [path, item] : m_run.uploadItems)
    {
        window.PostFileStarted(path, L"1");
        window.PostFileDone(path, L"1");
    }
    m_poster->Drain();
    EXPECT_EQ(m_wizard.DeployToFTP().GetProgress().position, 12);
    EXPECT_EQ(m_wizard.DeployToFTP().GetProgress().range, 12);
    // The text names the last file started. In string order of the paths, page10.html and
    // page11.html come before page9.html, so page9.html is started last.
    EXPECT_EQ(m_wizard.DeployToFTP().GetProgress().text, CString(L"Uploading file: page9.html."));
    window.PostUploadDone(Success(), L"1");
    m_poster->Drain();
    EXPECT_EQ(m_wizard.DeployToFTP().GetProgress().text, CString(L"The gallery has uploaded successfully!"));
    EXPECT_EQ(m_view.buttons, kWizardFinish);
    // After a successful upload the staging folder is gone.
    EXPECT_FALSE(fs::exists(staging.ToUtf8()));
}

TEST_F(DeployWizardTest, CancelledOrFailedGenerationNeverUploads)
{
    const int id = StoreConnection(L"Site", L"ftp.example", 21);
    struct Case
    {
        const char* name;
        // Cancel is pressed before the run's end arrives.
        bool cancelFirst;
        bool aborted;
        bool failed;
    } cases[] = {
        {"aborted run", false, true, false},
        {"late end report while cancelling", true, false, false},
        {"aborted while cancelling", true, true, false},
        {"failed run", false, false, true},
    };
    for (const Case& c : cases)
    {
        CFakeRun run;
        CRecordingSheetView view;
        CFakeEngines engines;
        CWizardPropSheetDeploy wizard{run, m_dialogs, m_poster, engines.Factory()};
        NextOnFtpDeployPage(wizard, run, view, id);
        const CString staging = wizard.DeployToFTP().GetStagingFolder();
        if (c.cancelFirst)
        {
            wizard.Sheet().Cancel();
            EXPECT_TRUE(run.cancelRequested) << c.name;
            EXPECT_FALSE(view.closed) << c.name;
        }
        // Whatever the end, the deploy engine gets no call and the staging folder is removed. Only
        // a failure shows the error page; every other end closes the wizard.
        run.End(c.aborted, c.failed ? std::make_unique<CGenericException>(L"w", L"y", L"t") : nullptr);
        m_poster->Drain();
        EXPECT_TRUE(engines.made.at(1)->calls->empty()) << c.name;
        EXPECT_FALSE(fs::exists(staging.ToUtf8())) << c.name;
        EXPECT_EQ(wizard.Sheet().GetCurrentId(), c.failed ? IDD_DEPLOY_ERROR : IDD_DEPLOY_TO_FTP) << c.name;
        EXPECT_EQ(view.closed, !c.failed) << c.name;
        if (c.failed)
        {
            EXPECT_EQ(wizard.DeployError().GetWhat(), CString(L"w")) << c.name;
        }
    }
}

TEST_F(DeployWizardTest, CancelDuringUploadAbortsAndEndsAfterTheReport)
{
    // Once a file has begun, the server may hold part of the site: the
    // wizard says so before it closes.
    const int id = StoreConnection(L"Site", L"ftp.example", 21);
    struct Case
    {
        const char* name;
        int filesStarted;  // the last one is cut off by the abort
        std::function<std::unique_ptr<CTaskResult>()> result;
        std::vector<CString> warnings;
    } cases[] = {
        {"before any file", 0, [] { return SocketError(995); }, {}},
        {"after files reached the server", 2, [] { return SocketError(995); },
         {L"The deployment was cancelled, and the site on the server is incomplete: 1 of 3 files were uploaded, and "
          L"the file being sent when it stopped may be cut off. Deploy the gallery again to complete it."}},
        {"after the upload had ended", 3, [] { return Success(); }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeWizardDialogs dialogs;
        CWizardAtUpload upload(id, dialogs, m_poster, 3);
        const CString staging = upload.wizard.DeployToFTP().GetStagingFolder();
        CFakeEngine& engine = upload.Engine();
        ASSERT_EQ(engine.calls->back().kind, "upload");  // no folder to make
        CFTPNotifyWindow& window = upload.Window();
        CWizardPropSheetDeploy& wizard = upload.wizard;
        window.PostUploadStarted(L"1");
        // Every started file but the last is also reported done. With 2 started, one is done and
        // one is cut off, which gives "1 of 3 files were uploaded".
        for (int i = 0; i < c.filesStarted; ++i)
        {
            window.PostFileStarted(L"/x/f", L"1");
            if (i + 1 < c.filesStarted) window.PostFileDone(L"/x/f", L"1");
        }
        m_poster->Drain();
        // Cancel during the upload sends abort to the engine and shows the waiting step. The
        // wizard closes only when the upload's end is drained.
        wizard.Sheet().Cancel();
        EXPECT_EQ(engine.calls->back().kind, "abort");
        EXPECT_EQ(wizard.DeployToFTP().GetStep(), CString(L"Cancelling the deployment, please wait ..."));
        EXPECT_FALSE(upload.view.closed);
        window.PostUploadDone(c.result(), L"1");
        m_poster->Drain();
        EXPECT_TRUE(upload.view.closed);
        EXPECT_FALSE(fs::exists(staging.ToUtf8()));
        // run.error stays null: a cancelled upload is not recorded as a failure, whatever result
        // the engine reports.
        EXPECT_EQ(upload.run.error, nullptr);
        // A warning comes only when a file reached the server and the upload did not succeed.
        // Nothing started gives none, and success after the third file started gives none.
        EXPECT_EQ(dialogs.warnings, c.warnings);
    }
}

TEST_F(DeployWizardTest, UploadFailuresBecomeErrorTexts)
{
    const int id = StoreConnection(L"Site", L"ftp.example", 21);
    struct Case
    {
        const char* name;
        int filesSent;
        std::function<std::unique_ptr<CTaskResult>()> result;
        // The time-out's expected reason shows the code in hexadecimal: 274c is 10060.
        const wchar_t* why;
        const wchar_t* todo;
    } cases[] = {
        {"time-out before any file", 0, [] { return SocketError(10060); },
         L"Could not connect to the Internet site. Windows sockets subsystem return the following error code: 274c.",
         L"Please try to upload your gallery later."},
        {"reset after a file", 1, [] { return SocketError(10054); },
         L"The connection with the Internet site was lost during the upload: Connection reset by peer (error 10054).",
         L"Please try to upload your gallery later."},
        {"busy greeting", 0, [] { return BusyGreeting(L"120 Ready in 5 minutes.\r\n"); },
         L"The FTP server is not ready yet: it answered \"120 Ready in 5 minutes.\".",
         L"Please try to upload your gallery later."},
        {"server refusal", 1, [] { return Refusal(550, L"550 <b>Permission</b> denied.\r\n"); },
         L"FTP server returns an error: 550 <b>Permission</b> denied.",
         L"Please check FTP site parameters and destination directory."},
    };
    for (const Case& c : cases)
    {
        CWizardAtUpload upload(id, m_dialogs, m_poster);
        CWizardPropSheetDeploy& wizard = upload.wizard;
        CFTPNotifyWindow& window = upload.Window();
        window.PostUploadStarted(L"1");
        // Only done reports are posted here, for zero files or one, before the failing end.
        for (int i = 0; i < c.filesSent; ++i) window.PostFileDone(L"/x/f", L"1");
        window.PostUploadDone(c.result(), L"1");
        m_poster->Drain();
        EXPECT_EQ(wizard.Sheet().GetCurrentId(), IDD_DEPLOY_ERROR) << c.name;
        EXPECT_EQ(wizard.DeployError().GetWhat(),
                  CString(L"An error occured during upload a new web gallery to Internet site."))
            << c.name;
        EXPECT_EQ(wizard.DeployError().GetWhy(), CString(c.why)) << c.name;
        EXPECT_EQ(wizard.DeployError().GetTodo(), CString(c.todo)) << c.name;
        // Back from the error page goes to the destination page.
        wizard.Sheet().Back();
        EXPECT_EQ(wizard.Sheet().GetCurrentId(), IDD_DEPLOY_DESTINATION) << c.name;
    }
}

// Posted calls run on the test's thread, as the event loop would run them,
// while the test waits for what they lead to: the real engine posts from its
// own threads.
class CWaitingPoster : public CUiThreadPoster
{
public:
    // Called from the engine's threads. The call is queued under the lock, and the test thread
    // waiting in RunUntil is woken.
    void Post(std::function<void()> call) override
    {
        {
            std::lock_guard lock(m_lock);
            m_calls.push_back(std::move(call));
        }
        m_posted.notify_all();
    }
    // Runs posted calls until `done` holds; false when it does not within
    // the time.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        // One deadline for the whole wait, not for each call.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;)
        {
            std::function<void()> call;
            {
                std::unique_lock lock(m_lock);
                // done is checked only when the queue is empty, and without the lock held. Calls
                // may arrive while it runs, and every call already queued runs before the end is
                // judged.
                if (m_calls.empty())
                {
                    lock.unlock();
                    if (done()) return true;
                    lock.lock();
                    // wait_until gives false when the deadline passes with the queue still empty.
                    // done then decides the result, once more.
                    if (!m_posted.wait_until(lock, deadline, [&] { return !m_calls.empty(); })) return done();
                }
                // The call is taken out under the lock and run after the lock is released, so a
                // call that posts more calls does not deadlock on m_lock.
                call = std::move(m_calls.front());
                m_calls.pop_front();
            }
            call();
        }
    }

private:
    std::mutex m_lock;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_calls;
};

// What the error page says of an FTP deployment whose upload of the files
// (bytes each, in this order) to the server on `port` failed, with the real
// engine; empty texts when the upload did not fail.
struct CUploadFailure
{
    CString what;
    CString why;
    CString todo;
    CString note;
};
// The connection points at the loopback address on port. Each round stores a new entry, and its
// files go into a fresh wizard's staging folder.
CUploadFailure FailedUpload(std::uint16_t port, const std::vector<size_t>& files)
{
    const int id = StoreConnection(L"Loopback", L"127.0.0.1", port);
    CFakeRun run;
    CFakeWizardDialogs dialogs;
    CRecordingSheetView view;
    auto poster = std::make_shared<CWaitingPoster>();
    CWizardPropSheetDeploy wizard{run, dialogs, poster, [] { return std::make_unique<CFTPEngineCallsReal>(); }};
    NextOnFtpDeployPage(wizard, run, view, id);
    CString staging = wizard.DeployToFTP().GetStagingFolder();
    // A separator is added to the staging path before file names are joined to it.
    AddTrailingBackslash(staging);
    for (size_t i = 0; i < files.size(); ++i)
    {
        const CString path = staging + CFormattedString(L"page%d.html", static_cast<int>(i));
        // Binary mode and a string of n copies of 'x', so each file is exactly the given number of
        // bytes.
        std::ofstream(path.ToUtf8(), std::ios::binary) << std::string(files[i], 'x');
        run.uploadItems.emplace(path, CFTPUploadItem(path, ExtractLastName(path), CString()));
    }
    run.End(false);
    // Until the upload has ended: on the error page (Idle) or with success.
    EXPECT_TRUE(poster->RunUntil([&] {
        const CPropPageDeployToFTP::EPhase phase = wizard.DeployToFTP().GetPhase();
        return phase == CPropPageDeployToFTP::EPhase::Idle || phase == CPropPageDeployToFTP::EPhase::Done;
    }));
    // Not on the error page means the upload did not fail: every text stays empty.
    if (wizard.Sheet().GetCurrentId() != IDD_DEPLOY_ERROR) return {};
    const CPropPageDeployError& error = wizard.DeployError();
    return {error.GetWhat(), error.GetWhy(), error.GetTodo(), error.GetNote()};
}

// An upload that fails half-way, the server gone or its disk full: the page
// says how many files went up, that the site on the server is now part old,
// part new and that a new deployment completes it, and gives the reason in
// the system's or the server's own words.
TEST_F(DeployWizardTest, AnUploadThatFailsHalfWaySaysWhatTheServerHolds)
{
    // Short timeouts for the real engine while this scope lasts, so a server that goes quiet fails
    // the upload quickly.
    CTimeoutOverride timeouts(ShortTimeouts());
    enum class EFault { ServerCloses, MultiLineDiskFull, DataDroppedThenRefusal, Reset };
    const struct
    {
        const char* name;
        EFault fault;
        const wchar_t* why;
        const wchar_t* todo;
    } cases[] = {
        {"the server closes the connection", EFault::ServerCloses,
         L"The connection with the Internet site was lost during the upload: The server closed the connection.",
         L"Please try to upload your gallery later."},
        {"its disk full, said in a multi-line reply", EFault::MultiLineDiskFull,
         L"FTP server returns an error: 452 Error during write to file 0.001 seconds (measured here), 1235.06 Mbytes "
         L"per second.",
         L"Please check FTP site parameters and destination directory."},
        {"its disk full, the data connection dropped before the reply", EFault::DataDroppedThenRefusal,
         L"FTP server returns an error: 426 No space left on device; transfer aborted.",
         L"Please check FTP site parameters and destination directory."},
        {"the connection reset", EFault::Reset,
         L"The connection with the Internet site was lost during the upload: Connection reset by peer (error 10054).",
         L"Please try to upload your gallery later."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeListener data;
        // The control connection's script: greet, accept the login, type and passive mode, let the
        // first STOR through whole, then fail the second as the case says.
        CFakeServer server([&](CFakeConnection& control, CFakeServer& s) {
            control.Send("220 Ready\r\n");
            int stores = 0;
            // An empty line from Expect ends the script.
            for (std::string line; !(line = s.Expect(control)).empty();)
            {
                const std::string command = line.substr(0, 4);
                if (command == "USER") control.Send("331 Password\r\n");
                else if (command == "PASS") control.Send("230 In\r\n");
                else if (command == "TYPE") control.Send("200 Type set\r\n");
                else if (command == "PASV") control.Send(data.PasvReply());
                else if (command == "QUIT")
                {
                    control.Send("221 Bye\r\n");
                    return;
                }
                else if (command != "STOR") control.Send("500 Unknown\r\n");
                else if (++stores == 1)
                {
                    control.Send("150 Go\r\n");
                    data.Accept().ReadToEnd();
                    control.Send("226 Stored\r\n");
                }
                else
                {
                    control.Send("150 Go\r\n");
                    CFakeConnection transfer = data.Accept();
                    switch (c.fault)
                    {
                    // The whole second file is read, then the control connection closes without a
                    // reply.
                    case EFault::ServerCloses:
                        transfer.ReadToEnd();
                        control.Close();
                        return;
                    case EFault::MultiLineDiskFull:
                        transfer.ReadToEnd();
                        // A reply split over two lines, the first with the "452-" continuation.
                        // The expected reason joins the texts with one space: "Error during write
                        // to file 0.001 seconds ...".
                        control.Send("452-Error during write to file\r\n"
                                     "452 0.001 seconds (measured here), 1235.06 Mbytes per second.\r\n");
                        break;
                    case EFault::DataDroppedThenRefusal:
                        // The data connection is dropped after one byte, then control refuses. The
                        // refusal, not the dropped data, becomes the reason.
                        transfer.Read(1);
                        transfer.Reset();
                        control.Send("426 No space left on device; transfer aborted.\r\n");
                        break;
                    case EFault::Reset:
                        // Both the data and the control connection are reset, so the reset becomes
                        // the reason.
                        transfer.Read(1);
                        transfer.Reset();
                        control.Reset();
                        return;
                    }
                }
            }
        });
        // Sizes 100, 1 MiB and 100 bytes. The first goes up, the second is cut, the third never
        // starts, so the note says 1 of 3.
        const CUploadFailure failure = FailedUpload(server.GetPort(), {100, 1024 * 1024, 100});
        server.Wait();
        // The script met nothing it did not expect.
        EXPECT_EQ(server.ScriptError(), "");
        EXPECT_EQ(failure.what, CString(L"An error occured during upload a new web gallery to Internet site."));
        EXPECT_EQ(failure.why, CString(c.why));
        EXPECT_EQ(failure.todo, CString(c.todo));
        EXPECT_EQ(failure.note,
                  CString(L"1 of 3 files were uploaded, and the file being sent when the upload stopped may be cut "
                          L"off: the site on the server is now part old, part new. Deploy the gallery again to "
                          L"complete it."));
    }
}

// The real server (pyftpdlib) whose disk fills up with the second file: its
// refusal is the reason, not the data connection it dropped. (Its words for
// the full disk are lost in pyftpdlib itself, which answers "426 None;
// transfer aborted.")
TEST_F(DeployWizardTest, AServerWhoseDiskFillsUpIsNamedAsTheReason)
{
    // A small mounted file system is the server's root, so the 4 MiB second file cannot fit there.
    CFullDisk disk("256k", false);
    // Skipped where no file system can be mounted; errno says why.
    if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
    CPyFtpServer server(disk.Path(), "ann", "secret");
    const CUploadFailure failure = FailedUpload(server.GetPort(), {100, 4 * 1024 * 1024, 100});
    EXPECT_TRUE(failure.why.str().starts_with(L"FTP server returns an error: 426 ")) << failure.why;
    EXPECT_EQ(failure.note,
              CString(L"1 of 3 files were uploaded, and the file being sent when the upload stopped may be cut off: "
                      L"the site on the server is now part old, part new. Deploy the gallery again to complete it."));
    // The first file reached the disk and the third never reached the server.
    EXPECT_TRUE(std::filesystem::exists(disk.Path() + "/page0.html"));
    EXPECT_FALSE(std::filesystem::exists(disk.Path() + "/page2.html"));
}

TEST_F(DeployWizardTest, ConfirmationPageShowsTheCurrentDestination)
{
    const int first = StoreConnection(L"One", L"one.example", 21);
    const int second = StoreConnection(L"Two", L"two.example", 21);
    CFakeRun run;
    CRecordingSheetView view;
    CWizardPropSheetDeploy wizard{run, m_dialogs, m_poster, m_engines.Factory()};
    wizard.Sheet().SetView(&view);
    run.settings.SetFtpDestination(first);
    run.settings.SetFtpDirectory(L"a");
    wizard.Sheet().Start();
    wizard.Sheet().ShowPage(IDD_DEPLOY_TO_FTP);
    // The deploy page shows the settings' server and subfolder.
    EXPECT_EQ(wizard.DeployToFTP().GetServer(), CString(L"one.example"));
    EXPECT_EQ(wizard.DeployToFTP().GetSubfolder(), CString(L"a"));
    // Two Backs: to the folder-choice page, then to the destination page.
    wizard.Sheet().Back();
    wizard.Sheet().Back();
    wizard.Destination().CheckInternet();
    for (int i = 0; i < static_cast<int>(wizard.Destination().GetItems().size()); ++i)
        if (wizard.Destination().GetItems()[static_cast<size_t>(i)].data == second) wizard.Destination().SelectItem(i);
    wizard.Sheet().Next();
    wizard.SelectFTPFolder().SetFolder(L"b");
    wizard.Sheet().Next();
    // After the new choice the deploy page shows the second server and the new subfolder.
    EXPECT_EQ(wizard.DeployToFTP().GetServer(), CString(L"two.example"));
    EXPECT_EQ(wizard.DeployToFTP().GetSubfolder(), CString(L"b"));
}

TEST_F(DeployWizardTest, DisplayNameFollowsServerUntilEdited)
{
    m_wizard.Sheet().Start();
    m_wizard.Destination().CheckInternet();
    m_wizard.Sheet().Next();
    ASSERT_EQ(Current(), IDD_EDIT_FTP);
    auto& page = m_wizard.EditFTP();
    struct Step
    {
        const char* action;
        const wchar_t* text;
        const wchar_t* displayName;
        bool follows;
    } steps[] = {
        {"server", L"ftp.a", L"ftp.a", true},        {"server", L"ftp.ab", L"ftp.ab", true},
        {"display", L"My site", L"My site", false},  {"server", L"ftp.abc", L"My site", false},
        {"display", L"ftp.abc", L"ftp.abc", true},   {"server", L"ftp.abcd", L"ftp.abcd", true},
        {"display", L"FTP.ABCD", L"FTP.ABCD", false},
    };
    // Typing server names carries them into the display name until a different display name is
    // typed. Typing it back equal to the server, "ftp.abc", makes it follow again, while
    // "FTP.ABCD" differs in case and does not.
    for (const Step& s : steps)
    {
        if (std::string(s.action) == "server") page.SetServer(s.text);
        else page.SetDisplayName(s.text);
        EXPECT_EQ(page.GetDisplayName(), CString(s.displayName)) << s.action << " " << CString(s.text).ToUtf8();
        EXPECT_EQ(page.DisplayNameFollowsServer(), s.follows) << CString(s.text).ToUtf8();
    }
}

TEST_F(DeployWizardTest, TestUsesTheEnteredPortAndStoresIt)
{
    const int id = StoreConnection(L"Mine", L"mine.example", 2121, L"www");
    m_run.settings.SetFtpDestination(id);
    m_wizard.Sheet().Start();
    m_wizard.Destination().CheckInternet();
    // Edit on the preselected stored connection opens the edit page with its values, the password
    // included.
    m_wizard.Destination().Edit();
    auto& page = m_wizard.EditFTP();
    EXPECT_EQ(page.GetPort(), CString(L"2121"));
    EXPECT_EQ(page.GetPassword(), CString(L"secret"));
    page.SetPort(L"2222");
    // Next runs a connection test with the typed port 2222, not the stored 2121. While it runs the
    // fields are off and only Back is offered.
    m_wizard.Sheet().Next();
    ASSERT_EQ(TestEngine().calls->size(), 1u);
    EXPECT_EQ(TestEngine().calls->back().settings.GetPort(), 2222);
    EXPECT_FALSE(page.AreFieldsEnabled());
    EXPECT_EQ(m_view.buttons, kWizardBack);
    (*TestEngine().window)->PostTestConnectionStarted();
    (*TestEngine().window)->PostTestConnectionDone(Success());
    m_poster->Drain();
    EXPECT_EQ(Current(), IDD_SELECT_FTP_FOLDER);
    const CFTPDestination stored = CFTPDestinationStore().Load(id);
    EXPECT_EQ(stored.GetPort(), 2222);
    EXPECT_EQ(stored.GetDirectory(), CString(L"www"));

    // A port that is no number is refused before any test.
    m_wizard.Sheet().Back();
    // 70000 is above 65535, the largest port, and is refused with a warning. The test engine gets
    // no second call.
    page.SetPort(L"70000");
    m_wizard.Sheet().Next();
    EXPECT_EQ(TestEngine().calls->size(), 1u);
    EXPECT_EQ(m_dialogs.warnings.size(), 1u);
}

TEST_F(DeployWizardTest, FailedTestKeepsNextOffUntilCredentialsChange)
{
    m_wizard.Sheet().Start();
    m_wizard.Destination().CheckInternet();
    m_wizard.Sheet().Next();
    auto& page = m_wizard.EditFTP();
    page.SetServer(L"ftp.example");
    page.SetUserName(L"ann");
    page.SetPassword(L"wrong");
    struct Case
    {
        std::function<std::unique_ptr<CTaskResult>()> result;
        const wchar_t* status;
    } cases[] = {
        {[] { return Refusal(530, L"530 Login incorrect.\r\n"); },
         L"Connection test has failed. Please check user name, password and try again."},
        // Only a name that cannot be found blames the name; a server that
        // is there but cannot be reached says why, with host and port.
        {[] { return SocketError(11001); }, L"Connection test has failed. Server name is invalid."},
        {[] { return SocketError(10061); },
         L"Could not connect to ftp.example on port 21: Connection refused."},
        {[] { return SocketError(10060); },
         L"Could not connect to ftp.example on port 21: Connection timed out."},
        {[] { return BusyGreeting(L"120 Ready in 5 minutes.\r\n"); },
         L"Could not connect to ftp.example on port 21: the FTP server is not ready yet (it answered \"120 Ready in "
         L"5 minutes.\")."},
    };
    for (const Case& c : cases)
    {
        m_dialogs.warnings.clear();
        // Each round starts a test whose result is posted and drained. The page's status and the
        // one warning carry the same text.
        m_wizard.Sheet().Next();
        (*TestEngine().window)->PostTestConnectionDone(c.result());
        m_poster->Drain();
        EXPECT_EQ(page.GetStatus(), CString(c.status));
        ASSERT_EQ(m_dialogs.warnings.size(), 1u);
        EXPECT_EQ(m_dialogs.warnings[0], CString(c.status));
        EXPECT_EQ(m_view.buttons, kWizardBack);
        // A failed test leaves only Back. A new display name does not bring Next back; a new
        // password does.
        page.SetDisplayName(L"Other");
        EXPECT_EQ(m_view.buttons, kWizardBack);
        page.SetPassword(L"right");
        EXPECT_EQ(m_view.buttons, kWizardBack | kWizardNext);
    }
    // No failed test stored a connection.
    EXPECT_EQ(CFTPDestinationStore().Enumerate().size(), 0u);

    // Back aborts a running test; its late report is dropped.
    m_wizard.Sheet().Next();
    m_wizard.Sheet().Back();
    EXPECT_EQ(TestEngine().calls->back().kind, "abort");
    (*TestEngine().window)->PostTestConnectionDone(SocketError(995));
    m_poster->Drain();
    EXPECT_EQ(Current(), IDD_DEPLOY_DESTINATION);
    EXPECT_EQ(m_dialogs.warnings.size(), 1u);
}

TEST_F(DeployWizardTest, AllUsersConnectionThatCannotBeStoredKeepsThePage)
{
    const std::string blocker = m_scratch.Write("blocker", "not a folder");
    // The machine-wide store is pointed below a plain file, so saving an all-users entry there
    // fails.
    m_keys.Environment().Set("ORVELSTRAND_MACHINE_STORE", (blocker + "/registry.xml").c_str());
    m_wizard.Sheet().Start();
    m_wizard.Destination().CheckInternet();
    m_wizard.Sheet().Next();
    auto& page = m_wizard.EditFTP();
    page.SetServer(L"ftp.example");
    page.SetAllUsers(true);
    m_wizard.Sheet().Next();
    (*TestEngine().window)->PostTestConnectionDone(Success());
    m_poster->Drain();
    EXPECT_EQ(Current(), IDD_EDIT_FTP);
    ASSERT_EQ(m_dialogs.warnings.size(), 1u);
    EXPECT_NE(m_dialogs.warnings[0].Find(L"could not be stored"), -1);
    EXPECT_EQ(m_run.settings.GetFtpDestination(), kNoDestinationId);
    // After that failure the edit page stays, offering Back and Next, and the settings get no
    // destination.
    EXPECT_EQ(m_view.buttons, kWizardBack | kWizardNext);

    // For this user only it is stored.
    page.SetAllUsers(false);
    m_wizard.Sheet().Next();
    (*TestEngine().window)->PostTestConnectionDone(Success());
    m_poster->Drain();
    EXPECT_EQ(Current(), IDD_SELECT_FTP_FOLDER);
    EXPECT_EQ(CFTPDestinationStore().Load(m_run.settings.GetFtpDestination()).GetServer(), CString(L"ftp.example"));
}

TEST_F(DeployWizardTest, RemoteFolderIsBrowsedFromTheStoredFolder)
{
    const int id = StoreConnection(L"Site", L"ftp.example", 2121, L"www");
    m_run.settings.SetFtpDestination(id);
    // The typed folder in the settings fills the folder-choice page. Browsing starts from the
    // stored directory and port, its result replaces the text, and Next writes it to the settings.
    m_run.settings.SetFtpDirectory(L"typed");
    m_wizard.Sheet().Start();
    m_wizard.Destination().CheckInternet();
    m_wizard.Sheet().Next();
    EXPECT_EQ(m_wizard.SelectFTPFolder().GetFolder(), CString(L"typed"));
    m_dialogs.remoteFolder = L"www/gallery";
    m_wizard.SelectFTPFolder().Browse();
    ASSERT_EQ(m_dialogs.browsedFrom.size(), 1u);
    EXPECT_EQ(m_dialogs.browsedFrom[0].GetDirectory(), CString(L"www"));
    EXPECT_EQ(m_dialogs.browsedFrom[0].GetPort(), 2121);
    EXPECT_EQ(m_wizard.SelectFTPFolder().GetFolder(), CString(L"www/gallery"));
    m_wizard.Sheet().Next();
    EXPECT_EQ(m_run.settings.GetFtpDirectory(), CString(L"www/gallery"));
}

} // namespace

namespace {

// A project that misses pictures and a layout: Next on either deploy page
// asks first. Stop leaves the page as it was, with nothing started, no
// staging folder and nothing sent, and Next asks again; going on starts the
// run. A project that misses nothing is not asked about.
TEST_F(DeployWizardTest, MissingContentIsToldAndStopDeploysNothing)
{
    const int id = StoreConnection(L"Site", L"ftp.example", 2121, L"home/ann");
    // Two missing pictures from one folder and one missing layout.
    CMissingContent missing;
    missing.m_pictureCount = 2;
    missing.m_pictureFolders = {L"/media/usb/Trip"};
    missing.m_templates = {L"Lost layout"};
    struct SCase
    {
        int page;
        CMissingContentNotice::EDestination destination;
        const char* name;
    };
    const SCase cases[] = {
        {IDD_DEPLOY_TO_FOLDER, CMissingContentNotice::EDestination::Folder, "folder"},
        {IDD_DEPLOY_TO_FTP, CMissingContentNotice::EDestination::Ftp, "FTP"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeRun run;
        run.settings.SetFtpDestination(id);
        run.settings.SetFolder(CString::FromUtf8(m_scratch.Path()));
        run.missing = missing;
        CFakeWizardDialogs dialogs;
        CRecordingSheetView view;
        CWizardPropSheetDeploy wizard{run, dialogs, m_poster, m_engines.Factory()};
        // The newest engine made by the shared factory, taken right after this wizard was built.
        CFakeEngine& engine = *m_engines.made.back();
        wizard.Sheet().SetView(&view);
        wizard.Sheet().Start();
        wizard.Sheet().ShowPage(c.page);
        const auto instruction = [&] {
            return c.page == IDD_DEPLOY_TO_FTP ? wizard.DeployToFTP().GetInstruction()
                                               : wizard.DeployToFolder().GetInstruction();
        };

        // Stop: the question is asked with the notice for this destination, and the page stays as
        // it was, with no run started, no staging folder and no engine call.
        dialogs.deployDespiteMissing = false;
        wizard.Sheet().Next();
        ASSERT_EQ(dialogs.missingQuestions.size(), 1u);
        EXPECT_EQ(dialogs.missingQuestions[0], CMissingContentNotice::BeforeDeploy(missing, c.destination));
        EXPECT_EQ(wizard.Sheet().GetCurrentId(), c.page);
        EXPECT_EQ(view.buttons, kWizardBack | kWizardNext);
        EXPECT_TRUE(view.cancelEnabled);
        EXPECT_EQ(run.starts, 0);
        EXPECT_TRUE(run.workFolder.IsEmpty());
        EXPECT_TRUE(wizard.DeployToFTP().GetStagingFolder().IsEmpty());
        EXPECT_TRUE(engine.calls->empty());
        EXPECT_NE(instruction().Find(L"click Next"), -1) << "the page still asks for Next";

        // Going on asks once more and starts the run, with only a disabled Finish and no
        // instruction.
        dialogs.deployDespiteMissing = true;
        wizard.Sheet().Next();
        EXPECT_EQ(dialogs.missingQuestions.size(), 2u);
        EXPECT_EQ(run.starts, 1);
        EXPECT_EQ(view.buttons, kWizardDisabledFinish);
        EXPECT_TRUE(instruction().IsEmpty());

        // Nothing missing: no question.
        CFakeRun whole;
        whole.settings = run.settings;
        CWizardPropSheetDeploy again{whole, dialogs, m_poster, m_engines.Factory()};
        CRecordingSheetView againView;
        again.Sheet().SetView(&againView);
        again.Sheet().Start();
        again.Sheet().ShowPage(c.page);
        again.Sheet().Next();
        EXPECT_EQ(dialogs.missingQuestions.size(), 2u);
        EXPECT_EQ(whole.starts, 1);
    }
}

} // namespace
