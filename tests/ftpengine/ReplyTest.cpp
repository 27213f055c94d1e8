/*
 * Checks how an FTP command reads its server's reply, with a fake server thread playing the other
 * end of the connection. Each test starts a CFakeServer whose callback answers in chosen bursts,
 * opens a CSession to its port, runs a command through ExecuteOnce and checks the reply's code and
 * text. Most then run a second command, whose reply must be exactly what the server sent next, so
 * no bytes of the first reply may be left over. The file also covers the limits that end overlong
 * lines and replies with kErrorNoBuffers, command texts that refuse line breaks, the greeting,
 * which keeps its whole text, and how CTaskResult turns an error and a reply into a status.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>

#include "FtpTestSupport.h"
#include "ftpengine/FTPCommand.h"
#include "ftpengine/SocketStream.h"
#include "ftpengine/TaskResult.h"
#include "platform/ErrorNumbers.h"

namespace {

using namespace std::chrono_literals;

// The whole reply must come within `receiveMs`.
FTPReply ExecuteOnce(CFTPCommand& command, CSession& connection, unsigned receiveMs = 2000)
{
    // Seeded with code -1, which no case here expects, so a reply Execute leaves untouched cannot
    // pass as a real one.
    FTPReply reply(-1, L"unset");
    // Callers vary only the receive limit; the other limit stays at 2000.
    return command.Execute(reply, connection.stream, connection.abort, 2000, receiveMs);
}

// For replies cut off at a limit: reading up to it may take a while on a
// busy machine, and the limit, not the time-out, is what is tested.
constexpr unsigned kPatientMs = 20000;

// Sends each piece as a burst of its own.
void SendPieces(CFakeConnection& c, const std::vector<std::string>& pieces, std::chrono::milliseconds gap = 200ms)
{
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        // Only the pieces after the first wait, so the first goes out as soon as the callback
        // reaches this loop.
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
    // Traced: "1234" gives 123 because only three characters are read; "2x0" gives 2 because
    // reading stops at the first non-digit; " 22", "+20" and "-12" show that a leading space or
    // sign is accepted; "", "abc" and "\r\n" give 0.
    for (const auto& c : cases) EXPECT_EQ(ParseReplyCode(c.text), c.code) << c.text;
}

// Each case: the server answers the command with these bursts; the reply and
// the next command's reply (which must not see leftovers of this one).
TEST(Reply, AReplyEndsAtTheLineBreakOfItsLastLine)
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
        {{"Hello there\r\n"}, 0, "Hello there\r\n"},
        // A line split anywhere: inside the code, inside the text, between CR and LF.
        {{"2", "20 Re", "ady\r", "\n"}, 220, "220 Ready\r\n"},
        {{"331 Password required"," for joe\r\n"}, 331, "331 Password required for joe\r\n"},
        {{"150 Opening\r\n226 Do", "ne\r\n"}, 226, "226 Done\r\n"},
        // A multi-line reply split across bursts is read to its closing line,
        // continuation lines without a code included.
        {{"550-Cannot store:\r\n", " quota exceeded\r\n", "550 End\r\n"}, 550, "550 End\r\n"},
        {{"230-Welcome\r\n", "230-Rules\r\n230 Logged in\r\n"}, 230, "230 Logged in\r\n"},
        {{"211-Features:\r\n MDTM\r\n", "211 End\r\n"}, 211, "211 End\r\n"},
        {{"230-Welcome\r\n23", "0 Logged in\r\n"}, 230, "230 Logged in\r\n"},
        // A bare line feed ends a line as well.
        {{"250-a\n250 b\n"}, 250, "250 b\n"},
    };
    for (const auto& c : cases)
    {
        // The server answers the first NOOP with the case's pieces, 50 ms apart, then answers the
        // second with "200 After" and reads one more line.
        CFakeServer server([&](CFakeConnection& conn, CFakeServer& s) {
            s.Expect(conn);
            SendPieces(conn, c.pieces, 50ms);
            s.Expect(conn);
            conn.Send("200 After\r\n");
            conn.ReadLine();
        });
        CSession connection(server.GetPort());
        CFTPCommand first("NOOP");
        // Only the closing line is kept as the text: "230-Welcome...230 Logged in" gives "230
        // Logged in\r\n", and a 150 line followed by 226 gives the 226 reply. A line with no code
        // gives code 0.
        const FTPReply reply = ExecuteOnce(first, connection);
        EXPECT_EQ(reply.code, c.code) << c.pieces[0];
        EXPECT_EQ(reply.text, CString(c.text)) << c.pieces[0];
        CFTPCommand second("NOOP");
        // An exact match proves that no byte of the first reply, such as a stray LF, leaked into
        // this one.
        EXPECT_EQ(ExecuteOnce(second, connection).text, CString(L"200 After\r\n")) << c.pieces[0];
    }
}

TEST(Reply, AServerThatWritesOneByteAtATimeIsReadWhole)
{
    const std::string reply = "150 Opening\r\n226-Transfer done\r\n 2 files\r\n226 Bye now\r\n";
    CFakeServer server([&](CFakeConnection& conn, CFakeServer& s) {
        s.Expect(conn);
        const int on = 1;
        // TCP_NODELAY turns off Nagle's coalescing, so each single byte leaves as a segment of its
        // own.
        setsockopt(conn.GetDescriptor(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        for (const char c : reply)
        {
            conn.Send(std::string(1, c));
            std::this_thread::sleep_for(1ms);
        }
        s.Expect(conn);
        conn.Send("200 After\r\n");
        conn.ReadLine();
    });
    CSession connection(server.GetPort());
    CFTPCommand first("NOOP");
    const FTPReply got = ExecuteOnce(first, connection);
    EXPECT_EQ(got.code, 226);
    EXPECT_EQ(got.text, CString(L"226 Bye now\r\n"));
    CFTPCommand second("NOOP");
    EXPECT_EQ(ExecuteOnce(second, connection).code, 200);
}

TEST(Reply, ALineCutOffByTheServersCloseIsTheLastLine)
{
    const struct
    {
        const char* sent;
        int code;
        const char* text;
    } cases[] = {
        {"421 Shutting down", 421, "421 Shutting down"},
        // A multi-line reply broken off is no reply.
        {"230-Welcome\r\n230-Rules\r\n", 0, ""},
    };
    for (const auto& c : cases)
    {
        CFakeServer server([&](CFakeConnection& conn, CFakeServer& s) {
            s.Expect(conn);
            conn.Send(c.sent);
            conn.Close();
        });
        CSession connection(server.GetPort());
        CFTPCommand command("NOOP");
        const FTPReply reply = ExecuteOnce(command, connection);
        EXPECT_EQ(reply.code, c.code) << c.sent;
        EXPECT_EQ(reply.text, CString(c.text)) << c.sent;
    }
}

TEST(Reply, ALineLongerThanTheLimitFailsWith10055)
{
    const struct
    {
        size_t length;  // of the line, CR LF included
        int error;
    } cases[] = {
        {CSocketStream::kMaxLineBytes, 0},
        {CSocketStream::kMaxLineBytes + 1, kErrorNoBuffers},
        {3 * CSocketStream::kMaxLineBytes, kErrorNoBuffers},
    };
    for (const auto& c : cases)
    {
        // "220 " is 4 bytes and CR LF is 2, so subtracting 6 makes the whole line exactly c.length
        // bytes.
        const std::string line = "220 " + std::string(c.length - 6, 'x') + "\r\n";
        CFakeServer server([&](CFakeConnection& conn, CFakeServer& s) {
            s.Expect(conn);
            // The server's Send and ReadLine may throw once the client has closed, so the failure
            // cases end quietly.
            try
            {
                conn.Send(line);
                conn.ReadLine();
            }
            catch (const std::exception&)
            {
                // The client gave up and closed.
            }
        });
        CSession connection(server.GetPort());
        CFTPCommand command("NOOP");
        FTPReply reply;
        // ThrownError gives 0 when nothing is thrown, as the first case expects. kPatientMs is
        // used because reaching the limit, not the time-out, must decide the outcome.
        EXPECT_EQ(ThrownError([&] { reply = ExecuteOnce(command, connection, kPatientMs); }), c.error) << c.length;
        if (c.error == 0)
        {
            EXPECT_EQ(reply.code, 220);
            // The kept text is the whole line, CR LF included.
            EXPECT_EQ(reply.text.GetLength(), static_cast<int>(c.length));
        }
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
    // The server closed before sending any byte, so the reply has code 0 and no text.
    EXPECT_EQ(reply.code, 0);
    EXPECT_EQ(reply.text, CString());
}

TEST(Reply, AnEndlessReplyIsCutOff)
{
    CFakeServer server([](CFakeConnection& c, CFakeServer& s) {
        s.Expect(c);
        // Each line is 1006 bytes and a block holds 64 of them (64384 bytes). Forty blocks give
        // about 2.5 MB of 230- lines with no closing line.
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
        ExecuteOnce(command, connection, kPatientMs);
        // Reached only if Execute returns instead of throwing.
        FAIL() << "the reply was not cut off";
    }
    catch (int error)
    {
        EXPECT_EQ(error, kErrorNoBuffers);
    }
}

TEST(Reply, CommandTextsRefuseLineBreaks)
{
    // Each text is the verb, a space, the argument and CR LF. A plain command text gets CR LF
    // added too.
    EXPECT_EQ(CFTPCommandChangeDirectory("pub").GetText(), "CWD pub\r\n");
    EXPECT_EQ(CFTPCommandCreateDirectory("new dir").GetText(), "MKD new dir\r\n");
    EXPECT_EQ(CFTPCommandRenameFrom("a").GetText(), "RNFR a\r\n");
    EXPECT_EQ(CFTPCommandRenameTo("b").GetText(), "RNTO b\r\n");
    EXPECT_EQ(CFTPCommandUser("joe").GetText(), "USER joe\r\n");
    EXPECT_EQ(CFTPCommand("TYPE I").GetText(), "TYPE I\r\n");

    const CFTPCommandPassword password("secret");
    EXPECT_EQ(password.GetText(), "PASS secret\r\n");
    // The transcript keeps the "PASS " prefix but not the password itself.
    EXPECT_EQ(password.GetTranscriptText().Find(L"secret"), -1);
    EXPECT_EQ(password.GetTranscriptText().Left(5), CString(L"PASS "));

    // Covers CR LF, a lone LF, a lone CR and a NUL; the last string is built with an explicit
    // length of 3 so the embedded NUL is kept.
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
            // For MKD the thrown number must be kErrorInvalidName.
            EXPECT_EQ(error, kErrorInvalidName);
        }
    }
}

// The greeting is read like any reply: it ends at its last line however it
// was split or delayed, and the bytes after it are the next reply.
TEST(Greeting, IsReadLikeAnyReply)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    const struct
    {
        std::vector<std::string> pieces;
        std::chrono::milliseconds gap;
        int code;
        const char* text;
        const char* next;
    } cases[] = {
        {{"220 Ready\r\n"}, 0ms, 220, "220 Ready\r\n", "331 Password\r\n"},
        // A server that first looks up the client's name greets late.
        {{"", "220 Late but fine\r\n"}, 1200ms, 220, "220 Late but fine\r\n", "331 Password\r\n"},
        {{"220-Hello\r\n", " more text\r\n220 Ready\r\n"}, 1200ms, 220,
         "220-Hello\r\n more text\r\n220 Ready\r\n", "331 Password\r\n"},
        {{"22", "0 Re", "ady\r\n"}, 30ms, 220, "220 Ready\r\n", "331 Password\r\n"},
        {{"220 Ready\r\n220 Extra\r\n"}, 0ms, 220, "220 Ready\r\n", "220 Extra\r\n"},
    };
    for (const auto& c : cases)
    {
        CFakeServer server([&](CFakeConnection& conn, CFakeServer& s) {
            // The server speaks first, with no command to wait for; an empty first piece just
            // delays the greeting by the gap.
            SendPieces(conn, c.pieces, c.gap);
            s.Expect(conn);
            conn.Send("331 Password\r\n");
            conn.ReadLine();
        });
        CSession connection(server.GetPort());
        CFTPCommandWelcomeReply greeting;
        // The whole greeting, pauses included, comes within the time-out.
        const FTPReply reply = ExecuteOnce(greeting, connection, 4000);
        EXPECT_EQ(reply.code, c.code) << c.text;
        EXPECT_EQ(reply.text, CString(c.text));
        CFTPCommandUser user("joe");
        // The reply to USER must be exactly the text the server sent after the greeting.
        EXPECT_EQ(ExecuteOnce(user, connection).text, CString(c.next)) << c.text;
    }
}

TEST(Greeting, NothingWithinTheReceiveTimeOutTimesOut)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    // The server sends nothing, so only the 300 ms receive limit can end the wait.
    CFakeServer server([](CFakeConnection& c, CFakeServer&) { c.ReadLine(); });
    CSession connection(server.GetPort());
    CFTPCommandWelcomeReply greeting;
    FTPReply reply;
    EXPECT_EQ(ThrownError([&] { greeting.Execute(reply, connection.stream, connection.abort, 2000, 300); }),
              kErrorTimedOut);
}

TEST(Greeting, ARefusalIsKeptAndACloseWithoutGreetingIsNoReply)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    const struct
    {
        const char* sent;
        int code;
        const char* text;
    } cases[] = {
        {"421 Too many users\r\n", 421, "421 Too many users\r\n"},
        {"", 0, ""},
    };
    for (const auto& c : cases)
    {
        CFakeServer server([&](CFakeConnection& conn, CFakeServer&) {
            conn.Send(c.sent);
            conn.Close();
        });
        CSession connection(server.GetPort());
        CFTPCommandWelcomeReply greeting;
        const FTPReply reply = ExecuteOnce(greeting, connection);
        EXPECT_EQ(reply.code, c.code);
        EXPECT_EQ(reply.text, CString(c.text));
    }
}

TEST(Greeting, AGreetingPastTheReplyLimitFailsWith10055)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CFakeServer server([](CFakeConnection& c, CFakeServer&) {
        // Lines of 4006 bytes, 64 per block (256384 bytes), and 8 blocks make about 2 MB of 220-
        // lines with no closing line.
        const std::string line = "220-" + std::string(4000, 'x') + "\r\n";
        std::string block;
        for (int i = 0; i < 64; ++i) block += line;
        try
        {
            for (int i = 0; i < 8; ++i) c.Send(block);
            c.ReadLine();
        }
        catch (const std::exception&)
        {
            // The client gave up and closed.
        }
    });
    CSession connection(server.GetPort());
    CFTPCommandWelcomeReply greeting;
    EXPECT_EQ(ThrownError([&] { ExecuteOnce(greeting, connection, kPatientMs); }), kErrorNoBuffers);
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
    // A result built from an error alone reports last reply 200, an empty transcript and status 1;
    // a default result has status 0.
    const CTaskResult timedOut(kErrorTimedOut);
    EXPECT_EQ(timedOut.GetLastReply().code, 200);
    EXPECT_TRUE(timedOut.GetTranscript().empty());
    EXPECT_EQ(timedOut.GetStatus(), 1);
    EXPECT_EQ(CTaskResult().GetStatus(), 0);
}
