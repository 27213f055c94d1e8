/*
 * Moving closes the held descriptor first, and Close and moves leave -1 so none is closed twice.
 */
#include "platform/FileDescriptor.h"

#include <unistd.h>

CFileDescriptor& CFileDescriptor::operator=(CFileDescriptor&& other) noexcept
{
    if (this != &other)
    {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void CFileDescriptor::Close() noexcept
{
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}
