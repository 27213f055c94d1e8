/*
 * Exercises the editing side of a gallery: rotating, swapping and deleting items, refusing
 * out-of-range indices, following gallery and page links, choosing templates, styles and template
 * pages, naming page files, moving to a picture's page, element visibility, relocating moved
 * picture files, and sub-gallery items. Each test builds a CGalleryFixture and edits its Root
 * gallery, while the fixture's Manager records the gallery a link leads to in m_current and counts
 * project deletions in m_deleted. AddItems fills a gallery with items whose file names carry their
 * starting place, so Order can read the display order back as numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/Variant.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryFixture.h"
#include "gallery/GalleryPictureInfo.h"

namespace {

// The display order as the numbers of the fixture's item files (p3.jpg -> 3).
std::vector<int> Order(const CGallery& gallery)
{
    std::vector<int> order;
    for (int i = 0; i < gallery.GetPictureCount(); ++i)
    {
        const CString path = gallery.GetPictures().GetAt(i)->GetPath();
        // ReverseFind gives the position of the last slash, and adding 2 skips both the slash and
        // the letter before the digits. For "/pictures/p13.jpg" the slash is at 9, so reading
        // starts at 11; std::stoi reads "13.jpg" and stops at the dot, giving 13.
        const int start = path.ReverseFind(L'/') + 2;
        order.push_back(std::stoi(path.Mid(start).str()));
    }
    return order;
}

} // namespace

// Items from place 4 on never touch the cover, so these need no picture
// files.
TEST(GalleryEditingTest, RotationSteps)
{
    struct Case
    {
        int before;
        bool clockwise;
        int after;
    };
    // Rotation counts quarter turns from 0 to 3 and wraps both ways, so 3 turned clockwise becomes
    // 0 and 0 turned counter-clockwise becomes 3.
    const Case cases[] = {{3, true, 0}, {0, false, 3}, {1, true, 2}, {2, false, 1}, {0, true, 1}, {3, false, 2}};
    for (const Case& c : cases)
    {
        // A fresh fixture for each case keeps one case's rotation from carrying over into the
        // next.
        CGalleryFixture fixture;
        CGallery& root = fixture.Root();
        CGalleryFixture::AddItems(root, 6);
        // Item 5 is used because, as the comment above says, items at place 4 and later never
        // reach the cover.
        root.GetPicture(5)->SetRotation(c.before);
        root.RotatePicture(5, c.clockwise);
        EXPECT_EQ(root.GetPicture(5)->GetRotation(), c.after) << c.before << (c.clockwise ? " cw" : " ccw");
    }
}

TEST(GalleryEditingTest, IndicesOutsideTheListChangeNothing)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    root.SetTemplatePage(L"index.html");
    CGalleryFixture::AddItems(root, 6);
    root.GoToPictureIndex(5);
    const std::vector<int> order = Order(root);
    // The indices tried are one below the list, one past its end (6 items), and two values of
    // large magnitude. Each edit below has to return without throwing and without changing the
    // gallery.
    for (int bad : {-1, 6, 1 << 30, -(1 << 30)})
    {
        SCOPED_TRACE(bad);
        root.RotatePicture(bad, true);
        root.SwapPictures(bad, 5);
        root.SwapPictures(5, bad);
        root.DeletePicture(bad);
        root.MovePictureToNewSubGallery(bad);
        root.GoToPictureIndex(bad);
        CString name;
        EXPECT_FALSE(root.GetPageFileName(bad, L"index.html", name));
        EXPECT_EQ(root.GetPicture(bad), nullptr);
        EXPECT_EQ(root.GetSubGalleryPicture(bad), nullptr);
    }
    // A path that no item holds has to leave the page where it was.
    root.GoToPicture(L"/pictures/none.jpg");
    EXPECT_EQ(Order(root), order);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(root.GetPicture(i)->GetRotation(), 0);
    CString base;
    CString extension;
    // GoToPictureIndex(5) stays on page 0 of index.html, which holds 12 pictures a page, so the
    // calls with bad indices have to leave page 0 in place.
    EXPECT_EQ(root.GetCurrentPage(base, extension), 0);
    // No deletion may reach the project, including the DeletePicture and
    // MovePictureToNewSubGallery calls with bad indices.
    EXPECT_EQ(fixture.Manager().m_deleted, 0);
}

TEST(GalleryEditingTest, SwapAndDelete)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    CGalleryFixture::AddItems(root, 10);
    // Only the two named places trade items. Deleting place 7 then removes p7 and moves every
    // later item down by one place.
    root.SwapPictures(6, 9);
    EXPECT_EQ(Order(root), (std::vector<int>{0, 1, 2, 3, 4, 5, 9, 7, 8, 6}));
    root.DeletePicture(7);
    EXPECT_EQ(Order(root), (std::vector<int>{0, 1, 2, 3, 4, 5, 9, 8, 6}));
    EXPECT_EQ(root.GetPictures().Find(L"/pictures/p7.jpg"), nullptr);
}

TEST(GalleryEditingTest, GalleryLinks)
{
    struct Case
    {
        const wchar_t* link;
        bool taken;
        int current;
    };
    // A link is taken when its last numbered folder names a gallery the project holds (3 here), or
    // when it climbs one level with "../" to the root, gallery 0. Unknown numbers, numbers too
    // large for int, signed numbers, numbers with a leading space, deeper climbs and bare page
    // names are refused.
    const Case cases[] = {
        {L"3/index.html", true, 3},
        {L"../3/index2.html", true, 3},
        {L"x/3/index.html", true, 3},
        {L"../index.html", true, 0},
        {L"../index5.html?a=b", true, 0},
        {L"a/b/index.html", false, -1},
        {L"../../index.html", false, -1},
        {L"index.html", false, -1},
        {L"", false, -1},
        {L"7/index.html", false, -1},
        {L"99999999999/index.html", false, -1},
        {L"../4294967299/index.html", false, -1},
        {L"-3/index.html", false, -1},
        {L"+3/index.html", false, -1},
        {L" 3/index.html", false, -1},
        {L"3/", true, 3},
        {L"/", false, -1},
    };
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    int index = -1;
    // The three children get the numbers 1, 2 and 3, so index ends at 3, the newest child.
    for (int i = 0; i < 3; ++i) fixture.Manager().AddChild(0, index);
    ASSERT_EQ(index, 3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.link));
        // m_current is reset before each case so that a refused link shows as -1 instead of the
        // previous case's gallery.
        fixture.Manager().m_current = -1;
        EXPECT_EQ(root.FollowGalleryLink(c.link), c.taken);
        EXPECT_EQ(fixture.Manager().m_current, c.current);
    }
}

TEST(GalleryEditingTest, PageLinks)
{
    struct Case
    {
        const wchar_t* link;
        bool taken;
        const wchar_t* templatePage;
        int page;
        const wchar_t* query;
    };
    // 30 pictures: index.html has pages 0 to 2, picture.html 0 to 29 and
    // about.html (no picture slots) only page 0.
    const Case cases[] = {
        {L"index2.html?sort=date", true, L"index.html", 2, L"?sort=date"},
        {L"index.html", true, L"index.html", 0, L""},
        {L"index0.html?", true, L"index.html", 0, L"?"},
        {L"picture29.html", true, L"picture.html", 29, L""},
        {L"about.html", true, L"about.html", 0, L""},
        {L"index3.html?x", false, L"index.html", 1, L"?old"},
        {L"picture30.html", false, L"index.html", 1, L"?old"},
        {L"about1.html", false, L"index.html", 1, L"?old"},
        {L"index99999999999.html", false, L"index.html", 1, L"?old"},
        {L"nosuch.html", false, L"index.html", 1, L"?old"},
        {L"Index.html", false, L"index.html", 1, L"?old"},
        {L"index", false, L"index.html", 1, L"?old"},
        {L"mailto:someone@example.com", false, L"index.html", 1, L"?old"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.link));
        CGalleryFixture fixture;
        CGallery& root = fixture.Root();
        root.SetTemplatePage(L"index.html");
        CGalleryFixture::AddItems(root, 30);
        bool styleChanged = true;
        bool galleryChanged = false;
        // Every case starts from page 1 of index.html with the query "?old". A refused link must
        // leave all three as they were, which gives the expected values of the refused rows.
        // styleChanged starts true, so the check that it ends false shows it was written even
        // though the flag was set beforehand.
        ASSERT_TRUE(root.FollowLink(L"index1.html?old", styleChanged, galleryChanged));
        EXPECT_EQ(root.FollowLink(c.link, styleChanged, galleryChanged), c.taken);
        EXPECT_FALSE(styleChanged);
        EXPECT_FALSE(galleryChanged);
        CString base;
        CString extension;
        EXPECT_EQ(root.GetCurrentPage(base, extension), c.page);
        EXPECT_EQ(root.GetTemplatePage(), CString(c.templatePage));
        EXPECT_EQ(root.GetNavigationQuery(), CString(c.query));
    }

    // A gallery link sets both flags.
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    int index = -1;
    fixture.Manager().AddChild(0, index);
    bool styleChanged = false;
    bool galleryChanged = false;
    // A link into gallery 1 moves the project's current gallery there and reports both a style
    // change and a gallery change.
    EXPECT_TRUE(root.FollowLink(L"1/index.html", styleChanged, galleryChanged));
    EXPECT_TRUE(styleChanged);
    EXPECT_TRUE(galleryChanged);
    EXPECT_EQ(fixture.Manager().m_current, 1);
}

TEST(GalleryEditingTest, FollowingALinkAppliesThePageStyle)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    CGalleryFixture::AddItems(root, 30);
    // Styles are kept per template page: picture.html gets Night and index.html gets Blue.
    root.SetTemplatePage(L"picture.html");
    root.SetStyle(fixture.NightKey());
    root.SetTemplatePage(L"index.html");
    root.SetStyle(fixture.BlueKey());

    bool styleChanged = false;
    bool galleryChanged = false;
    // Moving from index.html to a picture page switches to the Night style and reports it.
    ASSERT_TRUE(root.FollowLink(L"picture4.html", styleChanged, galleryChanged));
    EXPECT_TRUE(styleChanged);
    EXPECT_FALSE(galleryChanged);
    EXPECT_EQ(root.GetCurrentStyleKey(), fixture.NightKey());
    // Another page of the same template page changes no style.
    ASSERT_TRUE(root.FollowLink(L"picture5.html", styleChanged, galleryChanged));
    EXPECT_FALSE(styleChanged);
    // A page whose base has the style already shown changes nothing either.
    root.GetPageStyles()[L"about"] = fixture.NightKey();
    ASSERT_TRUE(root.FollowLink(L"about.html", styleChanged, galleryChanged));
    EXPECT_FALSE(styleChanged);
    ASSERT_TRUE(root.FollowLink(L"index.html", styleChanged, galleryChanged));
    EXPECT_TRUE(styleChanged);
    EXPECT_EQ(root.GetCurrentStyleKey(), fixture.BlueKey());
}

TEST(GalleryEditingTest, ChoosingTemplates)
{
    CGalleryFixture fixture;
    fixture.Folder().Write("Templates/empty.xml", "<template name='Empty'/>");
    fixture.Catalog().AddTemplate(fixture.Path("Templates/empty.xml"));
    CGallery& root = fixture.Root();
    EXPECT_EQ(root.GetCurrentTemplateKey(), fixture.AlbumKey());
    // Setting a template shows its first page.
    EXPECT_EQ(root.GetTemplatePage(), CString(L"index.html"));
    CGalleryFixture::AddItems(root, 40);

    // 12 pictures a page, page 2, to 4 a page: about the same pictures.
    root.GoToPictureIndex(24);
    root.SetTemplate(fixture.GridKey());
    CString base;
    CString extension;
    // Picture 24 is on page 2 at 12 a page (24 / 12 = 2) and lands on page 6 at 4 a page (24 / 4 =
    // 6). Switching back gives page 2 again.
    EXPECT_EQ(root.GetCurrentPage(base, extension), 6);
    root.SetTemplate(fixture.AlbumKey());
    EXPECT_EQ(root.GetCurrentPage(base, extension), 2);
    // 4 a page, page 1 (pictures 4 to 7), to 12 a page: 4 / 12 rounds to 0.
    root.SetTemplate(fixture.GridKey());
    root.GoToPictureIndex(5);
    root.SetTemplate(fixture.AlbumKey());
    EXPECT_EQ(root.GetCurrentPage(base, extension), 0);

    // A page the new template lacks: its first page, from page 0.
    ASSERT_TRUE(root.SetTemplatePage(L"about.html"));
    root.SetTemplate(fixture.GridKey());
    EXPECT_EQ(root.GetTemplatePage(), CString(L"index.html"));
    EXPECT_EQ(root.GetCurrentPage(base, extension), 0);

    // A key from another folder finds the layout of the same file name.
    root.SetTemplate(L"/elsewhere/Templates/album.xml");
    EXPECT_EQ(root.GetCurrentTemplateKey(), fixture.AlbumKey());
    // The file name is matched without regard to case, so ALBUM.xml still finds the album layout.
    root.SetTemplate(fixture.Path("Templates/ALBUM.xml"));
    EXPECT_EQ(root.GetCurrentTemplateKey(), fixture.AlbumKey());
    root.SetTemplate(fixture.GridKey());
    // An empty key gives the album layout, the one the fixture starts with.
    root.SetTemplate(L"");
    EXPECT_EQ(root.GetCurrentTemplateKey(), fixture.AlbumKey());
    // A layout without pages is not chosen.
    root.SetTemplate(fixture.Path("Templates/empty.xml"));
    EXPECT_EQ(root.GetCurrentTemplateKey(), fixture.AlbumKey());

    root.SetTemplate(fixture.GridKey());
    // From the grid, choosing a multipage template lands on the album.
    root.SelectMultipageTemplate();
    EXPECT_EQ(root.GetCurrentTemplateKey(), fixture.AlbumKey());
}

TEST(GalleryEditingTest, ChoosingStylesAndTemplatePages)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    EXPECT_EQ(root.GetCurrentStyleKey(), fixture.BlueKey());
    EXPECT_TRUE(root.GetPageStyles().empty());
    // The page names the style as the key did: the style of that file name
    // only stands in for it.
    root.SetStyle(L"/elsewhere/night.xml");
    EXPECT_EQ(root.GetCurrentStyleKey(), fixture.NightKey());
    // The map stores the key exactly as it was given, under the page base "index", even though the
    // current key resolves to the night style of the same file name.
    EXPECT_EQ(root.GetPageStyles(), (CGallery::PageStyles{{L"index", L"/elsewhere/night.xml"}}));
    root.SetStyle(L"/elsewhere/red.xml");
    // A file name with no matching style leaves the current key at the fixture's blue style.
    EXPECT_EQ(root.GetCurrentStyleKey(), fixture.BlueKey());

    // SetTemplatePage returns false when the page is already shown (index.html, the first page)
    // and true when it changes.
    EXPECT_FALSE(root.SetTemplatePage(L"index.html"));
    EXPECT_TRUE(root.SetTemplatePage(L"my.page.html"));
    CString base;
    CString extension;
    // The base ends at the first dot, so "my.page.html" splits into "my" and ".page.html".
    root.GetCurrentPage(base, extension);
    EXPECT_EQ(base, CString(L"my"));
    EXPECT_EQ(extension, CString(L".page.html"));
    try
    {
        root.SetTemplatePage(L"index");
        FAIL() << "no exception";
    }
    catch (const CTemplateParsingException& e)
    {
        EXPECT_STREQ(e.GetWhat(), L"Template parsing error occured.");
        EXPECT_STREQ(e.GetWhy(), L"Template page file name 'index' is invalid. Template page file name must contain "
                                 L"an extension.");
        EXPECT_STREQ(e.GetTodo(), L"Please contact template developer.");
    }
    EXPECT_EQ(root.GetTemplatePage(), CString(L"my.page.html"));

    // Cleared, the gallery shows its template's first page again and links
    // lead there.
    root.ClearTemplatePage();
    EXPECT_EQ(root.GetTemplatePage(), CString());
    root.GetCurrentPage(base, extension);
    EXPECT_EQ(base + extension, CString(L"index.html"));
    EXPECT_EQ(root.GetParentUrl(), CString(L"index.html"));
    // After clearing, the stored page is empty, so setting index.html counts as a change even
    // though that page is already shown.
    EXPECT_TRUE(root.SetTemplatePage(L"index.html"));
}

TEST(GalleryEditingTest, PageFileNames)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    CGalleryFixture::AddItems(root, 40);
    struct Case
    {
        int index;
        const wchar_t* page;
        bool result;
        const wchar_t* name;
    };
    // At 12 a page, picture 5 is on the unnumbered first page, 12 on index1 and 30 on index2.
    // picture.html numbers every picture except 0. about.html is known but has no picture slots,
    // so it succeeds with an empty name. Indices -1 and 40 fall outside the 40 items.
    const Case cases[] = {
        {0, L"index.html", true, L"index.html"},     {5, L"index.html", true, L"index.html"},
        {30, L"index.html", true, L"index2.html"},   {12, L"index.html", true, L"index1.html"},
        {7, L"picture.html", true, L"picture7.html"}, {0, L"picture.html", true, L"picture.html"},
        {7, L"about.html", true, L""},               {7, L"nosuch.html", false, L""},
        {-1, L"index.html", false, L""},             {40, L"index.html", false, L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.index << " " << CString(c.page));
        CString name;
        EXPECT_EQ(root.GetPageFileName(c.index, c.page, name), c.result);
        EXPECT_EQ(name, CString(c.name));
    }
}

TEST(GalleryEditingTest, GoingToAPicture)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    CGalleryFixture::AddItems(root, 40);
    CString base;
    CString extension;
    root.GoToPictureIndex(30);
    // Picture 30 is on page 2 (30 / 12). Going to p13, which stands at place 13, gives page 1.
    EXPECT_EQ(root.GetCurrentPage(base, extension), 2);
    root.GoToPicture(L"/pictures/p13.jpg");
    EXPECT_EQ(root.GetCurrentPage(base, extension), 1);
    // No picture slots: the page stays.
    root.SetTemplatePage(L"about.html");
    // about.html has no picture slots, so going to picture 30 leaves the page at 1.
    root.GoToPictureIndex(30);
    EXPECT_EQ(root.GetCurrentPage(base, extension), 1);
}

TEST(GalleryEditingTest, PageVisibility)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    root.SetPageVisibility({{L"Captions", false}, {L"Footer", true}});
    // The second call overwrites Footer and keeps Captions, while the rendered set holds only the
    // last call's entry.
    root.SetPageVisibility({{L"Footer", false}});
    EXPECT_EQ(root.GetPageVisibility(), (CGallery::ElementVisibility{{L"Captions", false}, {L"Footer", false}}));
    CGallery::ElementVisibility rendered;
    root.GetRenderedElements(rendered);
    EXPECT_EQ(rendered, (CGallery::ElementVisibility{{L"Footer", false}}));
    EXPECT_FALSE(root.IsElementVisible(L"Captions"));
    // Lookup is case-sensitive, and a name with no entry counts as visible.
    EXPECT_TRUE(root.IsElementVisible(L"captions"));
    root.ClearRenderedElements();
    root.GetRenderedElements(rendered);
    EXPECT_TRUE(rendered.empty());
    EXPECT_EQ(root.GetAllPageVisibility().size(), 1u);
}

// A project folder moved or copied together with its pictures: a picture
// is taken beside the project file or one folder deep, and only in a folder
// of the name it stood in; a same-name file anywhere else is another
// picture (camera names repeat in every year's folder).
TEST(GalleryEditingTest, FindingMovedPictures)
{
    CScratchFolder scratch;
    namespace fs = std::filesystem;
    // Trip/Year/2019.jpg is created as a folder, not a file, so a lost "Year/2019.jpg" can only be
    // matched against a directory and must be refused.
    for (const char* folder : {"Trip/Trip/deeper", "Trip/old", "Trip/sub/Trip", "Trip/Year/2019.jpg"})
        fs::create_directories(scratch / folder);
    for (const char* file : {"Trip/here.jpg", "Trip/Trip/below.jpg", "Trip/Trip/deeper/deep.jpg", "Trip/old/p2.jpg",
                             "Trip/sub/Trip/two.jpg", "Trip/Trip/case.jpg", "up.jpg"})
        scratch.Write(file, "x");
    const CString project = CString(scratch / "Trip/");
    struct Case
    {
        std::string lost;
        bool found;
        std::string at;
    };
    // The lost path's last folder name has to equal the project folder's name, Trip, with the same
    // case. The file is then looked for beside the project or inside one Trip folder below it.
    // Deeper files, other folder names, changed case, ".." forms, a trailing slash and a bare file
    // name are refused.
    const Case cases[] = {
        {"/old/place/Trip/here.jpg", true, "Trip/here.jpg"},
        {"/old/place/Trip/below.jpg", true, "Trip/Trip/below.jpg"},
        {"/media/disk/Year/p2.jpg", false, ""},
        {"/media/disk/Trip/p2.jpg", false, ""},
        {"/old/place/here.jpg", false, ""},
        {"/old/place/sub/two.jpg", false, ""},
        {"/old/place/Trip/two.jpg", false, ""},
        {"/old/place/Trip/deep.jpg", false, ""},
        {"/old/place/trip/below.jpg", false, ""},
        {"/old/place/Trip/CASE.JPG", false, ""},
        {"/old/place/Year/2019.jpg", false, ""},
        {"/old/Trip/..", false, ""},
        {"/old/../up.jpg", false, ""},
        {"/old/Trip/", false, ""},
        {"here.jpg", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lost);
        CString path(c.lost);
        EXPECT_EQ(CGallery::FindMovedPicture(path, project), c.found);
        // The path is rewritten only when the picture is found; otherwise it keeps the lost value.
        EXPECT_EQ(path, c.found ? CString(scratch / c.at) : CString(c.lost));
    }
    // The folder may come without its trailing "/".
    CString path(L"/x/Trip/below.jpg");
    EXPECT_TRUE(CGallery::FindMovedPicture(path, CString(scratch / "Trip")));
    EXPECT_EQ(path, CString(scratch / "Trip/Trip/below.jpg"));
}

TEST(GalleryEditingTest, SubGalleries)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    int first = -1;
    int second = -1;
    CGallery& one = fixture.Manager().AddChild(0, first);
    fixture.Manager().AddChild(0, second);
    // Each child added under the root also adds one item to the root's list.
    ASSERT_EQ(root.GetPictureCount(), 2);
    // The album's index page adds at the back.
    EXPECT_EQ(root.GetSubGalleryPicture(0)->GetGalleryIndex(), first);
    EXPECT_EQ(&root.GetSubGalleryPicture(1)->GetGallery(), fixture.Manager().GetGallery(second));
    std::set<int> children;
    root.GetChildGalleries(children);
    EXPECT_EQ(children, (std::set<int>{first, second}));

    // Refused: a gallery the project does not hold, the gallery itself, a
    // second item for the same sub-gallery.
    EXPECT_EQ(root.AddChildGallery(17), nullptr);
    EXPECT_EQ(root.AddChildGallery(0), nullptr);
    // Asking again for an existing child returns the item already there instead of adding another,
    // so the count stays at 2.
    EXPECT_EQ(root.AddChildGallery(first), root.GetSubGalleryPicture(0));
    EXPECT_EQ(root.GetPictureCount(), 2);

    // An empty sub-gallery: no date, the "new gallery" cover.
    CGalleryPictureInfo& item = *root.GetSubGalleryPicture(0);
    EXPECT_EQ(item.GetCreationDate(), 0.0);
    EXPECT_EQ(item.GetPath(), one.GetThumbnailPath());
    // The empty child's cover file name carries the child's number, 1.
    EXPECT_TRUE(item.GetPath().Right(9) == CString(L"/orv1.png")) << item.GetPath();
    EXPECT_TRUE(FileExists(item.GetPath()));
    // Its variables are the sub-gallery's.
    item.SetVariable(L"display_name", CVariant(L"Beach"));
    CVariant out;
    EXPECT_TRUE(item.GetVariable(L"name", out));
    EXPECT_EQ(out, CVariant(L"Beach"));
    EXPECT_TRUE(item.GetVariable(L"file_name", out));
    EXPECT_EQ(out, CVariant(L"orv1.png"));
    EXPECT_TRUE(item.GetVariable(L"file_creation_time", out));
    EXPECT_EQ(out, CVariant::FromDate(0));
    EXPECT_TRUE(item.GetVariable(L"layout_name", out));
    EXPECT_EQ(out, CVariant(L"Album"));
    // Every sub-gallery item hands out the one shared bag.
    EXPECT_EQ(&item.GetVariables(), &root.GetSubGalleryPicture(1)->GetVariables());
    EXPECT_TRUE(item.GetConstVariables().IsEmpty());
    EXPECT_EQ(root.GetSubGalleryPicture(0)->GetRotation(), 0);

    // Deleting the item deletes the sub-gallery through the project.
    root.DeletePicture(0);
    EXPECT_EQ(fixture.Manager().GetGallery(first), nullptr);
    EXPECT_EQ(root.GetPictureCount(), 1);
    children.clear();
    root.GetChildGalleries(children);
    EXPECT_EQ(children, (std::set<int>{second}));
    root.RemoveChildGallery(second);
    // Removing an already removed child changes nothing.
    root.RemoveChildGallery(second);
    EXPECT_EQ(root.GetPictureCount(), 0);
}

TEST(GalleryEditingTest, ChildGalleryLinks)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    int first = -1;
    int second = -1;
    CGallery& one = fixture.Manager().AddChild(0, first);
    one.SetTemplate(fixture.GridKey());
    // The second child hangs under the first, not under the root.
    fixture.Manager().AddChild(first, second);
    CString name;
    EXPECT_TRUE(root.GetPageFileName(0, L"index.html", name));
    EXPECT_EQ(name, CString(L"1/index.html"));
    name.Empty();
    // From gallery one, asking for a page name its grid layout lacks still yields the grandchild's
    // index page, reached by climbing one level to the numbered folder 2.
    EXPECT_TRUE(one.GetPageFileName(0, L"nosuch.html", name));
    EXPECT_EQ(name, CString(L"../2/index.html"));
}
