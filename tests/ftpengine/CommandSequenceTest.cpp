#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "FtpTestSupport.h"
#include "ftpengine/CommandSequence.h"
#include "ftpengine/DataTransfer.h"
#include "gallery/TraceCapture.h"
#include "ftpengine/OneTimePassword.h"
#include "ftpengine/SocketStream.h"
#include "platform/ErrorNumbers.h"
#include "platform/RegKey.h"
#include "platform/Wait.h"

namespace {

using namespace std::chrono_literals;

// A server that greets (unless `greeting` is empty) and then answers each
// command with the next of `replies`.
CFakeServer::Script Replies(std::string greeting, std::vector<std::string> replies)
{
    return [greeting = std::move(greeting), replies = std::move(replies)](CFakeConnection& c, CFakeServer& s) {
        if (!greeting.empty()) c.Send(greeting);
        for (const std::string& reply : replies)
        {
            if (s.Expect(c).empty()) return;
            c.Send(reply);
        }
        // Records whatever else the client sends until it closes.
        while (!s.Expect(c).empty()) {}
    };
}

std::string MakeFile(const std::filesystem::path& path, size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + (i * 7) % 26);
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    return data;
}

} // namespace

TEST(Login, TranscriptHoldsSixEntriesWithAMaskedPassword)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CFakeServer server(Replies("220 Ready\r\n", {"331 Password required\r\n", "230 Logged in\r\n"}));
    {
        CSession session(server.GetPort());
        CFTPCommandSequenceLogin login(session.stream, session.abort, session.transcript);
        FTPReply out;
        login.Execute(out, "joe", "s3cret");
        EXPECT_EQ(out.code, 230);
        const std::vector<CString> expected = {L"", L"220 Ready\r\n", L"USER joe\r\n", L"331 Password required\r\n",
                                               L"PASS ********\r\n", L"230 Logged in\r\n"};
        EXPECT_EQ(session.transcript, expected);
    }
    server.Wait();
    EXPECT_EQ(server.Commands(), (std::vector<std::string>{"USER joe", "PASS s3cret"}));
}

TEST(Login, AnswersAOneTimePasswordChallenge)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CFakeServer server(Replies("220 Ready\r\n", {"331 Response to otp-md5 499 KE1234 ext required\r\n",
                                                 "230 Logged in\r\n"}));
    const std::string response = ComputeOneTimePassword(499, L"ke1234pass phrase").ToUtf8();
    {
        CSession session(server.GetPort());
        CFTPCommandSequenceLogin login(session.stream, session.abort, session.transcript);
        FTPReply out;
        login.Execute(out, "joe", "pass phrase");
        ASSERT_EQ(session.transcript.size(), 6u);
        for (const CString& entry : session.transcript)
        {
            EXPECT_EQ(entry.Find(CString(response).GetString()), -1);
            EXPECT_EQ(entry.Find(L"pass phrase"), -1);
        }
    }
    server.Wait();
    EXPECT_EQ(server.Commands(), (std::vector<std::string>{"USER joe", "PASS " + response}));
}

TEST(Login, ARefusingGreetingEndsItBeforeUser)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CFakeServer server(Replies("421 Too many users\r\n", {}));
    {
        CSession session(server.GetPort());
        CFTPCommandSequenceLogin login(session.stream, session.abort, session.transcript);
        FTPReply out;
        EXPECT_EQ(RefusalCode([&] { login.Execute(out, "joe", "pw"); }), 421);
    }
    server.Wait();
    EXPECT_TRUE(server.Commands().empty());
}

TEST(Sequences, RepliesOfUnknownClassFailWithError6)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    for (const char* reply : {"Hello\r\n", "600 What\r\n"})
    {
        CFakeServer server(Replies("", {reply}));
        CSession session(server.GetPort());
        CFTPCommandSequenceChangeDir cwd(session.stream, session.abort, session.transcript);
        FTPReply out;
        EXPECT_EQ(ThrownError([&] { cwd.Execute(out, "pub"); }), kErrorUnknownReplyClass) << reply;
    }
    // The greeting does not read on after a preliminary reply.
    CFakeServer server(Replies("120 Ready in five minutes\r\n", {}));
    CSession session(server.GetPort());
    CFTPCommandSequenceLogin login(session.stream, session.abort, session.transcript);
    FTPReply out;
    EXPECT_EQ(ThrownError([&] { login.Execute(out, "joe", "pw"); }), kErrorUnknownReplyClass);
}

TEST(Sequences, AStalledServerTimesOutWith10060)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CFakeServer server(Replies("", {}));
    CSession session(server.GetPort());
    CFTPCommandSequenceChangeDir cwd(session.stream, session.abort, session.transcript);
    FTPReply out;
    EXPECT_EQ(ThrownError([&] { cwd.Execute(out, "pub"); }), kErrorTimedOut);
}

TEST(Sequences, AnAbortEndsTheWaitWith995)
{
    // The abort comes while the command waits for its reply: once the
    // server has the command, which it never answers.
    const CEventHandle commandArrived = CEventHandle::Create();
    CFakeServer server([&](CFakeConnection& c, CFakeServer& s) {
        s.Expect(c);
        commandArrived.Set();
        c.ReadLine();
    });
    CSession session(server.GetPort());
    CFTPCommandSequenceChangeDir cwd(session.stream, session.abort, session.transcript);
    std::thread aborter([&] {
        EXPECT_NE(WaitForAny({commandArrived}, 20000), kWaitTimedOut) << "the command never came";
        session.abort.Set();
    });
    FTPReply out;
    EXPECT_EQ(ThrownError([&] { cwd.Execute(out, "pub"); }), kErrorAborted);
    aborter.join();
}

// Against a server whose replies wait before the client asks, the abort
// event alone (as a transfer that ends early sets it) stops no command: a
// read takes a waiting reply first. The user's cancel stops every command
// before it goes out, the goodbye excepted, which changes nothing on the
// server.
TEST(Sequences, AfterTheUsersCancelOnlyTheGoodbyeGoesOut)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    const struct
    {
        const char* name;
        bool cancel;
        int error;
        std::vector<std::string> commands;
    } cases[] = {
        {"the user's cancel", true, kErrorAborted, {"QUIT"}},
        {"the abort event alone", false, 0, {"CWD pub", "MKD new", "QUIT"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeServer server([](CFakeConnection& connection, CFakeServer& s) {
            connection.Send("250 In\r\n257 Made\r\n221 Bye\r\n");
            while (!s.Expect(connection).empty()) {}
        });
        {
            CSession session(server.GetPort());
            // The replies are there before the abort is.
            ASSERT_TRUE(session.stream.WaitForReplyOr(CEventHandle::Create()));
            if (c.cancel) session.cancel.Set();
            session.abort.Set();
            FTPReply out;
            CFTPCommandSequenceChangeDir cwd(session.stream, session.abort, session.transcript);
            EXPECT_EQ(ThrownError([&] { cwd.Execute(out, "pub"); }), c.error);
            CFTPCommandSequenceCreateDir mkd(session.stream, session.abort, session.transcript);
            EXPECT_EQ(ThrownError([&] { mkd.Execute(out, "new"); }), c.error);
            CFTPCommandSequenceQuit quit(session.stream, session.abort, session.transcript);
            EXPECT_EQ(ThrownError([&] { quit.Execute(out); }), 0);
            // A command that never went out is not in the transcript.
            EXPECT_EQ(session.transcript.size(), 2 * c.commands.size());
        }
        server.Wait();
        EXPECT_EQ(server.Commands(), c.commands);
    }
}

TEST(Sequences, ANameWithALineBreakSendsNothing)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CFakeServer server(Replies("", {}));
    {
        CSession session(server.GetPort());
        FTPReply out;
        CFTPCommandSequenceOpenDir open(session.stream, session.abort, session.transcript);
        EXPECT_EQ(ThrownError([&] { open.Execute(out, "evil\r\nDELE index.html"); }), kErrorInvalidName);
        CFTPCommandSequenceCreateDir create(session.stream, session.abort, session.transcript);
        EXPECT_EQ(ThrownError([&] { create.Execute(out, "a\nb"); }), kErrorInvalidName);
        CFTPCommandSequenceRenameDir rename(session.stream, session.abort, session.transcript);
        EXPECT_EQ(ThrownError([&] { rename.Execute(out, "a", "b\rDELE x"); }), kErrorInvalidName);
        CFTPCommandSequenceChangeDir cwd(session.stream, session.abort, session.transcript);
        EXPECT_EQ(ThrownError([&] { cwd.Execute(out, std::string("x\0y", 3)); }), kErrorInvalidName);
        CFTPCommandSequenceLogin login(session.stream, session.abort, session.transcript);
        EXPECT_EQ(ThrownError([&] { login.Execute(out, "joe\r\nSITE x", "pw"); }), kErrorInvalidName);
    }
    server.Wait();
    EXPECT_TRUE(server.Commands().empty());
}

TEST(Sequences, RenameStopsAtARefusedRnfr)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    {
        CFakeServer server(Replies("", {"350 Ready for RNTO\r\n", "250 Renamed\r\n"}));
        {
            CSession session(server.GetPort());
            CFTPCommandSequenceRenameDir rename(session.stream, session.abort, session.transcript);
            FTPReply out;
            EXPECT_EQ(rename.Execute(out, "old", "new").code, 250);
        }
        server.Wait();
        EXPECT_EQ(server.Commands(), (std::vector<std::string>{"RNFR old", "RNTO new"}));
    }
    {
        CFakeServer server(Replies("", {"550 No such folder\r\n"}));
        {
            CSession session(server.GetPort());
            CFTPCommandSequenceRenameDir rename(session.stream, session.abort, session.transcript);
            FTPReply out;
            EXPECT_EQ(RefusalCode([&] { rename.Execute(out, "old", "new"); }), 550);
        }
        server.Wait();
        EXPECT_EQ(server.Commands(), (std::vector<std::string>{"RNFR old"}));
    }
}

TEST(Sequences, FolderWalks)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    enum Walk { Open, Create };
    const struct
    {
        Walk walk;
        std::string path;
        std::vector<std::string> replies;
        std::vector<std::string> commands;
        int result;  // the reply code, or the refusal thrown
    } cases[] = {
        {Open, "a/b", {"257 a\r\n", "250 a\r\n", "257 b\r\n", "250 b\r\n"}, {"MKD a", "CWD a", "MKD b", "CWD b"}, 250},
        // A leading "/" starts at the server's root; empty parts are skipped.
        {Open, "/a//b/", {"250 root\r\n", "550 exists\r\n", "250 a\r\n", "257 b\r\n", "250 b\r\n"},
         {"CWD /", "MKD a", "CWD a", "MKD b", "CWD b"}, 250},
        {Open, "/a", {"550 no root\r\n"}, {"CWD /"}, -550},
        {Open, "../../x", {"250 up\r\n", "250 up\r\n", "257 x\r\n", "250 x\r\n"}, {"CWD ..", "CWD ..", "MKD x", "CWD x"}, 250},
        {Open, "a", {"550 exists\r\n", "550 not a folder\r\n"}, {"MKD a", "CWD a"}, -550},
        {Open, "", {}, {}, 200},
        {Create, "new", {"257 created\r\n"}, {"MKD new"}, 257},
        {Create, "new", {"550 exists\r\n", "250 entered\r\n"}, {"MKD new", "CWD new"}, 250},
        {Create, "new", {"550 denied\r\n", "550 no such folder\r\n"}, {"MKD new", "CWD new"}, -550},
        {Create, "a/b", {"257 a\r\n", "250 a\r\n", "257 b\r\n"}, {"MKD a", "CWD a", "MKD b"}, 257},
        {Create, "/x", {"250 root\r\n", "257 x\r\n"}, {"CWD /", "MKD x"}, 257},
        {Create, "/", {"250 root\r\n"}, {"CWD /"}, 250},
    };
    for (const auto& c : cases)
    {
        CFakeServer server(Replies("", c.replies));
        {
            CSession session(server.GetPort());
            FTPReply out;
            int result = 0;
            try
            {
                if (c.walk == Open)
                {
                    CFTPCommandSequenceOpenDir walk(session.stream, session.abort, session.transcript);
                    result = walk.Execute(out, c.path).code;
                }
                else
                {
                    CFTPCommandSequenceCreateDir walk(session.stream, session.abort, session.transcript);
                    result = walk.Execute(out, c.path).code;
                }
            }
            catch (const FTPReply& refusal)
            {
                result = -refusal.code;
            }
            EXPECT_EQ(result, c.result) << c.path;
        }
        server.Wait();
        EXPECT_EQ(server.Commands(), c.commands) << c.path;
    }
}

TEST(Pasv, RepliesTable)
{
    const struct
    {
        const wchar_t* text;
        const char* address;  // empty: 11004
    } cases[] = {
        {L"227 Entering Passive Mode (192,168,1,2,19,137)\r\n", "192.168.1.2:5001"},
        {L"227 Entering Passive Mode (192,168,1,2,19,137).\r\n", "192.168.1.2:5001"},
        {L"227 (10,0,0,1,0,21)", "10.0.0.1:21"},
        {L"227 =(1,2,3,4,255,255)", "1.2.3.4:65535"},
        {L"227 Entering Passive Mode (192, 168, 1, 2, 19, 137)\r\n", "192.168.1.2:5001"},
        {L"227 Entering Passive Mode 192,168,1,2,19,137\r\n", ""},
        {L"227 Entering Passive Mode (192,168,1,2,19)\r\n", ""},
        {L"227 Entering Passive Mode (192 ,168,1,2,19,137)\r\n", ""},
        {L"227 Entering Passive Mode (192,168,1,256,19,137)\r\n", ""},
        {L"227 Entering Passive Mode (192,168,1,2,19,-1)\r\n", ""},
        {L"227 Entering Passive Mode (192,168,1,2,4019,137)\r\n", ""},
        {L"227 Entering Passive Mode ()\r\n", ""},
        {L"", ""},
    };
    for (const auto& c : cases)
    {
        try
        {
            const CSocketAddress address = ParsePasvResponse(c.text);
            EXPECT_EQ(address.ToString(), CString(c.address)) << CString(c.text);
        }
        catch (int error)
        {
            EXPECT_EQ(error, kErrorNoAddress);
            EXPECT_STREQ("", c.address) << CString(c.text);
        }
    }
}

namespace {

// Sends "150 Still working" four times in each receive time-out, until the
// client goes or `giveUp` is set; then the final reply.
void KeepSayingStillWorking(CFakeConnection& control, const std::atomic<bool>& giveUp)
{
    const int pause = static_cast<int>(GetFTPTimeouts().receiveMs / 4);
    try
    {
        while (!giveUp)
        {
            control.Send("150 Still working\r\n");
            if (control.WaitForInput(pause)) return;
        }
        control.Send("226 Done at last\r\n");
    }
    catch (const std::runtime_error&)
    {
        // The client has gone.
    }
}

struct CBoundedRun
{
    int error = 0;
    std::chrono::milliseconds took{0};
    bool ended = false;  // within the time given
};

// Runs `action` (it returns the error number it ended with) on a thread of
// its own; when it has not ended after `limit`, `giveUp` makes the server
// end it, so that a client that would wait for ever still ends.
CBoundedRun RunWithin(const std::function<int()>& action, std::chrono::milliseconds limit,
                      const std::function<void()>& giveUp)
{
    CBoundedRun run;
    const auto start = std::chrono::steady_clock::now();
    std::promise<int> error;
    std::future<int> result = error.get_future();
    std::thread client([&] { error.set_value(action()); });
    run.ended = result.wait_for(limit) == std::future_status::ready;
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (!run.ended) giveUp();
    run.error = result.get();
    client.join();
    return run;
}

// A server that answers PASV with `data` (named as `host`), takes the LIST
// and its data connection, and hands both connections to `transfer`.
CFakeServer::Script ListingServer(CFakeListener& data,
                                  std::function<void(CFakeConnection& control, CFakeConnection& data)> transfer,
                                  std::string host = "127,0,0,1")
{
    return [&data, transfer = std::move(transfer), host = std::move(host)](CFakeConnection& c, CFakeServer& s) {
        s.Expect(c);
        c.Send(data.PasvReply(host));
        s.Expect(c);
        CFakeConnection d = data.Accept();
        transfer(c, d);
        c.ReadLine();
    };
}

struct CListingRun
{
    FTPReply reply;
    CString text = L"untouched";
    int error = 0;    // the error number thrown
    int refusal = 0;  // the code of the refusal thrown
    bool aborted = false;
};

CListingRun RunListing(uint16_t port)
{
    CListingRun run;
    CSession session(port);
    CFTPCommandSequenceList list(session.stream, session.abort, session.transcript);
    run.error = ThrownError([&] { run.refusal = RefusalCode([&] { list.Execute(run.reply, run.text); }); });
    run.aborted = session.abort.IsSet();
    return run;
}

} // namespace

TEST(List, ReadsTheWholeListingInPieces)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    std::string listing;
    for (int i = 0; listing.size() < 3000; ++i)
        listing += "-rw-r--r-- 1 u g 12 Jan 5 2007 file" + std::to_string(i) + ".jpg\r\n";
    listing.resize(3000);
    CFakeListener data;
    // The reply names another host: the data connection still goes to the
    // server's own address.
    CFakeServer server(ListingServer(
        data,
        [&](CFakeConnection& c, CFakeConnection& d) {
            c.Send("150 Here it comes\r\n");
            for (size_t at = 0, step = 1; at < listing.size(); at += step, step = step * 3 % 701 + 1)
            {
                d.Send(listing.substr(at, step));
                if (at % 5 == 0) std::this_thread::sleep_for(2ms);
            }
            d.Close();
            c.Send("226 Done\r\n");
        },
        "10,255,255,1"));
    const CListingRun run = RunListing(server.GetPort());
    EXPECT_EQ(run.reply.code, 226);
    EXPECT_EQ(run.text, CString::FromUtf8(listing));
    EXPECT_FALSE(run.aborted);
}

TEST(List, AListingOfMoreEntriesThanTheLimitFailsWith10055)
{
    // Reading two megabytes may take a while on a busy machine; the limit,
    // not the time-outs, is what is tested.
    CTimeoutOverride timeouts(CFTPTimeouts{20000, 20000, 20000, 20000});
    const struct
    {
        unsigned entries;
        int error;
    } cases[] = {{CFTPCommandList::kMaxListingEntries, 0}, {CFTPCommandList::kMaxListingEntries + 1, kErrorNoBuffers}};
    for (const auto& c : cases)
    {
        std::string listing;
        for (unsigned i = 0; i < c.entries; ++i)
            listing += "drwxr-xr-x 2 u g 4096 Jan 5 2007 folder" + std::to_string(i) + "\r\n";
        CFakeListener data;
        CFakeServer server(ListingServer(data, [&](CFakeConnection& control, CFakeConnection& d) {
            control.Send("150 Here it comes\r\n");
            try
            {
                d.Send(listing);
                d.Close();
                control.Send("226 Done\r\n");
            }
            catch (const std::exception&)
            {
                // The client stopped reading.
            }
        }));
        const CListingRun run = RunListing(server.GetPort());
        EXPECT_EQ(run.error, c.error) << c.entries;
        if (c.error == 0)
        {
            EXPECT_EQ(run.text.GetLength(), static_cast<int>(listing.size()));
        }
    }
}

TEST(List, ARefusalEndsTheDataThread)
{
    // Long time-outs: the data thread waits on none of them, and a run that
    // ends in less than half of one was ended by the refusal, however busy
    // the machine.
    CTimeoutOverride timeouts(CFTPTimeouts{60000, 60000, 60000, 60000});
    CFakeListener data;
    CFakeServer server(ListingServer(data, [](CFakeConnection& c, CFakeConnection&) { c.Send("550 No such folder\r\n"); }));
    const auto start = std::chrono::steady_clock::now();
    const CListingRun run = RunListing(server.GetPort());
    EXPECT_EQ(run.refusal, 550);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_TRUE(run.aborted);
    EXPECT_EQ(run.text, CString(L"untouched"));
}

TEST(List, AResetDataConnectionFailsTheListing)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CFakeListener data;
    CFakeServer server(ListingServer(data, [](CFakeConnection& c, CFakeConnection& d) {
        c.Send("150 Here it comes\r\n");
        d.Send("drwxr-xr-x 2 u g 4096 Jan 5 12:30 half");
        std::this_thread::sleep_for(50ms);
        d.Reset();
        std::this_thread::sleep_for(50ms);
        c.Send("226 Done\r\n");
    }));
    EXPECT_EQ(RunListing(server.GetPort()).error, 10054);
}

TEST(List, ADataThreadThatOutlivesTheReplyIsCancelled)
{
    CFTPTimeouts shortStop = ShortTimeouts();
    shortStop.stopMs = 300;
    CTimeoutOverride timeouts(shortStop);
    CFakeListener data;
    CFakeServer server(ListingServer(data, [](CFakeConnection& c, CFakeConnection&) {
        c.Send("150 Here it comes\r\n226 Done, but the data stays open\r\n");
    }));
    EXPECT_EQ(RunListing(server.GetPort()).error, kErrorUnknownReplyClass);
}

namespace {

// A fake server for one upload: PASV, STOR, then the data; keeps what arrived.
struct CUploadServer
{
    // SendBackFlood and SendBackTrickle take the whole file and then send on
    // the data connection, which an upload's never carries, without ever
    // closing it: as fast as they can, or a byte every third of the receive
    // time-out.
    //
    // ResetThenConfirm resets the data connection once the file has begun
    // to arrive, sets `dataEnded`, and confirms the file.
    //
    // The ReadPart modes read `part` bytes of a file of `fileSize` and
    // confirm it whole. ReadPartThenConfirm lets the rest arrive unread (the
    // client has sent it all), then closes: the unread bytes make that a
    // reset; then it sets `dataEnded`. ReadPartThenCloseEarly closes before
    // more came (an orderly end; the client is held meanwhile) and sets
    // `dataEnded`; the rest the client sends then is answered by a reset. ReadPartThenEndItsSide ends
    // its sending side and keeps the connection, reading nothing more, until
    // the client has gone: with a small receive buffer the rest stays with
    // the client unacknowledged, and no reset ever comes.
    //
    // ReadSlowlyAndSayStillWorking reads like ReadSlowly and sends a
    // preliminary reply with each piece; SayStillWorkingForEver takes the
    // whole file and then sends preliminary replies instead of the final
    // one, until the client goes or GiveUp.
    enum class Mode
    {
        Normal,
        ResetThenConfirm,
        ReadPartThenConfirm,
        ReadPartThenCloseEarly,
        ReadPartThenEndItsSide,
        ReadSlowly,
        ReadSlowlyAndSayStillWorking,
        SayStillWorkingForEver,
        SendBackFlood,
        SendBackTrickle
    };

    static constexpr int kSmallReceiveBuffer = 16 * 1024;

    explicit CUploadServer(Mode mode, size_t fileSize = 0, size_t part = 0)
        // A slow reader keeps what it has not read with the client, so that
        // the client sees it take more all along.
        : data(mode == Mode::ReadPartThenEndItsSide || mode == Mode::ReadSlowly ||
                       mode == Mode::ReadSlowlyAndSayStillWorking
                   ? kSmallReceiveBuffer
                   : 0),
          server([this, mode, fileSize, part](CFakeConnection& c, CFakeServer& s) {
              s.Expect(c);
              c.Send(data.PasvReply());
              if (s.Expect(c).rfind("STOR ", 0) != 0) return;
              CFakeConnection d = data.Accept();
              c.Send("150 Ok to send data\r\n");
              if (mode == Mode::ResetThenConfirm)
              {
                  d.WaitForUnread(1);
                  d.Reset();
                  dataEnded.Set();
              }
              else if (mode == Mode::ReadPartThenConfirm)
              {
                  received = d.Read(part);
                  d.WaitForUnread(fileSize - received.size());
                  d.Close();
                  dataEnded.Set();
              }
              else if (mode == Mode::ReadPartThenCloseEarly)
              {
                  received = d.Read(part);
                  d.Close();
                  dataEnded.Set();
              }
              else if (mode == Mode::ReadPartThenEndItsSide)
              {
                  received = d.Read(part);
                  d.ShutdownSend();
                  c.Send("226 Transfer complete\r\n");
                  // Until the client has gone, with the data connection open.
                  c.ReadLine();
                  return;
              }
              else if (mode == Mode::SayStillWorkingForEver)
              {
                  received = d.ReadToEnd();
                  d.Close();
                  KeepSayingStillWorking(c, giveUp);
                  c.ReadLine();
                  return;
              }
              else if (mode == Mode::SendBackFlood || mode == Mode::SendBackTrickle)
              {
                  received = d.ReadToEnd();
                  const bool flood = mode == Mode::SendBackFlood;
                  const auto pause = std::chrono::milliseconds(GetFTPTimeouts().receiveMs / 3);
                  try
                  {
                      // The first bytes stay just under what the client
                      // reads of them (with a read's worth to spare): a
                      // Cancel set now must win over the bytes that follow.
                      d.Send(flood ? std::string(CFTPCommandSTOR::kMostBytesBack - 1024, 'x') : std::string("x"));
                      {
                          std::lock_guard lock(cancelLock);
                          cancel.Set();
                      }
                      while (!giveUp)
                      {
                          if (!flood) std::this_thread::sleep_for(pause);
                          d.Send(flood ? std::string(256 * 1024, 'x') : std::string("x"));
                      }
                  }
                  catch (const std::runtime_error&)
                  {
                      // The client reset the data connection.
                  }
              }
              else if (mode == Mode::ReadSlowly || mode == Mode::ReadSlowlyAndSayStillWorking)
              {
                  for (std::string piece = d.Read(16 * 1024); !piece.empty(); piece = d.Read(16 * 1024))
                  {
                      received += piece;
                      if (mode == Mode::ReadSlowlyAndSayStillWorking) c.Send("150 Still receiving\r\n");
                      std::this_thread::sleep_for(100ms);
                  }
              }
              else
              {
                  received = d.ReadToEnd();
              }
              // As real servers do, the end of the data is answered by the
              // end of the connection.
              d.Close();
              // A server that takes whatever came for the whole file.
              c.Send("226 Transfer complete\r\n");
              c.ReadLine();
          })
    {
    }
    // Ends a SendBack mode's sending: the server closes the data connection
    // and confirms, so a client that waits for the end of the connection
    // ends too.
    void GiveUp() { giveUp = true; }
    // Set by a SendBack mode after its first bytes back; null: none.
    void CancelAfterTheFirstBytesBack(const CEventHandle& event)
    {
        std::lock_guard lock(cancelLock);
        cancel = event;
    }

    CFakeListener data;
    std::string received;
    CEventHandle dataEnded = CEventHandle::Create();
    std::atomic<bool> giveUp{false};
    std::mutex cancelLock;
    CEventHandle cancel;
    CFakeServer server;
};

} // namespace

TEST(Stor, SendsTheFileInBlocksAndReportsEachOne)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CTestFolder folder;
    const struct
    {
        size_t size;
        std::vector<unsigned> progress;
    } cases[] = {{20000, {8192, 8192, 3616}}, {0, {}}, {8192, {8192}}};
    for (const auto& c : cases)
    {
        const std::string content = MakeFile(folder.Path() / "file.bin", c.size);
        auto window = std::make_shared<CRecordingNotifyWindow>();
        CUploadServer upload(CUploadServer::Mode::Normal);
        {
            CSession session(upload.server.GetPort());
            CFTPCommandSequenceStor stor(session.stream, session.abort, session.transcript);
            FTPReply out;
            EXPECT_EQ(stor.Execute(out, CString((folder.Path() / "file.bin").string()), "file.bin", window).code, 226);
        }
        upload.server.Wait();
        EXPECT_EQ(upload.server.Commands(), (std::vector<std::string>{"PASV", "STOR file.bin"}));
        EXPECT_EQ(upload.received, content) << c.size;
        EXPECT_EQ(window->Progress(), c.progress) << c.size;
    }
}

TEST(Stor, AWindowThatIsGoneGetsNoMessages)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CTestFolder folder;
    const std::string content = MakeFile(folder.Path() / "f", 20000);
    auto window = std::make_shared<CRecordingNotifyWindow>();
    window->Close();
    CUploadServer upload(CUploadServer::Mode::Normal);
    {
        CSession session(upload.server.GetPort());
        CFTPCommandSequenceStor stor(session.stream, session.abort, session.transcript);
        FTPReply out;
        EXPECT_EQ(stor.Execute(out, CString((folder.Path() / "f").string()), "f", window).code, 226);
    }
    upload.server.Wait();
    EXPECT_EQ(upload.received, content);
    EXPECT_TRUE(window->Progress().empty());
}

TEST(Stor, AFileThatCannotBeReadFailsBeforeStor)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CTestFolder folder;
    const struct
    {
        std::filesystem::path path;
        int error;
    } cases[] = {{folder.Path() / "missing", kErrorFileNotFound}, {folder.Path(), kErrorAccessDenied}};
    for (const auto& c : cases)
    {
        CUploadServer upload(CUploadServer::Mode::Normal);
        {
            CSession session(upload.server.GetPort());
            CFTPCommandSequenceStor stor(session.stream, session.abort, session.transcript);
            FTPReply out;
            EXPECT_EQ(ThrownError([&] { stor.Execute(out, CString(c.path.string()), "x", nullptr); }), c.error);
            // The transcript holds only what went to the server.
            ASSERT_EQ(session.transcript.size(), 2u);
            EXPECT_EQ(session.transcript[0], CString(L"PASV\r\n"));
        }
        upload.server.Wait();
        EXPECT_EQ(upload.server.Commands(), (std::vector<std::string>{"PASV"}));
    }
}

namespace {

// At the first progress message, that is after the first block (or at the
// one that brings the bytes sent to `heldAt`: after the block that holds
// them), sets `first` (unless null), then holds the upload until `release`
// is set.
class CHoldingWindow : public CRecordingNotifyWindow
{
public:
    explicit CHoldingWindow(const CEventHandle& release, const CEventHandle& first = CEventHandle(),
                            size_t heldAt = 0)
        : m_release(release), m_first(first), m_heldAt(heldAt)
    {
    }
    void OnFileProgress(CString path, unsigned bytes) override
    {
        CRecordingNotifyWindow::OnFileProgress(path, bytes);
        m_sent += bytes;
        if (m_held || m_sent < m_heldAt) return;
        m_held = true;
        if (!m_first.IsNull()) m_first.Set();
        if (WaitForAny({m_release}, 20000) == kWaitTimedOut) ADD_FAILURE() << "the upload was never released";
    }

private:
    CEventHandle m_release;
    CEventHandle m_first;
    const size_t m_heldAt;
    size_t m_sent = 0;    // the upload's data thread only
    bool m_held = false;  // the upload's data thread only
};

} // namespace

TEST(Stor, ADataConnectionLostMidwayIsAFailureThoughTheServerConfirms)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CTestFolder folder;
    MakeFile(folder.Path() / "big", 16 * 1024 * 1024);
    CUploadServer upload(CUploadServer::Mode::ResetThenConfirm);
    CSession session(upload.server.GetPort());
    // The client is held after its first block until the reset has come:
    // the next block meets it, never the send time-out of a connection
    // that a server, slow to come to its reset, leaves full.
    auto window = std::make_shared<CHoldingWindow>(upload.dataEnded);
    CFTPCommandSequenceStor stor(session.stream, session.abort, session.transcript);
    FTPReply out;
    EXPECT_EQ(ThrownError([&] { stor.Execute(out, CString((folder.Path() / "big").string()), "big", window); }), 10054);
}

TEST(Stor, AServerThatReadsPartOfTheFileAndConfirmsFailsIt)
{
    // The server reads the first of two blocks, ends the data connection and
    // confirms the file. Whether the reset for the rest comes before the
    // client reads the end, after it, or never, the file is not done. The
    // whole file fits into the connection's buffers, so every send succeeds;
    // only the end of the data connection can show it.
    CTimeoutOverride timeouts(ShortTimeouts());
    CTestFolder folder;
    constexpr size_t kSize = 2 * CFTPCommandSTOR::kBlockBytes;
    constexpr size_t kPart = CFTPCommandSTOR::kBlockBytes;
    MakeFile(folder.Path() / "f", kSize);
    // Where the client waits until the server has ended the data
    // connection (0: it does not wait). The server that closes early holds
    // it after the first block, so that nothing of the last block is there
    // when it closes. The one that resets holds it after the last block,
    // before it waits for the server's end: the reset has come before the
    // client's time-out for that end begins, however slowly the server
    // comes to it.
    const struct
    {
        const char* server;
        CUploadServer::Mode mode;
        size_t heldAt;
    } cases[] = {
        {"closes with the rest unread (a reset)", CUploadServer::Mode::ReadPartThenConfirm, kSize},
        {"closes before the last block (an orderly end, then a reset)", CUploadServer::Mode::ReadPartThenCloseEarly,
         CFTPCommandSTOR::kProgressBytes},
        {"ends its side with the rest unacknowledged (no reset)", CUploadServer::Mode::ReadPartThenEndItsSide, 0},
    };
    for (const auto& c : cases)
    {
        CUploadServer upload(c.mode, kSize, kPart);
        {
            CSession session(upload.server.GetPort());
            auto window = c.heldAt != 0 ? std::make_shared<CHoldingWindow>(upload.dataEnded, CEventHandle(), c.heldAt)
                                        : std::make_shared<CHoldingWindow>(CEventHandle::Create(true));
            CFTPCommandSequenceStor stor(session.stream, session.abort, session.transcript);
            FTPReply out;
            EXPECT_EQ(ThrownError([&] { stor.Execute(out, CString((folder.Path() / "f").string()), "f", window); }),
                      kErrorConnectionReset)
                << c.server;
        }
        upload.server.Wait();
        EXPECT_EQ(upload.received.size(), kPart) << c.server;
    }
}

TEST(Stor, AServerThatReadsTheWholeFileMayCloseBeforeTheClientsEnd)
{
    // The server has every byte and closes before the client has ended its
    // side (the client is held after its only block meanwhile): the file is
    // done, whatever the client's own end still waits for.
    CTimeoutOverride timeouts(ShortTimeouts());
    CTestFolder folder;
    constexpr size_t kSize = 20000;
    const std::string content = MakeFile(folder.Path() / "f", kSize);
    CUploadServer upload(CUploadServer::Mode::ReadPartThenCloseEarly, kSize, kSize);
    {
        CSession session(upload.server.GetPort());
        auto window = std::make_shared<CHoldingWindow>(upload.dataEnded);
        CFTPCommandSequenceStor stor(session.stream, session.abort, session.transcript);
        FTPReply out;
        EXPECT_EQ(ThrownError([&] { stor.Execute(out, CString((folder.Path() / "f").string()), "f", window); }), 0);
        EXPECT_EQ(out.code, 226);
    }
    upload.server.Wait();
    EXPECT_TRUE(upload.received == content);
}

namespace {

// Uploads `path` to `upload` within `limit` (RunWithin).
CBoundedRun RunStorWithin(CUploadServer& upload, const std::filesystem::path& path, bool cancel,
                          std::chrono::milliseconds limit)
{
    CSession session(upload.server.GetPort());
    if (cancel) upload.CancelAfterTheFirstBytesBack(session.abort);
    CFTPCommandSequenceStor stor(session.stream, session.abort, session.transcript);
    return RunWithin(
        [&] {
            FTPReply out;
            return ThrownError([&] { stor.Execute(out, CString(path.string()), "f", nullptr); });
        },
        limit, [&] { upload.GiveUp(); });
}

} // namespace

TEST(Stor, AServerThatSendsOnTheDataConnectionAndNeverClosesItFailsTheUpload)
{
    // Only the server taking the file moves an upload's time on: bytes it
    // sends back neither keep the upload waiting nor are read for ever, and
    // they do not hide a Cancel.
    CFTPTimeouts shortReceive = ShortTimeouts();
    shortReceive.receiveMs = 900;
    CTimeoutOverride timeouts(shortReceive);
    const std::chrono::milliseconds receive(shortReceive.receiveMs);
    CTestFolder folder;
    constexpr size_t kSize = 20000;
    MakeFile(folder.Path() / "f", kSize);
    const struct
    {
        const char* server;
        CUploadServer::Mode mode;
        bool cancel;
        int error;
        std::chrono::milliseconds within;
    } cases[] = {
        {"floods", CUploadServer::Mode::SendBackFlood, false, kErrorNoBuffers, receive},
        {"trickles", CUploadServer::Mode::SendBackTrickle, false, kErrorTimedOut, 3 * receive},
        {"floods, Cancel", CUploadServer::Mode::SendBackFlood, true, kErrorAborted, receive},
        {"trickles, Cancel", CUploadServer::Mode::SendBackTrickle, true, kErrorAborted, receive},
    };
    for (const auto& c : cases)
    {
        CUploadServer upload(c.mode);
        const CBoundedRun run = RunStorWithin(upload, folder.Path() / "f", c.cancel, 5 * receive);
        EXPECT_TRUE(run.ended) << c.server << ": the upload waits for ever";
        EXPECT_EQ(run.error, c.error) << c.server;
        EXPECT_LT(run.took, c.within) << c.server;
        upload.server.Wait();
        EXPECT_EQ(upload.received.size(), kSize) << c.server;
    }
}

TEST(Stor, AnUploadMayLastLongerThanTheReceiveTimeOut)
{
    // The final reply comes when the data has gone; waiting for it only
    // from then on, an upload over a slow line is not cut off.
    CFTPTimeouts shortReceive = ShortTimeouts();
    shortReceive.receiveMs = 1000;
    CTimeoutOverride timeouts(shortReceive);
    CTestFolder folder;
    const std::string content = MakeFile(folder.Path() / "f", 16 * 16 * 1024);
    auto window = std::make_shared<CRecordingNotifyWindow>();
    CUploadServer upload(CUploadServer::Mode::ReadSlowly);
    {
        CSession session(upload.server.GetPort());
        CFTPCommandSequenceStor stor(session.stream, session.abort, session.transcript);
        FTPReply out;
        EXPECT_EQ(ThrownError([&] { stor.Execute(out, CString((folder.Path() / "f").string()), "f", window); }), 0);
        EXPECT_EQ(out.code, 226);
    }
    upload.server.Wait();
    EXPECT_EQ(upload.received, content);
}

TEST(PreliminaryReplies, AServerThatKeepsSayingStillWorkingTimesOutWith10060)
{
    // All the replies of a command, preliminary ones included, come within a
    // few receive time-outs; only the data of an upload, which bounds its
    // own waits, may take longer.
    CFTPTimeouts shortReceive = ShortTimeouts();
    shortReceive.receiveMs = 600;
    CTimeoutOverride timeouts(shortReceive);
    const std::chrono::milliseconds limit = 15 * std::chrono::milliseconds(shortReceive.receiveMs);
    CTestFolder folder;
    // Read slowly, it takes longer than the replies may.
    const std::string content = MakeFile(folder.Path() / "f", 32 * 16 * 1024);
    enum Kind { List, Stor };
    const struct
    {
        const char* server;
        Kind kind;
        CUploadServer::Mode mode;
        int error;
    } cases[] = {
        {"a listing", List, CUploadServer::Mode::Normal, kErrorTimedOut},
        {"an upload, once the data has gone", Stor, CUploadServer::Mode::SayStillWorkingForEver, kErrorTimedOut},
        // Longer than the replies may take, but the data moves all along.
        {"an upload, while the data flows", Stor, CUploadServer::Mode::ReadSlowlyAndSayStillWorking, 0},
    };
    for (const auto& c : cases)
    {
        CBoundedRun run;
        if (c.kind == List)
        {
            std::atomic<bool> giveUp{false};
            CFakeListener data;
            CFakeServer server(ListingServer(data, [&](CFakeConnection& control, CFakeConnection& d) {
                control.Send("150 Here it comes\r\n");
                d.Send("drwxr-xr-x 2 u g 4096 Jan 5 12:30 pub\r\n");
                d.Close();
                KeepSayingStillWorking(control, giveUp);
            }));
            CSession session(server.GetPort());
            CFTPCommandSequenceList list(session.stream, session.abort, session.transcript);
            run = RunWithin(
                [&] {
                    FTPReply out;
                    CString text;
                    return ThrownError([&] { list.Execute(out, text); });
                },
                limit, [&] { giveUp = true; });
        }
        else
        {
            CUploadServer upload(c.mode);
            run = RunStorWithin(upload, folder.Path() / "f", false, limit);
            upload.server.Wait();
            EXPECT_EQ(upload.received.size(), content.size()) << c.server;
            EXPECT_TRUE(upload.received == content) << c.server;
        }
        EXPECT_TRUE(run.ended) << c.server << ": the command waits for ever";
        EXPECT_EQ(run.error, c.error) << c.server;
    }
}

TEST(Stor, AnAbortStopsTheUploadBeforeItsNextBlock)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CTestFolder folder;
    MakeFile(folder.Path() / "big", 4 * 1024 * 1024);
    CUploadServer upload(CUploadServer::Mode::Normal);
    {
        CSession session(upload.server.GetPort());
        // The abort comes at the first progress message.
        auto window = std::make_shared<CHoldingWindow>(CEventHandle::Create(true), session.abort);
        CFTPCommandSequenceStor stor(session.stream, session.abort, session.transcript);
        FTPReply out;
        EXPECT_EQ(ThrownError([&] { stor.Execute(out, CString((folder.Path() / "big").string()), "big", window); }),
                  kErrorAborted);
        EXPECT_EQ(window->Progress(), (std::vector<unsigned>{8192}));
    }
    upload.server.Wait();
    // The reset may overtake bytes the server had not read yet.
    EXPECT_LE(upload.received.size(), size_t{CFTPCommandSTOR::kBlockBytes});
}

TEST(Login, TheTraceNeverHoldsThePasswordOrTheResponse)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CTestFolder folder;
    const CTraceCapture capture(folder.Path().string());
    const std::string response = ComputeOneTimePassword(7, L"seedsecret phrase").ToUtf8();
    for (const std::string& userReply : {std::string("331 Password required\r\n"),
                                        std::string("331 Response to otp-md5 7 seed required\r\n")})
    {
        CFakeServer server(Replies("220 Ready\r\n", {userReply, "230 Logged in\r\n"}));
        CSession session(server.GetPort());
        CFTPCommandSequenceLogin login(session.stream, session.abort, session.transcript);
        FTPReply out;
        login.Execute(out, "joe", "secret phrase");
    }
    const CString trace = capture.Text();
    EXPECT_NE(trace.Find(L"USER joe"), -1) << "the trace was not written";
    EXPECT_NE(trace.Find(L"PASS ********"), -1);
    EXPECT_EQ(trace.Find(L"secret phrase"), -1);
    EXPECT_EQ(trace.Find(CString(response).GetString()), -1);
}
