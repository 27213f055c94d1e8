#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FtpTestSupport.h"
#include "ftpengine/FTPCommand.h"
#include "ftpengine/SocketStream.h"
#include "ftpengine/TaskResult.h"
#include "platform/ErrorNumbers.h"

namespace {

using namespace std::chrono_literals;

FTPReply ExecuteOnce(CFTPCommand& command, CSession& connection)
{
    FTPReply reply(-1, L"unset");
    return command.Execute(reply, connection.stream, connection.abort, 2000, 2000);
}

// Sends each piece as a burst of its own.
void SendPieces(CFakeConnection& c, const std::vector<std::string>& pieces, std::chrono::milliseconds gap = 200ms)
{
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        if (i > 0) std::this_thread::sleep_for(gap);
        c.Send(pieces[i]);
    }
}

} // namespace

TEST(Reply, ParseReplyCodeReadsAtMostThreeCharacters)
{
    const struct
    {
        const char* text;
        int code;
    } cases[] = {
        {"220 Ready", 220}, {"230-Welcome", 230}, {"1234", 123}, {"22", 22},   {"", 0},  {"abc", 0},
        {" 22", 22},        {"-12", -12},         {"2x0", 2},    {"+20", 20}, {"\r\n", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseReplyCode(c.text), c.code) << c.text;
}

// Each case: the server answers the command with these bursts; the reply and
// the next command's reply (which must not see leftovers of this one).
TEST(Reply, TheLastLineOfTheLastChunkDecides)
{
    const struct
    {
        std::vector<std::string> pieces;
        int code;
        const char* text;
    } cases[] = {
        {{"220 Ready\r\n"}, 220, "220 Ready\r\n"},
        {{"230-Welcome\r\n230-Rules\r\n230 Logged in\r\n"}, 230, "230 Logged in\r\n"},
        {{"150 Opening\r\n", "226 Done\r\n"}, 226, "226 Done\r\n"},
        {{"150 Opening\r\n226 Done\r\n"}, 226, "226 Done\r\n"},
        {{"331 Password required"}, 331, "331 Password required"},
        {{"Hello there\r\n"}, 0, "Hello there\r\n"},
        // A multi-line reply split across bursts is read to its closing line,
        // continuation lines without a code included.
        {{"550-Cannot store:\r\n", " quota exceeded\r\n", "550 End\r\n"}, 550, "550 End\r\n"},
        {{"230-Welcome\r\n", "230-Rules\r\n230 Logged in\r\n"}, 230, "230 Logged in\r\n"},
        {{"211-Features:\r\n MDTM\r\n", "211 End\r\n"}, 211, "211 End\r\n"},
    };
    for (const auto& c : cases)
    {
        CFakeServer server([&](CFakeConnection& conn, CFakeServer& s) {
            s.Expect(conn);
            SendPieces(conn, c.pieces);
            s.Expect(conn);
            conn.Send("200 After\r\n");
            conn.ReadLine();
        });
        CSession connection(server.GetPort());
        CFTPCommand first("NOOP");
        const FTPReply reply = ExecuteOnce(first, connection);
        EXPECT_EQ(reply.code, c.code) << c.pieces[0];
        EXPECT_EQ(reply.text, CString(c.text)) << c.pieces[0];
        CFTPCommand second("NOOP");
        EXPECT_EQ(ExecuteOnce(second, connection).text, CString(L"200 After\r\n")) << c.pieces[0];
    }
}

TEST(Reply, AClosedConnectionGivesAnEmptyReply)
{
    CFakeServer server([](CFakeConnection& c, CFakeServer& s) {
        s.Expect(c);
        c.Close();
    });
    CSession connection(server.GetPort());
    CFTPCommand command("NOOP");
    const FTPReply reply = ExecuteOnce(command, connection);
    EXPECT_EQ(reply.code, 0);
    EXPECT_EQ(reply.text, CString());
}

TEST(Reply, AnEndlessReplyIsCutOff)
{
    CFakeServer server([](CFakeConnection& c, CFakeServer& s) {
        s.Expect(c);
        const std::string line = "230-" + std::string(1000, 'x') + "\r\n";
        std::string block;
        for (int i = 0; i < 64; ++i) block += line;
        try
        {
            for (int i = 0; i < 40; ++i) c.Send(block);
        }
        catch (const std::exception&)
        {
            // The client gave up and closed.
        }
    });
    CSession connection(server.GetPort());
    CFTPCommand command("NOOP");
    try
    {
        ExecuteOnce(command, connection);
        FAIL() << "the reply was not cut off";
    }
    catch (int error)
    {
        EXPECT_EQ(error, kErrorNoBuffers);
    }
}

TEST(Reply, CommandTextsRefuseLineBreaks)
{
    EXPECT_EQ(CFTPCommandChangeDirectory("pub").GetText(), "CWD pub\r\n");
    EXPECT_EQ(CFTPCommandCreateDirectory("new dir").GetText(), "MKD new dir\r\n");
    EXPECT_EQ(CFTPCommandRenameFrom("a").GetText(), "RNFR a\r\n");
    EXPECT_EQ(CFTPCommandRenameTo("b").GetText(), "RNTO b\r\n");
    EXPECT_EQ(CFTPCommandUser("joe").GetText(), "USER joe\r\n");
    EXPECT_EQ(CFTPCommand("TYPE I").GetText(), "TYPE I\r\n");

    const CFTPCommandPassword password("secret");
    EXPECT_EQ(password.GetText(), "PASS secret\r\n");
    EXPECT_EQ(password.GetTranscriptText().Find(L"secret"), -1);
    EXPECT_EQ(password.GetTranscriptText().Left(5), CString(L"PASS "));

    for (const std::string& name : {std::string("a\r\nDELE x"), std::string("a\nb"), std::string("a\rb"),
                                   std::string("a\0b", 3)})
    {
        EXPECT_THROW(CFTPCommandChangeDirectory{name}, int);
        try
        {
            CFTPCommandCreateDirectory mkd(name);
        }
        catch (int error)
        {
            EXPECT_EQ(error, kErrorInvalidName);
        }
    }
}

TEST(Greeting, EndsAfterSilenceWithTheLastChunk)
{
    CFTPTimeouts t = ShortTimeouts();
    t.greetingSilenceMs = 1000;
    CTimeoutOverride timeouts(t);
    CFakeServer server([](CFakeConnection& c, CFakeServer&) {
        SendPieces(c, {"220-Hello\r\n", "220 Ready\r\n"}, 400ms);
        c.ReadLine();
    });
    CSession connection(server.GetPort());
    CFTPCommandWelcomeReply greeting;
    const FTPReply reply = ExecuteOnce(greeting, connection);
    EXPECT_EQ(reply.code, 220);
    EXPECT_EQ(reply.text, CString(L"220 Ready\r\n"));
}

TEST(Greeting, NothingWithinTheSilenceTimesOut)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CFakeServer server([](CFakeConnection& c, CFakeServer&) { c.ReadLine(); });
    CSession connection(server.GetPort());
    CFTPCommandWelcomeReply greeting;
    EXPECT_THROW(
        {
            try
            {
                ExecuteOnce(greeting, connection);
            }
            catch (int error)
            {
                EXPECT_EQ(error, kErrorTimedOut);
                throw;
            }
        },
        int);
}

TEST(Greeting, APauseCutsACompleteGreeting)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CFakeServer server([](CFakeConnection& c, CFakeServer& s) {
        SendPieces(c, {"220 Ready\r\n", "220 Late\r\n"}, 800ms);
        s.Expect(c);
        c.Send("331 Password\r\n");
        c.ReadLine();
    });
    CSession connection(server.GetPort());
    CFTPCommandWelcomeReply greeting;
    EXPECT_EQ(ExecuteOnce(greeting, connection).text, CString(L"220 Ready\r\n"));
    std::this_thread::sleep_for(800ms);
    // The lines after the pause are read as the next command's reply.
    CFTPCommandUser user("joe");
    EXPECT_EQ(ExecuteOnce(user, connection).text, CString(L"220 Late\r\n"));
}

TEST(Greeting, APauseInsideAMultiLineGreetingDoesNotCutIt)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CFakeServer server([](CFakeConnection& c, CFakeServer& s) {
        SendPieces(c, {"220-Hello\r\n", " more text\r\n220 Ready\r\n"}, 800ms);
        s.Expect(c);
        c.Send("331 Password\r\n");
        c.ReadLine();
    });
    CSession connection(server.GetPort());
    CFTPCommandWelcomeReply greeting;
    const FTPReply reply = ExecuteOnce(greeting, connection);
    EXPECT_EQ(reply.code, 220);
    EXPECT_EQ(reply.text, CString(L" more text\r\n220 Ready\r\n"));
    CFTPCommandUser user("joe");
    EXPECT_EQ(ExecuteOnce(user, connection).code, 331);
}

TEST(Greeting, ARefusalBeforeCloseIsKept)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CFakeServer server([](CFakeConnection& c, CFakeServer&) {
        c.Send("421 Too many users\r\n");
        c.Close();
    });
    CSession connection(server.GetPort());
    CFTPCommandWelcomeReply greeting;
    const FTPReply reply = ExecuteOnce(greeting, connection);
    EXPECT_EQ(reply.code, 421);
    EXPECT_EQ(reply.text, CString(L"421 Too many users\r\n"));
}

TEST(TaskResult, StatusFollowsTheErrorThenTheReplyClass)
{
    const struct
    {
        int socketError;
        int code;
        int status;
    } cases[] = {{0, 550, 2}, {995, 200, 1}, {0, 257, 0}, {10060, 550, 1}, {0, 331, 2}, {0, 0, 2}};
    for (const auto& c : cases)
    {
        const CTaskResult result(c.socketError, FTPReply(c.code, L"text"), {L"a", L"b"});
        EXPECT_EQ(result.GetStatus(), c.status) << c.socketError << " " << c.code;
        EXPECT_EQ(result.IsSuccess(), c.status == 0);
    }
    const CTaskResult timedOut(kErrorTimedOut);
    EXPECT_EQ(timedOut.GetLastReply().code, 200);
    EXPECT_TRUE(timedOut.GetTranscript().empty());
    EXPECT_EQ(timedOut.GetStatus(), 1);
    EXPECT_EQ(CTaskResult().GetStatus(), 0);
}
