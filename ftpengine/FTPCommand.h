#pragma once
// One FTP command: a line of 8-bit (UTF-8) text sent over the control
// connection, then the reading of the server's reply. A reply is complete at
// the line break of its last line: a single line, or for a multi-line reply
// ("ddd-" first) the line that starts with the same code and a blank. The
// bytes may arrive split anywhere; they are read on until then, but each
// whole reply must arrive within the receive time-out. The reply's code and
// text come from that last line; a preliminary reply (class 1) reads on for
// the final one, but all the replies of a command must come within
// kMostReceiveTimeouts receive time-outs (10060 otherwise), so that a server
// repeating "150 still working" cannot keep a task going for ever. Send and
// receive failures are thrown as error numbers (int).

#include <string>
#include <string_view>

#include "core/String.h"
#include "ftpengine/FTPReply.h"

class CEventHandle;
class CSocketStream;

class CFTPCommand
{
public:
    // Bytes of replies that one command reads at most; more fail with
    // kErrorNoBuffers, so a server cannot keep a command reading forever. A
    // single line has the lower limit CSocketStream::kMaxLineBytes.
    static constexpr unsigned kMaxReplyBytes = 1024 * 1024;
    // Receive time-outs that the replies of one command may take in all.
    static constexpr unsigned kMostReceiveTimeouts = 3;

    CFTPCommand() = default;
    // `line` followed by CR LF. A line holding CR, LF or NUL is refused with
    // kErrorInvalidName: it would send a second command.
    explicit CFTPCommand(std::string_view line);
    virtual ~CFTPCommand() = default;
    CFTPCommand(const CFTPCommand&) = delete;
    CFTPCommand& operator=(const CFTPCommand&) = delete;

    // Sends the text and reads the reply into `reply`, which it returns. The
    // abort event is observed by the stream itself.
    virtual FTPReply& Execute(FTPReply& reply, CSocketStream& stream, const CEventHandle& abort,
                              unsigned sendTimeoutMs, unsigned receiveTimeoutMs);

    // The text as sent.
    const std::string& GetText() const { return m_text; }
    // Whether Execute got as far as sending (the greeting, which sends
    // nothing, counts once it started reading).
    bool WasSent() const { return m_sent; }
    // The text as the transcript and the trace show it.
    virtual CString GetTranscriptText() const;

protected:
    // Called by Execute when a preliminary reply (class 1) was read, before
    // it reads on for the final one. True when it waited for something other
    // than the server's answer (an upload's data): the time for the replies
    // then starts again.
    virtual bool OnPreliminaryReply(CSocketStream&) { return false; }
    // keyword, a blank, the argument, CR LF; the argument is checked as above.
    CFTPCommand(std::string_view keyword, std::string_view argument);
    // Takes a text that already ends with its line break.
    void SetText(std::string text) { m_text = std::move(text); }
    void MarkSent() { m_sent = true; }

private:
    std::string m_text;
    bool m_sent = false;
};

// Sends nothing; reads the server's greeting like any reply, waiting up to
// the receive time-out for it. The reply's code comes from the greeting's
// last line, its text holds all its lines. A refusal (421) is returned like
// any reply; a server that closes without a greeting gives the empty reply
// (code 0).
class CFTPCommandWelcomeReply : public CFTPCommand
{
public:
    FTPReply& Execute(FTPReply& reply, CSocketStream& stream, const CEventHandle& abort, unsigned sendTimeoutMs,
                      unsigned receiveTimeoutMs) override;
};

class CFTPCommandUser : public CFTPCommand
{
public:
    explicit CFTPCommandUser(std::string_view user) : CFTPCommand("USER", user) {}
};

// PASS with a password or a one-time response, which the transcript and the
// trace show only as a mask.
class CFTPCommandPassword : public CFTPCommand
{
public:
    explicit CFTPCommandPassword(std::string_view password) : CFTPCommand("PASS", password) {}
    CString GetTranscriptText() const override;
};

class CFTPCommandChangeDirectory : public CFTPCommand
{
public:
    explicit CFTPCommandChangeDirectory(std::string_view path) : CFTPCommand("CWD", path) {}
};

class CFTPCommandCreateDirectory : public CFTPCommand
{
public:
    explicit CFTPCommandCreateDirectory(std::string_view name) : CFTPCommand("MKD", name) {}
};

class CFTPCommandRenameFrom : public CFTPCommand
{
public:
    explicit CFTPCommandRenameFrom(std::string_view name) : CFTPCommand("RNFR", name) {}
};

class CFTPCommandRenameTo : public CFTPCommand
{
public:
    explicit CFTPCommandRenameTo(std::string_view name) : CFTPCommand("RNTO", name) {}
};
