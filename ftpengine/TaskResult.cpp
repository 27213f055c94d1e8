/*
 * Status: a socket error wins, then the reply's class decides.
 */
#include "ftpengine/TaskResult.h"

int CTaskResult::GetStatus() const
{
    if (m_socketError != 0) return 1;
    return m_lastReply.GetClass() == 2 ? 0 : 2;
}
