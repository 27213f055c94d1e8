#include "ftpengine/FTPCommand.h"

#include "ftpengine/FTPTimeouts.h"
#include "ftpengine/FTPTrace.h"
#include "ftpengine/ReceiveBuffer.h"
#include "ftpengine/SocketStream.h"
#include "platform/ErrorNumbers.h"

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
// same "ddd" and a blank) across chunks, so that a chunk that ends inside it
// does not decide the reply.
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

// Walks a chunk line by line; returns where its last line starts. A line
// ends with CR LF; a CR LF that ends the chunk starts no further line.
size_t WalkChunk(std::string_view chunk, CMultiLineState& state)
{
    size_t start = 0;
    for (;;)
    {
        const size_t end = chunk.find(kLineBreak, start);
        state.OnLine(chunk.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos || end + kLineBreak.size() >= chunk.size()) return start;
        start = end + kLineBreak.size();
    }
}

FTPReply ReplyFromLine(std::string_view textFromLine)
{
    return FTPReply(ParseReplyCode(textFromLine), CString::FromUtf8(textFromLine));
}

void CountReplyBytes(unsigned long long& total, const CReceiveBuffer& chunk)
{
    total += chunk.GetSize();
    if (total > CFTPCommand::kMaxReplyBytes)
    {
        TraceQuoted(L"Reply exceeds the limit: ", static_cast<long long>(total));
        throw kErrorNoBuffers;
    }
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
    stream.Send(sendTimeoutMs, m_text, GetTranscriptText());
    reply = FTPReply();
    CMultiLineState multiLine;
    unsigned long long total = 0;
    for (;;)
    {
        CReceiveBuffer chunk;
        stream.Receive(receiveTimeoutMs, chunk);
        CountReplyBytes(total, chunk);
        const std::string_view text = chunk.View();
        reply = ReplyFromLine(text.substr(WalkChunk(text, multiLine)));
        // An empty chunk is the end of the stream: code 0 ends the reading.
        if (chunk.IsEmpty()) break;
        if (multiLine.IsOpen()) continue;
        if (reply.GetClass() != 1) break;
        OnPreliminaryReply();
    }
    return reply;
}

CString CFTPCommandPassword::GetTranscriptText() const { return L"PASS ********\r\n"; }

FTPReply& CFTPCommandWelcomeReply::Execute(FTPReply& reply, CSocketStream& stream, const CEventHandle&, unsigned,
                                           unsigned receiveTimeoutMs)
{
    const unsigned silenceMs = GetFTPTimeouts().greetingSilenceMs;
    CReceiveBuffer last;
    CMultiLineState multiLine;
    int code = 0;
    unsigned long long total = 0;
    for (;;)
    {
        CReceiveBuffer chunk;
        try
        {
            // Inside an open multi-line greeting a pause does not end it.
            stream.Receive(multiLine.IsOpen() ? receiveTimeoutMs : silenceMs, chunk);
        }
        catch (int error)
        {
            if (error == kErrorTimedOut && !multiLine.IsOpen() && !last.IsEmpty()) break;
            TraceQuoted(L"WelcomeReply throws: ", error);
            throw;
        }
        if (chunk.IsEmpty())
        {
            // The server closed the connection: what it said before counts,
            // unless it broke off inside a multi-line greeting.
            if (multiLine.IsOpen()) last = CReceiveBuffer();
            break;
        }
        CountReplyBytes(total, chunk);
        const std::string_view text = chunk.View();
        code = ParseReplyCode(text.substr(WalkChunk(text, multiLine)));
        last = std::move(chunk);
    }
    reply = last.IsEmpty() ? FTPReply(0, CString()) : FTPReply(code, CString::FromUtf8(last.View()));
    return reply;
}
