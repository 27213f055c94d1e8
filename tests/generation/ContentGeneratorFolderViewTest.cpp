/*
 * Checks the folder view writer, which emits a page head and then one table row per thumbnail,
 * each row carrying a pop-up menu of add buttons. The fixture makes thumbnails whose folder and
 * file names hold a space, "#" and "&". An iterator subclass lets each test pick the thumbnail
 * path that the writer reads for the next row. The Menu helper rebuilds the expected menu markup
 * so that each row can be compared whole.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "WriterTestSupport.h"
#include "core/Resources.h"
#include "generation/ContentGeneratorFolderView.h"
#include "generation/PictureMenuImages.h"
#include "support/ScratchFolder.h"

namespace {

// The folder view's iterator hands the writer the thumbnail of the row
// being written.
class CThumbnailIterator : public CFakeImageIterator
{
public:
    // Gives back whatever the test last stored in thumbnail, both through the out parameter and as
    // the result.
    const CString& GetCurrentPicturePath(CString& path) override
    {
        path = thumbnail;
        return path;
    }
    CString thumbnail;
};

class FolderViewWriterTest : public testing::Test
{
protected:
    // m_folder is declared first, so the paths built from it are valid here; both paths end in a
    // slash because strip names are appended to them directly.
    FolderViewWriterTest() : m_strips(m_folder / "strips/"), m_icons(CString::FromUtf8(m_folder / "icons/"))
    {
        std::filesystem::create_directories(m_folder / "strips");
        std::filesystem::create_directories(m_folder / "icons");
        std::filesystem::create_directories(m_folder / "Trip #1");
        MakePicture(m_folder / "Trip #1/thumb 0.jpg", 100, 75);
        MakePicture(m_folder / "thumb&1.jpg", 75, 100);
    }

    // Builds the expected menu for one row: the plain strip, then an add button that calls
    // AddImage with the id and hides the row, then an add-all button.
    std::string Menu(const std::string& id) const
    {
        const std::string style = "style=\"position:absolute;display:none;z-index:1000";
        return "<span class=\"orv-menu\" id=\"" + id + "_menu\"><img id=\"" + id + "_menu_0\" src=\"file://" + m_strips +
               "menu_282_283.png\" " + style + "\"><img id=\"" + id + "_menu_1\" src=\"file://" + m_strips +
               "menu_289_283.png\" " + style + ";cursor:pointer\" onclick=\"window.external.AddImage('" + id +
               "');hideObject('" + id + "_row');\" alt=\"Add picture\" title=\"Add picture\"><img id=\"" + id +
               "_menu_2\" src=\"file://" + m_strips + "menu_282_290.png\" " + style +
               ";cursor:pointer\" onclick=\"window.external.AddAllImages();\" alt=\"Add all pictures\" "
               "title=\"Add all pictures\"></span>";
    }

    CScratchFolder m_folder;
    std::string m_strips;
    CDrawnPictureMenuImages m_icons;
    CThumbnailIterator m_vars;
};

// The page as the folder view writes it: the head once, then a row per
// picture, the first with a link and an alt text, the second without. The
// pictures are named by their file:// addresses, so that "#" in a folder's
// name or "&" in a file's name stays part of the path.
TEST_F(FolderViewWriterTest, PageOfRows)
{
    CContentGeneratorFolderView writer(CString::FromUtf8(m_strips), m_icons);
    std::ostringstream out;
    writer.PageHeader(m_vars, out);
    const std::string head = out.str();
    // Empties the stream so that the header and the rows are checked apart.
    out.str("");
    out << "<table>";
    m_vars.thumbnail = CString::FromUtf8(m_folder / "Trip #1/thumb 0.jpg");
    writer.Picture(m_vars, "i0", "addpicture0", "75", "100", false, "thumb 0.jpg", out);
    m_vars.thumbnail = CString::FromUtf8(m_folder / "thumb&1.jpg");
    // With a null link and a null alt text, the row gets no anchor and the img gets no alt
    // attribute.
    writer.Picture(m_vars, "i1", nullptr, "75", "100", false, nullptr, out);
    out << "</table>";

    EXPECT_EQ(head.rfind(kPreviewPolicy + std::string("<script type=\"text/javascript\" >") +
                             std::string(*FindResource(L"Preview", L"js")),
                         0),
              0u);
    EXPECT_EQ(out.str(), "<table><tr id=\"i0_row\"><td colspan=2>" + Menu("i0") +
                             "<a onclick=\"hideObject('i0_row');\" href=\"addpicture0\" id=\"i0_href\">"
                             "<img id=\"i0\" src=\"file://" + m_folder.Path() +
                             "/Trip%20%231/thumb%200.jpg\" alt=\"thumb 0.jpg\" data-orv-menu=\"i0_menu\"/></a></td></tr>"
                             "<tr id=\"i1_row\"><td colspan=2>" + Menu("i1") + "<img id=\"i1\" src=\"file://" +
                             m_folder.Path() + "/thumb%261.jpg\" data-orv-menu=\"i1_menu\"/></td></tr></table>");
    // The thumbnail is shown as it is: nothing was processed.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "cache"));
    // Writing the rows draws the three strips into the strip folder under the names the menus use.
    for (const char* strip : {"menu_282_283.png", "menu_289_283.png", "menu_282_290.png"})
        EXPECT_TRUE(std::filesystem::exists(m_strips + strip)) << strip;
}

TEST_F(FolderViewWriterTest, IdsThatNeedQuoting)
{
    CContentGeneratorFolderView writer(CString::FromUtf8(m_strips), m_icons);
    std::ostringstream out;
    m_vars.thumbnail = CString::FromUtf8(m_folder / "Trip #1/thumb 0.jpg");
    // The id 3-a.b appears unchanged in every attribute and script call, while the ' and " in the
    // alt text are escaped as &#39; and &quot;.
    writer.Picture(m_vars, "3-a.b", "addpicture3", "75", "100", false, "it's \"x\"", out);
    const std::string row = out.str();
    EXPECT_NE(row.find("<tr id=\"3-a.b_row\">"), std::string::npos) << row;
    EXPECT_NE(row.find("<a onclick=\"hideObject('3-a.b_row');\" href=\"addpicture3\" id=\"3-a.b_href\">"),
              std::string::npos)
        << row;
    EXPECT_NE(row.find("onclick=\"window.external.AddImage('3-a.b');hideObject('3-a.b_row');\""), std::string::npos)
        << row;
    EXPECT_NE(row.find("alt=\"it&#39;s &quot;x&quot;\" data-orv-menu=\"3-a.b_menu\"/>"), std::string::npos) << row;
}

} // namespace
