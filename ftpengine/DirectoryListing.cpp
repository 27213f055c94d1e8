/*
 * Turns the text of a LIST reply into directory entries: each CR LF line is matched as a
 * Unix-style listing line, keyed on the first month abbreviation it holds, and lines that do not
 * match are left out. NextToken and ReadNumber take the date words apart, and the entry flags tell
 * files, folders, "." and ".." apart.
 */
#include "ftpengine/DirectoryListing.h"

namespace {

// The number at the start of a word as atoi reads it (0 when none).
long ReadNumber(const CString& word)
{
    long value = 0;
    // The loop stops taking digits once the value reaches 100000, so a long digit run cannot
    // overflow; "12ab" gives 12.
    for (int i = 0; i < word.GetLength() && word[i] >= L'0' && word[i] <= L'9' && value < 100000; ++i)
        value = value * 10 + (word[i] - L'0');
    return value;
}

// Calls `onLine` with each line of `text` cut at CR LF, without the
// separator; text after the last CR LF is not a line.
template <typename OnLine> void ForEachListingLine(const CString& text, OnLine onLine)
{
    int start = 0;
    // For "a\r\nb\r\nc" the calls get "a" and "b"; "c" has no CR LF after it, so it is not passed
    // on.
    for (int end = text.Find(L"\r\n", start); end >= 0; end = text.Find(L"\r\n", start))
    {
        onLine(text.Mid(start, end - start));
        start = end + 2;
    }
}

} // namespace

CFTPDirectoryListing::CFTPDirectoryListing(const CString& directory, CString text)
    : m_directory(directory), m_text(std::move(text)), m_entries(ParseListing(m_text))
{
}

std::vector<CString> SplitLines(const CString& text)
{
    std::vector<CString> lines;
    ForEachListingLine(text, [&](CString line) { lines.push_back(std::move(line)); });
    return lines;
}

CString NextToken(CString& text)
{
    // A text without a blank gives an empty word and is left as it is; so does a last word with no
    // blank behind it.
    if (text.Find(L' ') < 0) return CString();
    text.TrimLeft(L' ');
    const int blank = text.Find(L' ');
    if (blank < 0) return CString();
    CString word = text.Left(blank);
    text = text.Mid(blank + 1);
    return word;
}

bool ParseListLine(CFTPDirectoryEntry& entry, const CString& line)
{
    static const wchar_t* const kMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                             L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
    const int firstBlank = line.Find(L' ');
    if (firstBlank < 0) return false;
    const CString permissions = line.Left(firstBlank);
    if (permissions.GetLength() != 10 && permissions.FindOneOf(L"drwx-") < 0) return false;
    entry.isFile = line[0] != L'd';

    int month = -1;
    for (const wchar_t* name : kMonths)
    {
        // The first abbreviation, in January-to-December order, found anywhere in the line decides
        // where the date begins.
        month = line.Find(name);
        if (month >= 0) break;
    }
    if (month < 0) return false;
    CString rest = line.Mid(month);

    NextToken(rest);
    const CString day = NextToken(rest);
    if (day.GetLength() > 2 || ReadNumber(day) == 0) return false;

    const CString timeOrYear = NextToken(rest);
    if (timeOrYear.Find(L':') >= 0)
    {
        entry.name = rest.TrimLeft();
    }
    else
    {
        if (timeOrYear.GetLength() > 4 || ReadNumber(timeOrYear) == 0) return false;
        // After a year the next word is either a time, which is skipped, or the name's first word:
        // "Mar 5 2020 my dir" gives "my dir".
        const CString word = NextToken(rest);
        if (word.IsEmpty()) entry.name = rest;
        else if (word.Find(L':') >= 0) entry.name = rest.TrimLeft();
        else entry.name = word + L' ' + rest;
    }

    if (entry.name == L".") entry.isDot = true;
    else if (entry.name == L"..") entry.isDotDot = true;
    else if (!entry.isFile) entry.isFolder = true;
    return true;
}

std::vector<CFTPDirectoryEntry> ParseListing(const CString& text)
{
    // Line by line, without holding all the lines at once beside the text.
    std::vector<CFTPDirectoryEntry> entries;
    ForEachListingLine(text, [&](const CString& line) {
        CFTPDirectoryEntry entry;
        if (ParseListLine(entry, line)) entries.push_back(std::move(entry));
    });
    return entries;
}
