// Page texts as the previews show them: read as a browser reads them and
// written again from an allowlist, so that formatting and links stay and
// nothing that acts, loads or takes input does. The deploy writer publishes
// the same texts as the user wrote them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "WriterTestSupport.h"
#include "generation/ContentGeneratorFolder.h"
#include "generation/ContentGeneratorPreview.h"
#include "generation/PictureMenuImages.h"
#include "generation/PreviewHtml.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"

namespace {

// One case of PreviewPageText: the user's text and the exact text the preview is to show for it.
struct CShownCase
{
    // Used as the test's name by the instantiation below, so each must be unique and made only of
    // letters, digits and underscores.
    const char* name;
    const char* text;
    // Holds no quote of either kind, since Shows checks every result for that.
    const char* shown;
};

// Attribute values come out unquoted, with blank, '=' and quotes written as entities: face="Times
// New Roman" becomes face=Times&#32;New&#32;Roman.
const CShownCase kShownCases[] = {
    // What stays.
    {"PlainText", "Summer in Kyoto", "Summer in Kyoto"},
    {"Formatting", "<b>Bold</b>, <i>it</i>, <u>u</u><br>next<sup>2</sup>",
     "<b>Bold</b>, <i>it</i>, <u>u</u><br>next<sup>2</sup>"},
    {"Paragraphs", "<p align=center>One</p><p>Two", "<p align=center>One</p><p>Two</p>"},
    {"Lists", "<ul><li>a<li>b</ul>", "<ul><li>a</li><li>b</li></ul>"},
    {"Table", "<table border=1><tr><td colspan=2>x</td></tr></table>",
     "<table border=1><tbody><tr><td colspan=2>x</td></tr></tbody></table>"},
    {"FontTag", "<font color=\"#c00000\" face=\"Times New Roman\">red</font>",
     "<font color=#c00000 face=Times&#32;New&#32;Roman>red</font>"},
    {"EntitiesAndUtf8", "Tom &amp; Jerry &lt;3 &eacute; — Ölbild &nbsp;x",
     "Tom &amp; Jerry &lt;3 é — Ölbild \xC2\xA0x"},
    {"QuotesInTextAreEscaped", "Say \"hi\" it's", "Say &quot;hi&quot; it&#39;s"},
    {"RelativeLink", "<a href=\"page 2.html?a=1&amp;b=2#top\" title='Next'>next</a>",
     "<a href=page&#32;2.html?a&#61;1&amp;b&#61;2#top title=Next>next</a>"},
    {"HttpsLink", "<a href=\"https://example.org/x\">site</a>", "<a href=https://example.org/x>site</a>"},
    {"MailLink", "<a href=mailto:me@example.org>mail</a>", "<a href=mailto:me@example.org>mail</a>"},
    {"AnchorLink", "<a href=#top>up</a>", "<a href=#top>up</a>"},
    {"LocalPicture", "<img src=\"pics/a b.png\" alt=\"A\" width=20>", "<img src=pics/a&#32;b.png alt=A width=20>"},
    {"DataPicture", "<img src=\"data:image/png;base64,AAAA\">", "<img src=data:image/png;base64,AAAA>"},
    {"UnknownElementsKeepTheirText", "<blink>on</blink><custom-tag>x</custom-tag>", "onx"},
    {"MisnestedMarkupIsMended", "<b><i>x</b>y</i>", "<b><i>x</i></b><i>y</i>"},
    {"UnclosedMarkupIsClosed", "<b>bold", "<b>bold</b>"},
    {"LoneLessThanIsText", "a < b > c", "a &lt; b &gt; c"},
    // Scripts and everything that runs.
    {"ScriptElement", "Trip<script>external.DeleteImage('p1')</script>!", "Trip!"},
    {"ScriptInUpperCase", "<SCRIPT>x()</SCRIPT>ok", "ok"},
    {"EventAttributes", "<img src=x onerror=\"zl.click()\"><b onclick=\"f()\" onmouseover=g()>b</b>",
     "<img src=x><b>b</b>"},
    {"ScriptAddress", "<a href=\"javascript:external.DeleteImage('p1')\">x</a>", "<a>x</a>"},
    {"ScriptAddressHiddenByEntities", "<a href=\"jav&#x61;script&colon;f()\">x</a>", "<a>x</a>"},
    {"ScriptAddressSplitByTabsAndBlanks", "<a href=\" \tjava\nscript:f()\">x</a>", "<a>x</a>"},
    {"ScriptAddressInUpperCase", "<a href=\"JAVASCRIPT:f()\">x</a>", "<a>x</a>"},
    {"OtherSchemes", "<a href=\"data:text/html,<script>f()</script>\">d</a><a href=\"vbscript:f\">v</a>"
                     "<a href=\"file:///etc/passwd\">f</a>",
     "<a>d</a><a>v</a><a>f</a>"},
    {"SvgWithScript", "a<svg onload=f()><script>f()</script><a href=#>x</a></svg>b", "ab"},
    {"MathMl", "a<math><mi>x</mi></math>b", "ab"},
    {"Frames", "<iframe src=\"javascript:f()\">i</iframe><object data=x></object><embed src=x>ok", "ok"},
    {"Template", "<template><img src=x onerror=f()></template>ok", "ok"},
    {"Noscript", "<noscript><b>n</b></noscript>ok", "ok"},
    // A browser running scripts reads a noscript's content as text, and
    // would end it inside the attribute; the tree written is the one read
    // here, where the rest lies inside the noscript and goes with it.
    {"NoscriptReadTwoWays", "<noscript><p title=\"</noscript><img src=x onerror=f()>\"></noscript>ok", ""},
    {"CommentsGo", "a<!-- <script>f()</script> -->b", "ab"},
    {"MetaRefresh", "<meta http-equiv=refresh content=\"0;url=javascript:f()\">ok", "ok"},
    {"Base", "<base href=\"https://example.org/\">ok", "ok"},
    // What takes input or acts on a click.
    {"LabelAndButton",
     "Trip<label id=zl for=zb></label><button id=zb onclick=external.DeleteImage('p1')></button>"
     "<img src=x onerror=zl.click()>",
     "Trip<img src=x>"},
    {"LabelKeepsItsText", "<label for=zb>Name</label>", "Name"},
    {"Form", "<form action=\"javascript:f()\"><input name=a autofocus><select><option>o</select>"
             "<textarea>t</textarea>in form</form>",
     "in form"},
    {"ButtonInsideFormInsideLabel", "<label><form><button type=submit>Go</button></form>x</label>", "x"},
    {"Dialog", "<dialog open>d</dialog>ok", "ok"},
    // Styles, ids and classes that could dress text up as the page's own.
    {"StyleElement", "<style>#p1_menu_3{display:inline!important;position:fixed}</style>ok", "ok"},
    {"StyleAttribute",
     "<span style=\"position:fixed;inset:0;opacity:0\" class=orv-menu id=p1_menu data-orv-menu=p1_menu>x</span>",
     "<span>x</span>"},
    {"StyleSheetLink", "<link rel=stylesheet href=\"https://example.org/a.css\">ok", "ok"},
    // Nothing loads from the network.
    {"RemotePicture", "<img src=\"https://example.org/track.png\" alt=\"t\">", "<img alt=t>"},
    {"RemotePictureWithoutScheme", "<img src=\"//example.org/t.png\"><img src=\"\\\\example.org\\t.png\">",
     "<img><img>"},
    {"RemotePictureSets", "<img srcset=\"https://example.org/t.png 2x\"><table background=\"http://e.org/b.png\">",
     "<img><table></table>"},
    {"PictureFromAnotherHostsFile", "<img src=\"file://example.org/share/t.png\">", "<img>"},
    {"LinkWithoutScheme", "<a href=\"//example.org/x\">x</a>", "<a>x</a>"},
    {"LinkAttributesThatLoad", "<a href=x.html ping=\"https://e.org/\" target=_blank download>x</a>",
     "<a href=x.html>x</a>"},
    // A result that a layout puts into a quoted attribute stays inside it.
    {"NoQuoteInAnyResult", "<a href='x\" onclick=\"f()' title=\"a'b\">x</a>",
     "<a href=x&quot;&#32;onclick&#61;&quot;f() title=a&#39;b>x</a>"},
};

// Has no state of its own; each instance runs one element of kShownCases.
class PreviewPageTextTest : public testing::TestWithParam<CShownCase>
{
};

// Checks three things for each case: the exact result, that it holds no quote, and that cleaning
// it a second time changes nothing.
TEST_P(PreviewPageTextTest, Shows)
{
    // A reference into kShownCases, which lives for the whole program.
    const CShownCase& c = GetParam();
    const std::string shown = PreviewPageText(c.text);
    EXPECT_EQ(shown, c.shown) << c.text;
    // Without quotes, a result put into a quoted attribute by a layout cannot end that attribute
    // early; NoQuoteInAnyResult shows the entities used instead.
    EXPECT_EQ(shown.find('"'), std::string::npos);
    EXPECT_EQ(shown.find('\''), std::string::npos);
    // Shown text shows the same when cleaned again.
    EXPECT_EQ(PreviewPageText(shown), shown);
}

// The lambda names each test after its case, as in Texts/PreviewPageTextTest.Shows/PlainText.
INSTANTIATE_TEST_SUITE_P(Texts, PreviewPageTextTest, testing::ValuesIn(kShownCases),
                         [](const testing::TestParamInfo<CShownCase>& info) { return info.param.name; });

// Markup nested very deep takes a parser time in the square of its depth:
// past the limit a text shows as the plain text it is, at once.
TEST(PreviewPageTextLimitTest, TextsWithMoreTagsThanAnyCaptionShowAsText)
{
    // 200000 nested divs, a depth the test expects to be past kMaxPreviewTags, so the whole text
    // is shown as plain text.
    std::string deep;
    for (long i = 0; i < 200000; ++i)
        deep += "<div>";
    // Even the script past the limit comes out as escaped text, not as markup.
    deep += "x<script>f()</script>";
    // Each "<div>" as plain text: '<' becomes &lt; and '>' becomes &gt;, five characters turned
    // into eleven.
    std::string escaped;
    for (long i = 0; i < 200000; ++i)
        escaped += "&lt;div&gt;";
    EXPECT_EQ(PreviewPageText(deep), escaped + "x&lt;script&gt;f()&lt;/script&gt;");

    // kMaxPreviewTags / 2 pairs of <b>a</b>, about kMaxPreviewTags tags when opening and closing
    // tags are both counted; the test expects these still to be read as markup.
    std::string within;
    for (long i = 0; i < kMaxPreviewTags / 2; ++i)
        within += "<b>a</b>";
    EXPECT_EQ(PreviewPageText(within), within) << "read as markup within the limit";
}

// An address and whether the preview takes it as a link's href and as a picture's src.
struct CAddressCase
{
    const char* address;
    bool link;
    bool picture;
};

const CAddressCase kAddressCases[] = {
    {"page2.html", true, true},
    {"../Trip/page 2.html?x=1#a", true, true},
    {"#top", true, true},
    {"", true, true},
    {"a:b/c", false, false},
    {"x/a:b", true, true},
    {"http://example.org/", true, false},
    {"HTTPS://example.org/", true, false},
    {"mailto:me@example.org", true, false},
    {"//example.org/a.png", false, false},
    {"\\\\example.org\\a.png", false, false},
    {"/\\example.org", false, false},
    {"/absolute/a.png", true, true},
    {"file:///home/me/a.png", false, true},
    {"file://host/a.png", false, false},
    {"data:image/png;base64,AA", false, true},
    {"data:text/html,x", false, false},
    {"javascript:f()", false, false},
    {" java\tscript:f()", false, false},
    {"\x01javascript:f()", false, false},
    {"vbscript:x", false, false},
    {"blob:file:///x", false, false},
    {"ftp://example.org/", false, false},
    {"1http:x", false, false},
};

TEST(PreviewAddressTest, LinksAndPictureSources)
{
    for (const CAddressCase& c : kAddressCases)
    {
        // The address is streamed so that a failure names the case.
        EXPECT_EQ(IsPreviewLinkAddress(c.address), c.link) << c.address;
        EXPECT_EQ(IsPreviewPictureSource(c.address), c.picture) << c.address;
    }
}

// PreviewLinkAddress gives the address as its attribute means it, entities decoded and blanks
// trimmed, or nullopt when that address is refused.
TEST(PreviewAddressTest, LinkAddressesAreReadAsTheirAttributeGivesThem)
{
    // "&amp;" decodes to a single '&'.
    EXPECT_EQ(PreviewLinkAddress("page.html?a=1&amp;b=2"), std::optional<std::string>("page.html?a=1&b=2"));
    EXPECT_EQ(PreviewLinkAddress(" https://example.org/ "), std::optional<std::string>("https://example.org/"));
    // The quotes stay in what is returned; the cleaned page writes them as entities, as
    // NoQuoteInAnyResult shows.
    EXPECT_EQ(PreviewLinkAddress("x\" onclick=\"f()"), std::optional<std::string>("x\" onclick=\"f()"));
    // "&#x61;" decodes to 'a', making "javascript:", which is refused.
    EXPECT_EQ(PreviewLinkAddress("jav&#x61;script:f()"), std::nullopt);
    // "&#9;" is a tab, which does not keep "java" and "script" apart, as the tab in
    // ScriptAddressSplitByTabsAndBlanks shows.
    EXPECT_EQ(PreviewLinkAddress("java&#9;script:f()"), std::nullopt);
    // "&colon;" decodes to ':', so the scheme is found and refused.
    EXPECT_EQ(PreviewLinkAddress("javascript&colon;f()"), std::nullopt);
}

// Every way a layout puts a project's text into a page: a text span, a
// variable, a text property, a text link's address and text, a picture
// link's address and alt text, a picture's link and alt, a navigation
// cell's alt (the page title).
class PreviewTextRoutesTest : public testing::Test
{
protected:
    // Two 300 by 150 pictures give two pages; every text the template reads is markup that tries
    // to act.
    PreviewTextRoutesTest() : m_icons(CString::FromUtf8(m_folder / "icons/"))
    {
        // The preview writer's cache goes into the scratch folder, so the test leaves nothing in
        // the user's.
        m_keys.Environment().Set("XDG_CACHE_HOME", (m_folder / "cache").c_str());
        std::filesystem::create_directories(m_folder / "shots");
        std::filesystem::create_directories(m_folder / "strips");
        std::filesystem::create_directories(m_folder / "icons");
        std::filesystem::create_directories(m_folder / "site");
        MakePicture(m_folder / "shots/a.jpg", 300, 150);
        MakePicture(m_folder / "shots/b.jpg", 300, 150);
        m_vars.AddPicture(CString::FromUtf8(m_folder / "shots/a.jpg"));
        m_vars.AddPicture(CString::FromUtf8(m_folder / "shots/b.jpg"));
        // Both pages get kTitle, since the navigation table's alts read the title of each page
        // they point to.
        for (int page = 0; page < 2; ++page)
            m_vars.SetPageVariableValue(page, L"title", CVariant(CString::FromUtf8(kTitle)));
        m_vars.SetVariableValue(L"gallery", L"caption", CVariant(CString::FromUtf8(kCaption)));
        // A script address that the preview must drop and the site must keep as written.
        m_vars.SetVariableValue(L"gallery", L"link", CVariant(L"javascript:external.DeleteImage('p1')"));
        m_vars.SetVariableValue(L"gallery", L"linktext", CVariant(CString::FromUtf8(kCaption)));
    }

    // The LabelAndButton case's text, which the preview shows as "Trip<img src=x>".
    static constexpr const char* kTitle =
        "Trip<label id=zl for=zb></label><button id=zb onclick=external.DeleteImage('p1')></button>"
        "<img src=x onerror=zl.click()>";
    // Of all this, only "<b>Sea</b>" is to remain in the preview.
    static constexpr const char* kCaption =
        "<b>Sea</b><script>external.DeleteImage('p1')</script><img src=\"https://example.org/t.png\" "
        "onerror=\"external.DeleteImage('p2')\"><a href=\"javascript:external.DeleteImage('p1')\">x</a>";
    // The '|' between routes lets the site test find the caption twice in a row, once from the
    // variable and once from textproperty.
    static constexpr const char* kTemplate =
        "<%textspan property='page.title' default='D' name='Title'%>|<%=gallery.caption%>|"
        "<%textproperty property='gallery.caption' default='none'%>|"
        "<%textref name='Link' href_property='gallery.link' default_href='x.html' id='l1' text='gallery.linktext'"
        " default_text='Link'%>|"
        "<%imgref name='Pic' id='r1' src='pic.png' href_property='gallery.link' default_href='y.html'"
        " alt_property='gallery.caption' default_alt='A'%>|"
        "<%picture id='p1' height='50' width='50' href='<%=gallery.link%>' alt='<%=page.title%>'%>|"
        "<%navigationtable max_pages_count='3' page_image_selected='s.png' previous_image='p.png'"
        " next_image='n.png' page_image='g.png' first_image='f.png' last_image='l.png' previous_page_alt='%title%'"
        " next_page_alt='%title%' page_alt='%title%' first_page_alt='%title%' last_page_alt='%title%'%>";

    CScratchFolder m_folder;
    CScopedKeyStore m_keys;
    // Built in the constructor's list from m_folder, which works only because m_folder is declared
    // before it and so is made first.
    CDrawnPictureMenuImages m_icons;
    CFakeImageIterator m_vars;
};

TEST_F(PreviewTextRoutesTest, ThePreviewShowsTheTextsWithNothingThatActs)
{
    CContentGeneratorPreview writer(CString::FromUtf8(m_folder / "strips/"), m_icons);
    const std::string page = RenderTemplate(kTemplate, m_vars, writer);
    // The preview's own menus call the program; nothing of the texts does.
    size_t calls = 0;
    // Restarting at at + 1 counts every occurrence once, each past the one just found.
    for (size_t at = page.find("DeleteImage"); at != std::string::npos; at = page.find("DeleteImage", at + 1))
        ++calls;
    // The picture menu's Delete button is the one call; any other would come from a text.
    EXPECT_EQ(calls, 1u) << "only the picture menu's own Delete button\n" << page;
    for (const char* gone : {"<script", "onerror", "javascript", "<label", "<button", "https://example.org"})
        EXPECT_EQ(page.find(gone), std::string::npos) << gone << "\n" << page;
    EXPECT_NE(page.find("<b>Sea</b>"), std::string::npos) << page;
    // The title in the textspan, cleaned as in the LabelAndButton case.
    EXPECT_NE(page.find(">Trip<img src=x></span>"), std::string::npos) << page;
}

TEST_F(PreviewTextRoutesTest, TheSiteShowsTheTextsAsTheUserWroteThem)
{
    // The folder writer stands for the site that is published, which keeps the user's texts
    // untouched.
    CContentGeneratorFolder writer(CString::FromUtf8(m_folder / "site"));
    const std::string page = RenderTemplate(kTemplate, m_vars, writer);
    // The title is written raw, label, button and all.
    EXPECT_NE(page.find(std::string(">") + kTitle + "</span>"), std::string::npos) << page;
    // The caption comes out raw twice in a row, from the variable and from the text property.
    EXPECT_NE(page.find(std::string("|") + kCaption + "|" + kCaption + "|"), std::string::npos) << page;
    // The script link stays, in the quoted form the folder writer gives it.
    EXPECT_NE(page.find("<a href=\"javascript:external.DeleteImage('p1')\""), std::string::npos) << page;
}

} // namespace
