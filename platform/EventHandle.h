#pragma once
// A manual-reset event that a thread can wait for together with sockets
// (see Wait.h). Set stays set until Reset. A copy is a second handle on the
// same event, closed independently, so each holder owns what it closes.
// A default-constructed handle is null: Set and Reset do nothing, it is
// never set, and a wait ignores it.
//
// Besides the descriptor that waits poll, the handles of one event share a
// flag that Set and Reset change together with it, so that IsSet costs no
// system call: a transfer looks at its abort event before every block.

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/FileDescriptor.h"

class CEventHandle
{
public:
    CEventHandle() = default;
    // A new event, set or not. Throws the Windows error number (int) when the
    // system has no event left.
    static CEventHandle Create(bool initiallySet = false);

    CEventHandle(const CEventHandle& other);
    CEventHandle& operator=(const CEventHandle& other);
    CEventHandle(CEventHandle&& other) noexcept = default;
    CEventHandle& operator=(CEventHandle&& other) noexcept = default;
    ~CEventHandle() = default;

    bool IsNull() const { return !m_fd.IsValid(); }
    void Set() const;
    void Reset() const;
    bool IsSet() const;

    // The descriptor a wait polls; for the platform layer only.
    int GetDescriptor() const { return m_fd.Get(); }

private:
    // What the handles of one event share.
    struct CState
    {
        std::mutex lock;  // keeps the flag and the descriptor's counter in step
        std::atomic<bool> set{false};
    };

    CEventHandle(int fd, std::shared_ptr<CState> state) : m_fd(fd), m_state(std::move(state)) {}

    CFileDescriptor m_fd;
    std::shared_ptr<CState> m_state;
};
