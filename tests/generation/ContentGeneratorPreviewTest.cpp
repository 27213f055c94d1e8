#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "WriterTestSupport.h"
#include "core/Resources.h"
#include "generation/ContentGeneratorPreview.h"
#include "generation/PictureMenuImages.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"

namespace {

// A gallery page whose address the view knows.
class CAddressedIterator : public CFakeImageIterator
{
public:
    // Supplies the page address the test sets; PageHeader writes it into GetCurrentURL.
    CString GetCurrentURL() override { return url; }
    CString url;
};

// One expected menu button: its strip file, the window.external call without its trailing
// semicolon, and the text used for both alt and title.
struct CMenuButton
{
    std::string strip;
    std::string call;
    std::string tooltip;
};

// A small gallery of pictures made at test time, the preview cache and the
// menus' strips in a scratch folder.
class PreviewWriterTest : public testing::Test
{
protected:
    PreviewWriterTest()
        : m_stripFolder(m_folder / "strips/"), m_icons(CString::FromUtf8(m_folder / "icons/"))
    {
        // With the cache in the scratch folder, processed previews are written beside the test's
        // other files.
        m_keys.Environment().Set("XDG_CACHE_HOME", (m_folder / "cache").c_str());
        std::filesystem::create_directories(m_folder / "shots");
        std::filesystem::create_directories(m_folder / "strips");
        std::filesystem::create_directories(m_folder / "icons");
        MakePicture(m_folder / "shots/a.jpg", 300, 150);
        MakePicture(m_folder / "shots/b.jpg", 150, 300, MakeARGB(255, 200, 60, 20));
        m_vars.AddPicture(CString::FromUtf8(m_folder / "shots/a.jpg"));
        // The extra argument 1 shows up in b's cache name as _r1, and the 150 by 300 source comes
        // out 120 by 60, so the picture is turned before it is fitted.
        m_vars.AddPicture(CString::FromUtf8(m_folder / "shots/b.jpg"), 1);
        m_vars.SetPageVariableValue(0, L"title", CVariant(L"Summer"));
        m_vars.SetVariableValue(L"advertisement", L"top", CVariant(L"<i>ad</i>"));
        m_vars.url = L"index.html";
    }

    // The menu of an element: its plain strip, then a button per entry.
    std::string Menu(const std::string& id, const std::string& plain, const std::vector<CMenuButton>& buttons) const
    {
        const std::string style = "style=\"position:absolute;display:none;z-index:1000";
        std::string menu = "<span class=\"orv-menu\" id=\"" + id + "_menu\"><img id=\"" + id + "_menu_0\" src=\"file://" +
                           m_stripFolder + plain + "\" " + style + "\">";
        // Buttons are numbered from 1 because _menu_0 is the plain strip.
        int index = 1;
        for (const CMenuButton& button : buttons)
            menu += "<img id=\"" + id + "_menu_" + std::to_string(index++) + "\" src=\"file://" + m_stripFolder +
                    button.strip + "\" " + style + ";cursor:pointer\" onclick=\"window.external." + button.call +
                    ";\" alt=\"" + button.tooltip + "\" title=\"" + button.tooltip + "\">";
        return menu + "</span>";
    }

    std::string PictureMenu(const std::string& id) const
    {
        const std::string quoted = "('" + id + "')";
        return Menu(id, "menu_278_281_280_285_286.png",
                    {{"menu_295_281_280_285_286.png", "MoveImageUp" + quoted, "Move up"},
                     {"menu_278_288_280_285_286.png", "MoveImageDown" + quoted, "Move down"},
                     {"menu_278_281_287_285_286.png", "DeleteImage" + quoted, "Delete"},
                     {"menu_278_281_280_292_286.png", "RotateImageRight" + quoted, "Rotate clockwise"},
                     {"menu_278_281_280_285_293.png", "RotateImageLeft" + quoted, "Rotate counter-clockwise"}});
    }

    std::string Render(const std::string& text)
    {
        // A new writer is made for each call, so no state carries over from one render to the
        // next.
        CContentGeneratorPreview writer(CString::FromUtf8(m_stripFolder), m_icons);
        return RenderTemplate(text, m_vars, writer);
    }

    CScratchFolder m_folder;
    CScopedKeyStore m_keys;
    std::string m_stripFolder;
    CDrawnPictureMenuImages m_icons;
    CAddressedIterator m_vars;
};

TEST_F(PreviewWriterTest, PageOfTheGalleryWithItsMenus)
{
    const std::string page = Render(
        "<%picture id='p1' height='90' width='120' href='index2.html' alt='Sunset'%>\n"
        "<%picture id='p2' height='90' width='120' href='index3.html'%>\n"
        "<h1><%textspan property='page.title' default='D' name='Title'%></h1>\n"
        "<%imgref name='Logo' href_property='gallery.link' src='logo.png' alt_property='gallery.alt' "
        "default_href='index.html' default_alt='Logo' id='logo'%>\n"
        "<%textref name='Home' href_property='gallery.home' default_href='../index.html' id='home' "
        "text='gallery.homename' default_text='Home'%>\n"
        "<%banner width='468' height='60'%><%advertisement name='top'%>");

    // The banner and the advertisement add nothing in the preview, as the expected page ends with
    // the Home link. The title shows the page value Summer rather than the default D, and imgref
    // and textref fall back to their defaults because no gallery values are set.
    const std::string expected =
        "<div align=\"center\" valign=\"center\" width=\"120\" height=\"90\" >" + PictureMenu("p1") +
        "<a href=\"index2.html\"><img id=\"p1\" src=\"file://" + PreviewPicturePath(m_folder / "shots/a.jpg", "12090.jpg") +
        "\" alt=\"Sunset\" data-orv-menu=\"p1_menu\"/></a></div>\n"
        "<div align=\"center\" valign=\"center\" width=\"120\" height=\"90\" >" + PictureMenu("p2") +
        "<a href=\"index3.html\"><img id=\"p2\" src=\"file://" +
        PreviewPicturePath(m_folder / "shots/b.jpg", "_r112090.jpg") + "\" data-orv-menu=\"p2_menu\"/></a></div>\n"
        "<h1>" +
        Menu("page_title", "menu_277.png",
             {{"menu_294.png",
               "EditText('page.title','Title',document.getElementById('page_title').innerHTML,event.screenX,"
               "event.screenY,false)",
               "Edit text"}}) +
        "<span id=\"page_title\" data-orv-menu=\"page_title_menu\">Summer</span></h1>\n" +
        Menu("logo", "menu_284.png",
             {{"menu_291.png", "EditReference('Logo','gallery.link','gallery.alt')",
               "Edit hypertext reference URL and text"}}) +
        "<a href=\"index.html\"><img src=\"logo.png\" alt=\"Logo\"  data-orv-menu=\"logo_menu\"/></a>\n" +
        Menu("home", "menu_284.png",
             {{"menu_291.png", "EditReference('Home','gallery.home','gallery.homename')",
               "Edit hypertext reference URL and text"}}) +
        "<a href=\"../index.html\"  data-orv-menu=\"home_menu\" >Home</a>\n";
    EXPECT_EQ(page, expected);

    // Pictures processed into the preview cache, turned where the gallery
    // says so; every strip the page names exists.
    EXPECT_EQ(PictureSize(PreviewPicturePath(m_folder / "shots/a.jpg", "12090.jpg")), std::make_pair(120, 60));
    // Both come out 120 by 60: a fits its 2:1 shape into 120 by 90, and b does the same once
    // turned.
    EXPECT_EQ(PictureSize(PreviewPicturePath(m_folder / "shots/b.jpg", "_r112090.jpg")), std::make_pair(120, 60));
    for (const char* strip : {"menu_278_281_280_285_286.png", "menu_278_281_280_285_293.png", "menu_277.png",
                              "menu_294.png", "menu_284.png", "menu_291.png"})
        EXPECT_TRUE(std::filesystem::exists(m_stripFolder + strip)) << strip;
}

TEST_F(PreviewWriterTest, SpanIdsAndTextsThatNeedQuoting)
{
    // A name holding a quote, angle brackets, a newline and & shows the two layers of escaping for
    // a JavaScript string inside an HTML attribute.
    const std::string page = Render("<%textspan property='gallery.a.b' default='D' name=\"It's <new>\n&\" "
                                    "multiline='true'%>");
    // ' becomes \&#39;, < becomes \x3C, > becomes &gt;, the newline becomes \n and & becomes
    // &amp;; the span id replaces only the first dot, so gallery.a.b gives gallery_a.b, and
    // multiline='true' passes true as the last argument.
    EXPECT_NE(page.find("onclick=\"window.external.EditText('gallery.a.b','It\\&#39;s \\x3Cnew&gt;\\n&amp;',"
                        "document.getElementById('gallery_a.b').innerHTML,event.screenX,event.screenY,true);\""),
              std::string::npos)
        << page;
}

TEST_F(PreviewWriterTest, HeadCarriesThePageScriptAndTheEscapedAddress)
{
    // An address with quotes, closing script tags and a trailing backslash must not end the script
    // early.
    m_vars.url = L"index2.html?q=\"</script><script>x()</script>\\";
    std::ostringstream out;
    CContentGeneratorPreview writer(CString::FromUtf8(m_stripFolder), m_icons);
    writer.PageHeader(m_vars, out);

    const std::string script(*FindResource(L"Preview", L"js"));
    EXPECT_NE(script.find("addEventListener"), std::string::npos);
    EXPECT_EQ(out.str(), kPreviewPolicy + std::string("<script type=\"text/javascript\" >") + script +
                             "</script>\n<meta http-equiv=\"imagetoolbar\" content=\"no\">"
                             "<script type=\"text/javascript\" >" + std::string(*FindResource(L"contextmenu", L"js")) +
                             "</script>\n<script type=\"text/javascript\">\nfunction GetCurrentURL( ) {\n"
                             "\t\treturn \"index2.html?q=\\\"\\x3C/script>\\x3Cscript>x()\\x3C/script>\\\\\";\n"
                             "}\n</script>\n");
}

TEST_F(PreviewWriterTest, PagesWithoutAddressReturnAnEmptyText)
{
    m_vars.url = L"";
    std::ostringstream out;
    CContentGeneratorPreview writer(CString::FromUtf8(m_stripFolder), m_icons);
    writer.PageHeader(m_vars, out);
    // An empty address gives an empty string literal, not the document.location that the folder
    // writer's header returns.
    EXPECT_NE(out.str().find("\t\treturn \"\";\n"), std::string::npos);
}

} // namespace
