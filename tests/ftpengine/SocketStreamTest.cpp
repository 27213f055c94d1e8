/*
 * Checks CSocketStream, which hands received data to callers in chunks through Receive and has a
 * receive thread whose life IsRunning reports. Fake servers send timed bursts, closes, resets or
 * nothing, and each test checks chunk contents and sizes or the int error a call throws. The tests
 * cover how a chunk grows to a line end, data taking priority over an abort, receive and send
 * time-outs, the lasting effect of a reset, destruction that does not wait, connect error numbers,
 * byte order in addresses, and the receive trace.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "FtpTestSupport.h"
#include "ftpengine/FTPCommand.h"
#include "gallery/TraceCapture.h"
#include "ftpengine/SocketStream.h"
#include "platform/ErrorNumbers.h"
#include "platform/Wait.h"

namespace {

using namespace std::chrono_literals;

// Any error Receive throws passes through to the caller.
std::string ReceiveText(CSocketStream& stream, unsigned timeoutMs = 2000)
{
    CReceiveBuffer chunk;
    stream.Receive(timeoutMs, chunk);
    return std::string(chunk.View());
}

// Returns the int Receive throws, or 0 if it returned normally.
int ReceiveError(CSocketStream& stream, unsigned timeoutMs = 2000)
{
    try
    {
        CReceiveBuffer chunk;
        stream.Receive(timeoutMs, chunk);
    }
    catch (int error)
    {
        return error;
    }
    return 0;
}

void WaitUntilReceiveThreadEnded(const CSocketStream& stream)
{
    // Polls for at most 500 × 10 ms = 5 s and returns whether or not the thread has ended.
    for (int i = 0; i < 500 && stream.IsRunning(); ++i) std::this_thread::sleep_for(10ms);
}

} // namespace

TEST(SocketStream, ChunksFollowTheBurstsAndLineEnds)
{
    const std::string greeting = "220 Welcome to the test server, hello!\r\n";
    // 40 bytes, so the test can tell this chunk apart from the 300-byte and 128-byte ones.
    ASSERT_EQ(greeting.size(), 40u);
    // 298 bytes of x plus CR LF make a 300-byte line.
    std::string reply300(298, 'x');
    reply300 += "\r\n";
    const std::string burst128(128, 'y');
    // Each burst is sent once the client has taken the one before, so that
    // no two of them can arrive as one.
    const CEventHandle taken = CEventHandle::Create();
    const auto sendAfterTaken = [&](CFakeConnection& c, const std::string& burst) {
        // Throws after 20 s so the server thread still ends if the client never signals.
        if (WaitForAny({taken}, 20000) == kWaitTimedOut) throw std::runtime_error("the client took nothing");
        // Cleared before sending, so the next burst waits for a fresh Set.
        taken.Reset();
        c.Send(burst);
    };
    CFakeServer server([&](CFakeConnection& c, CFakeServer&) {
        c.Send(greeting);
        sendAfterTaken(c, reply300);
        sendAfterTaken(c, burst128);
        // The rest of the line comes later, as a burst of its own.
        std::this_thread::sleep_for(300ms);
        c.Send("tail\r\n");
        c.ReadLine();
    });
    CSession connection(server.GetPort());

    CReceiveBuffer chunk;
    connection.stream.Receive(2000, chunk);
    EXPECT_EQ(chunk.View(), greeting);
    taken.Set();

    // 128, 128 and 44 bytes read into one chunk.
    connection.stream.Receive(2000, chunk);
    EXPECT_EQ(chunk.View(), reply300);
    // For 300 bytes the capacity grew to 384, three 128-byte reads.
    EXPECT_EQ(chunk.GetCapacity(), 384u);
    // The text is NUL-terminated just past its size.
    EXPECT_EQ(chunk.GetText()[chunk.GetSize()], '\0');
    taken.Set();

    // A full read that does not end a line waits for the rest of the line
    // (however late a busy machine lets the server send it).
    connection.stream.Receive(60000, chunk);
    EXPECT_EQ(chunk.View(), burst128 + "tail\r\n");
}

TEST(SocketStream, DataWinsOverAbortAndAbortWithoutDataThrows995)
{
    CFakeServer server([](CFakeConnection& c, CFakeServer&) {
        c.Send("220 Ready\r\n");
        c.ReadLine();
    });
    CSession connection(server.GetPort());
    // The data is there before the abort is.
    EXPECT_TRUE(connection.stream.WaitForReplyOr(CEventHandle::Create()));
    connection.abort.Set();
    EXPECT_EQ(ReceiveText(connection.stream), "220 Ready\r\n");
    EXPECT_EQ(ReceiveError(connection.stream), kErrorAborted);
}

TEST(SocketStream, StallTimesOutWith10060)
{
    CFakeServer server([](CFakeConnection& c, CFakeServer&) { c.ReadLine(); });
    CSession connection(server.GetPort());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReceiveError(connection.stream, 200), kErrorTimedOut);
    // Allows 10 ms of slack below the 200 ms limit.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms);
}

TEST(SocketStream, ResetFailsEveryLaterReceiveEvenWithChunksListed)
{
    // The reset comes once the stream has listed the chunk before it.
    const CEventHandle listed = CEventHandle::Create();
    CFakeServer server([&](CFakeConnection& c, CFakeServer&) {
        c.Send("220 Ready\r\n");
        // The reset waits for the client's signal, so "220 Ready" is already listed when it comes.
        if (WaitForAny({listed}, 20000) == kWaitTimedOut) throw std::runtime_error("the chunk was never listed");
        c.Reset();
    });
    CSession connection(server.GetPort());
    EXPECT_TRUE(connection.stream.WaitForReplyOr(CEventHandle::Create()));
    listed.Set();
    WaitUntilReceiveThreadEnded(connection.stream);
    // Even with "220 Ready" listed, each Receive after the reset throws 10054, and it keeps doing
    // so.
    EXPECT_EQ(ReceiveError(connection.stream), 10054);
    EXPECT_EQ(ReceiveError(connection.stream), 10054);
}

TEST(SocketStream, ServerCloseGivesEmptyChunksAfterTheData)
{
    CFakeServer server([](CFakeConnection& c, CFakeServer&) {
        c.Send("221 Bye\r\n");
        c.Close();
    });
    CSession connection(server.GetPort());
    // Once the thread has ended, the close has been seen before anything is received.
    WaitUntilReceiveThreadEnded(connection.stream);
    EXPECT_EQ(ReceiveText(connection.stream), "221 Bye\r\n");
    const auto start = std::chrono::steady_clock::now();
    // After the data, each Receive returns an empty chunk at once; both together take under 1 s.
    EXPECT_EQ(ReceiveText(connection.stream), "");
    EXPECT_EQ(ReceiveText(connection.stream), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(SocketStream, SendTimesOutAndAbortsWhenTheServerStopsReading)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    // The server keeps the connection open and unread until the test ends.
    std::atomic<bool> done{false};
    CFakeServer server([&](CFakeConnection&, CFakeServer&) {
        while (!done) std::this_thread::sleep_for(10ms);
    });
    // Its destructor sets done even when FAIL returns early, so the server callback can leave its
    // loop.
    struct CDone
    {
        std::atomic<bool>& done;
        ~CDone() { done = true; }
    } release{done};
    CSession connection(server.GetPort());
    // 32 MiB, so the send cannot finish while the server reads nothing.
    const std::string flood(32 * 1024 * 1024, 'z');
    try
    {
        connection.stream.Send(200, flood, L"flood");
        FAIL() << "the send did not time out";
    }
    catch (int error)
    {
        EXPECT_EQ(error, kErrorTimedOut);
    }
    // Sets the abort 100 ms into a send allowed 5000 ms, which must then throw kErrorAborted.
    std::thread aborter([&] {
        std::this_thread::sleep_for(100ms);
        connection.abort.Set();
    });
    try
    {
        connection.stream.Send(5000, flood, L"flood");
        FAIL() << "the send was not aborted";
    }
    catch (int error)
    {
        EXPECT_EQ(error, kErrorAborted);
    }
    aborter.join();
}

TEST(SocketStream, DestroyingTheStreamEndsItsReceiveThreadAtOnce)
{
    CFakeServer server([](CFakeConnection& c, CFakeServer&) { c.ReadLine(); });
    const auto start = std::chrono::steady_clock::now();
    {
        CSession connection(server.GetPort());
        std::this_thread::sleep_for(50ms);
    }
    // The stream is destroyed while its thread waits on an idle server, and the whole scope takes
    // under 1 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(SocketStream, ConnectFailuresKeepTheirWindowsNumbers)
{
    uint16_t closedPort;
    {
        CFakeListener listener;
        // The listener's port is taken and then freed when the scope ends, so connecting to it is
        // expected to be refused (10061).
        closedPort = listener.GetPort();
    }
    CEventHandle abort = CEventHandle::Create();
    struct Case
    {
        const wchar_t* server;
        uint16_t port;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {L"127.0.0.1", closedPort, {10061}},
        // A name that cannot resolve: 11001, or 11002 where no resolver answers.
        {L"nonexistent.invalid", 21, {kErrorHostNotFound, 11002}},
    };
    for (const Case& c : cases)
    {
        CSocketStream stream;
        try
        {
            OpenConnection(stream, c.server, c.port, abort);
            // Reached only if OpenConnection returns.
            ADD_FAILURE() << "connected to " << CString(c.server);
        }
        catch (int error)
        {
            // Any number in the case's list passes.
            EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), error), c.expected.end())
                << CString(c.server) << " gave " << error;
        }
    }
}

TEST(SocketStream, AddressesHoldThePortInNetworkByteOrder)
{
    for (const uint16_t port : {uint16_t{21}, uint16_t{2121}})
    {
        const CSocketAddress address = CSocketAddress::FromAddress(GetAddr(L"127.0.0.1"), port);
        unsigned char bytes[2];
        std::memcpy(bytes, &address.port, 2);
        EXPECT_EQ(bytes[0], port >> 8);
        EXPECT_EQ(bytes[1], port & 0xFF);
        // Traced: 2121 is 0x0849, so the first byte is 0x08 and the second 0x49. GetHostPort turns
        // it back into 2121.
        EXPECT_EQ(address.GetHostPort(), port);
    }
    unsigned char loopback[4];
    const uint32_t address = GetAddr(L"127.0.0.1");
    std::memcpy(loopback, &address, 4);
    // The address from GetAddr is in network order as well: first byte 127, last byte 1.
    EXPECT_EQ(loopback[0], 127);
    EXPECT_EQ(loopback[3], 1);
}

// With the trace on, each byte received is traced once, not the chunk so far
// after every read; switching the trace off in the same process stops it.
TEST(SocketStream, TheTraceShowsEachByteOnceAndCanBeSwitchedOff)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    // A 40006-byte greeting: "220 ", 40000 x's, CR LF.
    const std::string greeting = "220 " + std::string(40000, 'x') + "\r\n";
    const auto greet = [&](CFakeConnection& c, CFakeServer&) {
        c.Send(greeting);
        c.ReadLine();
    };
    const auto readGreeting = [](uint16_t port) {
        CSession connection(port);
        CFTPCommandWelcomeReply welcome;
        FTPReply reply;
        return welcome.Execute(reply, connection.stream, connection.abort, 2000, 2000).code;
    };
    CTestFolder folder;
    const std::string traceFile = folder.Path().string() + "/trace.log";
    {
        const CTraceCapture capture(folder.Path().string());
        CFakeServer server(greet);
        EXPECT_EQ(readGreeting(server.GetPort()), 220);
        const CString traced = capture.Text();
        int xs = 0;
        for (int i = 0; i < traced.GetLength(); ++i) xs += traced[i] == L'x';
        // Exactly 40000 x's in the trace means each byte was traced once, not again with every
        // read.
        EXPECT_EQ(xs, 40000);
    }
    // The trace file's size once the capture scope has ended. A later greeting read must not make
    // it grow.
    const size_t tracedBytes = ReadBytes(traceFile).size();
    CFakeServer server(greet);
    EXPECT_EQ(readGreeting(server.GetPort()), 220);
    EXPECT_EQ(ReadBytes(traceFile).size(), tracedBytes);
}
