/*
 * Checks what the base writer renders for the template tags it handles by running small templates
 * through RenderTemplate against a fake image iterator. The tags are text spans, image and text
 * references, advertisements, banners, the page header, navigation tables and preview pictures. A
 * variable is named by a dotted property, "scope.name", whose dot becomes an underscore in element
 * ids. The picture tests give the process a cache folder of its own and check the preview files
 * made there: their names, their sizes and when they are reused.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "WriterTestSupport.h"
#include "core/Exceptions.h"
#include "generation/HtmlText.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"

namespace {

// One template fragment and the exact markup it must render to; the name labels the instantiated
// test.
struct MarkupCase
{
    const char* name;
    std::string text;
    std::string expected;
};

void PrintTo(const MarkupCase& c, std::ostream* os)
{
    *os << c.name;
}

// Page 0 of 5 titled Summer, with a link variable and an advertisement.
class BaseMarkupTest : public testing::TestWithParam<MarkupCase>
{
protected:
    // "blank" holds only spaces and "empty" holds nothing, to tell a value shown as spaces from
    // one that falls back to the default. "html" and "quoted" hold markup and quotes that must
    // reach the page as stored.
    BaseMarkupTest()
    {
        vars.pageCount = 5;
        vars.SetPageVariableValue(0, L"title", CVariant(L"Summer"));
        vars.SetPageVariableValue(0, L"blank", CVariant(L"   "));
        vars.SetPageVariableValue(0, L"empty", CVariant(L""));
        vars.SetPageVariableValue(0, L"html", CVariant(L"<b>R&amp;B</b>"));
        vars.SetPageVariableValue(0, L"quoted", CVariant(L"x\" onmouseover=\"steal() &amp; <b>"));
        vars.SetVariableValue(L"gallery", L"link", CVariant(L"http://example.org/?a=1&b=2"));
        vars.SetVariableValue(L"gallery", L"count", CVariant(std::int32_t{12}));
        vars.SetVariableValue(L"advertisement", L"top", CVariant(L"<i>ad</i>"));
        vars.SetVariableValue(L"advertisement", L"none", CVariant(L""));
    }
    CFakeImageIterator vars;
    CBaseWriter writer;
};

TEST_P(BaseMarkupTest, Writes)
{
    EXPECT_EQ(RenderTemplate(GetParam().text, vars, writer), GetParam().expected);
}

// Every text-span case built here reads the title "Summer" with the default "D" and adds its own
// attributes.
std::string Span(const std::string& attributes)
{
    return "<%textspan property='page.title' default='D' name='Title' " + attributes + "%>";
}

// max_chars cuts the value and adds "...": 3 gives "Sum...", 6 is the value's length and leaves it
// whole, and a negative count keeps no characters. Blanks each become &nbsp;, and an empty or
// unknown value shows the default. Values and defaults go in unescaped, and the id keeps the
// property's case. References fall back to their defaults when a variable is missing. The only
// change in their attributes is that a double quote becomes &quot;.
const MarkupCase kMarkupCases[] = {
    {"TextSpan", Span(""), "<span id=\"page_title\">Summer</span>"},
    {"TextSpanCut", Span("max_chars='3'"), "<span id=\"page_title\">Sum...</span>"},
    {"TextSpanNotCutAtItsLength", Span("max_chars='6'"), "<span id=\"page_title\">Summer</span>"},
    {"TextSpanNegativeMaxKeepsNothing", Span("max_chars='-2'"), "<span id=\"page_title\">...</span>"},
    {"TextSpanBlanks", "<%textspan property='page.blank' default='D' name='n'%>",
     "<span id=\"page_blank\">&nbsp;&nbsp;&nbsp;</span>"},
    {"TextSpanEmptyShowsDefault", "<%textspan property='page.empty' default='D' name='n'%>",
     "<span id=\"page_empty\">D</span>"},
    {"TextSpanUnknownShowsDefault", "<%textspan property='Page.nosuch' default='<i>D</i>' name='n'%>",
     "<span id=\"Page_nosuch\"><i>D</i></span>"},
    {"TextSpanKeepsHtml", "<%textspan property='page.html' default='D' name='n'%>",
     "<span id=\"page_html\"><b>R&amp;B</b></span>"},
    {"TextSpanNumber", "<%textspan property='gallery.count' default='D' name='n'%>",
     "<span id=\"gallery_count\">12</span>"},
    {"ImageReferenceDefaults",
     "<%imgref name='n' href_property='gallery.nolink' src='s' alt_property='gallery.noalt' default_href='h' "
     "default_alt='a' id='i'%>",
     "<a href=\"h\"><img src=\"s\" alt=\"a\" /></a>"},
    {"ImageReferenceVariable",
     "<%imgref name='n' href_property='gallery.link' src='s' alt_property='page.title' default_href='h' "
     "default_alt='a' id='i'%>",
     "<a href=\"http://example.org/?a=1&b=2\"><img src=\"s\" alt=\"Summer\" /></a>"},
    {"TextReferenceDefaults",
     "<%textref name='n' href_property='gallery.nolink' default_href='x' id='i' text='gallery.notext' "
     "default_text='t'%>",
     "<a href=\"x\"  >t</a>"},
    {"TextReferenceVariables",
     "<%textref name='n' href_property='gallery.link' default_href='x' id='i' text='page.title' "
     "default_text='t'%>",
     "<a href=\"http://example.org/?a=1&b=2\"  >Summer</a>"},
    // A quote in user text must not end its attribute; "&" and markup stay
    // as typed, as in a text span.
    {"ImageReferenceQuotesStayInTheirAttributes",
     "<%imgref name='n' href_property='page.quoted' src='s' alt_property='page.quoted' default_href='h' "
     "default_alt='a' id='i'%>",
     "<a href=\"x&quot; onmouseover=&quot;steal() &amp; <b>\"><img src=\"s\" "
     "alt=\"x&quot; onmouseover=&quot;steal() &amp; <b>\" /></a>"},
    {"TextReferenceQuotesStayInTheirAttribute",
     "<%textref name='n' href_property='page.quoted' default_href='x' id='i' text='page.title' "
     "default_text='t'%>",
     "<a href=\"x&quot; onmouseover=&quot;steal() &amp; <b>\"  >Summer</a>"},
    {"Advertisement", "<%advertisement name='top'%>", "<ad><i>ad</i></ad>"},
    {"EmptyAdvertisementWritesNothing", "[<%advertisement name='none'%>]", "[]"},
    {"UnknownAdvertisementWritesNothing", "[<%advertisement name='nosuch'%>]", "[]"},
    {"BannerWritesNothingHere", "[<%banner width='1' height='2'%>]", "[]"},
};

INSTANTIATE_TEST_SUITE_P(Base, BaseMarkupTest, testing::ValuesIn(kMarkupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BaseWriterTest, PropertyWithoutDotIsATemplateError)
{
    CFakeImageIterator vars;
    CBaseWriter writer;
    // A property must contain a dot. "title" alone, or the text reference's href_property "link"
    // beside a dotted text, fails parsing with this reason instead of rendering.
    for (const std::string text :
         {"<%textspan property='title' default='' name='n'%>",
          "<%textref name='n' href_property='link' default_href='x' id='i' text='a.b' default_text='t'%>"})
    {
        try
        {
            RenderTemplate(text, vars, writer);
            ADD_FAILURE() << text;
        }
        catch (const CTemplateParsingException& e)
        {
            EXPECT_NE(CString(e.GetWhy()).Find(L"Invalid syntax of variable template section"), -1);
        }
    }
}

TEST(BaseWriterTest, PageHeader)
{
    CFakeImageIterator vars;
    CBaseWriter writer;
    // Only the start and end of the header are fixed. The script between them is checked only for
    // a context-menu handler.
    const std::string page = RenderTemplate("<%pageheader%>", vars, writer);
    const std::string start = "\n<meta http-equiv=\"imagetoolbar\" content=\"no\"><script type=\"text/javascript\" >";
    const std::string end = "</script>\n<script type=\"text/javascript\">\nfunction GetCurrentURL( ) {\n"
                            "\t\treturn \"here\";\n}\n</script>\n";
    ASSERT_GT(page.size(), start.size() + end.size());
    EXPECT_EQ(page.substr(0, start.size()), start);
    EXPECT_EQ(page.substr(page.size() - end.size()), end);
    EXPECT_NE(page.find("document.oncontextmenu"), std::string::npos);
}

// Navigation tables: cells are written as "<td>...</td>\n"; page cells use
// the images "i" (linked) and "s" (the current page), and alt "%number%".
std::string Table(int maxPages)
{
    // Every navigation image and alt text is named by a single letter, so the cells can be told
    // apart in the output; only the number of page cells varies.
    return "<%navigationtable max_pages_count='" + std::to_string(maxPages) +
           "' page_image_selected='s' previous_image='p' next_image='n' page_image='i' first_image='f' "
           "last_image='l' previous_page_alt='P' next_page_alt='N' page_alt='%number%' first_page_alt='F' "
           "last_page_alt='L'%>";
}

// The page cells as page numbers from 1, the current one marked "*".
std::string PageCells(const std::string& markup)
{
    // A page cell shows image "i" with a numbered alt, or "s" with no alt for the current page.
    // Group 3 is then empty, so that cell is shown as "*", giving for example "1 * 3".
    static const std::regex cell(R"re(<img src="([is])" (alt="(\d+)" )?/>)re");
    std::string shown;
    for (auto it = std::sregex_iterator(markup.begin(), markup.end(), cell); it != std::sregex_iterator(); ++it)
    {
        if (!shown.empty()) shown += ' ';
        shown += (*it)[1] == "s" ? "*" : (*it)[3].str();
    }
    return shown;
}

TEST(NavigationTableTest, PageTwoOfFiveWithThreeCells)
{
    CFakeImageIterator vars;
    // Pages count from 0 here and from 1 in the alt text, so page 2 of 5 is the third. Page 0's
    // file is index.html and page n's is index followed by n. So the previous cell and page 2 both
    // link to index1.html and the last cell to index4.html. Three cells show pages 2, 3 and 4,
    // with the current page unlinked.
    vars.page = 2;
    vars.pageCount = 5;
    CBaseWriter writer;
    EXPECT_EQ(RenderTemplate(Table(3), vars, writer),
              "<table cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr>\n"
              "<td><a href=\"index.html\" ><img src=\"f\" alt=\"F\" /></a></td>\n"
              "<td><a href=\"index1.html\" ><img src=\"p\" alt=\"P\" /></a></td>\n"
              "<td><a href=\"index1.html\" ><img src=\"i\" alt=\"2\" /></a></td>\n"
              "<td><img src=\"s\" /></td>\n"
              "<td><a href=\"index3.html\" ><img src=\"i\" alt=\"4\" /></a></td>\n"
              "<td><a href=\"index3.html\" ><img src=\"n\" alt=\"N\" /></a></td>\n"
              "<td><a href=\"index4.html\" ><img src=\"l\" alt=\"L\" /></a></td>\n"
              "</tr></table>\n");
}

TEST(NavigationTableTest, Windows)
{
    // The window keeps its number of cells and slides to stay inside the pages. With 10 pages and
    // 4 cells, page 5 shows pages 4 to 7 with the current page third, while page 9 shows 7 to 10.
    // With 2 cells the current page comes first except on the last page. Fewer pages than cells
    // shows every page, and no pages shows none.
    const struct
    {
        int pages;
        int cells;
        int page;
        const char* shown;
    } cases[] = {
        {10, 4, 0, "* 2 3 4"}, {10, 4, 1, "1 * 3 4"}, {10, 4, 5, "4 5 * 7"}, {10, 4, 8, "7 8 * 10"},
        {10, 4, 9, "7 8 9 *"}, {3, 5, 1, "1 * 3"},    {10, 1, 0, "*"},       {10, 1, 5, "*"},
        {10, 1, 9, "*"},       {10, 2, 0, "* 2"},     {10, 2, 5, "* 7"},     {10, 2, 9, "9 *"},
        {1, 3, 0, "*"},        {0, 3, 0, ""},
    };
    for (const auto& c : cases)
    {
        CFakeImageIterator vars;
        vars.page = c.page;
        vars.pageCount = c.pages;
        CBaseWriter writer;
        EXPECT_EQ(PageCells(RenderTemplate(Table(c.cells), vars, writer)), c.shown)
            << c.pages << " pages, " << c.cells << " cells, page " << c.page;
    }
}

TEST(NavigationTableTest, NoCellsWritesNothing)
{
    // Zero, a negative count and the smallest int each render nothing at all, not even an empty
    // table.
    for (const int cells : {0, -1, -2147483647 - 1})
    {
        CFakeImageIterator vars;
        vars.pageCount = 4;
        CBaseWriter writer;
        EXPECT_EQ(RenderTemplate(Table(cells), vars, writer), "") << cells;
    }
}

TEST(NavigationTableTest, FirstPageHasNoBackwardLinks)
{
    CFakeImageIterator vars;
    vars.pageCount = 3;
    CBaseWriter writer;
    const std::string page = RenderTemplate(Table(5), vars, writer);
    // On page 0 the first and previous images appear without a link or alt text and are followed
    // directly by the current page. Next leads to index1.html and last to index2.html.
    EXPECT_NE(page.find("<td><img src=\"f\" /></td>\n<td><img src=\"p\" /></td>\n<td><img src=\"s\" /></td>\n"),
              std::string::npos);
    EXPECT_NE(page.find("<a href=\"index1.html\" ><img src=\"n\" alt=\"N\" /></a>"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"index2.html\" ><img src=\"l\" alt=\"L\" /></a>"), std::string::npos);
}

TEST(NavigationTableTest, AltTextNamesThePage)
{
    CFakeImageIterator vars;
    vars.pageCount = 6;
    vars.SetPageVariableValue(4, L"title", CVariant(L"Sea"));
    CBaseWriter writer;
    // %number% becomes the page's number from 1 and %title% becomes its title variable, which is
    // empty for a page without one. So index4.html's alt names page 5 "Sea", and index3.html's
    // page 4 has an empty title.
    const std::string page = RenderTemplate(
        "<%navigationtable max_pages_count='6' page_image_selected='s' previous_image='p' next_image='n' "
        "page_image='i' first_image='f' last_image='l' previous_page_alt='' next_page_alt='' "
        "page_alt='Page %number% of the album %title%' first_page_alt='' last_page_alt=''%>",
        vars, writer);
    EXPECT_NE(page.find("<a href=\"index4.html\" ><img src=\"i\" alt=\"Page 5 of the album Sea\" />"),
              std::string::npos);
    EXPECT_NE(page.find("<a href=\"index3.html\" ><img src=\"i\" alt=\"Page 4 of the album \" />"),
              std::string::npos);
}

TEST(NavigationTableTest, PageFileNamesAreEscapedInLinks)
{
    CFakeImageIterator vars;
    vars.pageBase = L"a&b\"";
    vars.pageCount = 2;
    CBaseWriter writer;
    // A page's file name is the page base plus its number. The "&" and the double quote in the
    // base are escaped in the href, giving a&amp;b&quot;1.html.
    EXPECT_NE(RenderTemplate(Table(2), vars, writer).find("<a href=\"a&amp;b&quot;1.html\" >"),
              std::string::npos);
}

// Pictures of the previews go to the cache folder named after the
// picture's folder and are reused.
class BasePictureTest : public testing::Test
{
protected:
    // The cache home is set through the key store's environment, so previews are made inside the
    // scratch folder. The source picture is 300 by 150.
    BasePictureTest()
    {
        m_keys.Environment().Set("XDG_CACHE_HOME", (m_folder / "cache").c_str());
        std::filesystem::create_directories(m_folder / "shots");
        MakePicture(m_folder / "shots/a.jpg", 300, 150);
    }

    std::string Render(const std::string& text)
    {
        CBaseWriter writer;
        // Each render uses a fresh writer over the fixture's iterator, so any picture added
        // beforehand is the current one.
        return RenderTemplate(text, m_vars, writer);
    }

    CScratchFolder m_folder;
    CScopedKeyStore m_keys;
    CFakeImageIterator m_vars;
};

// Width 120 and height 90 bound the preview, and they also name the cached file: "12090.jpg".
const char kPicture[] = "<%picture id='p1' height='90' width='120' href='index2.html' alt='Sunset'%>";

TEST_F(BasePictureTest, ProcessedIntoTheCache)
{
    m_vars.AddPicture(CString::FromUtf8(m_folder / "shots/a.jpg"));
    const std::string result = PreviewPicturePath(m_folder / "shots/a.jpg", "12090.jpg");
    // The preview must lie in the program's folder in the cache, in a folder whose name starts
    // with the picture folder's name and an underscore.
    EXPECT_EQ(result.rfind(m_folder / "cache/orvelstrand/shots_", 0), 0u) << result;
    EXPECT_EQ(Render(kPicture),
              "<div align=\"center\" valign=\"center\" width=\"120\" height=\"90\" ><a href=\"index2.html\">"
              "<img id=\"p1\" src=\"" + result + "\" alt=\"Sunset\"/></a></div>");
    // Scaling 300 by 150 to fit 120 by 90 keeps the aspect ratio. The width limits with a factor
    // of 0.4, giving 120 by 60.
    EXPECT_EQ(PictureSize(result), std::make_pair(120, 60));
}

TEST_F(BasePictureTest, ExistingPictureIsReused)
{
    m_vars.AddPicture(CString::FromUtf8(m_folder / "shots/a.jpg"));
    const std::string result = PreviewPicturePath(m_folder / "shots/a.jpg", "12090.jpg");
    // A whole picture of another size: only a damaged one is made again.
    std::filesystem::create_directories(std::filesystem::path(result).parent_path());
    // A readable picture already at the preview's path is kept as it is, even at the wrong size.
    // Rendering must leave both its bytes and its size alone.
    MakePicture(result, 30, 20);
    const std::string kept = ReadBytes(result);
    Render(kPicture);
    EXPECT_EQ(ReadBytes(result), kept);
    EXPECT_EQ(PictureSize(result), std::make_pair(30, 20));
}

// Two folders of one name, each with an a.jpg, in one gallery: each shows
// its own picture. A picture changed in place (another size, another
// modification time) is processed again, not taken from the cache.
TEST_F(BasePictureTest, PreviewsFollowTheFullPathAndTheSourcesChanges)
{
    const std::string first = m_folder / "2019/Trip/a.jpg";
    const std::string second = m_folder / "2020/Trip/a.jpg";
    std::filesystem::create_directories(m_folder / "2019/Trip");
    std::filesystem::create_directories(m_folder / "2020/Trip");
    MakePicture(first, 300, 150, MakeARGB(255, 200, 20, 20));
    MakePicture(second, 150, 300, MakeARGB(255, 20, 200, 20));
    // Renders the tag for one source with an iterator of its own and returns the src it was given.
    const auto shownFor = [&](const std::string& source) {
        CFakeImageIterator vars;
        vars.AddPicture(CString::FromUtf8(source));
        CBaseWriter writer;
        const std::string page = RenderTemplate(kPicture, vars, writer);
        const size_t start = page.find("src=\"") + 5;
        return page.substr(start, page.find('"', start) - start);
    };
    const std::string firstShown = shownFor(first);
    const std::string secondShown = shownFor(second);
    // Both folders are called Trip and both pictures a.jpg, yet each gets its own preview. The
    // second picture, 150 by 300, fits as 45 by 90, with the height limiting at a factor of 0.3.
    EXPECT_NE(firstShown, secondShown);
    EXPECT_EQ(PictureSize(firstShown), std::make_pair(120, 60));
    EXPECT_EQ(PictureSize(secondShown), std::make_pair(45, 90));

    // Edited in place: same name, other content and size.
    MakePicture(first, 100, 200, MakeARGB(255, 20, 20, 200));
    // The edited source must get a new preview path rather than the cached one, and its 100 by 200
    // also fits as 45 by 90.
    const std::string edited = shownFor(first);
    EXPECT_NE(edited, firstShown);
    EXPECT_EQ(PictureSize(edited), std::make_pair(45, 90));

    // Only the modification time changes: made again all the same.
    const struct timespec times[2] = {{1500000000, 0}, {1500000000, 0}};
    // Both times are set to one fixed moment. The path must change again, so a change of the
    // modification time alone is enough to make the preview again.
    ASSERT_EQ(utimensat(AT_FDCWD, first.c_str(), times, 0), 0);
    EXPECT_NE(shownFor(first), edited);
}

TEST_F(BasePictureTest, RotationChangesTheName)
{
    // Rotation 1 adds "_r1" before the size in the name. It swaps the sides of the 300 by 150
    // source, which then fits as 45 by 90.
    m_vars.AddPicture(CString::FromUtf8(m_folder / "shots/a.jpg"), 1);
    const std::string result = PreviewPicturePath(m_folder / "shots/a.jpg", "_r112090.jpg");
    EXPECT_NE(Render(kPicture).find(result + "\""), std::string::npos);
    EXPECT_EQ(PictureSize(result), std::make_pair(45, 90));
}

TEST_F(BasePictureTest, PathIsEscapedInTheAttribute)
{
    std::filesystem::create_directories(m_folder / "R&D \"x\"");
    MakePicture(m_folder / "R&D \"x\"/b.jpg", 40, 30);
    m_vars.AddPicture(CString::FromUtf8(m_folder / "R&D \"x\"/b.jpg"));
    // The folder name holds "&", a space and quotes. The src attribute must carry the escaped
    // path, while the file itself lies at the unescaped one.
    const std::string result = PreviewPicturePath(m_folder / "R&D \"x\"/b.jpg", "12090.jpg");
    std::string escaped = result;
    EscapeHtmlAttribute(escaped);
    ASSERT_NE(escaped, result);
    EXPECT_NE(Render(kPicture).find("\"" + escaped + "\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(result));
}

TEST_F(BasePictureTest, QuotesInTheCaptionStayInTheAltText)
{
    m_vars.AddPicture(CString::FromUtf8(m_folder / "shots/a.jpg"));
    m_vars.SetPageVariableValue(0, L"caption", CVariant(L"Sunset\" onmouseover=\"steal()"));
    // The alt comes from a nested variable tag, and its quotes become &quot; so that they cannot
    // close the attribute.
    const std::string page = Render("<%picture id='p1' height='90' width='120' href='index2.html' "
                                    "alt='<%=page.caption%>'%>");
    EXPECT_NE(page.find(" alt=\"Sunset&quot; onmouseover=&quot;steal()\"/>"), std::string::npos) << page;
}

TEST_F(BasePictureTest, NoCurrentPictureWritesNothing)
{
    // With no picture added to the iterator, the tag renders nothing.
    EXPECT_EQ(Render(kPicture), "");
}

} // namespace
