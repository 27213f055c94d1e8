#pragma once
// Narrow (byte) file streams opened from UTF-8 paths, in text mode: on
// reading, a carriage return followed by a line feed arrives as one line
// feed; on writing, every line feed goes to the file as carriage return and
// line feed. Bytes are otherwise passed unchanged (no code-page conversion).
// Opening failures are not thrown: the stream is left failed, and the
// caller tests it. The stream owns its file and closes it when destroyed.

#include <istream>
#include <ostream>
#include <streambuf>

#include "core/String.h"
#include "platform/FileDescriptor.h"

// The text-mode file buffer behind both streams. Positions (tellg) count
// the bytes as the reader receives them, with each line end as one byte;
// seeking elsewhere is not supported.
class CTextFileBuffer : public std::streambuf
{
public:
    CTextFileBuffer() = default;
    ~CTextFileBuffer() override;
    CTextFileBuffer(const CTextFileBuffer&) = delete;
    CTextFileBuffer& operator=(const CTextFileBuffer&) = delete;

    // Opens for reading, or for writing (created, or emptied when it exists).
    bool Open(const CString& path, bool forWriting);
    // Reads from the file open as fd, which it then owns; false (and fd
    // closed) when fd is -1 or a file is open already.
    bool AdoptForReading(int fd);
    bool IsOpen() const { return m_fd >= 0; }
    // Writes what is buffered and closes; false when a write or the close failed.
    bool Close();

protected:
    int_type underflow() override;
    int_type overflow(int_type ch) override;
    int sync() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;

private:
    void Start(bool forWriting);
    bool Flush();

    static constexpr size_t kPutBack = 8;
    static constexpr size_t kBlock = 16384;

    int m_fd = -1;
    bool m_forWriting = false;
    bool m_pendingReturn = false; // a carriage return at the end of the last block read
    bool m_atEnd = false;
    std::streamoff m_dataStart = 0; // position of the first byte after the put-back area
    char m_in[kPutBack + kBlock + 1] = {};
    char m_out[kBlock] = {};
};

class CInputFileStream : public std::istream
{
public:
    explicit CInputFileStream(const CString& path);
    // Reads the file already open as file (for instance one opened under a
    // rule for where it may lie), from where it stands.
    explicit CInputFileStream(CFileDescriptor file);
    bool is_open() const { return m_buffer.IsOpen(); }
    void close();

private:
    CTextFileBuffer m_buffer;
};

class COutputFileStream : public std::ostream
{
public:
    explicit COutputFileStream(const CString& path);
    bool is_open() const { return m_buffer.IsOpen(); }
    // Writes what is buffered and closes; a failure sets failbit.
    void close();

private:
    CTextFileBuffer m_buffer;
};
