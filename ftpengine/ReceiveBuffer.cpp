/*
 * Commit clamps to the free space and rezeroes the byte after the data; Grow adds zeros.
 */
#include "ftpengine/ReceiveBuffer.h"

CReceiveBuffer::CReceiveBuffer() : m_block(kStep + 1, '\0') {}

void CReceiveBuffer::Commit(unsigned bytes)
{
    m_size += bytes < GetFreeSpace() ? bytes : GetFreeSpace();
    m_block[m_size] = '\0';
}

void CReceiveBuffer::Grow() { m_block.resize(m_block.size() + kStep, '\0'); }
