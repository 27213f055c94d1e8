/*
 * Reads a page stream through a Read that reports the byte count, and creates that stream for its
 * caller to own.
 */
#include "core/StringStream.h"

HRESULT CIStreamOnTStream::Read(void* buffer, std::uint32_t count, std::uint32_t* read)
{
    // eof is set only once an earlier read fell short.
    if (m_stream.eof())
    {
        if (read) *read = 0;
        return S_FALSE;
    }
    m_stream.read(static_cast<char*>(buffer), count);
    if (read) *read = static_cast<std::uint32_t>(m_stream.gcount());
    return S_OK;
}

std::stringstream& CreateStringStream(std::unique_ptr<CIStreamOnTStream>& stream)
{
    stream = std::make_unique<CIStreamOnTStream>();
    return stream->GetStream();
}
