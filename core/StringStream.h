#pragma once
// An in-memory page: the views write a whole HTML page into the string
// stream, then hand the object to the HTML view, which reads it from the
// beginning. No preview page touches the disk.

#include <cstdint>
#include <memory>
#include <sstream>

#include "core/ComError.h"

class CIStreamOnTStream
{
public:
    CIStreamOnTStream() : m_stream(std::ios_base::in | std::ios_base::out | std::ios_base::binary) {}

    std::stringstream& GetStream() { return m_stream; }

    // Reads up to count bytes into buffer. Once an earlier read asked for
    // more than was left, stores 0 and returns S_FALSE; otherwise stores the
    // number read (possibly 0) and returns S_OK. read may be null.
    HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* read);

private:
    std::stringstream m_stream;
};

// Creates the in-memory stream into stream (the caller owns it) and returns
// the string stream to write the page into.
std::stringstream& CreateStringStream(std::unique_ptr<CIStreamOnTStream>& stream);
