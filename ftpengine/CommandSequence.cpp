#include "ftpengine/CommandSequence.h"

#include <optional>

#include "core/TraceLog.h"
#include "ftpengine/DataTransfer.h"
#include "ftpengine/FTPCommand.h"
#include "ftpengine/FTPTimeouts.h"
#include "ftpengine/FTPTrace.h"
#include "ftpengine/OneTimePassword.h"
#include "ftpengine/SocketStream.h"
#include "platform/ErrorNumbers.h"

namespace {

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// The non-empty parts of a remote path.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// Reads "%d" as scanf does (blanks, a sign, at least one digit) from
// text[pos]; false when no number stands there. Large values are capped.
bool ScanNumber(const CString& text, int& pos, long& value)
{
    while (pos < text.GetLength() && IsSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.GetLength() && (text[pos] == L'+' || text[pos] == L'-')) negative = text[pos++] == L'-';
    const int first = pos;
    value = 0;
    for (; pos < text.GetLength() && text[pos] >= L'0' && text[pos] <= L'9'; ++pos)
    {
        if (value < 1000000) value = value * 10 + (text[pos] - L'0');
    }
    if (negative) value = -value;
    return pos > first;
}

} // namespace

CFTPCommandSequence::CFTPCommandSequence(CSocketStream& stream, const CEventHandle& abort,
                                         std::vector<CString>& transcript)
    : m_stream(stream), m_abort(abort), m_transcript(transcript)
{
}

void CFTPCommandSequence::AddCommand(CFTPCommand& command) { m_commands.push_back(&command); }

FTPReply& CFTPCommandSequence::ExecuteCurrentSequence(FTPReply& out)
{
    // The commands live in the caller's frame; none may outlast this run.
    struct CClearOnExit
    {
        std::vector<CFTPCommand*>& commands;
        ~CClearOnExit() { commands.clear(); }
    } clear{m_commands};

    const CFTPTimeouts timeouts = GetFTPTimeouts();
    FTPReply reply;
    for (CFTPCommand* command : m_commands)
    {
        // A read takes a reply that is already there before it looks at the
        // abort event, so against a server that answers at once a task could
        // run on to its end past the user's cancel. Each command looks
        // first: none that changes the server (a folder made, a file stored)
        // goes out after the cancel.
        if (m_stream.IsCancelled() && !RunsAfterCancel())
        {
            TraceLiteral(L"ExecuteCurrentSequence, the task was cancelled");
            throw kErrorAborted;
        }
        // A command enters the transcript only once it went to the server: a
        // STOR whose local file cannot be read is never sent.
        try
        {
            command->Execute(reply, m_stream, m_abort, timeouts.sendMs, timeouts.receiveMs);
        }
        catch (...)
        {
            if (command->WasSent()) m_transcript.push_back(command->GetTranscriptText());
            throw;
        }
        m_transcript.push_back(command->GetTranscriptText());
        m_transcript.push_back(reply.text);
        switch (reply.GetClass())
        {
        case 2:
        case 3:
            break;
        case 4:
        case 5:
            TraceQuoted(L"ExecuteCurrentSequence throws: ", reply.code);
            throw reply;
        default:
            TraceLiteral(L"ExecuteCurrentSequence unknown group");
            throw kErrorUnknownReplyClass;
        }
    }
    out = reply;
    return out;
}

FTPReply& CFTPCommandSequence::ExecuteSingle(FTPReply& out, CFTPCommand& command)
{
    AddCommand(command);
    return ExecuteCurrentSequence(out);
}

FTPReply& CFTPCommandSequenceLogin::Execute(FTPReply& out, const std::string& user, const std::string& password)
{
    CFTPCommandWelcomeReply welcome;
    CFTPCommandUser userCommand(user);
    AddCommand(welcome);
    AddCommand(userCommand);
    FTPReply userReply;
    ExecuteCurrentSequence(userReply);

    CFTPCommandPassword passwordCommand(GetPasswordToSend(userReply, password));
    AddCommand(passwordCommand);
    return ExecuteCurrentSequence(out);
}

FTPReply& CFTPCommandSequenceQuit::Execute(FTPReply& out)
{
    CFTPCommand quit("QUIT");
    return ExecuteSingle(out, quit);
}

FTPReply& CFTPCommandSequenceTypeI::Execute(FTPReply& out)
{
    CFTPCommand type("TYPE I");
    return ExecuteSingle(out, type);
}

FTPReply& CFTPCommandSequenceTypeA::Execute(FTPReply& out)
{
    CFTPCommand type("TYPE A");
    return ExecuteSingle(out, type);
}

FTPReply& CFTPCommandSequenceChangeDir::Execute(FTPReply& out, const std::string& path)
{
    CFTPCommandChangeDirectory cwd(path);
    return ExecuteSingle(out, cwd);
}

FTPReply& CFTPCommandSequenceRenameDir::Execute(FTPReply& out, const std::string& oldName, const std::string& newName)
{
    CFTPCommandRenameFrom from(oldName);
    CFTPCommandRenameTo to(newName);
    AddCommand(from);
    AddCommand(to);
    return ExecuteCurrentSequence(out);
}

FTPReply& CFTPCommandSequence::ChangeToRootIfAbsolute(FTPReply& out, const std::string& path)
{
    if (!IsAbsolute(path)) return out;
    CFTPCommandChangeDirectory root("/");
    return ExecuteSingle(out, root);
}

FTPReply& CFTPCommandSequenceOpenDir::Execute(FTPReply& out, const std::string& path)
{
    FTPReply reply;
    ChangeToRootIfAbsolute(reply, path);
    for (const std::string& part : SplitPath(path))
    {
        CFTPCommandChangeDirectory cwd(part);
        if (part != "..")
        {
            CFTPCommandCreateDirectory mkd(part);
            AddCommand(mkd);
            try
            {
                FTPReply created;
                ExecuteCurrentSequence(created);
            }
            catch (const FTPReply&)
            {
                // Most often the folder exists already; the CWD tells.
            }
        }
        AddCommand(cwd);
        ExecuteCurrentSequence(reply);
    }
    out = reply;
    return out;
}

FTPReply& CFTPCommandSequenceCreateDir::Execute(FTPReply& out, const std::string& path)
{
    FTPReply reply;
    ChangeToRootIfAbsolute(reply, path);
    const std::vector<std::string> parts = SplitPath(path);
    for (size_t i = 0; i < parts.size(); ++i)
    {
        CFTPCommandChangeDirectory cwd(parts[i]);
        bool enter = true;
        if (parts[i] != "..")
        {
            CFTPCommandCreateDirectory mkd(parts[i]);
            AddCommand(mkd);
            try
            {
                ExecuteCurrentSequence(reply);
            }
            catch (const FTPReply& refusal)
            {
                reply = refusal;
            }
            // Not created (it may exist): enter it. Created: enter it only to
            // create the next part inside it.
            enter = reply.GetClass() != 2 || i + 1 < parts.size();
        }
        if (enter)
        {
            AddCommand(cwd);
            ExecuteCurrentSequence(reply);
        }
    }
    out = reply;
    return out;
}

namespace {

// The data address of a PASV reply. The connection goes to the control
// connection's server whatever host the reply names, so that a server
// cannot send the data (an upload) to another machine; only the port is
// taken from the reply.
CSocketAddress DataAddressFromPasv(const FTPReply& pasvReply, const CSocketStream& stream)
{
    CSocketAddress address = ParsePasvResponse(pasvReply.text);
    const CSocketAddress peer = stream.GetPeerAddress();
    if (address.address != peer.address)
    {
        Trace(L"ParsePasvResponse, the reply names another host than the server: " + address.ToString());
        address.address = peer.address;
    }
    return address;
}

} // namespace

FTPReply& CFTPCommandSequenceList::Execute(FTPReply& out, CString& text)
{
    return ExecuteListing(out, text, "LIST\r\n");
}

FTPReply& CFTPCommandSequenceNlst::Execute(FTPReply& out, CString& text)
{
    return ExecuteListing(out, text, "NLST\r\n");
}

FTPReply& CFTPCommandSequenceList::ExecuteListing(FTPReply& out, CString& text, const std::string& line)
{
    CFTPCommand pasv("PASV");
    AddCommand(pasv);
    FTPReply pasvReply;
    ExecuteCurrentSequence(pasvReply);

    CFTPCommandList list(line, DataAddressFromPasv(pasvReply, m_stream));
    AddCommand(list);
    ExecuteCurrentSequence(out);
    text = CString::FromUtf8(list.GetDataView());
    return out;
}

FTPReply& CFTPCommandSequenceStor::Execute(FTPReply& out, const CString& localPath, const std::string& remoteName,
                                           std::shared_ptr<CFTPNotifyWindow> notifyWindow, CFTPDataThread* dataThread)
{
    CFTPCommand pasv("PASV");
    AddCommand(pasv);
    FTPReply pasvReply;
    ExecuteCurrentSequence(pasvReply);

    std::optional<CFTPDataThread> ownThread;
    if (!dataThread) dataThread = &ownThread.emplace();
    CFTPCommandSTOR stor(localPath, remoteName, std::move(notifyWindow), m_abort,
                         DataAddressFromPasv(pasvReply, m_stream), *dataThread);
    AddCommand(stor);
    return ExecuteCurrentSequence(out);
}

CSocketAddress ParsePasvResponse(const CString& text)
{
    const int open = text.ReverseFind(L'(');
    const int close = text.ReverseFind(L')');
    const int first = open < 0 ? 0 : open + 1;
    const CString numbers = close < 0 ? CString() : text.Mid(first, close - first + 1);

    long values[6] = {};
    int pos = 0;
    for (int i = 0; i < 6; ++i)
    {
        const bool separated = i == 0 || (pos < numbers.GetLength() && numbers[pos++] == L',');
        if (!separated || !ScanNumber(numbers, pos, values[i]))
        {
            TraceLiteral(L"ParsePasvResponse failed");
            throw kErrorNoAddress;
        }
        // Each number is one byte of an address or a port.
        if (values[i] < 0 || values[i] > 255)
        {
            TraceLiteral(L"ParsePasvResponse, a number is out of range");
            throw kErrorNoAddress;
        }
    }
    return CSocketAddress::FromParts(static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]),
                                     static_cast<uint8_t>(values[2]), static_cast<uint8_t>(values[3]),
                                     static_cast<uint16_t>(values[4] * 256 + values[5]));
}

std::string GetPasswordToSend(const FTPReply& userReply, const std::string& password)
{
    static constexpr wchar_t kChallenge[] = L"otp-md5";
    const int found = userReply.text.Find(kChallenge);
    if (found < 0) return password;

    // "otp-md5 <count> <seed>": the count up to the next blank, the seed up to
    // the next blank or the end of the line.
    const CString rest = userReply.text.Mid(found + static_cast<int>(std::size(kChallenge) - 1) + 1);
    const int blank = rest.Find(L' ');
    const CString countText = blank < 0 ? rest : rest.Left(blank);
    int pos = 0;
    long count = 0;
    ScanNumber(countText, pos, count);
    CString seed = blank < 0 ? CString() : rest.Mid(blank + 1);
    const int seedEnd = seed.FindOneOf(L" \r\n");
    if (seedEnd >= 0) seed = seed.Left(seedEnd);
    seed.MakeLower();

    if (count > kMaxOneTimePasswordCount)
    {
        TraceQuoted(L"GetPasswordToSend, sequence count out of range: ", count);
        throw kErrorInvalidData;
    }
    const OneTimePasswordKey key = ComputeOneTimePasswordKey(static_cast<int>(count), seed.ToUtf8() + password);
    return EncodeSixWords(key).ToUtf8();
}
