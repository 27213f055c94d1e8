#pragma once
// A local file opened for reading from start to end (an upload's source).
// Failures are thrown as the Windows system error number (int), see
// ErrorNumbers.h.

#include <cstddef>

#include "core/String.h"
#include "platform/FileDescriptor.h"

class CInputFile
{
public:
    CInputFile() = default;
    // Opens an existing file for reading; other readers may share it.
    explicit CInputFile(const CString& path);

    bool IsOpen() const { return m_fd.IsValid(); }
    // Reads up to `length` bytes; 0 at the end of the file.
    size_t Read(char* buffer, size_t length);

private:
    CFileDescriptor m_fd;
};
