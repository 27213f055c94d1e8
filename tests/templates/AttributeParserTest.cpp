/*
 * Drives the attribute reader of template sections through a table: each row gives an input and
 * either the dump of the parsed tree or the exact error, its string-table id and its byte span.
 * The rows fix which attribute bytes are kept, skipped or fatal, and which of several errors wins.
 * A duplicate is reported before a missing required attribute, and a missing one before an unknown
 * leftover. Well-formed unknown attributes show up in the dump under ignored(...), except on the
 * sections whose rows expect id 145. Input that ends before "%>" reports an end of -1.
 */
#include <gtest/gtest.h>

#include "ParseHelpers.h"

namespace {

// "<%include " is 10 bytes, so an include's body starts at 10. Errors found
// while the body is read surface when the parse loop hands the text over,
// at the tag that ends the text run; errors of the leftover and required
// checks surface right after the section's "%>".
const TemplateCase kAttributeCases[] = {
    {"BlankBeforeClosingTagIgnored", "<%include file='a.htm' %>", R"((compound (include file:"a.htm") ""))"},
    {"DoubleQuotes", "<%include file=\"a.htm\"%>", R"((compound (include file:"a.htm") ""))"},
    {"ApostropheInDoubleQuotes", "<%javastring value=\"it's\"%>", R"((compound (javastring value:"it's") ""))"},
    {"DoubleQuoteInApostrophesOverLines", "<%javastring value='say \"hi\"\n\tthere'%>",
     R"((compound (javastring value:"say \"hi\"\n\tthere") ""))"},
    {"EmptyValue", "<%include file=''%>", R"((compound (include file:"") ""))"},
    {"ValueWithNestedSection", "<%picture id='p' height='1' width='1' href='x<%=page.y%>z'%>",
     R"((compound (picture id:"p" height:"1" width:"1" href:(compound "x" (variable "=page.y") "z")) ""))"},
    {"NestedSectionOnlyValue", "<%include file='<%=a.b%>'%>",
     R"((compound (include file:(compound (variable "=a.b"))) ""))"},
    {"NestedSectionUsesTheValuesQuote", "<%include file='<%javastring value='x'%>'%>",
     R"((compound (include file:(compound (javastring value:"x"))) ""))"},
    {"IncompleteNameDropped", "<%include file='a.htm' file%>", R"((compound (include file:"a.htm") ""))"},
    {"IncompleteValueDropped", "<%isequal property1='a' property2='b' x='open%>",
     R"((compound (isequal property1:"a" property2:"b") ""))"},
    {"PunctuationAndDigitsBetweenAttributesIgnored", "<%include /,>9 file='a'%>",
     R"((compound (include file:"a") ""))"},
    {"NameStartsAtALetter", "<%include _x='1' file='a'%>", R"((compound (include file:"a" ignored(x:"1")) ""))"},
    {"EightBitByteStartsNoName", "<%include \xe9x='1' file='a'%>",
     R"((compound (include file:"a" ignored(x:"1")) ""))"},
    {"NameTakesDigitsUnderscoresDashes", "<%isequal property1='a' property2='b' data-x_1='c'%>",
     R"((compound (isequal property1:"a" property2:"b" ignored(data-x_1:"c")) ""))"},
    {"UnknownAttributesKeptWhereIgnored", "<%isequal property1='a' property2='b' extra='c'%>",
     R"((compound (isequal property1:"a" property2:"b" ignored(extra:"c")) ""))"},
    {"ZeroByteEndsTheTextRun", std::string("<%advertisement name='n'\0junk='1'%>", 35),
     R"((compound (advertisement name:"n") ""))"},
    {"FeedingGoesOnAfterANestedSection", "<%include file='<%=a.b%>' x='1'%>",
     R"((compound (include file:(compound (variable "=a.b")) ignored(x:"1")) ""))"},
    {"OptionalAttributesAbsent", "<%textspan default='d' property='page.t' name='n'%>",
     R"((compound (textspan property:"page.t" default:"d" name:"n") ""))"},
    {"OptionalAttributesPresent", "<%textspan property='p' default='d' name='n' max_chars='40' multiline='true'%>",
     R"((compound (textspan property:"p" default:"d" name:"n" max_chars:"40" multiline:"true") ""))"},
    {"PictureAllAttributes",
     "<%picture alt='' reference_block_size='4' image_reference='' href='h' width='w' height='h' id='i'%>",
     R"((compound (picture id:"i" height:"h" width:"w" href:"h" image_reference:"" reference_block_size:"4")"
     R"( alt:"") ""))"},
    {"NavigationTable",
     "<%navigationtable max_pages_count='5' page_image_selected='a' previous_image='b' next_image='c' "
     "page_image='d' first_image='e' last_image='f' previous_page_alt='g' next_page_alt='h' page_alt='i' "
     "first_page_alt='j' last_page_alt='k'%>",
     R"((compound (navigationtable max_pages_count:"5" page_image_selected:"a" previous_image:"b" next_image:"c")"
     R"( page_image:"d" first_image:"e" last_image:"f" previous_page_alt:"g" next_page_alt:"h" page_alt:"i")"
     R"( first_page_alt:"j" last_page_alt:"k") ""))"},
    {"ImageReference",
     "<%imgref id='1' default_alt='2' default_href='3' alt_property='4' src='5' href_property='6' name='7'%>",
     R"((compound (imgref name:"7" href_property:"6" src:"5" alt_property:"4" default_href:"3" default_alt:"2")"
     R"( id:"1") ""))"},
    {"TextReference", "<%textref default_text='1' text='2' id='3' default_href='4' href_property='5' name='6'%>",
     R"((compound (textref name:"6" href_property:"5" default_href:"4" id:"3" text:"2" default_text:"1") ""))"},
    {"BannerIgnoresOthers", "<%banner width='468' height='60' border='0'%>",
     R"((compound (banner width:"468" height:"60" ignored(border:"0")) ""))"},
    {"TextPropertyIgnoresOthers", "<%textproperty property='a.b' default='' x='1'%>",
     R"((compound (textproperty property:"a.b" default:"" ignored(x:"1")) ""))"},
    {"IsVisible", "<%isvisible layout='menu'%>", R"((compound (isvisible layout:"menu") ""))"},
    {"RelativePages", "<%relative_page position='-1'%><%relative_page_block position='5'%>",
     R"((compound (relative_page position:"-1") (relative_page_block position:"5") ""))"},

    {"BlankBeforeEquals", "<%include file = 'a.htm'%>", "", 143, L"Invalid character ' ' found in attribute name.",
     10, 26},
    {"TabInName", "<%include fi\tle='a'%>", "", 143, L"Invalid character '\t' found in attribute name.", 10, 21},
    {"ApostropheInName", "<%include fi'le='a'%>", "", 143, L"Invalid character ''' found in attribute name.", 10,
     21},
    {"DoubleQuoteInName", "<%include file\"='a'%>", "", 143, L"Invalid character '\"' found in attribute name.",
     10, 21},
    {"UnquotedValue", "<%include file=a.htm%>", "", 144, L"Opening quotation mark not found in attribute file value.",
     10, 22},
    {"BlankAfterEquals", "<%include file= 'a'%>", "", 144,
     L"Opening quotation mark not found in attribute file value.", 10, 21},
    {"SectionOutsideValue", "<%include <%=page.x%>%>", "", 144,
     L"Opening quotation mark not found in attribute  value.", 10, 21},
    {"SectionInName", "<%include fi<%=a.b%>le='x'%>", "", 144,
     L"Opening quotation mark not found in attribute fi value.", 10, 20},
    {"SectionAfterEquals", "<%include file=<%=a.b%>%>", "", 144,
     L"Opening quotation mark not found in attribute file value.", 10, 23},
    {"DuplicateWhenSecondValueCloses", "<%javastring value='a' value='b'%>", "", 141,
     L"Duplicate attribute found 'value'.", 13, 34},
    {"DuplicateIgnoredAttribute", "<%include file='a' x='1' x='2'%>", "", 141, L"Duplicate attribute found 'x'.",
     10, 32},
    {"NamesAreCaseSensitive", "<%picture ID='p' height='1' width='1' href='h'%>", "", 142,
     L"Required attribute not found 'id'.", 10, 48},
    {"FirstMissingInReadingOrder", "<%picture href='h' id='1' height='1'%>", "", 142,
     L"Required attribute not found 'width'.", 10, 38},
    {"UnclosedValueLeavesRequiredMissing", "<%include file='a%>b'%>", "", 142, L"Required attribute not found 'file'.",
     10, 19},
    {"ZeroByteInValue", std::string("<%include file='a\0b'%>", 22), "", 142, L"Required attribute not found 'file'.",
     10, 22},
    {"SmallestLeftoverNamed", "<%picture id='p' height='1' width='1' href='h' zoom='2' border='1'%>", "", 145,
     L"Unknown attribute 'border'.", 10, 68},
    {"LeftoverInRelativePageBlock", "<%relative_page_block position='1' Position='2'%>", "", 145,
     L"Unknown attribute 'Position'.", 22, 49},
    {"LeftoverInAdvertisement", "<%advertisement name='n' href='h'%>", "", 145, L"Unknown attribute 'href'.", 16, 35},
    {"RequiredBeatsLeftover", "<%picture zoom='1'%>", "", 142, L"Required attribute not found 'id'.", 10, 20},
    {"DuplicateBeatsRequired", "<%picture id='1' id='2'%>", "", 141, L"Duplicate attribute found 'id'.", 10, 25},
    {"FirstBadByteWins", "<%include x='1' x='2' a b='1'%>", "", 141, L"Duplicate attribute found 'x'.", 10, 31},
    {"EndOfInputInsideElement", "<%include file='a'", "", 238, L"Could not find element closing bracket '%>'.", 10,
     -1},
    {"EndOfInputInsideValue", "<%include file='a", "", 238, L"Could not find element closing bracket '%>'.", 10, -1},
    {"MissingInEmptyElement", "<%include%>", "", 142, L"Required attribute not found 'file'.", 9, 11},
};

// The fixture adds nothing to testing::TestWithParam. It only gives TEST_P a parameter type, so
// each row of kAttributeCases becomes its own test, reached through GetParam().
class AttributeParser : public testing::TestWithParam<TemplateCase>
{
};

// Spans are byte offsets into the input. In MissingInEmptyElement the body starts at 9, right
// after "<%include" with no blank, and ends at 11, after "%>". In SectionInName, "<%include
// fi<%=a.b%>le='x'%>", the error ends at 20, where the nested "<%=a.b%>" closes the text run, and
// not at the outer "%>".
TEST_P(AttributeParser, DumpOrError)
{
    // ParseTemplateText builds a new stream and root for every call, so a row sees nothing of the
    // rows before it. A row whose dump is checked must leave id at 0, because any other id makes
    // the row expect a failure. In DuplicateWhenSecondValueCloses the span starts at 13, after
    // "<%javastring ", and ends at 34, the length of the whole input.
    ExpectTemplateCase(GetParam());
}

// gtest takes each test's name from the row's name field. Names must stay unique and use only
// letters, digits and underscores, or gtest rejects the instantiation, so a new row needs a fresh
// plain name.
INSTANTIATE_TEST_SUITE_P(Cases, AttributeParser, testing::ValuesIn(kAttributeCases),
                         [](const testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.name); });

} // namespace
