#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Paths.h"
#include "core/Variant.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryIterator.h"
#include "gallery/GalleryFixture.h"
#include "generation/HtmlText.h"

namespace {

// Root 0 "Home" -> gallery 1 "Town" (first item of the root) -> gallery 2
// "Lake" (item 14 of gallery 1, whose index page shows 12 pictures).
class CVariablesFixture : public CGalleryFixture
{
public:
    // Town gets 14 items before the lake is added, so the lake's entry sits at index 14. With 12
    // entries to a page, that is the town's second index page, index1.html, which parent_url and
    // the breadcrumb point at.
    CVariablesFixture()
    {
        CGallery& root = Root();
        root.SetTemplatePage(L"index.html");
        root.SetVariable(L"gallery", L"display_name", CVariant(L"Home"));
        int townIndex = -1;
        CGallery& town = Manager().AddChild(0, townIndex);
        town.SetTemplatePage(L"index.html");
        town.SetVariable(L"gallery", L"name", CVariant(L"Town"));
        AddItems(town, 14);
        int lakeIndex = -1;
        CGallery& lake = Manager().AddChild(townIndex, lakeIndex);
        lake.SetTemplatePage(L"index.html");
        lake.SetVariable(L"gallery", L"display_name", CVariant(L"Lake"));
        lake.SetVariable(L"gallery", L"title", CVariant(L"Summer"));
        lake.SetVariable(L"content", L"tag", CVariant(L"boats"));
        lake.SetPageVariable(L"index", 0, L"caption", CVariant(L"Hi"));
        lake.SetPageVariable(L"index", 1, L"caption", CVariant(L"Second"));
        // Advertisements are kept by page file first and then by name, so this banner belongs to
        // index.html only.
        lake.GetAdvertisements()[L"index.html"][L"banner"] = L"<b>ad</b>";
        AddItems(lake, 3);
        // A style of another page must not leak into index.html.
        lake.SetTemplatePage(L"picture.html");
        lake.SetStyle(NightKey());
        lake.SetTemplatePage(L"index.html");
        // index.html ends up with blue and picture.html with night, so page.css answers blue.css.
        lake.SetStyle(BlueKey());
    }

    CGallery& Town() { return *Manager().GetGallery(1); }
    CGallery& Lake() { return *Manager().GetGallery(2); }
};

// One table row holds the object and name to ask, the idle flag to set first, and the value and
// return flag expected.
struct VariableCase
{
    const wchar_t* object;
    const wchar_t* name;
    bool idle;
    CVariant value;
    bool result;
};

} // namespace

TEST(GalleryVariablesTest, TableThroughTheIterator)
{
    CVariablesFixture fixture;
    // The previews name the style folders by their file:// addresses.
    const CString styles = CString::FromUtf8(LocalFileAddress(fixture.Path("Styles/")));
    const CString common = CString::FromUtf8(LocalFileAddress(GetProgramFolderPath(L"Styles") + L"/Common/"));
    const CString breadcrumb = L"<a href=\"../index.html\">Home</a> \\ <a href=\"../1/index1.html\">Town</a> \\ ";
    // Object and variable names match without regard to case (PAGE, File_Name_Base). An unknown
    // page variable answers false, while an unknown gallery or content variable answers true with
    // an empty value. A bad or missing object name answers false and puts an ERROR: text in the
    // value.
    const std::vector<VariableCase> cases = {
        {L"page", L"number", true, CVariant(1), true},
        {L"page", L"index", true, CVariant(0), true},
        {L"page", L"total_pages_count", true, CVariant(1), true},
        {L"page", L"file_name", true, CVariant(L"index.html"), true},
        {L"PAGE", L"File_Name_Base", true, CVariant(L"index"), true},
        {L"page", L"css", true, CVariant(L"blue.css"), true},
        {L"page", L"styledir", true, CVariant(styles + L"blue/"), true},
        {L"page", L"styledir", false, CVariant(L"blue/"), true},
        {L"page", L"stylesubdir", false, CVariant(L"blue"), true},
        {L"page", L"common_styledir", true, CVariant(common), true},
        {L"page", L"common_styledir", false, CVariant(L"Common/"), true},
        {L"page", L"caption", true, CVariant(L"Hi"), true},
        {L"page", L"nosuch", true, CVariant(), false},
        {L"gallery", L"css", false, CVariant(L"blue.css"), true},
        {L"gallery", L"styledir", true, CVariant(styles + L"blue/"), true},
        {L"gallery", L"styledir", false, CVariant(L"blue/"), true},
        {L"gallery", L"stylesubdir", true, CVariant(L"blue"), true},
        {L"gallery", L"common_styledir", true, CVariant(), true},
        {L"gallery", L"name", true, CVariant(L"Lake"), true},
        {L"Gallery", L"NAME", false, CVariant(L"Lake"), true},
        {L"gallery", L"layout_name", true, CVariant(L"Album"), true},
        {L"gallery", L"template_directory", true, CVariant(fixture.Path("Templates/album/")), true},
        {L"gallery", L"parent_name", true, CVariant(L"Town"), true},
        {L"gallery", L"parent_url", true, CVariant(L"../1/index1.html"), true},
        {L"gallery", L"parent_url", false, CVariant(L"../1/index1.html"), true},
        {L"gallery", L"parent_path", true, CVariant(breadcrumb), true},
        {L"gallery", L"title", true, CVariant(L"Summer"), true},
        {L"gallery", L"nosuch", true, CVariant(), true},
        {L"advertisement", L"banner", true, CVariant(L"<b>ad</b>"), true},
        {L"advertisement", L"top", true, CVariant(L""), true},
        {L"content", L"images_count", true, CVariant(3), true},
        {L"CONTENT", L"tag", true, CVariant(L"boats"), true},
        {L"content", L"nosuch", true, CVariant(), true},
        {L"thumb2", L"file_name", true, CVariant(L"p1.jpg"), true},
        {L"Thumb2", L"#picture.html", true, CVariant(L"picture1.html"), true},
        {L"thumb2", L"#index.html", true, CVariant(L"index.html"), true},
        {L"thumb2", L"#nosuch.html", true, CVariant(), false},
        {L"thumb9", L"file_name", true, CVariant(), false},
        {L"nosuch", L"name", true, CVariant(L"ERROR:Invalid object name: nosuch."), false},
        {L"", L"name", true, CVariant(L"ERROR:Invalid template variable syntax. Object name was not specified."),
         false},
        {L"nosuch", L"", true, CVariant(L"ERROR:Invalid object name: nosuch."), false},
        {L"", L"", true, CVariant(L"ERROR:Invalid template variable syntax. Object name was not specified."), false},
    };

    // The iterator is bound to the lake with no other helpers. Reset comes before the pictures are
    // registered, and SetPage(0) comes before the questions, so page variables answer for the
    // first page.
    CGalleryIterator vars;
    vars.Init(fixture.Lake(), nullptr, nullptr, 0);
    vars.Reset();
    // thumb1 to thumb12 are registered in order, but the lake has only three items: thumb2 answers
    // and thumb9 answers false.
    for (int i = 1; i <= 12; ++i) vars.RegisterPicture(CString("thumb" + std::to_string(i)));
    vars.SetPage(0);
    for (const VariableCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << CString(c.object) << "." << CString(c.name) << (c.idle ? " idle" : ""));
        // m_idle is set before each row, so rows with idle false read the same iterator and get
        // the relative folders.
        fixture.Manager().m_idle = c.idle;
        CVariant out;
        EXPECT_EQ(vars.GetVariable(c.object, c.name, out), c.result);
        EXPECT_EQ(out, c.value);
    }
}

TEST(GalleryVariablesTest, RootAndAncestors)
{
    CVariablesFixture fixture;
    CVariant out;
    CGallery& root = fixture.Root();
    // The root has no parent: its parent name and path are empty, and parent_url points at its own
    // first page.
    EXPECT_TRUE(root.GetVariable(L"gallery", L"parent_name", out));
    EXPECT_EQ(out, CVariant(L""));
    EXPECT_TRUE(root.GetVariable(L"gallery", L"parent_path", out));
    EXPECT_EQ(out, CVariant(L""));
    EXPECT_TRUE(root.GetVariable(L"gallery", L"parent_url", out));
    EXPECT_EQ(out, CVariant(L"index.html"));
    // The first item of the root links back to the root's first page.
    EXPECT_EQ(fixture.Town().GetParentUrl(), CString(L"../index.html"));

    // Moving the lake's item to place 2 puts it on the town's first page.
    fixture.Town().GetPictures().MoveTo(fixture.Town().GetPicture(14), 2);
    EXPECT_EQ(fixture.Lake().GetParentUrl(), CString(L"../1/index.html"));
}

TEST(GalleryVariablesTest, NameFallsBackToTheProjectTitle)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    // With no name or display_name stored, the root's name is the fixture's project title.
    EXPECT_EQ(root.GetName(), CString(L"Trip"));
    // A number stored as the name comes back as its text.
    root.SetVariable(L"gallery", L"name", CVariant(12));
    EXPECT_EQ(root.GetName(), CString(L"12"));
    // display_name, once set, wins over name.
    root.SetVariable(L"gallery", L"display_name", CVariant(L"Holiday"));
    EXPECT_EQ(root.GetName(), CString(L"Holiday"));
    // Objects other than gallery and content store nothing.
    root.SetVariable(L"nosuch", L"name", CVariant(L"x"));
    CVariant out;
    EXPECT_FALSE(root.GetVariable(L"nosuch", L"name", out));
    EXPECT_TRUE(out.IsEmpty());
}

TEST(GalleryVariablesTest, AdvertisementLookupRecordsTheEmptyEntry)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    root.SetTemplatePage(L"index.html");
    CVariant out;
    // A missing advertisement answers true with an empty string, and the lookup itself adds that
    // empty entry under the current page file.
    EXPECT_TRUE(root.GetVariable(L"advertisement", L"top", out));
    EXPECT_EQ(out, CVariant(L""));
    ASSERT_EQ(root.GetAdvertisements().count(L"index.html"), 1u);
    EXPECT_EQ(root.GetAdvertisements().at(L"index.html").count(L"top"), 1u);
}

TEST(GalleryVariablesTest, PageStyleAppliesToEveryNumberedPage)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    root.SetTemplatePage(L"index.html");
    root.SetStyle(fixture.NightKey());
    root.SetTemplatePage(L"picture.html");
    root.SetStyle(fixture.BlueKey());
    // Index pages 0, 1 and 2 all answer night.css: the page style is kept per page base, not per
    // page number.
    for (int page : {0, 1, 2})
    {
        CVariant css;
        EXPECT_TRUE(root.GetPageVariable(L"index", page, L"css", css));
        EXPECT_EQ(css, CVariant(L"night.css")) << page;
    }
    // A page base without a style of its own takes the gallery's.
    CVariant css;
    EXPECT_TRUE(root.GetPageVariable(L"about", 0, L"css", css));
    EXPECT_EQ(css, CVariant(L"blue.css"));

    // A recorded style that has left the catalog counts as none.
    root.GetPageStyles()[L"about"] = L"/gone/Styles/red.xml";
    EXPECT_TRUE(root.GetPageVariable(L"about", 0, L"css", css));
    EXPECT_EQ(css, CVariant(L"blue.css"));
}

TEST(GalleryVariablesTest, StyleFolders)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    root.SetTemplatePage(L"picture.html");
    root.SetStyle(fixture.NightKey());
    root.SetTemplatePage(L"index.html");
    root.SetStyle(fixture.NightKey());
    root.GetPageStyles()[L"about"] = L"/gone/Styles/red.xml";
    CPathList folders;
    // Night serves both pages but is listed once, followed by the program's Common folder. The
    // page style whose key is not in the catalog adds no folder.
    root.GetStyleFolders(folders);
    ASSERT_EQ(folders.GetCount(), 2);
    EXPECT_EQ(folders[0], fixture.Path("Styles/night"));
    EXPECT_EQ(folders[1], GetProgramFolderPath(L"Styles") + L"/Common");

    // With index.html current, blue replaces night for the gallery while picture.html keeps night,
    // so blue comes first, then night, then Common.
    root.SetStyle(fixture.BlueKey());
    folders.Clear();
    root.GetStyleFolders(folders);
    ASSERT_EQ(folders.GetCount(), 3);
    EXPECT_EQ(folders[0], fixture.Path("Styles/blue"));
    EXPECT_EQ(folders[1], fixture.Path("Styles/night"));
    // Find does not match the text Styles/NIGHT to the night folder.
    EXPECT_EQ(folders.Find(L"Styles/NIGHT"), folders.end());
}
