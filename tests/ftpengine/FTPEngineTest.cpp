// The engine and its task runner: jobs in turn, waiting calls, time-outs,
// aborts and the end of an engine, against the real server and a scripted
// one that holds its reply until the test lets it go.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "FtpTestSupport.h"
#include "ftpengine/FTPEngine.h"
#include "ftpengine/FTPTaskRunner.h"
#include "platform/ErrorNumbers.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Logs the client in, then holds its reply to the first command until
// Release (or ten seconds), answers it with 257 and records the rest.
class CHoldingServer
{
public:
    CHoldingServer()
        : m_server([this](CFakeConnection& c, CFakeServer& s) {
              c.Send("220 Ready\r\n");
              for (const char* reply : {"331 Password\r\n", "230 In\r\n"})
              {
                  if (s.Expect(c).empty()) return;
                  c.Send(reply);
              }
              if (s.Expect(c).empty()) return;
              m_arrivedPromise.set_value();
              m_released.wait_for(10s);
              c.Send("257 Created\r\n");
              while (!s.Expect(c).empty()) c.Send("221 Bye\r\n");
          })
    {
    }

    uint16_t GetPort() const { return m_server.GetPort(); }
    // Waits until the held command has come.
    bool WaitForHeldCommand() { return m_arrivedFuture.wait_for(20s) == std::future_status::ready; }
    void Release()
    {
        if (!m_releasedOnce.exchange(true)) m_release.set_value();
    }
    // The commands after the login, once the client has gone.
    std::vector<std::string> Commands()
    {
        Release();
        m_server.Wait();
        std::vector<std::string> all = m_server.Commands();
        return std::vector<std::string>(all.begin() + std::min<size_t>(2, all.size()), all.end());
    }
    ~CHoldingServer() { Release(); }

private:
    std::promise<void> m_arrivedPromise;
    std::promise<void> m_release;
    std::future<void> m_arrivedFuture = m_arrivedPromise.get_future();
    std::shared_future<void> m_released = m_release.get_future().share();
    std::atomic<bool> m_releasedOnce{false};
    CFakeServer m_server;
};

class Engine : public testing::Test
{
protected:
    Engine() { fs::create_directories(m_root.Path() / "www"); }

    CFTPConnectionSettings Settings(const CString& directory = L"") const
    {
        return LoopbackSettings(m_server.GetPort(), directory);
    }

    CTimeoutOverride m_timeouts{CFTPTimeouts{10000, 10000, 10000, 10000}};
    CTestFolder m_root;
    CPyFtpServer m_server{m_root.Path(), "joe", "s3cret"};
};

} // namespace

TEST_F(Engine, ReportingCallsRunInTurn)
{
    CFTPEngine engine;
    auto window = std::make_shared<CRecordingNotifyWindow>();
    CFTPConnectionSettings settings = Settings(L"www");
    engine.TestConnection(settings, window);
    // The job has its own copy: changing the settings now changes nothing.
    settings.SetDirectory(L"nowhere");
    engine.GetDirectoryContent(Settings(L"www"), window);
    window->WaitFor(WM_FTP_LIST_DONE);
    EXPECT_EQ(window->Summary(), (std::vector<std::string>{"800", "801 status 0", "802", "803 status 0"}));
}

TEST_F(Engine, AWaitingCallWaitsForTheJobsBeforeIt)
{
    CTestFolder local;
    const std::string file = (local.Path() / "a.jpg").string();
    std::ofstream(file) << std::string(50000, 'a');
    CFTPUploadList list;
    list.emplace(CString(file), CFTPUploadItem(CString(file), L"a.jpg", L"pictures"));

    CFTPEngine engine;
    auto window = std::make_shared<CRecordingNotifyWindow>();
    engine.Upload(Settings(L"www"), L"site", list, window);
    const CTaskResult created = engine.CreateDirectorySync(Settings(L"www"), L"made/deeper", 60000);
    EXPECT_EQ(created.GetStatus(), 0);
    EXPECT_EQ(window->Summary().back(), "80C status 0");
    EXPECT_TRUE(fs::is_directory(m_root.Path() / "www" / "made" / "deeper"));

    EXPECT_EQ(engine.RenameDirectorySync(Settings(L"www"), L"made", L"renamed", 60000).GetStatus(), 0);
    EXPECT_TRUE(fs::is_directory(m_root.Path() / "www" / "renamed" / "deeper"));
    const CTaskResult refused = engine.RenameDirectorySync(Settings(L"www"), L"made", L"again", 60000);
    EXPECT_EQ(refused.GetStatus(), 2);
    EXPECT_EQ(refused.GetLastReply().code, 550);
}

TEST_F(Engine, ALateResultNeverAnswersALaterCall)
{
    CHoldingServer holding;
    CFTPEngine engine;
    const CTaskResult timedOut = engine.CreateDirectorySync(LoopbackSettings(holding.GetPort()), L"slow", 200);
    EXPECT_EQ(timedOut.GetSocketError(), kErrorTimedOut);
    EXPECT_EQ(timedOut.GetStatus(), 1);
    EXPECT_TRUE(timedOut.GetTranscript().empty());

    // The first job goes on once the server answers, and reports to nobody;
    // the next call waits for it and then gets its own result.
    holding.WaitForHeldCommand();
    holding.Release();
    const CTaskResult renamed = engine.RenameDirectorySync(Settings(), L"www", L"site", 60000);
    EXPECT_EQ(renamed.GetStatus(), 0);
    EXPECT_EQ(renamed.GetLastReply().code, 250);
    CString transcript;
    for (const CString& line : renamed.GetTranscript()) transcript += line;
    EXPECT_NE(transcript.Find(L"RNFR www"), -1);
    EXPECT_EQ(transcript.Find(L"MKD"), -1);
    EXPECT_EQ(holding.Commands(), (std::vector<std::string>{"MKD slow", "QUIT"}));
}

TEST_F(Engine, MessagesKeepAWaitingCallGoingPastItsTimeOut)
{
    // A pump whose every look finds messages (a busy timer, say), or none;
    // it lets the server answer once the time-out has passed several times.
    class CPump : public CMessagePump
    {
    public:
        CPump(bool busy, CHoldingServer& server) : m_busy(busy), m_server(server) {}
        bool DispatchPending() override
        {
            if (++calls == 60) m_server.Release();
            return m_busy;
        }
        int calls = 0;

    private:
        bool m_busy;
        CHoldingServer& m_server;
    };
    for (const bool busy : {true, false})
    {
        SCOPED_TRACE(busy ? "busy" : "quiet");
        CHoldingServer holding;
        auto pump = std::make_shared<CPump>(busy, holding);
        CFTPEngine engine(pump);
        const CTaskResult result = engine.CreateDirectorySync(LoopbackSettings(holding.GetPort()), L"x", 100);
        EXPECT_GT(pump->calls, 0);
        if (busy)
        {
            EXPECT_EQ(result.GetStatus(), 0);
            EXPECT_EQ(result.GetLastReply().code, 257);
        }
        else
        {
            EXPECT_EQ(result.GetSocketError(), kErrorTimedOut);
        }
        holding.Release();
    }
}

TEST_F(Engine, AbortWithoutARunningJobChangesNothing)
{
    CFTPEngine engine;
    engine.Abort();
    auto window = std::make_shared<CRecordingNotifyWindow>();
    engine.TestConnection(Settings(), window);
    window->WaitFor(WM_FTP_TESTCONNECTION_DONE);
    EXPECT_EQ(window->Summary(), (std::vector<std::string>{"800", "801 status 0"}));
}

TEST_F(Engine, AbortRightAfterAPostEndsThatJob)
{
    // The wizard's Cancel may come before the worker has taken the upload
    // it just posted; the upload must still end, not run to its end.
    CHoldingServer holding;
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        CFTPEngine engine;
        auto window = std::make_shared<CRecordingNotifyWindow>();
        engine.CreateDirectory(LoopbackSettings(holding.GetPort()), L"x", window);
        engine.Abort();
        const CNotifyRecord done = window->WaitFor(WM_FTP_CREATEDIR_DONE);
        ASSERT_TRUE(done.result);
        EXPECT_EQ(done.result->GetSocketError(), kErrorAborted);
    }
}

TEST_F(Engine, AbortEndsTheRunningJobAndQueuedJobsWaitForTheNextRequest)
{
    CHoldingServer holding;
    CFTPEngine engine;
    auto held = std::make_shared<CRecordingNotifyWindow>();
    auto queued = std::make_shared<CRecordingNotifyWindow>();
    engine.CreateDirectory(LoopbackSettings(holding.GetPort()), L"x", held);
    engine.TestConnection(Settings(), queued);
    ASSERT_TRUE(holding.WaitForHeldCommand());
    engine.Abort();
    const CNotifyRecord done = held->WaitFor(WM_FTP_CREATEDIR_DONE);
    ASSERT_TRUE(done.result);
    EXPECT_EQ(done.result->GetSocketError(), kErrorAborted);
    // No goodbye after an abort.
    EXPECT_EQ(holding.Commands(), (std::vector<std::string>{"MKD x"}));

    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(queued->Records().empty());
    engine.GetDirectoryContent(Settings(), queued);
    queued->WaitFor(WM_FTP_LIST_DONE);
    EXPECT_EQ(queued->Summary(), (std::vector<std::string>{"800", "801 status 0", "802", "803 status 0"}));
}

TEST_F(Engine, DestroyingTheEngineEndsTheRunningJobAndDropsTheQueue)
{
    CHoldingServer holding;
    auto held = std::make_shared<CRecordingNotifyWindow>();
    auto queued = std::make_shared<CRecordingNotifyWindow>();
    {
        CFTPEngine engine;
        engine.CreateDirectory(LoopbackSettings(holding.GetPort()), L"x", held);
        engine.TestConnection(Settings(), queued);
        engine.Upload(Settings(), L"site", {}, queued);
        ASSERT_TRUE(holding.WaitForHeldCommand());
    }
    EXPECT_EQ(held->Summary(), (std::vector<std::string>{"804", "805 status 1"}));
    EXPECT_EQ(held->Records()[1].result->GetSocketError(), kErrorAborted);
    EXPECT_TRUE(queued->Records().empty());
}

// A report handler runs on the engine's worker: there a waiting call is
// refused at once, an abort returns at once and ends the job at its next
// wait, and destroying the engine returns at once and finishes after the
// handler.
TEST_F(Engine, AHandlerThatWaitsOrDestroysItsEngineIsRefusedAtOnce)
{
    class CWindow : public CRecordingNotifyWindow
    {
    public:
        std::unique_ptr<CFTPEngine> engine;
        CFTPConnectionSettings settings;
        CTaskResult refused;
        bool destroyed = false;
        std::shared_future<void> posted;  // the test has posted both jobs

    protected:
        void OnCreateDirStarted() override
        {
            CRecordingNotifyWindow::OnCreateDirStarted();
            posted.wait();
            refused = engine->CreateDirectorySync(settings, L"never", kInfiniteWait);
            engine->Abort();
            engine.reset();
            destroyed = true;
        }
    };
    auto window = std::make_shared<CWindow>();
    auto queued = std::make_shared<CRecordingNotifyWindow>();
    window->settings = Settings(L"www");
    window->engine = std::make_unique<CFTPEngine>();
    std::promise<void> posted;
    window->posted = posted.get_future().share();
    CFTPEngine* engine = window->engine.get();
    engine->CreateDirectory(Settings(L"www"), L"made", window);
    engine->TestConnection(Settings(), queued);
    posted.set_value();
    const CNotifyRecord done = window->WaitFor(WM_FTP_CREATEDIR_DONE);
    CFTPEngine::WaitForRetiredEngines();

    EXPECT_TRUE(window->destroyed);
    EXPECT_EQ(window->refused.GetSocketError(), kErrorPossibleDeadlock);
    ASSERT_TRUE(done.result);
    EXPECT_EQ(done.result->GetSocketError(), kErrorAborted);
    EXPECT_FALSE(fs::exists(m_root.Path() / "www" / "made"));
    EXPECT_FALSE(fs::exists(m_root.Path() / "www" / "never"));
    // The job queued behind it went with the engine.
    EXPECT_TRUE(queued->Records().empty());
}
