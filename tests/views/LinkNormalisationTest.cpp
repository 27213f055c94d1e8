// What a followed link's target becomes before it reaches the view.

// Third-party
#include <gtest/gtest.h>

// Ours
#include "views/LinkNormalisation.h"

// A leading "about:blank", matched regardless of case, is stripped once, and everything from the
// first "#" is dropped. Nothing else changes, so "about:blan", a prefix not at the start, queries,
// relative paths, URLs with spaces and non-ASCII names pass through whole.
TEST(LinkNormalisationTest, Table)
{
    struct Case
    {
        const wchar_t* target;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"about:blankaddpicture7#top", L"addpicture7"},
        {L"ABOUT:BLANKgl_3", L"gl_3"},
        {L"About:Blank", L""},
        {L"about:blan", L"about:blan"},
        {L"xabout:blankgl_3", L"xabout:blankgl_3"},
        {L"about:blankabout:blankgl_1", L"about:blankgl_1"},
        {L"gl_12", L"gl_12"},
        {L"#", L""},
        {L"#top", L""},
        {L"", L""},
        {L"page2.html#pic", L"page2.html"},
        {L"page2.html?x=1&y=%20#a#b", L"page2.html?x=1&y=%20"},
        {L"../up/index.html", L"../up/index.html"},
        {L"http://example.org/a b?c=d", L"http://example.org/a b?c=d"},
        {L"file:///tmp/x/pic.jpg", L"file:///tmp/x/pic.jpg"},
        {L"Ölbild Märzen.html#teil", L"Ölbild Märzen.html"},
        {L"about:blank\u65e5\u672c.html", L"\u65e5\u672c.html"},
    };
    // The target, converted to UTF-8, names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(NormaliseFollowedLink(c.target), CString(c.expected)) << CString(c.target).ToUtf8();
}
