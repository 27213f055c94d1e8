// Sending over a loopback connection whose buffers are kept small, so that
// the peer's reading, not the buffers, sets the pace.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/ErrorNumbers.h"
#include "platform/EventHandle.h"
#include "platform/Socket.h"

namespace {

using namespace std::chrono_literals;

// A loopback connection: `sender` with a small send buffer, `peer` (the
// accepted side, a plain blocking descriptor) with a small receive buffer.
struct CSmallBufferConnection
{
    CSmallBufferConnection()
    {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 8192;
        setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("loopback listener failed");
        sender = CSocket::CreateTcp();
        setsockopt(sender.GetDescriptor(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        sender.Connect(CSocketAddress::FromAddress(address.sin_addr.s_addr, ntohs(address.sin_port)), 2000,
                       CEventHandle());
        peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        close(listener);
        if (peer < 0) throw std::runtime_error("accept failed");
    }
    ~CSmallBufferConnection()
    {
        if (peer >= 0) close(peer);
    }

    CSocket sender;
    int peer = -1;
};

} // namespace

TEST(Socket, SendAllWaitsForAPeerThatKeepsTakingAndGivesUpOnOneThatTakesNothing)
{
    // The time-out is for a peer that takes nothing: one that takes a piece
    // within each time-out may take as long as the data needs in all.
    constexpr unsigned kTimeoutMs = 300;
    const std::string data(256 * 1024, 'x');
    const struct
    {
        const char* peer;
        std::chrono::milliseconds pause;  // between the peer's reads; 0: it never reads
        int error;
    } cases[] = {{"takes 16 KiB every 100 ms", 100ms, 0}, {"takes nothing", 0ms, kErrorTimedOut}};
    for (const auto& c : cases)
    {
        CSmallBufferConnection connection;
        size_t taken = 0;
        std::thread reader([&] {
            if (c.pause == 0ms) return;
            char piece[16 * 1024];
            for (;;)
            {
                std::this_thread::sleep_for(c.pause);
                const ssize_t n = recv(connection.peer, piece, sizeof piece, 0);
                if (n <= 0) return;
                taken += static_cast<size_t>(n);
                if (taken == data.size()) return;
            }
        });
        const auto start = std::chrono::steady_clock::now();
        int error = 0;
        try
        {
            connection.sender.SendAll(data.data(), data.size(), kTimeoutMs, CEventHandle());
        }
        catch (int e)
        {
            error = e;
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(error, c.error) << c.peer;
        if (c.error == 0)
        {
            // Many time-outs' worth in all, or the case shows nothing.
            EXPECT_GT(took, 3 * std::chrono::milliseconds(kTimeoutMs)) << c.peer;
        }
        else
        {
            EXPECT_LT(took, 3 * std::chrono::milliseconds(kTimeoutMs)) << c.peer;
        }
        // A reader still waiting for the rest reads the end instead.
        connection.sender.ShutdownSend();
        reader.join();
        if (c.error == 0)
        {
            EXPECT_EQ(taken, data.size()) << c.peer;
        }
    }
}
