#pragma once
// A growable byte block that socket reads fill from the front: one chunk of
// a control connection, or the data of a listing. The block always holds
// capacity + 1 bytes, and the byte after the received ones is zero, so the
// bytes read as terminated 8-bit text. Copies are deep.

#include <string_view>
#include <vector>

class CReceiveBuffer
{
public:
    // The capacity of a new buffer and the step it grows by; also the most
    // that one read of a control connection may bring.
    static constexpr unsigned kStep = 128;

    CReceiveBuffer();

    unsigned GetCapacity() const { return static_cast<unsigned>(m_block.size() - 1); }
    unsigned GetSize() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }

    // Where the next read goes, and how many bytes it may bring.
    char* GetReadPosition() { return m_block.data() + m_size; }
    unsigned GetFreeSpace() const { return GetCapacity() - m_size; }
    // Takes `bytes` read at the read position as received.
    void Commit(unsigned bytes);
    // Adds kStep bytes of room.
    void Grow();

    // The received bytes, terminated.
    const char* GetText() const { return m_block.data(); }
    std::string_view View() const { return std::string_view(m_block.data(), m_size); }

private:
    std::vector<char> m_block;
    unsigned m_size = 0;
};
