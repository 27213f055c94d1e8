/*
 * Turns task results and socket error numbers into user texts. A table maps each known error
 * number to a name and a description string, and unknown errors fall back to generic texts or to
 * the bare number. Two transcript checks recognise a server that answered with only a preliminary
 * reply and a connection the server closed. Separate formatters build the short reason, the reason
 * for uploads and the full report text. Helpers flatten a multi-line FTP reply into one line or
 * one sentence.
 */
#include "views/FTPTaskResultText.h"

#include <algorithm>
#include <string>

#include "core/FormattedString.h"
#include "ftpengine/DataTransfer.h"
#include "ftpengine/FTPCommand.h"
#include "ftpengine/FTPReply.h"
#include "ftpengine/TaskResult.h"
#include "platform/ErrorNumbers.h"
#include "views/DeployStrings.h"

namespace {

struct CErrorTexts
{
    int error;
    unsigned nameId;
    unsigned descriptionId;
};

// This is searched linearly by FindErrorTexts, and the first entry with a matching error wins.
constexpr CErrorTexts kErrorTexts[] = {
    {kErrorInvalidName, IDS_INVALID_NAME, IDS_INVALID_NAME_DESCRIPTION},
    {kErrorAborted, 12313, 12314},
    {10051, 12297, 12298},
    {10052, 12299, 12300},
    {10053, 12301, 12302},
    {10054, 12303, 12304},
    {kErrorTimedOut, 12315, 12316},
    {10061, 12305, 12306},
    {10064, 12307, 12308},
    {10065, 12309, 12310},
    {kErrorHostNotFound, 12311, 12312},
    {kErrorNoBuffers, IDS_TOO_MUCH_DATA, IDS_TOO_MUCH_DATA_DESCRIPTION},
};

const CErrorTexts* FindErrorTexts(int error)
{
    for (const CErrorTexts& texts : kErrorTexts)
        if (texts.error == error) return &texts;
    return nullptr;
}

// "0x%08x" with the number, a blank and the name.
CString NumberAndName(int error, unsigned nameId)
{
    CString line = CFormattedString(LoadStringText(IDS_ERROR_NUMBER), static_cast<unsigned>(error));
    line += L" ";
    line += LoadStringText(nameId);
    return line;
}

} // namespace

CString FormatSocketErrorName(int error)
{
    const CErrorTexts* texts = FindErrorTexts(error);
    return NumberAndName(error, texts ? texts->nameId : IDS_UNKNOWN_ERROR);
}

CString FormatSocketErrorReason(int error)
{
    const CErrorTexts* texts = FindErrorTexts(error);
    // An unknown error gives its decimal number, for example "error 42".
    return texts ? LoadStringText(texts->nameId) : CString(L"error ") + CString(std::to_wstring(error));
}

CString FormatSocketErrorDescription(int error)
{
    const CErrorTexts* texts = FindErrorTexts(error);
    const CString description = LoadStringText(texts ? texts->descriptionId : IDS_NO_ADDITIONAL_INFO);
    // The limits the engine applies, from the engine itself.
    if (error == kErrorNoBuffers)
        return CFormattedString(description, CFTPCommand::kMaxReplyBytes / 1024, CFTPCommandList::kMaxListingEntries,
                                CFTPCommandList::kMaxListingBytes / (1024 * 1024));
    return description;
}

bool IsServerNotReady(const CTaskResult& result)
{
    // The login stops at a preliminary greeting, so it is the last entry of
    // the transcript; any other command reads on after a preliminary reply.
    if (result.GetSocketError() != kErrorUnknownReplyClass || result.GetTranscript().empty()) return false;
    const CString& last = result.GetTranscript().back();
    // The first three characters are parsed as the reply code, and a code from 100 to 199 is
    // preliminary; for example "120 ..." gives 120 / 100 = 1.
    return last.GetLength() >= 3 && ParseReplyCode(last.Left(3).ToUtf8()) / 100 == 1;
}

CString FormatTaskFailureReason(const CTaskResult& result)
{
    if (IsServerNotReady(result))
        return CFormattedString(IDS_SERVER_NOT_READY_REASON, ReplyAsLine(result.GetTranscript().back()).GetString());
    return FormatSocketErrorReason(result.GetSocketError());
}

namespace {

// The server closed the connection where a reply was due: the sequence
// reports the empty reply as a reply of no known class.
bool IsConnectionClosed(const CTaskResult& result)
{
    return result.GetSocketError() == kErrorUnknownReplyClass && !result.GetTranscript().empty() &&
           result.GetTranscript().back().IsEmpty();
}

} // namespace

CString FormatUploadFailureReason(const CTaskResult& result)
{
    // The two checks cannot both hold: not-ready needs a last entry of at least three characters,
    // and a closed connection needs an empty one.
    if (IsServerNotReady(result)) return FormatTaskFailureReason(result);
    if (IsConnectionClosed(result)) return LoadStringText(IDS_SERVER_CLOSED_CONNECTION);
    const int error = result.GetSocketError();
    if (!FindErrorTexts(error)) return FormatSocketErrorReason(error);
    // A known error gets its table name plus its number, for example "... (error 10054)"; an
    // unknown one already shows its number.
    return FormatSocketErrorReason(error) + L" (error " + CString(std::to_wstring(error)) + L")";
}

CString FormatTaskResultText(const CTaskResult& result)
{
    if (result.IsSuccess()) return LoadStringText(IDS_CONNECTION_SUCCEED);
    CString text = LoadStringText(IDS_CONNECTION_FAILED);
    for (const CString& entry : result.GetTranscript())
        if (!entry.IsEmpty()) text += entry;
    // Only status 1 gets the error name and description lines.
    if (result.GetStatus() != 1) return text;
    const int error = result.GetSocketError();
    const bool notReady = IsServerNotReady(result);
    // A not-ready server is named with the not-ready text but keeps its real error number.
    text += notReady ? NumberAndName(error, IDS_SERVER_NOT_READY) : FormatSocketErrorName(error);
    text += L"\r\n";
    text += notReady ? LoadStringText(IDS_SERVER_NOT_READY_DESCRIPTION) : FormatSocketErrorDescription(error);
    return text;
}

CString ReplyAsLine(const CString& reply)
{
    CString line = reply;
    // Example: "530-a\r\n530 b\r\n" becomes "530-a  530 b", with the inner CR and LF each turned
    // into a space.
    line.TrimRight(L"\r\n");
    line.Replace(L'\r', L' ');
    line.Replace(L'\n', L' ');
    return line;
}

CString ReplyForSentence(const FTPReply& reply)
{
    // All the lines of the reply are preferred, and its text is used when there are none.
    const std::wstring whole = (reply.allLines.IsEmpty() ? reply.text : reply.allLines).str();
    const auto isDigit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    CString sentence;
    size_t start = 0;
    while (start < whole.size())
    {
        size_t end = whole.find(L'\n', start);
        if (end == std::wstring::npos) end = whole.size();
        CString line(whole.substr(start, end - start));
        // A final newline leaves start at the end, so no empty trailing line is read.
        start = end + 1;
        line.TrimRight(L"\r");
        // A line is coded when it has three digits followed by its end, "-" or " ".
        const bool coded = line.GetLength() >= 3 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]) &&
                           (line.GetLength() == 3 || line[3] == L'-' || line[3] == L' ');
        if (sentence.IsEmpty())
        {
            // "452-Error ..." opens the reply as "452 Error ...".
            if (coded && line.GetLength() > 3) line.SetAt(3, L' ');
        }
        else if (coded)
        {
            // Codes on later lines are dropped. Example: "452-Error writing\r\n452 Disk full"
            // becomes "452 Error writing Disk full".
            line = line.Mid(std::min(4, line.GetLength()));
        }
        line.Trim();
        // Blank lines are skipped, so no double spaces arise.
        if (line.IsEmpty()) continue;
        if (!sentence.IsEmpty()) sentence += L" ";
        sentence += line;
    }
    return sentence;
}
