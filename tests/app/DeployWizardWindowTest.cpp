#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <spawn.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>

#include "app/FTPDialogs.h"
#include "app/WizardDeploy.h"
#include "ftpengine/FTPDestination.h"
#include "ftpengine/FTPEngine.h"
#include "ftpengine/FtpTestSupport.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "generation/DeploySession.h"
#include "generation/GenerationNotify.h"
#include "support/FolderState.h"
#include "support/ReadBytes.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"
#include "views/WizardServices.h"
#include "WindowTestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kUser[] = "ann";
constexpr char kPassword[] = "Pw-7f3kq9-secret";

// Sends the event a user's action on the control would send.
void Fire(wxWindow* control, wxEventType type, int value = 1)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
}

void Click(wxWindow* button)
{
    ASSERT_TRUE(button->IsEnabled()) << button->GetLabel();
    Fire(button, wxEVT_BUTTON);
}

template <typename T> T* Control(wxWindow* page, const char* name)
{
    T* control = dynamic_cast<T*>(wxWindow::FindWindowByName(name, page));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// A label's text as one line, whatever lines it was wrapped into.
wxString Unwrapped(wxStaticText* label)
{
    wxString text = label->GetLabelText();
    text.Replace(wxT("\n"), wxT(" "));
    return text;
}

void Type(wxWindow* page, const char* name, const std::string& text)
{
    Control<wxTextCtrl>(page, name)->SetValue(wxString::FromUTF8(text));
}

// A real Escape key over the window. Without a window manager the key
// goes to the window under the pointer, so the pointer goes there first.
void PressEscape(wxWindow* window, wxWindow* over)
{
    window->Raise();
    // Where the keyboard is in the dialog: the button the pointer is over.
    over->SetFocus();
    RunFor(100ms);
    wxUIActionSimulator user;
    user.MouseMove(over->GetScreenRect().GetPosition() + over->GetSize() / 2);
    RunFor(200ms);
    user.Char(WXK_ESCAPE);
    RunFor(100ms);
}

// The bytes of every regular file below root.
uintmax_t TreeBytes(const fs::path& root)
{
    uintmax_t bytes = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) bytes += it->file_size();
    return bytes;
}

void Shot(wxWindow* window, const std::string& name)
{
    if (wxWindow* top = wxGetTopLevelParent(window)) top->Raise();
    SaveShot(window, name);
}

// Every regular file below root, relative path -> bytes.
std::map<std::string, std::string> Tree(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) files[fs::relative(it->path(), root).string()] = ReadBytes(it->path().string());
    return files;
}

// The browser dialog, run by the test instead of its modal loop.
class CExpectBrowse : public wxExpectModalBase<CFTPEngineResLibDlgBrowseFolder, CExpectBrowse>
{
public:
    explicit CExpectBrowse(std::function<int(CFTPEngineResLibDlgBrowseFolder*)> run) : m_run(std::move(run)) {}

protected:
    int OnInvoked(CFTPEngineResLibDlgBrowseFolder* dialog) const override { return m_run(dialog); }

private:
    std::function<int(CFTPEngineResLibDlgBrowseFolder*)> m_run;
};

// Holds the generation's thread at its first report until it is opened,
// once armed: just before the report goes to the wizard, or just after it.
// Open, and unarmed, it holds nothing. Shared with the run's thread, which
// may still be leaving it when the test ends.
class CGenerationGate
{
public:
    enum class EWhere { BeforeReport, AfterReport };

    void Arm(EWhere where)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_armed = true;
        m_where = where;
    }
    void Hold(EWhere at)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_armed || at != m_where) return;
        m_held = true;
        // Bounded, so that a test whose Cancel never comes fails instead of
        // keeping the run's thread for good.
        m_changed.wait_for(lock, std::chrono::minutes(2), [&] { return m_open; });
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    bool IsHeld() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_held && !m_open;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_armed = false;
    EWhere m_where = EWhere::BeforeReport;
    bool m_held = false;
    bool m_open = false;
};

// The deployment session as the wizard uses it, with a gate that can hold
// the generation at its first report: until Cancel has reached the run, so
// that the cancel lands during the generation however fast or busy the
// machine, or until the test has looked at what the report shows.
class CGatedDeployRun : public CDeploySessionRun
{
public:
    using CDeploySessionRun::CDeploySessionRun;
    ~CGatedDeployRun() override { m_gate->Open(); }

    void Start(std::shared_ptr<CGenerationNotifyWindow> window) override
    {
        CDeploySessionRun::Start(std::make_shared<CGatedWindow>(std::move(window), m_gate));
    }
    void RequestCancel() override
    {
        CDeploySessionRun::RequestCancel();
        m_cancelled = true;
        m_gate->Open();
    }
    // From now on the generation waits at its first report for the cancel.
    void HoldGenerationUntilCancel() { m_gate->Arm(CGenerationGate::EWhere::BeforeReport); }
    // From now on the generation waits once its first report is on its way
    // to the wizard, until ReleaseGeneration.
    void HoldGenerationAfterFirstReport() { m_gate->Arm(CGenerationGate::EWhere::AfterReport); }
    void ReleaseGeneration() { m_gate->Open(); }
    bool IsGenerationHeld() const { return m_gate->IsHeld(); }
    bool WasCancelled() const { return m_cancelled; }

private:
    // Passes the reports on; the first waits at the gate, on the
    // generation's thread.
    class CGatedWindow : public CGenerationNotifyWindow
    {
    public:
        CGatedWindow(std::shared_ptr<CGenerationNotifyWindow> inner, std::shared_ptr<CGenerationGate> gate)
            : m_inner(std::move(inner)), m_gate(std::move(gate))
        {
        }
        bool IsWindow() const override { return m_inner->IsWindow(); }
        void PostGenerationProgress(int done, int total) override
        {
            m_gate->Hold(CGenerationGate::EWhere::BeforeReport);
            m_inner->PostGenerationProgress(done, total);
            m_gate->Hold(CGenerationGate::EWhere::AfterReport);
        }
        void PostGenerationPreparingUpload() override { m_inner->PostGenerationPreparingUpload(); }
        void PostGenerationDone(bool aborted) override { m_inner->PostGenerationDone(aborted); }

    private:
        std::shared_ptr<CGenerationNotifyWindow> m_inner;
        std::shared_ptr<CGenerationGate> m_gate;
    };

    std::shared_ptr<CGenerationGate> m_gate = std::make_shared<CGenerationGate>();
    bool m_cancelled = false;
};

// A project of a root gallery and a sub-gallery with pictures made now, a
// deployment session over it and the wizard shown without a modal loop.
class DeployWizardWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_scratch / "pictures");
        fs::create_directories(m_scratch / "ftproot");
        m_project.New();
        AddPictures(0, 6);
        m_project.AddSubGallery(0);
        ASSERT_NE(m_project.GetGallery(1), nullptr);
        AddPictures(1, 3);
        m_project.GetDeploySettings().SetFolder(CString::FromUtf8(m_scratch / "site"));
    }

    void TearDown() override
    {
        if (m_dialog) m_dialog->Destroy();
        m_dialog = nullptr;
        RunFor(50ms);
        m_run.reset();
        m_session.reset();
    }

    void AddPictures(int galleryIndex, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const std::string path = m_scratch / ("pictures/g" + std::to_string(galleryIndex) + "_" +
                                                  std::to_string(m_pictures++) + ".jpg");
            testpictures::SaveAs(testpictures::Stripes(1200, 900, {{20.0 * i, 100, 200}, {250, 60, 60}}), path,
                                 "jpg");
            m_project.GetGallery(galleryIndex)->AddPicture(CString::FromUtf8(path));
        }
    }

    void OpenWizard()
    {
        m_session = std::make_unique<CDeploySession>(m_project);
        m_run = std::make_unique<CGatedDeployRun>(*m_session);
        m_dialog = new CWizardPropSheetDeployDialog(nullptr, *m_run);
        m_dialog->Start();
        m_dialog->Show();
        RunFor(100ms);
    }

    // Opens the wizard and goes to the deploy page of the folder site, which
    // exists, with no browser to open at the end.
    void OpenFolderDeployPage(const std::string& site)
    {
        OpenWizard();
        Fire(Control<wxRadioButton>(Page(IDD_DEPLOY_DESTINATION), "folder"), wxEVT_RADIOBUTTON);
        Click(m_dialog->NextButton());
        ASSERT_EQ(Current(), IDD_SELECT_FOLDER);
        Type(Page(IDD_SELECT_FOLDER), "folder", site);
        Click(m_dialog->NextButton());
        ASSERT_EQ(Current(), IDD_DEPLOY_TO_FOLDER);
        Fire(Control<wxCheckBox>(Page(IDD_DEPLOY_TO_FOLDER), "open"), wxEVT_CHECKBOX, 0);
    }

    wxWindow* Page(int id) { return m_dialog->PageWindow(id); }
    int Current() { return m_dialog->Logic().Sheet().GetCurrentId(); }
    CDeploySettings& Settings() { return m_session->GetSettings(); }

    // Destination page -> "Internet site" -> a new connection's fields;
    // with expectSuccess also tested and stored.
    void EnterNewConnection(uint16_t port, const std::string& password, bool expectSuccess = true)
    {
        Fire(Control<wxRadioButton>(Page(IDD_DEPLOY_DESTINATION), "internet"), wxEVT_RADIOBUTTON);
        Click(m_dialog->NextButton());
        ASSERT_EQ(Current(), IDD_EDIT_FTP);
        wxWindow* page = Page(IDD_EDIT_FTP);
        Type(page, "server", "127.0.0.1");
        Type(page, "port", std::to_string(port));
        Type(page, "user", kUser);
        Type(page, "password", password);
        EXPECT_EQ(Control<wxTextCtrl>(page, "display")->GetValue(), wxT("127.0.0.1"));
        Type(page, "display", "Test site");
        Shot(m_dialog, "wizard-ftp-connection");
        if (expectSuccess)
        {
            Click(m_dialog->NextButton());
            ASSERT_TRUE(RunUntil([&] { return Current() == IDD_SELECT_FTP_FOLDER; }));
        }
    }

    // Next on the connection page, whose test fails: the warning that
    // says so is answered once the test has ended.
    void TestConnectionThatFails(const char* warning)
    {
        wxTEST_DIALOG(
            {
                Click(m_dialog->NextButton());
                ASSERT_TRUE(RunUntil([&] { return !m_dialog->Logic().EditFTP().IsTesting(); }));
                RunFor(100ms);
            },
            wxExpectModal<wxMessageDialog>(wxID_OK).Describe(warning));
    }

    CScopedKeyStore m_keys;
    CScratchFolder m_scratch;
    CGalleryProject m_project;
    int m_pictures = 0;
    std::unique_ptr<CDeploySession> m_session;
    std::unique_ptr<CGatedDeployRun> m_run;
    CWizardPropSheetDeployDialog* m_dialog = nullptr;
};

TEST_F(DeployWizardWindowTest, NewConnectionBrowseCreateAndDeployOverFtp)
{
    CPyFtpServer server(m_scratch / "ftproot", kUser, kPassword);
    ASSERT_NE(server.GetPort(), 21);
    OpenWizard();
    Shot(m_dialog, "wizard-destination");
    EnterNewConnection(server.GetPort(), kPassword);

    // Stored with its port; the password is sealed.
    const int id = Settings().GetFtpDestination();
    const CFTPDestination stored = CFTPDestinationStore().Load(id);
    EXPECT_EQ(stored.GetPort(), server.GetPort());
    EXPECT_EQ(stored.GetDisplayName(), CString(L"Test site"));
    EXPECT_EQ(stored.GetPassword(), CString(kPassword));
    EXPECT_EQ(ReadBytes(m_keys.UserFile()).find(kPassword), std::string::npos);

    // Browse: make the folder "gallery" in place and open it.
    Shot(m_dialog, "wizard-ftp-folder");
    wxTEST_DIALOG(Click(Control<wxButton>(Page(IDD_SELECT_FTP_FOLDER), "browse")),
                  CExpectBrowse([&](CFTPEngineResLibDlgBrowseFolder* browser) {
                      browser->Show();
                      CFTPBrowseFolderLogic& logic = browser->Logic();
                      EXPECT_TRUE(RunUntil([&] { return logic.IsOkEnabled(); }));
                      Click(wxWindow::FindWindowById(5009, browser));
                      const int index = static_cast<int>(logic.GetItems().size()) - 1;
                      const CString name(L"gallery");
                      logic.EndLabelEdit(index, &name);
                      EXPECT_TRUE(RunUntil([&] { return !logic.IsBusy(); }));
                      EXPECT_EQ(logic.GetItems()[static_cast<size_t>(index)].text, name);
                      EXPECT_TRUE(fs::is_directory(m_scratch / "ftproot/gallery"));
                      logic.OpenItem(index);
                      EXPECT_TRUE(RunUntil([&] { return logic.IsOkEnabled(); }));
                      EXPECT_EQ(logic.GetSettings().GetDirectory(), name);
                      EXPECT_EQ(logic.GetItems()[0].text, CString(L".."));
                      Shot(browser, "browse-folder");
                      browser->Hide();
                      return wxID_OK;
                  }));
    EXPECT_EQ(Control<wxTextCtrl>(Page(IDD_SELECT_FTP_FOLDER), "folder")->GetValue(), wxT("gallery"));

    Click(m_dialog->NextButton());
    ASSERT_EQ(Current(), IDD_DEPLOY_TO_FTP);
    EXPECT_EQ(Control<wxTextCtrl>(Page(IDD_DEPLOY_TO_FTP), "site")->GetValue(), wxT("127.0.0.1"));
    EXPECT_EQ(Control<wxTextCtrl>(Page(IDD_DEPLOY_TO_FTP), "subfolder")->GetValue(), wxT("gallery"));
    Shot(m_dialog, "wizard-deploy-ftp");
    Click(m_dialog->NextButton());
    ASSERT_TRUE(RunUntil([&] { return m_dialog->FinishButton()->IsEnabled() || Current() == IDD_DEPLOY_ERROR; },
                         120s));
    ASSERT_EQ(Current(), IDD_DEPLOY_TO_FTP) << m_dialog->Logic().DeployError().GetWhy().ToUtf8();
    EXPECT_EQ(Control<wxStaticText>(Page(IDD_DEPLOY_TO_FTP), "progress")->GetLabelText(),
              wxT("The gallery has uploaded successfully!"));
    Shot(m_dialog, "wizard-deploy-ftp-done");
    EXPECT_TRUE(m_dialog->Logic().DeployToFTP().GetStagingFolder().IsEmpty());
    Click(m_dialog->FinishButton());
    EXPECT_TRUE(m_dialog->IsEnded());
    EXPECT_EQ(m_project.GetDeploySettings().GetFtpDirectory(), CString(L"gallery"));
    EXPECT_EQ(m_project.GetDeploySettings().GetFtpDestination(), id);

    // The remote tree is the site as a folder deployment writes it.
    CDeploySession local(m_project);
    local.GetSettings().SetDestinationKind(CDeploySettings::kDestinationFolder);
    local.GetSettings().SetFolder(CString::FromUtf8(m_scratch / "reference"));
    local.Start(nullptr);
    local.Wait();
    ASSERT_EQ(local.GetError(), nullptr);
    const auto remote = Tree(m_scratch / "ftproot/gallery");
    EXPECT_GT(remote.size(), 10u);
    const auto reference = Tree(m_scratch / "reference");
    EXPECT_EQ(remote.size(), reference.size());
    EXPECT_TRUE(remote == reference);
}

TEST_F(DeployWizardWindowTest, FailedTestsAreShownAndNothingIsStored)
{
    CPyFtpServer server(m_scratch / "ftproot", kUser, kPassword);
    OpenWizard();
    EnterNewConnection(server.GetPort(), "wrong", false);
    wxWindow* page = Page(IDD_EDIT_FTP);
    TestConnectionThatFails("the failed login");
    EXPECT_EQ(Unwrapped(Control<wxStaticText>(page, "status")),
              wxT("Connection test has failed. Please check user name, password and try again."));
    EXPECT_FALSE(m_dialog->NextButton()->IsEnabled());
    Shot(m_dialog, "wizard-ftp-test-failed");

    // A closed port: the server cannot be reached.
    uint16_t closedPort = 0;
    {
        CFakeListener listener;
        closedPort = listener.GetPort();
    }
    Type(page, "port", std::to_string(closedPort));
    TestConnectionThatFails("the closed port");
    EXPECT_EQ(Unwrapped(Control<wxStaticText>(page, "status")),
              wxString::Format("Could not connect to 127.0.0.1 on port %u: Connection refused.", unsigned(closedPort)));
    Shot(m_dialog, "wizard-ftp-closed-port");
    EXPECT_TRUE(CFTPDestinationStore().Enumerate().empty());

    // The task-result dialog for the wrong password shows the server's refusal as text.
    CFTPEngine engine;
    auto window = std::make_shared<CRecordingNotifyWindow>();
    CFTPConnectionSettings settings = LoopbackSettings(server.GetPort());
    settings.SetUserName(CString(kUser));
    settings.SetPassword(L"wrong");
    engine.TestConnection(settings, window);
    const CNotifyRecord done = window->WaitFor(WM_FTP_TESTCONNECTION_DONE);
    ASSERT_TRUE(done.result);
    auto* dialog = new CFTPEngineResLibDlgTaskResult(m_dialog, *done.result);
    dialog->Show();
    const wxString text = static_cast<wxTextCtrl*>(wxWindow::FindWindowById(5001, dialog))->GetValue();
    EXPECT_TRUE(text.StartsWith(wxT("Connection failed. See below")));
    EXPECT_NE(text.Find(wxT("530")), wxNOT_FOUND);
    EXPECT_EQ(text.Find(wxT("wrong")), wxNOT_FOUND);
    Shot(dialog, "task-result-failed");
    dialog->Destroy();
}

// A reason that quotes the server's answer takes more than one line: the
// status under the fields shows all of it, inside the page.
TEST_F(DeployWizardWindowTest, ABusyServersAnswerIsShownWhole)
{
    CFakeServer server([](CFakeConnection& c, CFakeServer& s) {
        c.Send("120 Service ready in 5 minutes, the nightly backup is running\r\n");
        while (!s.Expect(c).empty()) {}
    });
    OpenWizard();
    EnterNewConnection(server.GetPort(), kPassword, false);
    wxWindow* page = Page(IDD_EDIT_FTP);
    TestConnectionThatFails("the busy server");
    auto* status = Control<wxStaticText>(page, "status");
    EXPECT_EQ(Unwrapped(status), wxString::Format("Could not connect to 127.0.0.1 on port %u: the FTP server is not ready yet (it "
                                      "answered \"120 Service ready in 5 minutes, the nightly backup is running\").",
                                      unsigned(server.GetPort())));
    // Every line within the control, every line's height within it, and
    // the control within the page.
    wxClientDC dc(status);
    dc.SetFont(status->GetFont());
    const wxArrayString lines = wxSplit(status->GetLabelText(), '\n', '\0');
    EXPECT_GT(lines.size(), 1u);
    int height = 0;
    for (const wxString& line : lines)
    {
        const wxSize extent = dc.GetTextExtent(line);
        EXPECT_LE(extent.x, status->GetSize().x) << line;
        height += extent.y;
    }
    EXPECT_LE(height, status->GetSize().y);
    EXPECT_LE(status->GetPosition().y + status->GetSize().y, page->GetClientSize().y);
    EXPECT_LE(page->GetSizer()->GetMinSize().y, page->GetClientSize().y) << "nothing on the page is squeezed";
    Shot(m_dialog, "wizard-ftp-busy-server");
    server.Wait();
}

TEST_F(DeployWizardWindowTest, ReadOnlyUserGetsTheServersRefusal)
{
    CScopedEnvironment environment;
    environment.Set("FTP_READ_ONLY", "1");
    CPyFtpServer server(m_scratch / "ftproot", kUser, kPassword);
    OpenWizard();
    EnterNewConnection(server.GetPort(), kPassword);
    Type(Page(IDD_SELECT_FTP_FOLDER), "folder", "gallery");
    Click(m_dialog->NextButton());
    Click(m_dialog->NextButton());
    ASSERT_TRUE(RunUntil([&] { return Current() == IDD_DEPLOY_ERROR; }, 120s));
    const wxString why = Control<wxTextCtrl>(Page(IDD_DEPLOY_ERROR), "why")->GetValue();
    EXPECT_TRUE(why.StartsWith(wxT("FTP server returns an error: 550"))) << why;
    Shot(m_dialog, "wizard-error");
    EXPECT_TRUE(Tree(m_scratch / "ftproot").empty());
    Click(m_dialog->BackButton());
    EXPECT_EQ(Current(), IDD_DEPLOY_DESTINATION);
}

TEST_F(DeployWizardWindowTest, CancelDuringGenerationUploadsNothing)
{
    CPyFtpServer server(m_scratch / "ftproot", kUser, kPassword);
    AddPictures(1, 12);
    OpenWizard();
    EnterNewConnection(server.GetPort(), kPassword);
    Type(Page(IDD_SELECT_FTP_FOLDER), "folder", "gallery");
    Click(m_dialog->NextButton());
    // The generation waits at its first report until the cancel is in.
    m_run->HoldGenerationUntilCancel();
    Click(m_dialog->NextButton());
    const CString staging = m_dialog->Logic().DeployToFTP().GetStagingFolder();
    ASSERT_FALSE(staging.IsEmpty());
    ASSERT_TRUE(RunUntil([&] { return m_run->IsGenerationHeld(); }, 120s));
    EXPECT_EQ(m_dialog->Logic().DeployToFTP().GetPhase(), CPropPageDeployToFTP::EPhase::Generating);
    // Before the run has reported its count the page says what is being
    // made, and asks no more for Next.
    wxWindow* page = Page(IDD_DEPLOY_TO_FTP);
    EXPECT_EQ(Control<wxStaticText>(page, "progress")->GetLabelText(),
              wxT("Making the first pages and their pictures..."));
    EXPECT_FALSE(Control<wxStaticText>(page, "instruction")->IsShown());
    Shot(m_dialog, "wizard-ftp-first-pages");
    // Escape, pressed over the wizard, is its Cancel button.
    PressEscape(m_dialog, m_dialog->CancelButton());
    ASSERT_TRUE(RunUntil([&] { return m_dialog->IsEnded(); }));
    EXPECT_TRUE(m_run->WasCancelled());
    // The run has ended: nothing of it is left to upload later.
    ASSERT_TRUE(RunUntil([&] { return !m_session->IsRunning(); }));
    EXPECT_FALSE(fs::exists(staging.ToUtf8()));
    EXPECT_FALSE(fs::exists(m_scratch / "ftproot/gallery"));
    EXPECT_TRUE(Tree(m_scratch / "ftproot").empty());
}

TEST_F(DeployWizardWindowTest, CancelDuringUploadAbortsIt)
{
    // A slow line, so that the upload is still going when Cancel is clicked
    // however fast the machine.
    setenv("FTP_READ_LIMIT", "65536", 1);
    CPyFtpServer server(m_scratch / "ftproot", kUser, kPassword);
    unsetenv("FTP_READ_LIMIT");
    AddPictures(1, 12);
    OpenWizard();
    EnterNewConnection(server.GetPort(), kPassword);
    Click(m_dialog->NextButton());
    Click(m_dialog->NextButton());
    const auto& page = m_dialog->Logic().DeployToFTP();
    const CString staging = page.GetStagingFolder();
    ASSERT_TRUE(RunUntil([&] { return page.GetPhase() == CPropPageDeployToFTP::EPhase::Uploading; }, 120s));
    // The whole site, as generated into the staging folder.
    const uintmax_t site = TreeBytes(staging.ToUtf8());
    ASSERT_GT(site, 0u);
    // Once a file has begun, the server holds part of the site, and the
    // wizard says so before it closes.
    ASSERT_TRUE(RunUntil([&] { return page.GetProgress().text.Find(L"Uploading file") == 0; }, 120s));
    wxTEST_DIALOG(
        {
            Click(m_dialog->CancelButton());
            if (!m_dialog->IsEnded())
            {
                EXPECT_EQ(Control<wxStaticText>(Page(IDD_DEPLOY_TO_FTP), "step")->GetLabelText(),
                          wxT("Cancelling the deployment, please wait ..."));
                // No screenshot here: the abort ends the upload within the
                // time a screenshot waits for the window to paint.
                EXPECT_FALSE(m_dialog->CancelButton()->IsEnabled());
            }
            ASSERT_TRUE(RunUntil([&] { return m_dialog->IsEnded(); }));
        },
        wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the incomplete site on the server"));
    EXPECT_FALSE(fs::exists(staging.ToUtf8()));
    // The engine stopped on the abort, and the server has less than the site.
    ASSERT_TRUE(page.GetUploadOutcome().has_value());
    EXPECT_EQ(page.GetUploadOutcome()->GetSocketError(), 995);
    EXPECT_LT(TreeBytes(m_scratch / "ftproot"), site);
}

// A deployment over an earlier site that meets a picture it cannot read in
// the sub-gallery ends on the error page with the three texts, which name
// the picture, and a line under them that says that nothing in the folder
// was changed: the folder is as it was, entry for entry and byte for byte.
TEST_F(DeployWizardWindowTest, ABrokenPictureLeavesTheEarlierSiteAsItWas)
{
    const std::string site = m_scratch / "site";
    {
        CDeploySession earlier(m_project);
        earlier.Start(nullptr);
        earlier.Wait();
        ASSERT_EQ(earlier.GetError(), nullptr) << CGenericException::Describe(*earlier.GetError());
    }
    m_scratch.Write("site/notes.txt", "the user's own notes");
    const std::map<std::string, std::string> before = FolderState(site);
    ASSERT_TRUE(before.contains("index.html") && before.contains("1/index.html"));
    const std::string broken = m_scratch.Write("pictures/broken.jpg", "not a picture");
    m_project.GetGallery(1)->AddPicture(CString::FromUtf8(broken));

    ASSERT_NO_FATAL_FAILURE(OpenFolderDeployPage(site));
    Click(m_dialog->NextButton());
    ASSERT_TRUE(RunUntil([&] { return Current() == IDD_DEPLOY_ERROR; }, 120s));
    ASSERT_TRUE(RunUntil([&] { return !m_session->IsRunning(); }));
    wxWindow* page = Page(IDD_DEPLOY_ERROR);
    EXPECT_EQ(Control<wxTextCtrl>(page, "what")->GetValue(),
              wxString::FromUTF8("Could not read the picture " + broken + "."));
    EXPECT_EQ(Control<wxTextCtrl>(page, "why")->GetValue(), wxT("It is not a JPEG, PNG, GIF, BMP or PCX picture."));
    EXPECT_FALSE(Control<wxTextCtrl>(page, "todo")->GetValue().empty());
    EXPECT_TRUE(SameFolderState(FolderState(site), before));
    auto* note = Control<wxStaticText>(page, "note");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->IsShownOnScreen());
    EXPECT_EQ(Unwrapped(note), wxString::FromUTF8("Nothing in the folder " + site +
                                                  " was changed: it is as it was before this deployment."));
    Shot(m_dialog, "wizard-error-folder-unchanged");
    // The whole line under the three texts, not cut off by the buttons.
    EXPECT_LE(note->GetRect().GetBottom(), page->GetClientSize().y);
}

// The folder holds the work folder of a deployment that was killed while it
// made its site (its lock file no longer held). The next deployment removes
// it before it begins and says so under its outcome, whole, in lines the
// page makes room for.
TEST_F(DeployWizardWindowTest, ADeploymentAfterAKilledOneSaysWhatItPutInOrder)
{
    const std::string site = m_scratch / "site";
    const std::string killed = site + "/.orvelstrand-deploy-5eed";
    fs::create_directories(killed + "/pictures");
    m_scratch.Write("site/.orvelstrand-deploy-5eed/.orvelstrand-lock", "");
    m_scratch.Write("site/.orvelstrand-deploy-5eed/index.html", "<html>a page of the killed run</html>");
    m_scratch.Write("site/notes.txt", "the user's own notes");

    ASSERT_NO_FATAL_FAILURE(OpenFolderDeployPage(site));
    auto* tidy = Control<wxStaticText>(Page(IDD_DEPLOY_TO_FOLDER), "tidy");
    ASSERT_NE(tidy, nullptr);
    EXPECT_TRUE(tidy->GetLabelText().empty());
    Click(m_dialog->NextButton());
    ASSERT_TRUE(RunUntil([&] { return m_dialog->FinishButton()->IsEnabled() || Current() == IDD_DEPLOY_ERROR; },
                         120s));
    ASSERT_EQ(Current(), IDD_DEPLOY_TO_FOLDER);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_EQ(ReadBytes(site + "/notes.txt"), "the user's own notes");
    EXPECT_TRUE(fs::exists(site + "/index.html"));
    EXPECT_EQ(Unwrapped(tidy), wxT("The folder was put in order before this deployment began. An earlier deployment "
                                   "to it had been cut off while it made its site: its work folder "
                                   ".orvelstrand-deploy-5eed was removed."));
    EXPECT_TRUE(tidy->IsShownOnScreen());
    EXPECT_LE(tidy->GetRect().GetBottom(), Page(IDD_DEPLOY_TO_FOLDER)->GetClientSize().y);
    Shot(m_dialog, "wizard-deploy-folder-put-in-order");
    Click(m_dialog->FinishButton());
}

// A folder two deep made at "Create it?" for a deployment that meets a
// picture it cannot read goes again with the parent made for it, and the
// line under the three texts says so instead of that nothing in it was
// changed.
TEST_F(DeployWizardWindowTest, ABrokenPictureTakesAwayTheFolderMadeForIt)
{
    const std::string broken = m_scratch.Write("pictures/broken.jpg", "not a picture");
    m_project.GetGallery(1)->AddPicture(CString::FromUtf8(broken));
    const std::string made = m_scratch / "new";
    const std::string site = made + "/x/site";

    OpenWizard();
    Fire(Control<wxRadioButton>(Page(IDD_DEPLOY_DESTINATION), "folder"), wxEVT_RADIOBUTTON);
    Click(m_dialog->NextButton());
    ASSERT_EQ(Current(), IDD_SELECT_FOLDER);
    Type(Page(IDD_SELECT_FOLDER), "folder", site);
    wxTEST_DIALOG(Click(m_dialog->NextButton()),
                  wxExpectModal<wxMessageDialog>(wxID_YES).Describe("create the missing folder"));
    ASSERT_EQ(Current(), IDD_DEPLOY_TO_FOLDER);
    ASSERT_TRUE(fs::is_directory(site));
    Fire(Control<wxCheckBox>(Page(IDD_DEPLOY_TO_FOLDER), "open"), wxEVT_CHECKBOX, 0);
    Click(m_dialog->NextButton());
    ASSERT_TRUE(RunUntil([&] { return Current() == IDD_DEPLOY_ERROR; }, 120s));
    ASSERT_TRUE(RunUntil([&] { return !m_session->IsRunning(); }));
    EXPECT_FALSE(fs::exists(made));
    wxWindow* page = Page(IDD_DEPLOY_ERROR);
    auto* note = Control<wxStaticText>(page, "note");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->IsShownOnScreen());
    EXPECT_EQ(Unwrapped(note), wxString::FromUTF8("The folder " + site +
                                                  " did not exist before this deployment and was removed again, and "
                                                  "so was " + made + ", which was made for it too."));
    Shot(m_dialog, "wizard-error-made-folder-removed");
    EXPECT_LE(note->GetRect().GetBottom(), page->GetClientSize().y);
}

TEST_F(DeployWizardWindowTest, DeployToLocalFolderWithLinksInside)
{
    OpenWizard();
    Fire(Control<wxRadioButton>(Page(IDD_DEPLOY_DESTINATION), "folder"), wxEVT_RADIOBUTTON);
    Click(m_dialog->NextButton());
    ASSERT_EQ(Current(), IDD_SELECT_FOLDER);
    const std::string site = m_scratch / "out/site";
    Type(Page(IDD_SELECT_FOLDER), "folder", site);
    Shot(m_dialog, "wizard-local-folder");
    wxTEST_DIALOG(Click(m_dialog->NextButton()),
                  wxExpectModal<wxMessageDialog>(wxID_YES).Describe("create the missing folder"));
    ASSERT_EQ(Current(), IDD_DEPLOY_TO_FOLDER);
    EXPECT_TRUE(Control<wxStaticText>(Page(IDD_DEPLOY_TO_FOLDER), "instruction")->IsShown());
    Fire(Control<wxCheckBox>(Page(IDD_DEPLOY_TO_FOLDER), "open"), wxEVT_CHECKBOX, 0);
    Shot(m_dialog, "wizard-deploy-folder");
    // The run's first report, with the run held after it: the page counts
    // from the start, before any page is written, with the bar at 0.
    m_run->HoldGenerationAfterFirstReport();
    Click(m_dialog->NextButton());
    ASSERT_TRUE(RunUntil([&] { return m_run->IsGenerationHeld(); }, 120s));
    auto* progress = Control<wxStaticText>(Page(IDD_DEPLOY_TO_FOLDER), "progress");
    ASSERT_TRUE(RunUntil(
        [&] { return progress->GetLabelText() != wxT("Making the first pages and their pictures..."); }));
    const std::string counted = progress->GetLabelText().ToStdString();
    std::smatch count;
    ASSERT_TRUE(std::regex_match(counted, count, std::regex(R"(Deployed pages: 0 of (\d+)\. ?)"))) << counted;
    const int total = std::stoi(count[1].str());
    auto* gauge = Control<wxGauge>(Page(IDD_DEPLOY_TO_FOLDER), "gauge");
    EXPECT_EQ(gauge->GetRange(), total);
    EXPECT_EQ(gauge->GetValue(), 0);
    EXPECT_FALSE(fs::exists(site + "/index.html")) << "no page is written yet";
    Shot(m_dialog, "wizard-deploy-folder-counted");
    m_run->ReleaseGeneration();
    ASSERT_TRUE(RunUntil([&] { return m_dialog->FinishButton()->IsEnabled() || Current() == IDD_DEPLOY_ERROR; },
                         120s));
    ASSERT_EQ(Current(), IDD_DEPLOY_TO_FOLDER);
    // The outcome stands alone: no request to click Next above it.
    EXPECT_FALSE(Control<wxStaticText>(Page(IDD_DEPLOY_TO_FOLDER), "instruction")->IsShown());
    EXPECT_EQ(Control<wxStaticText>(Page(IDD_DEPLOY_TO_FOLDER), "progress")->GetLabelText(),
              wxT("The gallery has been deployed successfully."));
    Shot(m_dialog, "wizard-deploy-folder-done");
    Click(m_dialog->FinishButton());
    EXPECT_FALSE(m_project.GetDeploySettings().GetOpenBrowserAfterDeploy());

    // Every link and picture of every page stays inside the site and exists.
    const std::regex reference(R"re((?:href|src)\s*=\s*"([^"]*)")re", std::regex::icase);
    const fs::path root = fs::weakly_canonical(site);
    int pages = 0;
    int links = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    {
        if (it->path().extension() != ".html") continue;
        ++pages;
        const std::string html = ReadBytes(it->path().string());
        for (auto m = std::sregex_iterator(html.begin(), html.end(), reference); m != std::sregex_iterator(); ++m)
        {
            std::string target = (*m)[1].str();
            if (target.empty() || target[0] == '#' || target.rfind("http", 0) == 0 ||
                target.rfind("javascript:", 0) == 0 || target.rfind("mailto:", 0) == 0)
                continue;
            target = target.substr(0, target.find_first_of("#?"));
            if (target.empty()) continue;
            const fs::path resolved = fs::weakly_canonical(it->path().parent_path() / target);
            ++links;
            EXPECT_EQ(resolved.string().rfind(root.string(), 0), 0u) << it->path() << " -> " << target;
            EXPECT_TRUE(fs::exists(resolved)) << it->path() << " -> " << target;
        }
    }
    EXPECT_GT(pages, 2);
    EXPECT_EQ(pages, total) << "the count from the start is the pages the run wrote";
    EXPECT_EQ(gauge->GetValue(), total);
    EXPECT_GT(links, pages);
}

} // namespace
