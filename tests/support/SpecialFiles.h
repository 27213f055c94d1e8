#pragma once
// Things that stand in a folder in place of a file: a named pipe whose
// readers are watched, and a socket.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

// A named pipe made at the path, and a writer that looks for a reader the
// whole time it lives: one that opened the pipe is let go at once (it reads
// an empty file), so code that opens it fails its test instead of hanging
// it, and WasOpened tells that it happened.
class CWatchedPipe
{
public:
    explicit CWatchedPipe(std::string path) : m_path(std::move(path))
    {
        if (mkfifo(m_path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << m_path << ": " << std::strerror(errno);
        m_writer = std::thread([this] {
            while (!m_stop)
            {
                // Without a reader the open fails (ENXIO) and blocks nothing.
                const int fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                {
                    m_opened = true;
                    close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~CWatchedPipe()
    {
        m_stop = true;
        m_writer.join();
    }
    CWatchedPipe(const CWatchedPipe&) = delete;
    CWatchedPipe& operator=(const CWatchedPipe&) = delete;

    const std::string& Path() const { return m_path; }
    bool WasOpened() const { return m_opened; }
    // Still the pipe made, not removed or replaced.
    bool IsThere() const
    {
        struct stat info{};
        return lstat(m_path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    }

private:
    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_writer;
};

// A Unix socket bound at the path; the socket file stays after the socket
// is closed.
inline void MakeSocketFile(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof(address.sun_path)) << path;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const int error = errno;
    close(fd);
    ASSERT_EQ(bound, 0) << path << ": " << std::strerror(error);
}
