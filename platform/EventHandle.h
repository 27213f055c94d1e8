#pragma once
// A manual-reset event that a thread can wait for together with sockets
// (see Wait.h). Set stays set until Reset. A copy is a second handle on the
// same event, closed independently, so each holder owns what it closes.
// A default-constructed handle is null: Set and Reset do nothing, it is
// never set, and a wait ignores it.

class CEventHandle
{
public:
    CEventHandle() = default;
    // A new event, set or not. Throws the Windows error number (int) when the
    // system has no event left.
    static CEventHandle Create(bool initiallySet = false);

    CEventHandle(const CEventHandle& other);
    CEventHandle& operator=(const CEventHandle& other);
    CEventHandle(CEventHandle&& other) noexcept;
    CEventHandle& operator=(CEventHandle&& other) noexcept;
    ~CEventHandle();

    bool IsNull() const { return m_fd < 0; }
    void Set() const;
    void Reset() const;
    bool IsSet() const;

    // The descriptor a wait polls; for the platform layer only.
    int GetDescriptor() const { return m_fd; }

private:
    explicit CEventHandle(int fd) : m_fd(fd) {}
    void Close() noexcept;

    int m_fd = -1;
};
