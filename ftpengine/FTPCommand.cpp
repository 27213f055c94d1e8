#include "ftpengine/FTPCommand.h"

#include <algorithm>

#include "ftpengine/FTPTrace.h"
#include "ftpengine/ReceiveBuffer.h"
#include "ftpengine/SocketStream.h"
#include "platform/ErrorNumbers.h"
#include "platform/Wait.h"

namespace {

constexpr std::string_view kLineBreak = "\r\n";

void RefuseLineBreaks(std::string_view text)
{
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    {
        TraceLiteral(L"CFTPCommand refuses a text with CR, LF or NUL");
        throw kErrorInvalidName;
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Follows a multi-line reply ("ddd-" up to the line that starts with the
// same "ddd" and a blank) line by line, so that only its closing line
// completes it.
class CMultiLineState
{
public:
    bool IsOpen() const { return m_open; }

    void OnLine(std::string_view line)
    {
        if (m_open)
        {
            if (line.size() >= 3 && line.substr(0, 3) == std::string_view(m_code, 3) &&
                (line.size() == 3 || line[3] == ' '))
                m_open = false;
        }
        else if (line.size() >= 4 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) && line[3] == '-')
        {
            m_open = true;
            line.copy(m_code, 3);
        }
    }

private:
    bool m_open = false;
    char m_code[3] = {};
};

// The line without its line break.
std::string_view LineContent(std::string_view line)
{
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Reads one reply to the end of its last line: a single line, or the lines
// of a multi-line reply up to its closing line, however the server or the
// network split them. The whole reply must come within `timeoutMs` (10060
// otherwise): a server that trickles it a byte at a time would otherwise
// restart the wait with every byte. The reply's text is its last line, or
// every line when `wholeText` is set; its allLines are every line. `total`
// counts the bytes of the command's replies against kMaxReplyBytes. When the
// server closed the connection: a line cut off by the end counts as the last
// line, and a reply broken off (nothing at all, or an open multi-line reply)
// is the empty reply, code 0.
FTPReply ReadReply(CSocketStream& stream, unsigned timeoutMs, bool wholeText, unsigned long long& total)
{
    const CWaitDeadline deadline(timeoutMs);
    CMultiLineState multiLine;
    std::string text;
    std::string allLines;
    for (;;)
    {
        const std::string line = stream.ReceiveLine(deadline.Remaining());
        total += line.size();
        if (total > CFTPCommand::kMaxReplyBytes)
        {
            TraceQuoted(L"Reply exceeds the limit: ", static_cast<long long>(total));
            throw kErrorNoBuffers;
        }
        if (line.empty()) return FTPReply(0, CString());
        multiLine.OnLine(LineContent(line));
        allLines += line;
        if (wholeText) text += line;
        else text = line;
        const bool endOfStream = line.back() != '\n';
        if (multiLine.IsOpen())
        {
            if (endOfStream) return FTPReply(0, CString());
            continue;
        }
        FTPReply reply(ParseReplyCode(line), CString::FromUtf8(text));
        reply.allLines = CString::FromUtf8(allLines);
        return reply;
    }
}

// The time all the replies of one command may take.
unsigned ExchangeTimeout(unsigned receiveTimeoutMs)
{
    if (receiveTimeoutMs == kInfiniteWait) return kInfiniteWait;
    const unsigned long long ms = static_cast<unsigned long long>(receiveTimeoutMs) * CFTPCommand::kMostReceiveTimeouts;
    return static_cast<unsigned>(std::min<unsigned long long>(ms, kInfiniteWait - 1));
}

} // namespace

int ParseReplyCode(std::string_view line)
{
    const std::string_view field = line.substr(0, 3);
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    int value = 0;
    for (; i < field.size() && IsDigit(field[i]); ++i) value = value * 10 + (field[i] - '0');
    return negative ? -value : value;
}

CFTPCommand::CFTPCommand(std::string_view line)
{
    RefuseLineBreaks(line);
    m_text.assign(line);
    m_text += kLineBreak;
}

CFTPCommand::CFTPCommand(std::string_view keyword, std::string_view argument)
{
    RefuseLineBreaks(argument);
    m_text.reserve(keyword.size() + argument.size() + 3);
    m_text.assign(keyword);
    m_text += ' ';
    m_text += argument;
    m_text += kLineBreak;
}

CString CFTPCommand::GetTranscriptText() const { return CString::FromUtf8(m_text); }

FTPReply& CFTPCommand::Execute(FTPReply& reply, CSocketStream& stream, const CEventHandle&, unsigned sendTimeoutMs,
                               unsigned receiveTimeoutMs)
{
    MarkSent();
    stream.Send(sendTimeoutMs, m_text, GetTranscriptText());
    reply = FTPReply();
    unsigned long long total = 0;
    const unsigned exchangeMs = ExchangeTimeout(receiveTimeoutMs);
    CWaitDeadline exchange(exchangeMs);
    for (;;)
    {
        reply = ReadReply(stream, std::min(receiveTimeoutMs, exchange.Remaining()), false, total);
        if (reply.GetClass() != 1) break;
        if (OnPreliminaryReply(stream)) exchange = CWaitDeadline(exchangeMs);
    }
    return reply;
}

CString CFTPCommandPassword::GetTranscriptText() const { return L"PASS ********\r\n"; }

FTPReply& CFTPCommandWelcomeReply::Execute(FTPReply& reply, CSocketStream& stream, const CEventHandle&, unsigned,
                                           unsigned receiveTimeoutMs)
{
    MarkSent();
    unsigned long long total = 0;
    try
    {
        // A greeting of class 1 is not read on: the login reports it (error 6).
        reply = ReadReply(stream, receiveTimeoutMs, true, total);
    }
    catch (int error)
    {
        TraceQuoted(L"WelcomeReply throws: ", error);
        throw;
    }
    return reply;
}
