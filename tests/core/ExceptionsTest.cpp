#include <gtest/gtest.h>

#include <cerrno>

#include "core/Exceptions.h"
#include "core/ThrowFromHeader.h"

TEST(ExceptionsTest, UnexpectedExceptionNamesTheSourceAndLine)
{
    const CUnexpectedException e("core/Gallery.cpp", 42, 222, L"Buffer insufficient.", 135);
    // What joins a fixed sentence with the source path and the line number in parentheses.
    EXPECT_STREQ(e.GetWhat(), L"Unexpected error occured.\nSource file: core/Gallery.cpp(42)");
    EXPECT_STREQ(e.GetWhy(), L"Buffer insufficient.");
    EXPECT_STREQ(e.GetTodo(), L"Please send detailed information to customer support service.");
}

// The failure box never shows where the program was built, whatever the
// build folder (inside the tree or not) and whether ccache made the paths
// relative to it: a source, and a header that a source includes.
TEST(ExceptionsTest, SourceFileIsShownRelativeToTheSourceTree)
{
    // The line is given as 7 rather than taken from __LINE__, so the expected text stays fixed.
    // Only the path in __FILE__ is made relative.
    const CUnexpectedException here(__FILE__, 7, 222, L"", 135);
    EXPECT_STREQ(here.GetWhat(), L"Unexpected error occured.\nSource file: tests/core/ExceptionsTest.cpp(7)");

    try
    {
        ThrowFromHeader();
        FAIL() << "nothing thrown";
    }
    catch (const CUnexpectedException& e)
    {
        const CString what = e.GetWhat();
        // Only the text before "(" is compared, because the line inside the header is not fixed by
        // this test.
        EXPECT_EQ(what.Left(what.Find(L'(')),
                  CString(L"Unexpected error occured.\nSource file: tests/core/ThrowFromHeader.h"));
    }
}

TEST(ExceptionsTest, FileExceptionFormatsEachTextWithTheName)
{
    const CFileException e(L"/p/a.xml", L"Could not open file %s.", L"Probably the file does not exist.",
                           L"Check %s.");
    EXPECT_STREQ(e.GetWhat(), L"Could not open file /p/a.xml.");
    EXPECT_STREQ(e.GetWhy(), L"Probably the file does not exist.");
    EXPECT_STREQ(e.GetTodo(), L"Check /p/a.xml.");
    EXPECT_EQ(e.GetFileName(), CString(L"/p/a.xml"));

    // A copy made through the base type keeps all three texts.
    const CGenericException copy(static_cast<const CExceptionBase&>(e));
    EXPECT_STREQ(copy.GetWhat(), e.GetWhat());
    EXPECT_STREQ(copy.GetWhy(), e.GetWhy());
    EXPECT_STREQ(copy.GetTodo(), e.GetTodo());
}

TEST(ExceptionsTest, Win32ExceptionTakesTheSystemText)
{
    const CWin32Exception known(ENOENT, L"Opening");
    EXPECT_STREQ(known.GetWhat(), L"Opening");
    // The why text is the C library's message for the error number. An unknown code gives an empty
    // why.
    EXPECT_STREQ(known.GetWhy(), L"No such file or directory");
    EXPECT_STREQ(known.GetTodo(), L"");

    const CWin32Exception unknown(987654u, L"Context");
    EXPECT_STREQ(unknown.GetWhat(), L"Context");
    EXPECT_STREQ(unknown.GetWhy(), L"");
    EXPECT_STREQ(unknown.GetTodo(), L"");
}

TEST(ExceptionsTest, TemplateErrorSpanSurvivesCopies)
{
    CTemplateParsingException e(L"bad keyword");
    EXPECT_EQ(e.GetErrorBegin(), 0);
    EXPECT_EQ(e.GetErrorEnd(), 0);
    EXPECT_STREQ(e.GetWhat(), L"Template parsing error occured.");
    EXPECT_STREQ(e.GetTodo(), L"Please contact template developer.");
    e.SetErrorSpan(3, 9);
    const CTemplateParsingException copy(e);
    EXPECT_EQ(copy.GetErrorBegin(), 3);
    EXPECT_EQ(copy.GetErrorEnd(), 9);
    try
    {
        throw copy;
    }
    catch (const CExceptionBase& caught)
    {
        // Describe begins the why with a capital letter and ends it with a full stop, giving "Bad
        // keyword.".
        EXPECT_EQ(CGenericException::Describe(caught),
                  CString(L"Template parsing error occured.\nBad keyword.\nPlease contact template developer."));
    }
}

// A failure box shows the three texts as sentences, never with their
// parts' names; texts that are empty leave no blank line.
TEST(ExceptionsTest, DescribedAsSentences)
{
    const struct
    {
        const wchar_t* what;
        const wchar_t* why;
        const wchar_t* todo;
        // The cases show that surrounding whitespace is trimmed, and that a full stop is added
        // only where the text does not already end with "." or "?". "Reason: " becomes "Reason:",
        // and "Check it!" stays as it is.
        const wchar_t* shown;
    } cases[] = {
        {L"Could not save the file /p/a.gallery.", L"no space left on device", L"Make room on that disk, then save again.",
         L"Could not save the file /p/a.gallery.\nNo space left on device.\nMake room on that disk, then save again."},
        {L"Could not open /x", L"", L"", L"Could not open /x."},
        {L"", L"  Permission denied \n", L"Check it!", L"Permission denied.\nCheck it!"},
        {L"Is it there?", L"Reason: ", L"", L"Is it there?\nReason:"},
        {L"", L"", L"", L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CString(c.shown).ToUtf8());
        const CString shown = CGenericException::Describe(CGenericException(c.what, c.why, c.todo));
        EXPECT_EQ(shown, CString(c.shown));
        // No part's label may appear anywhere in the described text.
        for (const wchar_t* prefix : {L"what:", L"why:", L"todo:"}) EXPECT_EQ(shown.Find(prefix), -1);
    }
}
