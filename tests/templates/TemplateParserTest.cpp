/*
 * Checks the template parser against a table of cases, each giving an input and either the
 * expected tree dump or an error code, message and span. A parameterized test runs every row
 * through ExpectTemplateCase. Direct tests then cover the texts shared by all parsing errors,
 * error spans that use the stream's own offsets, parsing that stops after the root's closing tag,
 * and a failed stream. The last tests check how CTemplateVariableName splits a reference at its
 * first dot.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "ParseHelpers.h"
#include "templates/TemplateErrors.h"
#include "templates/TemplateVariableName.h"
#include "templates/VariableSections.h"

namespace {

// Builds the nested inputs and expected dumps for the depth cases; a count of zero or less gives
// an empty string.
std::string Repeat(const std::string& piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// Each "<%else " opener is 7 bytes, so TooDeep expects its span from kDeepest * 7 to (kDeepest +
// 1) * 7, covering the opener one level too deep. Its message text names 256 levels, so that row
// matches only while this limit is 256.
constexpr int kDeepest = CTemplateSection::kMaxNesting;
// Also 7 bytes per "<%blog " opener, and the BlogsTooDeep message names 4 levels.
// BlogsCountedThroughOtherSections shows the count skips if and else sections: its fifth blog
// opens at 46, and the error ends at 54.
constexpr int kDeepestBlog = CBlogNesting::kMaxDepth;

// Spans: from the first byte of the innermost running section's body to the
// stream position when the error was found; -1 once the input has ended.
const TemplateCase kParserCases[] = {
    {"TextVariableText", "Hello<%=page.title%>!", R"((compound "Hello" (variable "=page.title") "!"))"},
    {"EmptyInputKeepsEmptyText", "", R"((compound ""))"},
    {"EndRightAfterChildGivesEmptyText", "<%=a.b%>", R"((compound (variable "=a.b") ""))"},
    {"KeywordEndedByClosingTag", "<%pageheader%>", R"((compound (pageheader) ""))"},
    {"PageHeaderDropsText", "<%pageheader some text %>x", R"((compound (pageheader) "x"))"},
    {"BlankEndsKeywordAndIsConsumed", "<%if\vx%>", R"((compound (if cond:"x" then:(compound)) ""))"},
    {"LineFeedEndsKeyword", "<%else\nx%>", R"((compound (compound "x") ""))"},
    {"ElseAtTopLevelIsPlainContent", "<%else x%>", R"((compound (compound "x") ""))"},
    {"RootClosingTagEndsTheParse", "a%>b", R"((compound "a"))"},
    {"PercentBeforeClosingTagIsText", "x%%>y", R"((compound "x%"))"},
    {"LessThanBeforeOpeningTagIsText", "<<%=a.b%>", R"((compound "<" (variable "=a.b") ""))"},
    {"EndInsideKeywordAddsNothing", "text<%pictu", R"((compound "text"))"},
    {"EndRightAfterOpeningTag", "abc<%", R"((compound "abc"))"},
    {"EndAfterKeywordPercent", "<%if%", R"((compound))"},
    {"EndAfterWholeKeyword", "<%if", R"((compound))"},
    {"UnclosedElseEndsQuietly", "<%if <%=page.a%>yes<%else no",
     R"((compound (if cond:(variable "=page.a") then:(compound "yes") else:(compound "no"))))"},
    {"IfWithoutCondition", "<%if%>", R"((compound (if then:(compound)) ""))"},
    {"SecondBlankIsTheCondition", "<%if  <%=a.b%>%>",
     R"((compound (if cond:" " then:(compound (variable "=a.b"))) ""))"},
    {"TextBeforeElseIsThen", "<%if <%=a.b%>x<%else y%>z%>",
     R"((compound (if cond:(variable "=a.b") then:(compound "x" "z") else:(compound "y")) ""))"},
    {"NestedVariable", "<%=page.<%=page.kind%>%>",
     R"((compound (variable "=page." (variable "=page.kind")) ""))"},
    {"ZeroByteKeptInText", std::string("a\0b<%=x.y%>", 11), R"((compound "a\x00b" (variable "=x.y") ""))"},
    {"EightBitBytesPassThrough", "\xe9t\xe9<%=x.y%>", R"((compound "\xe9t\xe9" (variable "=x.y") ""))"},
    {"BlogIfIsEqual",
     "<%blog <%if <%isequal property1='<%=page.kind%>' property2='x'%>A<%else B%>%>%>",
     R"((compound (blog (if cond:(isequal property1:(compound (variable "=page.kind")) property2:"x"))"
     R"( then:(compound "A") else:(compound "B"))) ""))"},
    {"DeepestNestingAllowed", Repeat("<%else ", kDeepest) + Repeat("%>", kDeepest),
     Repeat("(compound ", kDeepest) + "(compound)" + Repeat(")", kDeepest - 1) + " \"\")"},
    {"DeepestBlogNestingAllowed", Repeat("<%blog ", kDeepestBlog) + Repeat("%>", kDeepestBlog),
     "(compound " + Repeat("(blog ", kDeepestBlog - 1) + "(blog)" + Repeat(")", kDeepestBlog - 1) + " \"\")"},

    {"SpaceAfterOpeningTag", "<% if x%>", "", 221, L"Unknown template section ''.", 0, 3},
    {"EmptyKeyword", "<%%>", "", 221, L"Unknown template section ''.", 0, 2},
    {"KeywordsAreCaseSensitive", "<%If x%>", "", 221, L"Unknown template section 'If'.", 0, 5},
    {"OpeningTagThenGreaterThan", "<%>%>", "", 221, L"Unknown template section '>'.", 0, 3},
    {"EightBitByteIsNoBlank", "<%if\xa0x%>", "", 221, L"Unknown template section 'if\xfffdx'.", 0, 6},
    {"UnknownInIfEndedByBlank", "<%if c<%bogus x%>%>", "", 221, L"Unknown template section 'bogus'.", 5, 14},
    {"UnknownInIfEndedByClosingTag", "<%if c<%bogus%>%>", "", 221, L"Unknown template section 'bogus'.", 5,
     13},
    {"EndInsideIf", "<%if x", "", 238, L"Could not find element closing bracket '%>'.", 5, -1},
    {"EndInsideVariable", "ab<%=page.title", "", 238, L"Could not find element closing bracket '%>'.", 4, -1},
    {"EndInsideBlog", "<%blog x<%=a.b%>", "", 238, L"Could not find element closing bracket '%>'.", 7, -1},
    {"EndInsidePageHeader", "<%pageheader ", "", 238, L"Could not find element closing bracket '%>'.", 13, -1},
    {"EndInsideThenBranch", "<%if c<%else x%>y", "", 238, L"Could not find element closing bracket '%>'.", 5,
     -1},
    {"EndInsideElementInsideElse", "<%else <%include file='a'", "", 238,
     L"Could not find element closing bracket '%>'.", 17, -1},
    {"SectionInPageHeader", "<%pageheader <%=page.title%>%>", "", 138, L"Unexpected nested template section.",
     13, 28},
    {"SecondElse", "<%if c<%else a%><%else b%>%>", "", 182, L"Unexpected <%else%> element found.", 5, 26},
    {"ErrorInsideValuePlacedByInnermost", "<%include file='<%If%>'%>", "", 221, L"Unknown template section 'If'.",
     10, 20},
    {"TooDeep", Repeat("<%else ", kDeepest + 1), "", 960, L"Template sections are nested more than 256 levels deep.",
     kDeepest * 7, (kDeepest + 1) * 7},
    // Each blog repeats all within it once per entry: nested blogs multiply.
    {"BlogsTooDeep", Repeat("<%blog ", kDeepestBlog + 1), "", 961,
     L"Blog sections are nested more than 4 levels deep.", kDeepestBlog * 7, (kDeepestBlog + 1) * 7},
    {"BlogsCountedThroughOtherSections", "<%blog <%if x<%blog <%else <%blog <%blog <%if y<%blog ", "", 961,
     L"Blog sections are nested more than 4 levels deep.", 46, 54},
};

// Exists only so TEST_P can receive one TemplateCase row as its parameter.
class TemplateParser : public testing::TestWithParam<TemplateCase>
{
};

// ExpectTemplateCase, from ParseHelpers, judges one row, whether it is a success row or an error
// row.
TEST_P(TemplateParser, DumpOrError)
{
    ExpectTemplateCase(GetParam());
}

// Each row's name becomes its test name, so names must be unique and use only letters, digits and
// underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, TemplateParser, testing::ValuesIn(kParserCases),
                         [](const testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.name); });

TEST(TemplateParserErrors, CarryTheFamilyTexts)
{
    // "If" is capitalized, so it is an unknown section, which makes Parse throw.
    std::istringstream in("<%If%>");
    CCompoundTemplateSection root;
    try
    {
        root.Parse(in);
        // Reached only if Parse returned without throwing.
        FAIL() << "no error";
    }
    catch (const CTemplateParsingException& e)
    {
        EXPECT_STREQ(e.GetWhat(), L"Template parsing error occured.");
        EXPECT_STREQ(e.GetTodo(), L"Please contact template developer.");
    }
}

TEST(TemplateParserStream, SpansCountTheStreamsOwnPositions)
{
    // A section body that starts further into the stream than the parse did:
    // positions are where the stream says, not counted from the parse start.
    std::istringstream in("0123456789<%if x");
    // The parse starts at '5'. The if body starts after "0123456789" (10 bytes) and "<%if " (5
    // bytes), so at stream offset 15. The span ends at -1 because the input ended.
    in.seekg(5);
    CCompoundTemplateSection root;
    try
    {
        root.Parse(in);
        FAIL() << "no error";
    }
    catch (const CTemplateParsingException& e)
    {
        EXPECT_EQ(e.GetErrorBegin(), 15);
        EXPECT_EQ(e.GetErrorEnd(), -1);
    }
}

TEST(TemplateParserStream, StopsAfterTheRootsClosingTag)
{
    // "a%>" closes the root, so Parse must leave "rest" unread in the stream.
    std::istringstream in("a%>rest");
    CCompoundTemplateSection root;
    root.Parse(in);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "rest");
}

TEST(TemplateParserStream, FailedStreamGivesEmptyTree)
{
    // An include whose file cannot be opened parses a failed stream.
    std::istringstream in("<%=a.b%>");
    // A stream failed before parsing gives a bare (compound). An empty but good stream gives
    // (compound "").
    in.setstate(std::ios::failbit);
    CCompoundTemplateSection root;
    root.Parse(in);
    std::string dump;
    root.Dump(dump);
    EXPECT_EQ(dump, "(compound)");
}

// One row: the reference to split, then the object part and variable part it should give.
struct VariableNameCase
{
    const wchar_t* reference;
    const wchar_t* object;
    const wchar_t* variable;
};

TEST(TemplateVariableName, SplitsAtTheFirstDot)
{
    // Only the first dot splits: "gallery.a.b" keeps "a.b" whole. A trailing dot or a leading dot
    // leaves the variable part or the object part empty.
    const VariableNameCase cases[] = {
        {L"page.title", L"page", L"title"},
        {L"gallery.a.b", L"gallery", L"a.b"},
        {L"page.", L"page", L""},
        {L".x", L"", L"x"},
    };
    for (const auto& c : cases)
    {
        // Names the failing reference in the gtest output; the wide string is converted to UTF-8
        // for the trace.
        SCOPED_TRACE(CString(c.reference).ToUtf8());
        CTemplateVariableName name;
        name.Parse(c.reference);
        EXPECT_EQ(name.GetObjectName(), CString(c.object));
        EXPECT_EQ(name.GetVariableName(), CString(c.variable));
    }
}

TEST(TemplateVariableName, WithoutDotIsATemplateError)
{
    CTemplateVariableName name;
    try
    {
        name.Parse(L"title");
        FAIL() << "no error";
    }
    catch (const CTemplateParsingException& e)
    {
        EXPECT_STREQ(e.GetWhy(),
                     L"Invalid syntax of variable template section: title. Variable section syntax: "
                     L"<%=object.variable_name%>.");
        // The name is parsed from a plain string, not a stream, and the expected span is 0..0.
        EXPECT_EQ(e.GetErrorBegin(), 0);
        EXPECT_EQ(e.GetErrorEnd(), 0);
    }
}

} // namespace
