#pragma once
// The outcome of one FTP task, as the engine's windows and dialogs show it:
// the last server reply, the transcript of the dialogue (a password never in
// the clear) and the error number that ended the task, if any. Made on the
// task's thread and handed over whole to the window that asked.

#include <vector>

#include "core/String.h"
#include "ftpengine/FTPReply.h"

class CTaskResult
{
public:
    CTaskResult() = default;
    explicit CTaskResult(int socketError) : m_socketError(socketError) {}
    CTaskResult(int socketError, const FTPReply& lastReply, const std::vector<CString>& transcript)
        : m_lastReply(lastReply), m_transcript(transcript), m_socketError(socketError)
    {
    }
    virtual ~CTaskResult() = default;
    CTaskResult(const CTaskResult&) = default;
    CTaskResult& operator=(const CTaskResult&) = default;

    // 1 when an error number ended the task; else 0 when the last reply is
    // of class 2; else 2 (the server refused).
    int GetStatus() const;
    bool IsSuccess() const { return GetStatus() == 0; }
    int GetSocketError() const { return m_socketError; }
    FTPReply GetLastReply() const { return m_lastReply; }
    const std::vector<CString>& GetTranscript() const { return m_transcript; }

private:
    FTPReply m_lastReply;
    std::vector<CString> m_transcript;
    int m_socketError = 0;
};
