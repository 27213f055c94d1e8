/*
 * Checks the writer that renders gallery template tags into pages for a site folder. Each test
 * makes a scratch folder with a "cam1" subfolder and builds source pictures at test time through
 * the fixture's Picture helper. It then renders tags through RenderTemplate and compares the HTML.
 * A picture tag names its file under "pictures/" in the page, but the resized copy is made by
 * workers, so tests call FinishPictures before looking at the file. Other tests cover
 * cancellation, destination folders, the page header, advertisements and a banner address read
 * from the registry.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "WriterTestSupport.h"
#include "core/Exceptions.h"
#include "generation/ContentGeneratorFolder.h"
#include "platform/RegKey.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"

namespace {

class FolderWriterTest : public testing::Test
{
protected:
    // m_folder is declared before m_site, so the scratch folder already exists when m_site is
    // built from it; swapping the fields would read an unbuilt member.
    FolderWriterTest() : m_site(m_folder / "site") { std::filesystem::create_directories(m_folder / "cam1"); }

    // Writes a 300 by 150 picture in the given colour into a subfolder, creating the subfolder if
    // needed, and returns the full path for AddPicture.
    std::string Picture(const std::string& folder, const std::string& name, ARGB color = MakeARGB(255, 40, 90, 200))
    {
        std::filesystem::create_directories(m_folder / folder);
        const std::string path = m_folder / (folder + "/" + name);
        MakePicture(path, 300, 150, color);
        return path;
    }

    CScratchFolder m_folder;
    CScopedKeyStore m_keys;
    std::string m_site;
};

// Asks for a slot 120 wide and 90 high; the output name is the file stem followed by these two
// numbers, so sunset.jpg becomes sunset12090.jpg.
const char kPictureTag[] = "<%picture id='p1' height='90' width='120' href='index2.html' alt='Sunset'%>";

TEST_F(FolderWriterTest, PictureGoesIntoPicturesBesideThePage)
{
    CFakeImageIterator vars;
    vars.AddPicture(CString::FromUtf8(Picture("cam1", "sunset.jpg")));
    CContentGeneratorFolder writer(CString::FromUtf8(m_site));
    EXPECT_EQ(RenderTemplate(kPictureTag, vars, writer),
              "<div align=\"center\" valign=\"center\" width=\"120\" height=\"90\" ><a href=\"index2.html\">"
              "<img id=\"p1\" src=\"pictures/sunset12090.jpg\" alt=\"Sunset\"/></a></div>");
    // The workers make the picture; the run waits for them at its end.
    writer.FinishPictures();
    // The 300 by 150 source keeps its 2:1 shape inside the 120 by 90 slot, so width is the limit
    // and the result is 120 by 60.
    EXPECT_EQ(PictureSize(m_site + "/pictures/sunset12090.jpg"), std::make_pair(120, 60));
}

TEST_F(FolderWriterTest, ACancelledRunMakesNoMorePictures)
{
    CFakeImageIterator vars;
    vars.AddPicture(CString::FromUtf8(Picture("cam1", "sunset.jpg")));
    std::atomic<bool> abort{false};
    CContentGeneratorFolder writer(CString::FromUtf8(m_site), &abort);
    EXPECT_FALSE(writer.IsCancelled());
    // The flag changes after construction and the writer sees it, so it reads the flag on each
    // query rather than keeping a copy.
    abort = true;
    EXPECT_TRUE(writer.IsCancelled());
    // Once cancelled, the tag renders to nothing and no resized file is made.
    EXPECT_EQ(RenderTemplate(kPictureTag, vars, writer), "");
    EXPECT_FALSE(std::filesystem::exists(m_site + "/pictures/sunset12090.jpg"));
}

TEST_F(FolderWriterTest, PicturesAreMadeAnewOnEveryRun)
{
    CFakeImageIterator vars;
    vars.AddPicture(CString::FromUtf8(Picture("cam1", "sunset.jpg")));
    {
        // The inner block ends this writer before the file is overwritten below.
        CContentGeneratorFolder writer(CString::FromUtf8(m_site));
        RenderTemplate(kPictureTag, vars, writer);
    }
    // Putting text bytes in place of the output means only a freshly made picture can pass the
    // size check at the end.
    m_folder.Write("site/pictures/sunset12090.jpg", "stale");
    CContentGeneratorFolder writer(CString::FromUtf8(m_site));
    RenderTemplate(kPictureTag, vars, writer);
    writer.FinishPictures();
    EXPECT_EQ(PictureSize(m_site + "/pictures/sunset12090.jpg"), std::make_pair(120, 60));
}

TEST_F(FolderWriterTest, SameFileNameFromTwoFoldersStaysApart)
{
    CFakeImageIterator vars;
    // Three files with one name in three folders, each a different colour, so any mix-up shows in
    // the pixels.
    vars.AddPicture(CString::FromUtf8(Picture("cam1", "IMG_0001.JPG", MakeARGB(255, 250, 0, 0))));
    vars.AddPicture(CString::FromUtf8(Picture("cam2", "IMG_0001.JPG", MakeARGB(255, 0, 0, 250))));
    vars.AddPicture(CString::FromUtf8(Picture("cam3", "IMG_0001.JPG", MakeARGB(255, 0, 250, 0))));
    CContentGeneratorFolder writer(CString::FromUtf8(m_site));
    const std::string slots = "<%picture id='a' height='90' width='120' href='h'%>"
                              "<%picture id='b' height='90' width='120' href='h'%>"
                              "<%picture id='c' height='90' width='120' href='h'%>";
    const std::string first = RenderTemplate(slots, vars, writer);
    // Names are given in order of use: the first keeps the plain name, and later clashes get -2
    // and -3.
    EXPECT_NE(first.find("src=\"pictures/IMG_000112090.jpg\""), std::string::npos);
    EXPECT_NE(first.find("src=\"pictures/IMG_000112090-2.jpg\""), std::string::npos);
    EXPECT_NE(first.find("src=\"pictures/IMG_000112090-3.jpg\""), std::string::npos);
    writer.FinishPictures();

    // Each file shows its own picture.
    const struct
    {
        const char* name;
        int red;
        int blue;
    } files[] = {{"IMG_000112090.jpg", 250, 0}, {"IMG_000112090-2.jpg", 0, 250}};
    for (const auto& f : files)
    {
        ARGB color = 0;
        // Pixel 60,30 is the centre of the 120 by 60 result; the tolerance of 12 leaves room for
        // lossy JPEG colour shifts.
        ASSERT_TRUE(CPicture::Load(CString::FromUtf8(m_site + "/pictures/" + f.name)).GetPixel(60, 30, color));
        EXPECT_NEAR(RedOf(color), f.red, 12) << f.name;
        EXPECT_NEAR(BlueOf(color), f.blue, 12) << f.name;
    }

    // The same picture keeps its name on later pages.
    EXPECT_EQ(RenderTemplate(slots, vars, writer), first);
}

TEST_F(FolderWriterTest, DestinationFolders)
{
    CContentGeneratorFolder first(CString::FromUtf8(m_site));
    EXPECT_TRUE(std::filesystem::is_directory(m_site + "/pictures"));
    // A second writer for the same folder finds "pictures" there.
    CContentGeneratorFolder second(CString::FromUtf8(m_site));
    // Moving the destination creates pictures under the new folder, while the page still links
    // with the relative pictures/ path.
    second.SetDestinationFolder(CString::FromUtf8(m_site + "/3"));
    EXPECT_TRUE(std::filesystem::is_directory(m_site + "/3/pictures"));

    CFakeImageIterator vars;
    vars.AddPicture(CString::FromUtf8(Picture("cam1", "sunset.jpg")));
    EXPECT_NE(RenderTemplate(kPictureTag, vars, second).find("src=\"pictures/sunset12090.jpg\""), std::string::npos);
    second.FinishPictures();
    EXPECT_TRUE(std::filesystem::exists(m_site + "/3/pictures/sunset12090.jpg"));

    m_folder.Write("file", "x");
    // A path that names a regular file cannot hold a pictures subfolder, so the call throws.
    EXPECT_THROW(second.SetDestinationFolder(CString::FromUtf8(m_folder / "file")), CWin32Exception);
}

TEST_F(FolderWriterTest, PageHeader)
{
    CFakeImageIterator vars;
    CContentGeneratorFolder writer(CString::FromUtf8(m_site));
    const std::string page = RenderTemplate("<%pageheader%>", vars, writer);
    const std::string end = "</script>\n<script type=\"text/javascript\">\nfunction GetCurrentURL( ) {\n"
                            "\t\treturn  new String( document.location );\n}\n</script>\n";
    // rfind with a start of 0 is a starts-with check; the header opens with this meta tag and
    // script, and ends with a GetCurrentURL that returns document.location.
    EXPECT_EQ(page.rfind("\n<meta http-equiv=\"imagetoolbar\" content=\"no\"><script type=\"text/javascript\" >", 0),
              0u);
    ASSERT_GT(page.size(), end.size());
    EXPECT_EQ(page.substr(page.size() - end.size()), end);
}

TEST_F(FolderWriterTest, AdvertisementBlock)
{
    CFakeImageIterator vars;
    vars.SetVariableValue(L"advertisement", L"top", CVariant(L"<b>\u00e9t\u00e9</b>"));
    vars.SetVariableValue(L"advertisement", L"empty", CVariant(L""));
    CContentGeneratorFolder writer(CString::FromUtf8(m_site));
    // A non-empty value is wrapped in a div between newlines and written as UTF-8, so é becomes
    // the bytes C3 A9; an empty value produces no output at all.
    EXPECT_EQ(RenderTemplate("<%advertisement name='top'%>|<%advertisement name='empty'%>", vars, writer),
              "<div>\n<b>\xc3\xa9t\xc3\xa9</b>\n</div>|");
}

TEST_F(FolderWriterTest, BannerShowsTheConfiguredAddress)
{
    CFakeImageIterator vars;
    CContentGeneratorFolder writer(CString::FromUtf8(m_site));
    const std::string text = "<%banner width='468' height='60'%>";
    // With no address configured, the frame points at about:blank.
    EXPECT_EQ(RenderTemplate(text, vars, writer),
              "<iframe border=\"0\" width=\"468\" height=\"60\" src=\"about:blank\"></iframe>");

    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"SOFTWARE\\Zelqua\\Orvelstrand"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(L"BannerAddress", L"https://ads.example/b?s=1&t=\"2\""), ERROR_SUCCESS);
    // The same writer picks up the new value, so the address is read at render time; & and the
    // quotes are escaped as &amp; and &quot; inside the attribute.
    EXPECT_EQ(RenderTemplate(text, vars, writer),
              "<iframe border=\"0\" width=\"468\" height=\"60\" "
              "src=\"https://ads.example/b?s=1&amp;t=&quot;2&quot;\"></iframe>");
}

} // namespace
