/*
 * Table tests for the page writer's text helpers. They run each escaping function over inputs for
 * its context: page text, attributes, attribute quotes and script strings. They also cover
 * ReplaceAll, local file addresses, UTF-8 output of wide strings, and reading the leading number
 * of an attribute value. Each row carries a label that gtest reports when it fails.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "generation/HtmlText.h"
#include "templates/AttributeNumber.h"

namespace {

struct HtmlEscapeCase
{
    const char* name;
    void (*escape)(std::string&);
    std::string input;
    std::string expected;
};

// Lets gtest name a failing case by its label instead of dumping the structure's bytes.
void PrintTo(const HtmlEscapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class EscapeTest : public testing::TestWithParam<HtmlEscapeCase>
{
};

TEST_P(EscapeTest, Escapes)
{
    std::string text = GetParam().input;
    GetParam().escape(text);
    EXPECT_EQ(text, GetParam().expected);
}

// Text escaping leaves the apostrophe alone, while attribute escaping writes it as &#39;. Quote
// escaping touches only the double quote, so markup and entities the user typed survive. Script
// escaping writes '<' as \x3C so "</script>" cannot end the element, and control bytes such as
// 0x00, 0x1F and 0x7F become uppercase \xNN.
const HtmlEscapeCase kHtmlEscapeCases[] = {
    {"TextEntities", EscapeHtml, "a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c'"},
    {"TextBlanksEachBecomeNbsp", EscapeHtml, "a  b", "a&nbsp;&nbsp;b"},
    {"TextEightBitPassesThrough", EscapeHtml, "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
    {"TextEmpty", EscapeHtml, "", ""},
    {"AttributeEntities", EscapeHtmlAttribute, "a<b>&\"c'd", "a&lt;b&gt;&amp;&quot;c&#39;d"},
    {"AttributeKeepsBlanksAndPaths", EscapeHtmlAttribute, "pictures/My Photo.jpg", "pictures/My Photo.jpg"},
    {"AttributeEightBit", EscapeHtmlAttribute, "\xc3\xa9.jpg", "\xc3\xa9.jpg"},
    {"QuotesOnlyTheDoubleQuote", EscapeAttributeQuotes, "x\" onmouseover=\"a()", "x&quot; onmouseover=&quot;a()"},
    {"QuotesKeepsTheUsersMarkupAndEntities", EscapeAttributeQuotes, "<b>&amp;</b> it's", "<b>&amp;</b> it's"},
    {"ScriptQuotesAndBackslash", EscapeScriptString, "a\\b'c\"d", "a\\\\b\\'c\\\"d"},
    {"ScriptLineBreaks", EscapeScriptString, "a\r\nb", "a\\r\\nb"},
    {"ScriptCannotCloseItsElement", EscapeScriptString, "</script>", "\\x3C/script>"},
    {"ScriptControlBytes", EscapeScriptString, std::string("a\0\x1f\x7f", 4), "a\\x00\\x1F\\x7F"},
    {"ScriptLineSeparators", EscapeScriptString, "a\xe2\x80\xa8" "b\xe2\x80\xa9", "a\\u2028b\\u2029"},
    {"ScriptOtherUtf8Kept", EscapeScriptString, "\xe2\x80\xa6\xc3\xa9", "\xe2\x80\xa6\xc3\xa9"},
    {"ScriptTruncatedSequenceKept", EscapeScriptString, "\xe2\x80", "\xe2\x80"},
};

// Names each instance after its case, so labels must stay unique and use only characters gtest
// allows in test names.
INSTANTIATE_TEST_SUITE_P(Contexts, EscapeTest, testing::ValuesIn(kHtmlEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReplaceCase
{
    const char* name;
    std::string text;
    std::string search;
    std::string replacement;
    std::string expected;
};

TEST(ReplaceAllTest, Table)
{
    // Matches are replaced left to right and the scan resumes after each insertion: "aaa" with
    // "aa"→"b" matches at 0, resumes at index 2 and gives "ba".
    const ReplaceCase cases[] = {
        {"TwoBackslashesBecomeFour", "a\\\\b", "\\", "\\\\", "a\\\\\\\\b"},
        {"InsertedTextNotSearchedAgain", "aa", "a", "aa", "aaaa"},
        {"EmptySearchChangesNothing", "abc", "", "x", "abc"},
        {"EmptyReplacementRemoves", "a-b-c", "-", "", "abc"},
        {"OverlapsScanFromTheStart", "aaa", "aa", "b", "ba"},
        {"NothingFound", "abc", "z", "y", "abc"},
    };
    for (const auto& c : cases)
    {
        std::string text = c.text;
        ReplaceAll(text, c.search, c.replacement);
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

// Folder and file names that mean something in an address stay part of the
// path: "#" would start a fragment, "?" a query, "%20" would be read as a
// blank.
TEST(LocalFileAddressTest, EncodesEachPathSegment)
{
    struct Case
    {
        const wchar_t* path;
        const char* address;
    };
    const Case cases[] = {
        {L"/home/ann/Trip #1/a.jpg", "file:///home/ann/Trip%20%231/a.jpg"},
        {L"/home/ann/why?/a.jpg", "file:///home/ann/why%3F/a.jpg"},
        {L"/home/ann/a%20b/a.jpg", "file:///home/ann/a%2520b/a.jpg"},
        {L"/p/\"q\" & <r>'s;x=1,+y/f.jpg", "file:///p/%22q%22%20%26%20%3Cr%3E%27s%3Bx%3D1%2C%2By/f.jpg"},
        {L"/Fotos/Sm\u00f8rrebr\u00f8d/\u5199\u771f.jpg",
         "file:///Fotos/Sm%C3%B8rrebr%C3%B8d/%E5%86%99%E7%9C%9F.jpg"},
        {L"/keep/A-z_0.9~/x.JPG", "file:///keep/A-z_0.9~/x.JPG"},
        {L"pictures/a b.jpg", "pictures/a%20b.jpg"},
        {L"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalFileAddress(c.path), c.address) << CString(c.path).ToUtf8();
}

TEST(WriteWideStringTest, WritesUtf8AndNothingForNull)
{
    std::ostringstream out;
    // A character outside the 16-bit range must come out as one four-byte UTF-8 sequence; the null
    // pointer that follows adds nothing.
    WriteWideString(out, L"\u00e9t\u00e9 \U0001F600");
    WriteWideString(out, static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(out.str(), "\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80");
}

TEST(AttributeNumberTest, ReadsLeadingNumber)
{
    // Leading blanks and tabs are skipped, one sign is read, then digits until the first
    // non-digit, with the result clamped to the int range. A sign not directly followed by a
    // digit, or no digits at all, gives 0.
    const std::pair<const char*, int> cases[] = {
        {"40", 40},          {"  -5", -5},      {"\t+7px", 7},     {"", 0},
        {"abc", 0},          {"- 5", 0},        {"12abc34", 12},   {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},      {"-2147483648", -2147483647 - 1},
        {"00012", 12},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParseAttributeNumber(text), expected) << text;
}

} // namespace
