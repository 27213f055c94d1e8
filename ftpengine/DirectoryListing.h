#pragma once
// A remote folder's LIST text read in the common Unix form (permissions,
// links, owner, group, size, month, day, time or year, name): one entry per
// recognised line. Lines in other forms (a DOS-style listing, "total 12")
// give no entry; the parser never fails.

#include <vector>

#include "core/String.h"

struct CFTPDirectoryEntry
{
    CString name;
    bool isFile = false;    // the line does not start with "d" (files, links, the rest)
    bool isFolder = false;  // starts with "d", and the name is neither "." nor ".."
    bool isDot = false;
    bool isDotDot = false;
};

class CFTPDirectoryListing
{
public:
    // Keeps the folder and the raw text (taken over, not copied: a listing
    // may be large) and parses the text.
    CFTPDirectoryListing(const CString& directory, CString text);
    virtual ~CFTPDirectoryListing() = default;

    const CString& GetDirectory() const { return m_directory; }
    const CString& GetText() const { return m_text; }
    const std::vector<CFTPDirectoryEntry>& GetEntries() const { return m_entries; }

private:
    CString m_directory;
    CString m_text;
    std::vector<CFTPDirectoryEntry> m_entries;
};

// The entries of the lines of `text` that ParseListLine accepts, in order.
std::vector<CFTPDirectoryEntry> ParseListing(const CString& text);
// The lines of `text`, cut at each CR LF; text after the last CR LF is not a line.
std::vector<CString> SplitLines(const CString& text);
// Takes the next blank-separated word off the front of `text`. When no blank
// is left (after leading blanks) it returns an empty word, so the last word
// of a text is only returned when a blank follows it.
CString NextToken(CString& text);
// Fills `entry` from one line; false when the line is not a Unix entry.
bool ParseListLine(CFTPDirectoryEntry& entry, const CString& line);
