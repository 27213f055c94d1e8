#pragma once
// A local file opened for reading from start to end (an upload's source).
// Failures are thrown as the Windows system error number (int), see
// ErrorNumbers.h.

#include <cstddef>

#include "core/String.h"

class CInputFile
{
public:
    CInputFile() = default;
    // Opens an existing file for reading; other readers may share it.
    explicit CInputFile(const CString& path);
    CInputFile(CInputFile&& other) noexcept;
    CInputFile& operator=(CInputFile&& other) noexcept;
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;
    ~CInputFile();

    bool IsOpen() const { return m_fd >= 0; }
    // Reads up to `length` bytes; 0 at the end of the file.
    size_t Read(char* buffer, size_t length);

private:
    void Close() noexcept;

    int m_fd = -1;
};
