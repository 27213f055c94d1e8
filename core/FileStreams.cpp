/*
 * Implements the text-mode buffer and the two streams built on it. A reader's underflow pulls raw
 * blocks from the descriptor and turns each CR LF into LF, and a carriage return at the end of a
 * block is held until the next block shows what follows it. A writer fills m_out, and Flush turns
 * each LF into CR LF before writing to the descriptor. Open or AdoptForReading sets the mode and
 * resets the read state through Start. Close flushes a writer and frees the descriptor, after
 * which every read or write gives eof.
 */
#include "core/FileStreams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

CTextFileBuffer::~CTextFileBuffer() { Close(); }

bool CTextFileBuffer::Open(const CString& path, bool forWriting)
{
    // A second open is refused, and the file already open stays in use.
    if (m_fd >= 0) return false;
    const int flags = forWriting ? O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC : O_RDONLY | O_CLOEXEC;
    m_fd = open(path.ToUtf8().c_str(), flags, 0666);
    if (m_fd < 0) return false;
    Start(forWriting);
    return true;
}

bool CTextFileBuffer::AdoptForReading(int fd)
{
    // Wrapping fd first means it is closed when the adoption is refused.
    CFileDescriptor owned(fd);
    if (m_fd >= 0 || !owned.IsValid()) return false;
    m_fd = owned.Release();
    Start(false);
    return true;
}

void CTextFileBuffer::Start(bool forWriting)
{
    m_forWriting = forWriting;
    m_pendingReturn = false;
    m_atEnd = false;
    // Positions count from where this buffer starts reading, so an adopted descriptor reports 0 at
    // its current offset.
    m_dataStart = 0;
    if (forWriting)
        setp(m_out, m_out + sizeof(m_out));
    else
        setg(m_in + kPutBack, m_in + kPutBack, m_in + kPutBack);
}

bool CTextFileBuffer::Close()
{
    if (m_fd < 0) return true;
    bool ok = !m_forWriting || Flush();
    if (close(m_fd) != 0) ok = false;
    m_fd = -1;
    // With no areas left, any later read or write reaches underflow or overflow, and these return
    // eof because m_fd is -1.
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    return ok;
}

CTextFileBuffer::int_type CTextFileBuffer::underflow()
{
    if (m_fd < 0 || m_forWriting) return traits_type::eof();
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());

    // Keep the last bytes before the new block, so that unget still works.
    const size_t used = static_cast<size_t>(egptr() - eback());
    const size_t keep = std::min(used, kPutBack);
    std::memmove(m_in + kPutBack - keep, egptr() - keep, keep);
    // With 100 bytes handed out of the last block, m_dataStart grows by 100 before the block is
    // replaced.
    m_dataStart += static_cast<std::streamoff>(egptr() - (m_in + kPutBack));

    char* const data = m_in + kPutBack;
    size_t produced = 0;
    // A block may end in the middle of a line end, or hold nothing but a
    // carriage return whose fate the next block decides: read on until there
    // is a byte to hand out or the file ends.
    while (produced == 0 && !m_atEnd)
    {
        // One raw byte gives at most two output bytes (a held CR and the byte after it), and only
        // one CR can be held, so produced stays within kBlock + 1 and fits m_in after the put-back
        // area.
        char raw[kBlock];
        const ssize_t n = read(m_fd, raw, sizeof(raw));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
        {
            m_atEnd = true;
            // A lone carriage return at the end of the file is passed on as it stands.
            if (m_pendingReturn) data[produced++] = '\r';
            m_pendingReturn = false;
            break;
        }
        for (ssize_t i = 0; i < n; ++i)
        {
            const char c = raw[i];
            if (m_pendingReturn)
            {
                m_pendingReturn = false;
                // "a\r\nb" arrives as "a\nb", while "a\rb" keeps its carriage return.
                if (c != '\n') data[produced++] = '\r';
            }
            if (c == '\r')
                m_pendingReturn = true;
            else
                data[produced++] = c;
        }
    }
    // Starting the get area at data - keep leaves the kept bytes before gptr, so unget can step
    // back into them.
    setg(data - keep, data, data + produced);
    return produced ? traits_type::to_int_type(*gptr()) : traits_type::eof();
}

bool CTextFileBuffer::Flush()
{
    std::string translated;
    // The worst case, every byte a line feed, doubles the size.
    translated.reserve(static_cast<size_t>(pptr() - pbase()) * 2);
    for (const char* p = pbase(); p < pptr(); ++p)
    {
        if (*p == '\n') translated += '\r';
        translated += *p;
    }
    setp(m_out, m_out + sizeof(m_out));
    const char* data = translated.data();
    size_t left = translated.size();
    while (left > 0)
    {
        const ssize_t n = write(m_fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

CTextFileBuffer::int_type CTextFileBuffer::overflow(int_type ch)
{
    if (m_fd < 0 || !m_forWriting) return traits_type::eof();
    if (!Flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof()))
    {
        *pptr() = traits_type::to_char_type(ch);
        // Flush has just emptied the put area, so there is room for this one character.
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

int CTextFileBuffer::sync()
{
    if (m_fd < 0 || !m_forWriting) return 0;
    return Flush() ? 0 : -1;
}

CTextFileBuffer::pos_type CTextFileBuffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                    std::ios_base::openmode which)
{
    // Only "where am I" for a reader is answered.
    if (offset != 0 || dir != std::ios_base::cur || !(which & std::ios_base::in) || m_fd < 0 || m_forWriting)
        return pos_type(off_type(-1));
    // With m_dataStart 16384 and gptr three bytes past the put-back area, the answer is 16387.
    return pos_type(m_dataStart + (gptr() - (m_in + kPutBack)));
}

CInputFileStream::CInputFileStream(const CString& path) : std::istream(nullptr)
{
    // The base is built before m_buffer exists, so the buffer is attached only here, in the body.
    rdbuf(&m_buffer);
    if (!m_buffer.Open(path, false)) setstate(std::ios_base::failbit);
}

CInputFileStream::CInputFileStream(CFileDescriptor file) : std::istream(nullptr)
{
    rdbuf(&m_buffer);
    if (!m_buffer.AdoptForReading(file.Release())) setstate(std::ios_base::failbit);
}

void CInputFileStream::close()
{
    if (!m_buffer.Close()) setstate(std::ios_base::failbit);
}

COutputFileStream::COutputFileStream(const CString& path) : std::ostream(nullptr)
{
    rdbuf(&m_buffer);
    if (!m_buffer.Open(path, true)) setstate(std::ios_base::failbit);
}

void COutputFileStream::close()
{
    if (!m_buffer.Close()) setstate(std::ios_base::failbit);
}
