/*
 * Checks how Unix-style LIST lines become directory entries and how a whole listing is built from
 * them. ParseListLine fills a CFTPDirectoryEntry from one line and reports whether it took the
 * line; in every accepted case exactly one of the file, folder, dot and dot-dot flags is set.
 * NextToken takes one word off the front of a string, which it changes in place.
 * CFTPDirectoryListing keeps the folder and raw text it was given, and the entries parsed from
 * that text line by line through SplitLines, in line order.
 */
#include <gtest/gtest.h>

#include "ftpengine/DirectoryListing.h"

TEST(DirectoryListing, UnixLines)
{
    // Rejected stands for ParseListLine returning false; each other kind names the one flag
    // expected to be set on the entry.
    enum Kind { Rejected, File, Folder, Dot, DotDot };
    const struct
    {
        const wchar_t* line;
        Kind kind;
        // The expected name is everything after the time or year field and one space. Inner
        // spaces, trailing spaces, and a link's arrow and target all stay, and a link counts as a
        // file.
        const wchar_t* name;
    } cases[] = {
        {L"drwxr-xr-x 2 user group 4096 Jan 5 12:30 photos", Folder, L"photos"},
        {L"-rw-r--r-- 1 user group 1234 Mar 10 2007 my file.jpg", File, L"my file.jpg"},
        {L"drwxr-xr-x 2 user group 4096 Nov 30 2007 17:05 old", Folder, L"old"},
        {L"-rw-r--r--   1 ftp      ftp        204800 Dec 14  2007 archive.zip", File, L"archive.zip"},
        {L"-rw-r--r--   1 ftp      ftp          1024 Dec 14  2007 two words here", File, L"two words here"},
        {L"drwxr-xr-x 2 user group 4096 Jan 5 12:30  spaced name  ", Folder, L"spaced name  "},
        {L"lrwxrwxrwx 1 user group 7 Jan 5 12:30 latest -> photos", File, L"latest -> photos"},
        {L"drwxr-xr-x 2 user group 4096 Jan 5 12:30 .", Dot, L"."},
        {L"drwxr-xr-x 9 user group 4096 Jan 5 12:30 ..", DotDot, L".."},
        {L"total 12", Rejected, L""},
        {L"-rw-r--r--", Rejected, L""},
        // Janitor holds "Jan": the line is cut there and its day is no number.
        {L"-rw-r--r-- 1 Janitor group 10 Mar 3 10:00 notes.txt", Rejected, L""},
        // A name that holds "Jan" before the February date is found first.
        {L"-rw-r--r-- 1 user group 10 Feb 3 10:00 Jan-report", Rejected, L""},
        {L"-rw-r--r-- 1 user group 10 Feb 0 10:00 zero-day", Rejected, L""},
        {L"-rw-r--r-- 1 user group 10 Feb 123 10:00 long-day", Rejected, L""},
        {L"-rw-r--r-- 1 user group 10 Feb 3 20071 long-year", Rejected, L""},
        {L"01-05-08  10:30AM       <DIR>          photos", Rejected, L""},
        {L"01-05-08  10:30AM                 1234 a.jpg", Rejected, L""},
    };
    for (const auto& c : cases)
    {
        // A fresh entry per line, so no flag set by an earlier case can pass a later one.
        CFTPDirectoryEntry entry;
        const bool accepted = ParseListLine(entry, c.line);
        EXPECT_EQ(accepted, c.kind != Rejected) << CString(c.line);
        // A disagreement on acceptance has already failed above; the field checks run only where
        // both sides say the line was taken.
        if (!accepted || c.kind == Rejected) continue;
        EXPECT_EQ(entry.name, CString(c.name)) << CString(c.line);
        EXPECT_EQ(entry.isFile, c.kind == File) << CString(c.line);
        EXPECT_EQ(entry.isFolder, c.kind == Folder) << CString(c.line);
        EXPECT_EQ(entry.isDot, c.kind == Dot) << CString(c.line);
        EXPECT_EQ(entry.isDotDot, c.kind == DotDot) << CString(c.line);
    }
}

TEST(DirectoryListing, NextTokenLeavesTheLastWord)
{
    const struct
    {
        // NextToken skips leading spaces, returns the word before the next space and leaves the
        // text after that one space. A word with no space after it is not taken: the result is
        // empty and the text keeps the word, minus its leading spaces. "a  b" gives "a" and leaves
        // " b", since only one separator is consumed.
        const wchar_t* text;
        const wchar_t* word;
        const wchar_t* rest;
    } cases[] = {
        {L"Jan 5 12:30 x", L"Jan", L"5 12:30 x"},
        {L"   5 12:30", L"5", L"12:30"},
        {L"last", L"", L"last"},
        {L"  last", L"", L"last"},
        {L"", L"", L""},
        {L"a  b", L"a", L" b"},
    };
    for (const auto& c : cases)
    {
        // NextToken changes its argument, so it gets a copy of the case's text.
        CString text = c.text;
        EXPECT_EQ(NextToken(text), CString(c.word)) << CString(c.text);
        EXPECT_EQ(text, CString(c.rest)) << CString(c.text);
    }
}

TEST(DirectoryListing, ListingKeepsOrderFolderAndText)
{
    const CString text = L"total 8\r\n"
                         L"drwxr-xr-x 2 u g 4096 Jan 5 12:30 .\r\n"
                         L"drwxr-xr-x 2 u g 4096 Jan 5 12:30 ..\r\n"
                         L"drwxr-xr-x 2 u g 4096 Jan 5 12:30 b-folder\r\n"
                         L"-rw-r--r-- 1 u g 12 Jan 5 2007 a.jpg\r\n"
                         L"drwxr-xr-x 2 u g 4096 Jan 5 12:30 unterminated";
    const CFTPDirectoryListing listing(L"/pub", text);
    EXPECT_EQ(listing.GetDirectory(), CString(L"/pub"));
    EXPECT_EQ(listing.GetText(), text);
    // A listing takes its text over instead of copying it: it may be large.
    CString handedOver = text;
    // The buffer address is taken before the move; the listing's text having that same address
    // shows the characters were handed over.
    const wchar_t* const characters = handedOver.GetString();
    EXPECT_EQ(CFTPDirectoryListing(L"/pub", std::move(handedOver)).GetText().GetString(), characters);
    const auto& entries = listing.GetEntries();
    // Six lines give four entries: "total 8" is rejected, and the last line, with no CRLF, is
    // never parsed.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[0].isDot);
    EXPECT_TRUE(entries[1].isDotDot);
    EXPECT_EQ(entries[2].name, CString(L"b-folder"));
    EXPECT_TRUE(entries[2].isFolder);
    EXPECT_EQ(entries[3].name, CString(L"a.jpg"));
    EXPECT_TRUE(entries[3].isFile);

    // Only lines ended by CRLF count: "c" has none, so two lines come back.
    EXPECT_EQ(SplitLines(L"a\r\nb\r\nc").size(), 2u);
    // A DOS-style line is rejected as in the table, so the listing has no entries.
    EXPECT_TRUE(ParseListing(L"01-05-08  10:30AM       <DIR>          photos\r\n").empty());
}
