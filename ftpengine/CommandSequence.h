#pragma once
// Command sequences: the protocol steps of an FTP task. Each builds its
// commands, runs them in order over the task's control connection and applies
// the rule the whole engine shares: reply classes 2 and 3 go on, 4 and 5 end
// the step by throwing the reply (FTPReply), anything else throws
// kErrorUnknownReplyClass (int). Error numbers of the connection pass through
// as int. All 8-bit arguments are UTF-8; remote paths separate their parts
// with "/".

#include <memory>
#include <string>
#include <vector>

#include "core/String.h"
#include "ftpengine/FTPReply.h"
#include "platform/EventHandle.h"
#include "platform/Socket.h"

class CFTPCommand;
class CFTPDataThread;
class CFTPNotifyWindow;
class CSocketStream;

class CFTPCommandSequence
{
public:
    // `stream` and `transcript` belong to the task and outlive the sequence;
    // the sequence keeps its own handle on the abort event.
    CFTPCommandSequence(CSocketStream& stream, const CEventHandle& abort, std::vector<CString>& transcript);
    virtual ~CFTPCommandSequence() = default;
    CFTPCommandSequence(const CFTPCommandSequence&) = delete;
    CFTPCommandSequence& operator=(const CFTPCommandSequence&) = delete;

    // Appends a command to the next run; the command must live until then.
    void AddCommand(CFTPCommand& command);
    // Runs the added commands and returns the last reply in `out`. Each
    // command's text (a password masked) enters the transcript once it was
    // sent, followed by its reply's text. Once the user has cancelled the
    // task (CSocketStream::IsCancelled) no further command begins: the run
    // throws 995 instead. The list is empty afterwards, however the run
    // ended.
    FTPReply& ExecuteCurrentSequence(FTPReply& out);

protected:
    // Whether the run still sends its commands after the user's cancel.
    virtual bool RunsAfterCancel() const { return false; }

    // One command as a run of its own.
    FTPReply& ExecuteSingle(FTPReply& out, CFTPCommand& command);
    // A path that starts with "/" is walked from the server's root, not from
    // the current folder: runs "CWD /" for it (`out` its reply); nothing for
    // a relative path.
    FTPReply& ChangeToRootIfAbsolute(FTPReply& out, const std::string& path);

    CSocketStream& m_stream;
    CEventHandle m_abort;
    std::vector<CString>& m_transcript;

private:
    std::vector<CFTPCommand*> m_commands;
};

// Greeting, USER, then PASS with the password or, for a one-time-password
// challenge in the USER reply, the response to it.
class CFTPCommandSequenceLogin : public CFTPCommandSequence
{
public:
    using CFTPCommandSequence::CFTPCommandSequence;
    FTPReply& Execute(FTPReply& out, const std::string& user, const std::string& password);
};

// The goodbye changes nothing on the server: it still goes out after a
// cancel that came once the task's work was done.
class CFTPCommandSequenceQuit : public CFTPCommandSequence
{
public:
    using CFTPCommandSequence::CFTPCommandSequence;
    FTPReply& Execute(FTPReply& out);

protected:
    bool RunsAfterCancel() const override { return true; }
};

class CFTPCommandSequenceTypeI : public CFTPCommandSequence
{
public:
    using CFTPCommandSequence::CFTPCommandSequence;
    FTPReply& Execute(FTPReply& out);
};

class CFTPCommandSequenceTypeA : public CFTPCommandSequence
{
public:
    using CFTPCommandSequence::CFTPCommandSequence;
    FTPReply& Execute(FTPReply& out);
};

class CFTPCommandSequenceChangeDir : public CFTPCommandSequence
{
public:
    using CFTPCommandSequence::CFTPCommandSequence;
    FTPReply& Execute(FTPReply& out, const std::string& path);
};

// RNFR and RNTO in one run: a refused RNFR sends no RNTO.
class CFTPCommandSequenceRenameDir : public CFTPCommandSequence
{
public:
    using CFTPCommandSequence::CFTPCommandSequence;
    FTPReply& Execute(FTPReply& out, const std::string& oldName, const std::string& newName);
};

// For each part of the path: MKD (a refusal is ignored), then CWD; ".." only
// changes up. A path that starts with "/" begins with "CWD /". `out` is the
// last CWD's reply.
class CFTPCommandSequenceOpenDir : public CFTPCommandSequence
{
public:
    using CFTPCommandSequence::CFTPCommandSequence;
    FTPReply& Execute(FTPReply& out, const std::string& path);
};

// For each part of the path: MKD; CWD into it when it was not created (it
// may exist) or when a further part follows. A path that starts with "/"
// begins with "CWD /". `out` is the last reply.
class CFTPCommandSequenceCreateDir : public CFTPCommandSequence
{
public:
    using CFTPCommandSequence::CFTPCommandSequence;
    FTPReply& Execute(FTPReply& out, const std::string& path);
};

// PASV, then LIST; `text` receives the listing.
class CFTPCommandSequenceList : public CFTPCommandSequence
{
public:
    using CFTPCommandSequence::CFTPCommandSequence;
    FTPReply& Execute(FTPReply& out, CString& text);

protected:
    FTPReply& ExecuteListing(FTPReply& out, CString& text, const std::string& line);
};

// PASV, then NLST.
class CFTPCommandSequenceNlst : public CFTPCommandSequenceList
{
public:
    using CFTPCommandSequenceList::CFTPCommandSequenceList;
    FTPReply& Execute(FTPReply& out, CString& text);
};

// PASV, then STOR of the local file under `remoteName`. The data connection
// runs on `dataThread`, which an upload keeps for all its files; without one
// the sequence starts a thread of its own.
class CFTPCommandSequenceStor : public CFTPCommandSequence
{
public:
    using CFTPCommandSequence::CFTPCommandSequence;
    FTPReply& Execute(FTPReply& out, const CString& localPath, const std::string& remoteName,
                      std::shared_ptr<CFTPNotifyWindow> notifyWindow, CFTPDataThread* dataThread = nullptr);
};

// The six numbers of a PASV reply, "(h1,h2,h3,h4,p1,p2)" after the last "(":
// address h1.h2.h3.h4, port p1 * 256 + p2. Fewer than six numbers, or a
// number outside 0 to 255, throw kErrorNoAddress.
CSocketAddress ParsePasvResponse(const CString& text);

// The one-time-password sequence count that a challenge may ask for at most.
inline constexpr int kMaxOneTimePasswordCount = 9999;

// What PASS sends after the USER reply: the password, or for an "otp-md5
// <count> <seed>" challenge the six-word response to it (the password is the
// pass phrase). A count above kMaxOneTimePasswordCount throws
// kErrorInvalidData.
std::string GetPasswordToSend(const FTPReply& userReply, const std::string& password);
