/*
 * Renders templates against a CFakeImageIterator and a CRecordingWriter, then checks the page
 * text, the calls the fake logged, or the CTemplateParsingException thrown. The logged calls are
 * variables set and given back, picture slots registered and moves to the next picture. Most tests
 * go through Render, which takes the template text. Tests that need the passes apart parse a
 * CCompoundTemplateSection themselves and call Bind, GenerateToString or RenderPage on it. The
 * include tests write layout files into a scratch folder named by gallery.template_directory and
 * render one parse for several page numbers, so they also see what a parsed root keeps between
 * pages.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "RecordingWriter.h"
#include "core/Exceptions.h"
#include "core/FormattedString.h"
#include "support/FakeImageIterator.h"
#include "support/PageRendering.h"
#include "support/ScratchFolder.h"
#include "templates/IncludedFiles.h"
#include "templates/TemplateSection.h"

namespace {

// A new recording writer per call carries no writer state from one render to the next. The fake
// passed in does keep its variables and log, and later checks read them.
std::string Render(const std::string& text, CFakeImageIterator& vars)
{
    CRecordingWriter host;
    return RenderTemplate(text, vars, host);
}

// A gallery page: page 0 of 5, titled Summer.
struct GalleryFixture
{
    // kind='title' serves NestedReferenceFirst: the inner <%=page.kind%> renders "title" first, so
    // the outer reference becomes page.title and writes Summer.
    GalleryFixture()
    {
        vars.pageCount = 5;
        vars.SetPageVariableValue(0, L"title", CVariant(L"Summer"));
        vars.SetPageVariableValue(0, L"kind", CVariant(L"title"));
    }
    // Rows and tests change this fake before rendering and read its log afterwards.
    CFakeImageIterator vars;
};

struct PassCase
{
    const char* name;
    std::string text;
    std::string expected;
    // Left null, the row renders against the gallery fixture as built. Otherwise the setup runs
    // after the fixture is constructed and before the render.
    std::function<void(CFakeImageIterator&)> setup = nullptr;
};

// gtest finds this overload by argument-dependent lookup and prints a failing row by its name
// instead of its bytes.
void PrintTo(const PassCase& c, std::ostream* os)
{
    *os << c.name;
}

// Empty: it only gives TEST_P the PassCase parameter.
class SectionPassTest : public testing::TestWithParam<PassCase>
{
};

TEST_P(SectionPassTest, Writes)
{
    // A fresh fixture per row, so what one row's setup adds never reaches a later row.
    GalleryFixture fixture;
    if (GetParam().setup) GetParam().setup(fixture.vars);
    EXPECT_EQ(Render(GetParam().text, fixture.vars), GetParam().expected);
}

// The returned lambda copies page and pageCount. OnPage(4, 5) with position 1 passes the last page
// and wraps to page 0, written index.html. OnPage(0, 5) with position -1 wraps back to page 4,
// written index4.html.
auto OnPage(int page, int pageCount)
{
    return [=](CFakeImageIterator& vars) {
        vars.page = page;
        vars.pageCount = pageCount;
    };
}

// For blocks, the rows read as follows. From page 7 of 20, a block step of 5 forward lands on page
// 10 and backward on page 4. From page 17 forward wraps to page 0, and from page 3 backward wraps
// to page 19. Position texts are read through leading blanks, a sign and digits, so ' +2px' counts
// as 2 and ' x3' as 0.
const PassCase kPassCases[] = {
    // Variables.
    {"Variable", "<%=page.title%>!", "Summer!"},
    {"VariableCutAtFirstDot", "<%=gallery.a.b%>", "ab",
     [](CFakeImageIterator& v) { v.SetVariableValue(L"gallery", L"a.b", CVariant(L"ab")); }},
    {"NestedReferenceFirst", "<%=page.<%=page.kind%>%>", "Summer"},
    {"UnknownVariableWritesNothing", "[<%=page.nosuch%>]", "[]"},
    {"DateShowsItsDay", "<%=gallery.day%>", "2008-01-01",
     [](CFakeImageIterator& v) { v.SetVariableValue(L"gallery", L"day", CVariant::FromDate(39448.0 + 14.5 / 24)); }},
    {"ValuesAreNotEscaped", "<%=gallery.html%>", "<b>&amp;</b>",
     [](CFakeImageIterator& v) { v.SetVariableValue(L"gallery", L"html", CVariant(L"<b>&amp;</b>")); }},

    // Conditions.
    {"IfTrue", "<%if <%=page.title%>yes<%else no%>%>", "yes"},
    {"IfFalse", "<%if <%=page.nosuch%>yes<%else no%>%>", "no"},
    {"IfFalseWithoutElse", "<%if <%=page.nosuch%>yes%>", ""},
    {"TextConditionIsAlwaysTrue", "<%if x%>", ""},
    {"TextConditionThenBranch", "<%if x<%=page.title%>%>", "Summer"},
    {"NoCondition", "<%if%>", ""},
    {"IsEqualCondition", "<%if <%isequal property1='<%=page.kind%>' property2='title'%>same<%else other%>%>", "same"},

    // Attribute-driven texts.
    {"JavaStringDoublesBackslashes", R"(<%javastring value='C:\dir\file "q"'%>)", R"(C:\\dir\\file "q")"},
    {"TextProperty", "<%textproperty property='page.title' default='none'%>", "Summer"},
    {"TextPropertyDefault", "<%textproperty property='page.nosuch' default='<i>none</i>'%>", "<i>none</i>"},
    {"IsEqualCaseSensitive", "[<%isequal property1='abc' property2='ABC'%>]", "[]"},
    {"IsEqual", "[<%isequal property1='abc' property2='abc'%>]", "[1]"},
    {"IsVisible", "[<%isvisible layout='header'%>]", "[1]",
     [](CFakeImageIterator& v) { v.visible.insert(L"header"); }},
    {"IsNotVisible", "[<%isvisible layout='footer'%>]", "[]",
     [](CFakeImageIterator& v) { v.visible.insert(L"header"); }},

    // Relative pages (pages named index.html, index1.html ...).
    {"NextPage", "<%relative_page position='1'%>", "index3.html", OnPage(2, 5)},
    {"NextFromLastWrapsToFirst", "<%relative_page position='1'%>", "index.html", OnPage(4, 5)},
    {"PreviousFromFirstWrapsToLast", "<%relative_page position='-1'%>", "index4.html", OnPage(0, 5)},
    {"PositionZeroIsCurrent", "<%relative_page position='0'%>", "index2.html", OnPage(2, 5)},
    {"PositionNotANumberIsZero", "<%relative_page position=' x3'%>", "index2.html", OnPage(2, 5)},
    {"PositionLeadingBlanksAndSign", "<%relative_page position=' +2px'%>", "index4.html", OnPage(2, 5)},
    {"NoPagesGivesFirstName", "<%relative_page position='-1'%>", "index.html", OnPage(0, 0)},
    {"HugePositionWraps", "<%relative_page position='99999999999'%>", "index.html", OnPage(3, 5)},
    {"BlockForward", "<%relative_page_block position='5'%>", "index10.html", OnPage(7, 20)},
    {"BlockBackward", "<%relative_page_block position='-5'%>", "index4.html", OnPage(7, 20)},
    {"BlockForwardPastEndWraps", "<%relative_page_block position='5'%>", "index.html", OnPage(17, 20)},
    {"BlockBackwardFromFirstBlockWraps", "<%relative_page_block position='-5'%>", "index19.html", OnPage(3, 20)},
    {"BlockOfZeroIsCurrentPage", "<%relative_page_block position='0'%>", "index7.html", OnPage(7, 20)},
    {"BlockOfLowestNumber", "<%relative_page_block position='-2147483648'%>", "index19.html", OnPage(7, 20)},

    // Blog windows.
    {"BlogFirstPages", "<%blog <%=page.blog_index%>,<%=page.blog_reference%>,<%=page.blog_number%>;%>",
     "0,0,1;1,1,2;2,2,3;3,3,4;",
     [](CFakeImageIterator& v) { v.pictureCount = 4; }},
    {"BlogAroundLaterPage", "<%blog <%=page.blog_index%>/<%=page.blog_reference%> %>",
     "3/-5 4/-4 5/-3 6/-2 7/-1 8/0 9/1 10/2 11/3 12/4 13/5 ",
     [](CFakeImageIterator& v) {
         // On page 8 of 20 the blog runs indices 3 to 13, eleven entries. Each reference is the
         // index minus the page, from -5 to 5, and each number is the index plus one.
         v.page = 8;
         v.pictureCount = 20;
     }},
    {"BlogOnSixthPageStillStartsAtZero", "<%blog <%=page.blog_index%> %>", "0 1 2 3 4 5 6 7 8 9 10 ",
     [](CFakeImageIterator& v) {
         // On page 5 of 30 the indices run 0 to 10, again eleven entries.
         v.page = 5;
         v.pictureCount = 30;
     }},
    {"BlogWithoutPictures", "[<%blog x%>]", "[]", [](CFakeImageIterator& v) { v.pictureCount = 0; }},
    {"BlogGivesVariablesBack", "<%blog %><%=page.blog_index%>|<%=page.blog_number%>", "kept|",
     [](CFakeImageIterator& v) {
         // Three pictures give three entries with an empty body, so the page holds only what
         // follows the blog.
         v.pictureCount = 3;
         // blog_index was set before the blog and reads "kept" afterwards, while blog_number,
         // unset before, reads empty. The blog gives back the earlier values rather than just
         // clearing them.
         v.SetPageVariableValue(0, L"blog_index", CVariant(L"kept"));
     }},

    // Writer sections hand their rendered attributes over.
    {"PageHeader", "a<%pageheader%>b", "a[PageHeader]b"},
    {"TextSpanDefaults", "<%textspan property='page.title' default='d' name='Title'%>",
     "[TextSpan Title|page.title|d|0|0]"},
    {"TextSpanMaxAndMultiline", "<%textspan property='p.t' default='' name='n' max_chars='40' multiline='true'%>",
     "[TextSpan n|p.t||40|1]"},
    {"MultilineIsCaseSensitive", "<%textspan property='p.t' default='' name='n' multiline='True'%>",
     "[TextSpan n|p.t||0|0]"},
    {"NavigationTable",
     "<%navigationtable max_pages_count='7' page_image_selected='s' previous_image='p' next_image='n' "
     "page_image='i' first_image='f' last_image='l' previous_page_alt='pa' next_page_alt='na' page_alt='ia' "
     "first_page_alt='fa' last_page_alt='la'%>",
     "[NavigationTable 7|p|n|i|s|f|l|pa|na|ia|fa|la]"},
    {"ImageReference",
     "<%imgref name='Logo' href_property='gallery.link' src='logo.png' alt_property='gallery.alt' "
     "default_href='#' default_alt='A' id='i1'%>",
     "[ImageReference i1|Logo|logo.png|gallery.link|#|gallery.alt|A]"},
    {"TextReference",
     "<%textref name='Home' href_property='gallery.home' default_href='/' id='t1' text='gallery.homename' "
     "default_text='Home'%>",
     "[TextReference t1|Home|gallery.home|/|gallery.homename|Home]"},
    {"BannerTextsUnchanged", "<%banner width='468' height='60px'%>", "[Banner 468|60px]"},
    {"Advertisement", "<%advertisement name='top'%>", "[Advertisement top]"},
};

// Test names come from each row's name. gtest rejects duplicates and any character other than
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sections, SectionPassTest, testing::ValuesIn(kPassCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase
{
    const char* name;
    std::string text;
    // Compared with EXPECT_STREQ, so the whole message must match, punctuation included.
    const wchar_t* why;
};

// A variable section and a textproperty's property both name their variable as object.name. A name
// with no dot throws the same why text from either section.
TEST(SectionPassErrorTest, ReferencesWithoutDot)
{
    const ErrorCase cases[] = {
        {"Variable", "<%=title%>",
         L"Invalid syntax of variable template section: title. Variable section syntax: <%=object.variable_name%>."},
        {"TextProperty", "<%textproperty property='title' default='x'%>",
         L"Invalid syntax of variable template section: title. Variable section syntax: <%=object.variable_name%>."},
    };
    for (const auto& c : cases)
    {
        // Each case gets a new fixture, so the first case leaves nothing behind for the second.
        GalleryFixture fixture;
        try
        {
            Render(c.text, fixture.vars);
            // Reached only if Render returned normally. The failure is recorded and the loop goes
            // on to the next case.
            ADD_FAILURE() << c.name << ": no error";
        }
        catch (const CTemplateParsingException& e)
        {
            EXPECT_STREQ(e.GetWhy(), c.why) << c.name;
            // GetWhat holds the general message, the same for both cases, beside the specific why.
            EXPECT_STREQ(e.GetWhat(), L"Template parsing error occured.") << c.name;
        }
    }
}

// Two picture slots sit in the two branches of one if, and the log shows which slot the binding
// pass registered.
TEST(SectionPassTest, BindRunsOnlyTheChosenBranch)
{
    const std::string text = "<%if <%=page.a%><%picture id='yes' height='1' width='1' href='h'%>"
                             "<%else <%picture id='no' height='1' width='1' href='h'%>%>%>";
    GalleryFixture chosenThen;
    // page.a holds "1" here. chosenElse below leaves it unset, so its condition renders nothing
    // and the else branch is taken.
    chosenThen.vars.SetPageVariableValue(0, L"a", CVariant(L"1"));
    Render(text, chosenThen.vars);
    // Exactly one entry: the branch that was not taken registered no slot.
    EXPECT_EQ(chosenThen.vars.log, (std::vector<std::string>{"own yes"}));

    GalleryFixture chosenElse;
    Render(text, chosenElse.vars);
    EXPECT_EQ(chosenElse.vars.log, (std::vector<std::string>{"own no"}));
}

TEST(SectionPassTest, BlogBindsOncePerEntryAndRestoresInReverse)
{
    GalleryFixture fixture;
    fixture.vars.pictureCount = 2;
    // Two pictures give the blog two entries, and each entry's picture id renders the current
    // blog_index, p0 then p1.
    std::istringstream in("<%blog <%picture id='p<%=page.blog_index%>' height='1' width='1' href='h'%>%>");
    CCompoundTemplateSection root;
    root.Parse(in);
    CRecordingWriter host;
    // Reset comes after Parse and before Bind, and the expected list starts at the first blog
    // call, so only Bind's calls are compared.
    fixture.vars.Reset();
    // Bind is called directly and no generation pass runs, so the log holds only what binding
    // does.
    root.Bind(fixture.vars, host);
    // For each entry, index, reference and number are set and the slot is registered under the
    // rendered id. The three values are then given back in reverse order, number first.
    const std::vector<std::string> expected = {
        "set page.blog_index=0", "set page.blog_reference=0", "set page.blog_number=1", "own p0",
        "set page.blog_number=", "set page.blog_reference=", "set page.blog_index=",
        "set page.blog_index=1", "set page.blog_reference=1", "set page.blog_number=2", "own p1",
        "set page.blog_number=", "set page.blog_reference=", "set page.blog_index=",
    };
    EXPECT_EQ(fixture.vars.log, expected);
}

// A writer whose run is cancelled after a number of questions.
class CCancellingWriter : public CRecordingWriter
{
public:
    // answersBeforeCancel is how many calls to IsCancelled answer false before the answers turn to
    // true.
    explicit CCancellingWriter(int answersBeforeCancel) : m_left(answersBeforeCancel) {}
    // The post-decrement tests the count before lowering it. With 3, calls one to three see 3, 2
    // and 1 and answer false; the fourth sees 0 and answers true, as does every call after it.
    bool IsCancelled() const override { return m_left-- <= 0; }

private:
    // mutable so that the const IsCancelled can count down.
    mutable int m_left;
};

TEST(SectionPassTest, ACancelledRunEndsTheBlogEarly)
{
    GalleryFixture fixture;
    fixture.vars.pictureCount = 11;
    // Eleven pictures give each blog eleven entries. An outer entry writes the inner blog's x's
    // and then '|'.
    std::istringstream in("<%blog <%blog x%>|%>");
    CCompoundTemplateSection root;
    root.Parse(in);
    // Without the cancel: 121 entries of the inner blog.
    CCancellingWriter host(3);
    std::string page;
    root.GenerateToString(fixture.vars, host, page);
    // The run stops inside the first outer entry after two x's. The outer blog still ends that
    // entry with its '|' and starts no second one.
    EXPECT_EQ(page, "xx|");
}

// Picture slots: what the binding pass registers and how the generation
// pass walks them.
TEST(PictureSectionTest, RegistersSlots)
{
    // Each case renders one picture section and compares only the first log entry, the slot the
    // section registered.
    const struct
    {
        const char* name;
        std::string text;
        std::string registered;
    } cases[] = {
        {"Own", "<%picture id='P1' height='1' width='1' href='h'%>", "own P1"},
        {"EmptyReferenceIsZero", "<%picture id='r' height='1' width='1' href='h' image_reference=''%>",
         "reference r 0 0"},
        {"ReferenceInBlocks",
         "<%picture id='r' height='1' width='1' href='h' image_reference='3' reference_block_size='10'%>",
         "reference r 3 10"},
        {"EmptyBlockSizeIsZero",
         "<%picture id='r' height='1' width='1' href='h' image_reference='2' reference_block_size=''%>",
         "reference r 2 0"},
        {"RenderedId", "<%picture id='p<%=page.title%>' height='1' width='1' href='h'%>", "own pSummer"},
    };
    for (const auto& c : cases)
    {
        GalleryFixture fixture;
        Render(c.text, fixture.vars);
        // ASSERT keeps front() away from an empty log. It returns from the whole test, so the
        // cases after a failing one are not run.
        ASSERT_FALSE(fixture.vars.log.empty()) << c.name;
        EXPECT_EQ(fixture.vars.log.front(), c.registered) << c.name;
    }
}

TEST(PictureSectionTest, MoreSlotsThanPictures)
{
    GalleryFixture fixture;
    for (const wchar_t* path : {L"/p/a.jpg", L"/p/b.jpg", L"/p/c.jpg"}) fixture.vars.AddPicture(path);
    std::string text;
    for (const char* id : {"a", "b", "c", "d", "e"})
        text += std::string("<%picture id='") + id + "' height='90' width='120' href='x.html'%>";
    // Three pictures and five slots, each slot with the same href, height and width.
    const std::string page = Render(text, fixture.vars);
    // Slots d and e write nothing, not even an empty bracket. An absent alt prints as <null> and
    // hasImageReference as 0.
    EXPECT_EQ(page, "[Picture a|x.html|90|120|0|<null>][Picture b|x.html|90|120|0|<null>]"
                    "[Picture c|x.html|90|120|0|<null>]");
    // Three "next" entries for five slots, so not every slot logs a move.
    EXPECT_EQ(std::count(fixture.vars.log.begin(), fixture.vars.log.end(), "next"), 3);
}

TEST(PictureSectionTest, AltAbsentIsNullAndEmptyIsEmpty)
{
    GalleryFixture fixture;
    fixture.vars.AddPicture(L"/p/a.jpg");
    // alt='' reaches the writer as an empty text and prints as nothing after the last '|'. The
    // absent alt in the other tests prints <null>.
    EXPECT_EQ(Render("<%picture id='a' height='1' width='2' href='h' alt=''%>", fixture.vars),
              "[Picture a|h|1|2|0|]");
    EXPECT_EQ(Render("<%picture id='a' height='1' width='2' href='h' alt='<%=page.title%>'%>", fixture.vars),
              "[Picture a|h|1|2|0|Summer]");
}

TEST(PictureSectionTest, EmptyReferenceSlotStillMovesOn)
{
    // Slot r refers to picture 5 of its block, which does not exist; the
    // own slot after it still shows picture 0.
    GalleryFixture fixture;
    fixture.vars.AddPicture(L"/p/a.jpg");
    const std::string page =
        Render("<%picture id='r' height='1' width='1' href='h' image_reference='5'%>"
               "<%picture id='a' height='1' width='1' href='h'%>",
               fixture.vars);
    EXPECT_EQ(page, "[Picture a|h|1|1|0|<null>]");
    // Two "next" entries for the two slots, although only slot a is written.
    EXPECT_EQ(std::count(fixture.vars.log.begin(), fixture.vars.log.end(), "next"), 2);
}

// Included files.
class IncludeTest : public testing::Test
{
protected:
    IncludeTest()
    {
        // Creates layout/parts in the scratch folder and points gallery.template_directory at
        // layout, converted from the path's UTF-8 bytes. Included names in these tests are looked
        // up under that folder.
        std::filesystem::create_directories(m_folder / "layout/parts");
        m_fixture.vars.SetVariableValue(L"gallery", L"template_directory",
                                        CVariant(CString::FromUtf8(m_folder / "layout")));
    }

    std::string WriteLayoutFile(const std::string& name, const std::string& text)
    {
        // Returns what CScratchFolder::Write returns. The tests use it as the file's path for
        // ReadBytes and canonical.
        return m_folder.Write("layout/" + name, text);
    }

    // Parses the page once and renders it for each page number given.
    std::vector<std::string> RenderPages(const std::string& text, std::initializer_list<int> pages)
    {
        std::istringstream in(text);
        CCompoundTemplateSection root;
        // Parsed once, so the same root is rendered for every page. This is what lets
        // FileIsReadOnceForAllPages and TheBudgetIsPerPage see the state kept between pages.
        root.Parse(in);
        CRecordingWriter host;
        std::vector<std::string> rendered;
        for (const int page : pages)
        {
            // Only the page number changes between renders. The fake's variables and log carry
            // over from one page to the next.
            m_fixture.vars.page = page;
            rendered.push_back(RenderPage(root, m_fixture.vars, host));
        }
        return rendered;
    }

    CTemplateParsingException RenderError(const std::string& text)
    {
        try
        {
            RenderPages(text, {0});
        }
        catch (const CTemplateParsingException& e)
        {
            // Returned by value, so the caller can read its why, file and span after the try block
            // has ended.
            return e;
        }
        ADD_FAILURE() << "no error for " << text;
        // After ADD_FAILURE the caller still gets an exception to read, one whose why is empty.
        return CTemplateParsingException(L"");
    }

    CScratchFolder m_folder;
    GalleryFixture m_fixture;
};

TEST_F(IncludeTest, WritesTheIncludedFile)
{
    WriteLayoutFile("parts/head.htm", "<b><%=page.title%></b>");
    EXPECT_EQ(RenderPages("[<%include file='parts/head.htm'%>]", {0}),
              (std::vector<std::string>{"[<b>Summer</b>]"}));
}

TEST_F(IncludeTest, MissingFileOrFolderWritesNothing)
{
    // A missing file writes nothing and raises no error.
    EXPECT_EQ(RenderPages("[<%include file='nosuch.htm'%>]", {0}), (std::vector<std::string>{"[]"}));
    CFakeImageIterator withoutFolder;
    // withoutFolder never has template_directory set, and the include still writes nothing and
    // throws nothing.
    EXPECT_EQ(Render("[<%include file='nosuch.htm'%>]", withoutFolder), "[]");
}

TEST_F(IncludeTest, FileIsReadOnceForAllPages)
{
    const std::string path = WriteLayoutFile("part.htm", "first");
    std::istringstream in("<%include file='part.htm'%>");
    CCompoundTemplateSection root;
    root.Parse(in);
    CRecordingWriter host;
    EXPECT_EQ(RenderPage(root, m_fixture.vars, host), "first");
    // The file changes on disk after the first render. The second render of the same root still
    // writes "first", so the text read the first time is kept with the parsed root.
    m_folder.Write("layout/part.htm", "second");
    EXPECT_EQ(RenderPage(root, m_fixture.vars, host), "first");
}

TEST_F(IncludeTest, PicturesInTheFileTakeTheirSlotsOnEveryPage)
{
    WriteLayoutFile("thumbs.htm", "<%picture id='a' height='1' width='1' href='h'%>");
    for (const wchar_t* path : {L"/p/0.jpg", L"/p/1.jpg", L"/p/2.jpg"}) m_fixture.vars.AddPicture(path);
    m_fixture.vars.pageCount = 3;
    const auto pages = RenderPages("<%include file='thumbs.htm'%>", {0, 1, 2});
    EXPECT_EQ(pages, (std::vector<std::string>{"[Picture a|h|1|1|0|<null>]", "[Picture a|h|1|1|0|<null>]",
                                               "[Picture a|h|1|1|0|<null>]"}));
    // Three "own a" entries: the included file's slot is registered again for each page rendered
    // from the one parse.
    EXPECT_EQ(std::count(m_fixture.vars.log.begin(), m_fixture.vars.log.end(), "own a"), 3);
}

TEST_F(IncludeTest, NamesOutsideTheLayoutFolderAreRefused)
{
    WriteLayoutFile("part.htm", "x");
    m_folder.Write("secret.txt", "secret");
    // Each name is refused with an error rather than silently writing nothing. This covers parent
    // steps, an absolute path, ".." alone, and "a/..", which steps back only to the layout folder
    // itself.
    for (const std::string name : {"../secret.txt", "parts/../../secret.txt", "/etc/passwd", "..", "a/.."})
    {
        const CTemplateParsingException e = RenderError("<%include file='" + name + "'%>");
        // The message quotes the name as written in the attribute, decoded from its UTF-8 bytes.
        EXPECT_EQ(CString(e.GetWhy()),
                  CString(L"The included file name \"") + CString::FromUtf8(name) +
                      L"\" leaves the layout folder: it must be a path relative to that folder, without \"..\".")
            << name;
    }
    // Dots inside a name are not a step up.
    WriteLayoutFile("parts/a..b.htm", "ok");
    EXPECT_EQ(RenderPages("<%include file='parts/a..b.htm'%>", {0}), (std::vector<std::string>{"ok"}));
}

TEST_F(IncludeTest, LinksAreFollowedOnlyInsideTheLayoutFolder)
{
    namespace fs = std::filesystem;
    WriteLayoutFile("parts/head.htm", "inside");
    m_folder.Write("secret.txt", "secret");
    std::filesystem::create_directories(m_folder / "elsewhere");
    m_folder.Write("elsewhere/part.htm", "secret");
    // alias.htm is a relative link inside layout to parts/head.htm. leak.htm points at
    // ../secret.txt, and out links to a folder outside layout.
    fs::create_symlink("parts/head.htm", m_folder / "layout/alias.htm");
    fs::create_symlink("../secret.txt", m_folder / "layout/leak.htm");
    fs::create_symlink(m_folder / "elsewhere", m_folder / "layout/out");
    EXPECT_EQ(RenderPages("[<%include file='alias.htm'%>]", {0}), (std::vector<std::string>{"[inside]"}));
    // Links that lead outside write nothing and raise no error, unlike the refused ".." names
    // above.
    for (const std::string name : {"leak.htm", "out/part.htm"})
        EXPECT_EQ(RenderPages("[<%include file='" + name + "'%>]", {0}), (std::vector<std::string>{"[]"})) << name;

    // A layout folder reached through a link is still the layout folder.
    fs::create_symlink(m_folder / "layout", m_folder / "linked");
    m_fixture.vars.SetVariableValue(L"gallery", L"template_directory",
                                    CVariant(CString::FromUtf8(m_folder / "linked")));
    EXPECT_EQ(RenderPages("[<%include file='parts/head.htm'%>]", {0}), (std::vector<std::string>{"[inside]"}));
}

TEST_F(IncludeTest, LayoutWithoutAFolderIncludesNothing)
{
    // An empty folder once made the name absolute: "/" + "etc/passwd".
    m_fixture.vars.SetVariableValue(L"gallery", L"template_directory", CVariant(CString()));
    // template_directory holds an empty text here, and the include writes nothing without an
    // error.
    EXPECT_EQ(RenderPages("[<%include file='etc/passwd'%>]", {0}), (std::vector<std::string>{"[]"}));
}

TEST_F(IncludeTest, NamesThatAreNotAscii)
{
    // The name holds a two-byte UTF-8 sequence, and the file written under the same bytes is
    // found.
    WriteLayoutFile("caf\xC3\xA9.htm", "ok");
    EXPECT_EQ(RenderPages("[<%include file='caf\xC3\xA9.htm'%>]", {0}), (std::vector<std::string>{"[ok]"}));
    // Bytes that are not UTF-8 name no file of ours, and fail nothing.
    WriteLayoutFile("caf\xE9.htm", "raw");
    EXPECT_EQ(RenderPages("[<%include file='caf\xE9.htm'%>]", {0}), (std::vector<std::string>{"[]"}));
}

TEST_F(IncludeTest, BlogsCountThroughIncludedFiles)
{
    // Two blogs around the include, three in the file: five in all.
    WriteLayoutFile("inner.htm", "<%blog <%blog <%blog x%>%>%>");
    WriteLayoutFile("fine.htm", "<%blog <%blog x%>%>");
    m_fixture.vars.pictureCount = 1;
    // The depth count crosses the file boundary: the error comes even though inner.htm alone holds
    // only three levels.
    const CTemplateParsingException e = RenderError("<%blog <%blog <%include file='inner.htm'%>%>%>");
    EXPECT_STREQ(e.GetWhy(), L"Blog sections are nested more than 4 levels deep.");
    // Two plus two makes four levels, which is allowed. With one picture each blog runs one entry,
    // so the page is a single x.
    EXPECT_EQ(RenderPages("<%blog <%blog <%include file='fine.htm'%>%>%>", {0}), (std::vector<std::string>{"x"}));
}

TEST_F(IncludeTest, FileThatIncludesItselfIsAnError)
{
    // loop.htm names itself as ./loop.htm, so a different spelling does not hide the loop. ping
    // and pong reach themselves through each other.
    WriteLayoutFile("loop.htm", "a<%include file='./loop.htm'%>");
    WriteLayoutFile("ping.htm", "<%include file='pong.htm'%>");
    WriteLayoutFile("pong.htm", "<%include file='ping.htm'%>");
    for (const std::string file : {"loop.htm", "ping.htm"})
    {
        const CTemplateParsingException e = RenderError("<%include file='" + file + "'%>");
        EXPECT_NE(CString(e.GetWhy()).Find(L"includes itself"), -1) << file;
    }
    // The same file twice side by side is no loop.
    WriteLayoutFile("leaf.htm", "L");
    // Two includes of leaf.htm side by side are siblings, not a chain, and render "LL".
    EXPECT_EQ(RenderPages("<%include file='leaf.htm'%><%include file='leaf.htm'%>", {0}),
              (std::vector<std::string>{"LL"}));
}

TEST_F(IncludeTest, FilesThatFanOutAreStoppedAtTheBudgetOfOnePage)
{
    // Each file includes the next one twice: no loop, but 2^21 copies of
    // the last file, which took minutes and gigabytes before the budget.
    constexpr int kFiles = 22;
    // Writes fan0.htm to fan20.htm, each including the next file twice on two lines; fan21.htm
    // holds "leaf".
    for (int i = 0; i + 1 < kFiles; ++i)
    {
        const std::string next = "fan" + std::to_string(i + 1) + ".htm";
        WriteLayoutFile("fan" + std::to_string(i) + ".htm",
                        "<%include file='" + next + "'%>\n<%include file='" + next + "'%>");
    }
    WriteLayoutFile("fan" + std::to_string(kFiles - 1) + ".htm", "leaf");
    const CTemplateParsingException e = RenderError("page <%include file='fan0.htm'%>");
    // The expected message is formatted with the limits themselves, with kMaxBytes shifted right
    // by 20 to give whole MB.
    EXPECT_EQ(CString(e.GetWhy()),
              CFormattedString(L"This page includes more than %d files or %d MB of text, counting every copy: a file "
                               L"that includes another several times multiplies them.",
                               CIncludedFiles::kMaxFiles, static_cast<int>(CIncludedFiles::kMaxBytes >> 20)));
    // Placed on the include that went over, in the file that holds it.
    const std::string file = e.GetFile().ToUtf8();
    // rfind with position 0 matches only at the start, so this checks that the file path begins
    // with layout/fan.
    ASSERT_EQ(file.rfind(m_folder / "layout/fan", 0), 0u) << file;
    const std::string text = ReadBytes(file);
    ASSERT_GT(e.GetErrorEnd(), e.GetErrorBegin());
    ASSERT_LE(static_cast<size_t>(e.GetErrorEnd()), text.size());
    // The span holds the include's attribute text up to its "%>". In fan3.htm it is
    // "file='fan4.htm'%>", the next number being read from the file's own name.
    EXPECT_EQ(text.substr(static_cast<size_t>(e.GetErrorBegin()),
                          static_cast<size_t>(e.GetErrorEnd() - e.GetErrorBegin())),
              "file='fan" + std::to_string(std::stoi(file.substr(file.rfind("fan") + 3)) + 1) + ".htm'%>");

    // An include in the page itself is placed in the page.
    WriteLayoutFile("big.htm", std::string(CIncludedFiles::kMaxBytes / 2 + 1, 'x'));
    const CTemplateParsingException twice = RenderError("<%include file='big.htm'%><%include file='big.htm'%>");
    EXPECT_TRUE(twice.GetFile().IsEmpty());
    // The first include covers 0 to 26: 10 bytes of "<%include ", 14 of "file='big.htm'" and 2 of
    // "%>". The second starts at 26, its body at 36, and ends at 52.
    EXPECT_EQ(twice.GetErrorBegin(), 36);
    EXPECT_EQ(twice.GetErrorEnd(), 52);
}

TEST_F(IncludeTest, TheBudgetIsPerPage)
{
    // Just under the budget in one copy: each page may bring it in, and a
    // page that is bound again (the next page number) reads nothing anew.
    WriteLayoutFile("big.htm", std::string(CIncludedFiles::kMaxBytes - 10, 'x'));
    for (int page = 0; page < 2; ++page)
    {
        // RenderPages parses anew on each pass of the loop, so each parse starts with a full
        // budget, and within one parse pages 0 and 1 both fit.
        const std::vector<std::string> rendered = RenderPages("[<%include file='big.htm'%>]", {0, 1});
        ASSERT_EQ(rendered.size(), 2u);
        // The page is the file's kMaxBytes - 10 bytes plus "[" and "]", which gives kMaxBytes - 8.
        EXPECT_EQ(rendered[1].size(), static_cast<size_t>(CIncludedFiles::kMaxBytes - 8));
    }
    // Includes side by side share one page's budget, in bytes and in files.
    WriteLayoutFile("small.htm", std::string(20, 's'));
    // kMaxBytes - 10 plus 20 more bytes goes over the byte budget of one page.
    EXPECT_NE(CString(RenderError("<%include file='big.htm'%><%include file='small.htm'%>").GetWhy()).Find(L"MB of text"),
              -1);
    WriteLayoutFile("s.htm", "s");
    std::string page;
    for (int i = 0; i < CIncludedFiles::kMaxFiles; ++i) page += "<%include file='s.htm'%>";
    // kMaxFiles includes of a one-byte file are allowed and give kMaxFiles copies of "s". One
    // include more fails with "more than" in the message.
    EXPECT_EQ(RenderPages(page, {0}), (std::vector<std::string>{std::string(CIncludedFiles::kMaxFiles, 's')}));
    EXPECT_NE(CString(RenderError(page + "<%include file='s.htm'%>").GetWhy()).Find(L"more than"), -1);
}

TEST_F(IncludeTest, BlogsInIncludedFilesCountTowardsTheBudgetOfOnePage)
{
    // 58 bytes holding the deepest blogs allowed, included 200 times: far
    // fewer copies than allowed, but 3.2 million blog entries, which took
    // most of a minute and gigabytes before they counted.
    const std::string path = WriteLayoutFile("blogs.htm", "<%blog <%blog <%blog <%blog <%=page.blog_index%> %>%>%>%>\n");
    ASSERT_EQ(ReadBytes(path).size(), 58u);
    // With 11 pictures each of the four nested blogs runs 11 entries, which makes 11^4 = 14641
    // innermost entries per copy of the file.
    m_fixture.vars.pictureCount = 11;
    std::string page;
    for (int i = 0; i < 200; ++i) page += "<%include file='blogs.htm'%>\n";
    const CTemplateParsingException e = RenderError(page);
    EXPECT_EQ(CString(e.GetWhy()),
              CFormattedString(L"This page includes more than %d files or %d MB of text, counting every copy: a file "
                               L"that includes another several times multiplies them.",
                               CIncludedFiles::kMaxFiles, static_cast<int>(CIncludedFiles::kMaxBytes >> 20)));
    // Placed on the blog that went over, in the file that holds it.
    EXPECT_EQ(e.GetFile(), CString::FromUtf8(std::filesystem::canonical(path).string()));
    const std::string text = ReadBytes(path);
    ASSERT_GT(e.GetErrorEnd(), e.GetErrorBegin());
    ASSERT_LE(static_cast<size_t>(e.GetErrorEnd()), text.size());
    // The span covers the innermost blog's body and its closing "%>".
    EXPECT_EQ(text.substr(static_cast<size_t>(e.GetErrorBegin()),
                          static_cast<size_t>(e.GetErrorEnd() - e.GetErrorBegin())),
              "<%=page.blog_index%> %>");
    // The work stopped within the budget: an entry starts by setting its
    // index and then its reference (they are given back in the reverse order).
    const std::vector<std::string>& log = m_fixture.vars.log;
    long long entries = 0;
    // Counting index-then-reference pairs, rather than single index sets, keeps the give-backs out
    // of the count.
    for (size_t i = 0; i + 1 < log.size(); ++i)
        entries += log[i].rfind("set page.blog_index=", 0) == 0 && log[i + 1].rfind("set page.blog_reference=", 0) == 0;
    EXPECT_GT(entries, 0);
    // Holds only if each entry, weighed at kBytesPerExpansion bytes, stays within the kMaxBytes
    // budget.
    EXPECT_LE(entries, CIncludedFiles::kMaxBytes / CIncludedFiles::kBytesPerExpansion);

    // A page of its own with the deepest blogs allowed and some text in the
    // innermost one stays within the budget.
    const std::string line(100, 'w');
    const std::vector<std::string> big = RenderPages("<%blog <%blog <%blog <%blog " + line + "%>%>%>%>", {0});
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0], [&] {
        std::string all;
        for (int i = 0; i < 11 * 11 * 11 * 11; ++i) all += line;
        return all;
    }());
}

TEST_F(IncludeTest, ErrorInTheFileIsPlacedInThatFile)
{
    // Section names are case-sensitive, so "If" is unknown.
    WriteLayoutFile("bad.htm", "abc<%If x%>");
    const CTemplateParsingException e = RenderError("0123456789<%include file='bad.htm'%>");
    EXPECT_STREQ(e.GetWhy(), L"Unknown template section 'If'.");
    // The span counts from the start of bad.htm. In the page the include sits after ten digits, so
    // a span counted there could not begin at 0.
    EXPECT_EQ(e.GetErrorBegin(), 0);
    EXPECT_EQ(e.GetErrorEnd(), 8);
}

} // namespace
