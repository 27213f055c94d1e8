/*
 * Checks how the gallery iterator maps a page's registered picture slots onto the gallery's
 * pictures, counts and names pages, stores and reads template variables, and builds stamp chains.
 * Each test builds a fresh fixture whose root gallery is on the album layout and adds pictures
 * whose files need not exist. It then calls Init on the iterator before registering slots.
 * Register resets earlier registrations first, and SetPage chooses which block of pictures the
 * slots show. The expected results in the case tables are traced by hand from picture count, slot
 * count and page.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/Variant.h"
#include "effects/ImageEffect.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryFixture.h"
#include "gallery/GalleryIterator.h"

namespace {

// One slot a page declares: either an own picture slot, or, when reference is set, a slot that
// shows a picture picked by referenceIndex and blockSize instead of taking the next picture.
struct Registration
{
    const wchar_t* id;
    bool reference;
    int referenceIndex;
    int blockSize;
};

// Clears earlier registrations with Reset so each table case starts from none, then registers each
// entry in order; that order decides which picture each own slot takes.
void Register(CGalleryIterator& vars, const std::vector<Registration>& registrations)
{
    vars.Reset();
    for (const Registration& r : registrations)
    {
        if (r.reference)
            vars.RegisterPictureReference(r.id, r.referenceIndex, r.blockSize);
        else
            vars.RegisterPicture(r.id);
    }
}

// Own slots named s0, s1 and so on up to count; the id strings live in a static list that all
// calls share and that only grows.
std::vector<Registration> OwnSlots(int count)
{
    static std::vector<std::wstring> ids;
    while (static_cast<int>(ids.size()) < count) ids.push_back(L"s" + std::to_wstring(ids.size()));
    std::vector<Registration> slots;
    for (int i = 0; i < count; ++i) slots.push_back({ids[static_cast<size_t>(i)].c_str(), false, 0, 0});
    return slots;
}

// The picture each registration shows on the page, in the order the
// generation pass walks them; -1 where there is none.
std::vector<int> WalkSlots(CGalleryIterator& vars, int page, size_t registrations)
{
    // SetPage rewinds to the first registration; HasCurrent then answers for each registration in
    // turn and Next steps on.
    vars.SetPage(page);
    std::vector<int> shown;
    for (size_t i = 0; i < registrations; ++i)
    {
        shown.push_back(vars.HasCurrent() ? vars.GetCurrentSlotPicture() : -1);
        vars.Next();
    }
    // After exactly as many steps as there are registrations, the walk must be over.
    EXPECT_FALSE(vars.HasCurrent());
    return shown;
}

} // namespace

TEST(GalleryIteratorTest, SlotsShowPictures)
{
    struct Case
    {
        const char* label;
        int pictures;
        std::vector<Registration> registrations;
        int page;
        int picturesPerPage;
        std::vector<int> shown;
    };
    std::vector<Registration> twelve = OwnSlots(12);
    std::vector<Registration> withReference = OwnSlots(4);
    // A fifth registration that refers to picture 3 with block size 10 and takes no picture of its
    // own.
    withReference.push_back({L"strip", true, 3, 10});
    const std::vector<Registration> aba = {{L"a", false, 0, 0}, {L"b", false, 0, 0}, {L"a", false, 0, 0}};
    // With two distinct ids a and b, a page holds 2 pictures and the repeated a shows the same
    // picture, so page 1 gives 2, 3, 2. With 25 pictures on 12 slots, page 2 starts at 24 and only
    // its first slot is filled. The strip reference is not a slot (still 4 per page): it shows 3
    // on page 2 and 13 on page 3, and still 13 when only 14 pictures leave the own slots half
    // empty.
    const Case cases[] = {
        {"a b a, page 0", 10, aba, 0, 2, {0, 1, 0}},
        {"a b a, page 1", 10, aba, 1, 2, {2, 3, 2}},
        {"25 pictures on 12 slots, last page", 25, twelve, 2, 12, {24, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"reference on page 2", 30, withReference, 2, 4, {8, 9, 10, 11, 3}},
        {"reference on page 3", 30, withReference, 3, 4, {12, 13, 14, 15, 13}},
        {"reference beyond the pictures", 14, withReference, 3, 4, {12, 13, -1, -1, 13}},
        {"no pictures", 0, aba, 0, 2, {-1, -1, -1}},
        {"negative page", 10, aba, -1, 2, {-1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        CGalleryFixture fixture;
        CGallery& root = fixture.Root();
        CGalleryFixture::AddItems(root, c.pictures);
        CGalleryIterator vars;
        // No base name or extension, so page files are named after the template page.
        vars.Init(root, nullptr, nullptr, 0);
        Register(vars, c.registrations);
        EXPECT_EQ(vars.GetPicturesPerPage(), c.picturesPerPage);
        EXPECT_EQ(WalkSlots(vars, c.page, c.registrations.size()), c.shown);
    }
}

TEST(GalleryIteratorTest, PageCountAndLastPage)
{
    struct Case
    {
        int pictures;
        int slots;
        int page;
        int pageCount;
        bool last;
    };
    // The page count is pictures over slots rounded up: 25 on 12 gives 3 and 24 on 12 gives 2. No
    // pictures give no pages, yet page 0 still counts as last; no slots give no pages and no last
    // page.
    const Case cases[] = {
        {25, 12, 0, 3, false}, {25, 12, 1, 3, false}, {25, 12, 2, 3, true}, {24, 12, 1, 2, true},
        {0, 12, 0, 0, true},   {5, 0, 0, 0, false},   {1, 1, 0, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pictures << " pictures, " << c.slots << " slots, page " << c.page);
        CGalleryFixture fixture;
        CGallery& root = fixture.Root();
        CGalleryFixture::AddItems(root, c.pictures);
        CGalleryIterator vars;
        vars.Init(root, nullptr, nullptr, 0);
        Register(vars, OwnSlots(c.slots));
        vars.SetPage(c.page);
        EXPECT_EQ(vars.GetPageCount(), c.pageCount);
        EXPECT_EQ(vars.IsLastPage(), c.last);
        EXPECT_EQ(vars.GetPictureCount(), c.pictures);
    }
}

TEST(GalleryIteratorTest, PageNamesAndCurrentUrl)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    root.SetTemplatePage(L"index.html");
    CGalleryFixture::AddItems(root, 30);
    bool styleChanged = false;
    bool galleryChanged = false;
    // Following a numbered page link that carries a query makes page 2 current and keeps the query
    // for the current URL.
    ASSERT_TRUE(root.FollowLink(L"index2.html?sort=date", styleChanged, galleryChanged));

    CGalleryIterator vars;
    vars.Init(root, nullptr, nullptr, 0);
    EXPECT_EQ(vars.GetCurrentPage(), 2);
    EXPECT_EQ(vars.GetCurrentURL(), CString(L"index2.html?sort=date"));
    // Page 0 has no number in its file name; the other pages append theirs.
    EXPECT_EQ(vars.GetPageFileName(0), CString(L"index.html"));
    EXPECT_EQ(vars.GetPageFileName(2), CString(L"index2.html"));

    const CString base = L"picture";
    const CString extension = L".htm";
    // With a base name and extension the names come from these instead, and the current page is 0,
    // whose URL spells out the 0 while page.file_name leaves it off.
    vars.Init(root, &base, &extension, 0);
    EXPECT_EQ(vars.GetCurrentURL(), CString(L"picture0.htm?sort=date"));
    CVariant out;
    // page.number counts from 1, so page 0 reads as 1.
    EXPECT_TRUE(vars.GetVariable(L"page", L"number", out));
    EXPECT_EQ(out, CVariant(1));
    EXPECT_TRUE(vars.GetVariable(L"page", L"file_name", out));
    EXPECT_EQ(out, CVariant(L"picture.htm"));
    vars.SetPage(7);
    EXPECT_TRUE(vars.GetVariable(L"page", L"file_name", out));
    EXPECT_EQ(out, CVariant(L"picture7.htm"));
    // page.index is the zero-based page, unlike page.number.
    EXPECT_TRUE(vars.GetVariable(L"page", L"index", out));
    EXPECT_EQ(out, CVariant(7));
    // A reference without a name answers nothing and leaves out alone.
    out = CVariant(L"kept");
    EXPECT_FALSE(vars.GetVariable(L"gallery", L"", out));
    EXPECT_EQ(out, CVariant(L"kept"));
}

// A gallery made in this session has followed no page yet: its page links
// still name its layout's first page, so ">" and the page dots work at once.
TEST(GalleryIteratorTest, PageLinksOfAGalleryNoPageWasOpenedIn)
{
    CGalleryFixture fixture;
    // As the project makes one: on the catalog's first layout, no page chosen.
    fixture.Manager().AddGallery();
    CGallery& root = *fixture.Manager().GetGallery(0);
    CGalleryFixture::AddItems(root, 30);
    // A gallery straight from AddGallery has no template page set.
    ASSERT_EQ(root.GetTemplatePage(), CString());

    CGalleryIterator vars;
    vars.Init(root, nullptr, nullptr, 0);
    Register(vars, OwnSlots(12));
    // Even without a chosen page, the links name the layout's first page, index.html, and the
    // current URL spells out page 0.
    EXPECT_EQ(vars.GetCurrentURL(), CString(L"index0.html"));
    EXPECT_EQ(vars.GetPageFileName(0), CString(L"index.html"));
    EXPECT_EQ(vars.GetPageFileName(1), CString(L"index1.html"));

    bool styleChanged = false;
    bool galleryChanged = false;
    // Following the link for page 2 must land on page 2 once Init reads the gallery again.
    ASSERT_TRUE(root.FollowLink(vars.GetPageFileName(2), styleChanged, galleryChanged));
    vars.Init(root, nullptr, nullptr, 0);
    EXPECT_EQ(vars.GetCurrentPage(), 2);
}

TEST(GalleryIteratorTest, SlotIdsIgnoreCase)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    CGalleryFixture::AddItems(root, 20);
    CGalleryIterator vars;
    vars.Init(root, nullptr, nullptr, 0);
    // Two slots per page, so page 3 starts at picture 6 and Picture1 shows p6.jpg.
    Register(vars, {{L"Picture1", false, 0, 0}, {L"picture2", false, 0, 0}});
    vars.SetPage(3);
    CVariant lower;
    CVariant upper;
    EXPECT_TRUE(vars.GetVariable(L"picture1", L"file_name", lower));
    EXPECT_TRUE(vars.GetVariable(L"PICTURE1", L"file_name", upper));
    EXPECT_EQ(lower, CVariant(L"p6.jpg"));
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(vars.GetPictureIndex(L"Picture1"), 6);
    EXPECT_EQ(vars.GetPictureIndex(L"picture2"), 7);
    EXPECT_EQ(vars.GetPictureIndex(L"nosuch"), -1);
    // Unchecked against the pictures: the pages view checks it.
    vars.SetPage(10);
    // Page 10 puts the first slot at picture 20, one past the last of the 20 pictures; the index
    // is still returned, but reading its variable fails and leaves the variant as it was.
    EXPECT_EQ(vars.GetPictureIndex(L"picture1"), 20);
    CVariant beyond = CVariant(L"kept");
    EXPECT_FALSE(vars.GetVariable(L"picture1", L"file_name", beyond));
    EXPECT_EQ(beyond, CVariant(L"kept"));
    EXPECT_EQ(vars.GetCurrentPicture(), nullptr);
}

TEST(GalleryIteratorTest, StoringVariables)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    root.SetTemplatePage(L"index.html");
    CGalleryFixture::AddItems(root, 3);
    CGalleryIterator vars;
    vars.Init(root, nullptr, nullptr, 0);
    Register(vars, OwnSlots(2));
    // Two slots on page 1: s0 is picture 2, and s1 would be picture 3, which does not exist among
    // the 3 pictures.
    vars.SetPage(1);

    // A dotted name splits into object and variable; page variables are kept per template page
    // name and page number.
    vars.SetVariableByName(L"page.caption", CVariant(L"second page"));
    vars.SetVariableByName(L"s0.caption", CVariant(L"third picture"));
    vars.SetVariableByName(L"s1.caption", CVariant(L"beyond"));
    vars.SetVariableByName(L"gallery.title", CVariant(L"Summer"));
    vars.SetVariableByName(L"content.note", CVariant(L"n"));
    // A missing object name, a missing dot or an unknown object stores nothing.
    vars.SetVariableByName(L".x", CVariant(L"nothing"));
    vars.SetVariableByName(L"nodot", CVariant(L"nothing"));
    vars.SetVariableByName(L"nosuch.x", CVariant(L"nothing"));

    CVariant out;
    EXPECT_TRUE(root.GetPageVariable(L"index", 1, L"caption", out));
    EXPECT_EQ(out, CVariant(L"second page"));
    // The caption was stored for page 1 only, not for page 0.
    EXPECT_FALSE(root.GetPageVariable(L"index", 0, L"caption", out));
    EXPECT_TRUE(root.GetPicture(2)->GetVariable(L"caption", out));
    EXPECT_EQ(out, CVariant(L"third picture"));
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(root.GetPicture(i)->GetVariable(L"caption", out)) << i;
    EXPECT_TRUE(root.GetVariable(L"gallery", L"title", out));
    EXPECT_EQ(out, CVariant(L"Summer"));
    EXPECT_TRUE(root.GetVariable(L"content", L"note", out));
    EXPECT_EQ(out, CVariant(L"n"));
    // The gallery's own variable list holds one entry after all these calls, so the malformed
    // names added none to it.
    EXPECT_EQ(root.GetVariables().GetCount(), 1u);
}

TEST(GalleryIteratorTest, VisibilityGoesThroughTheGallery)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    root.SetTemplatePage(L"index.html");
    // Hides Captions on the current template page only.
    root.SetPageVisibility({{L"Captions", false}});
    CGalleryIterator vars;
    vars.Init(root, nullptr, nullptr, 0);
    CGallery::ElementVisibility rendered;
    root.GetRenderedElements(rendered);
    // Nothing is recorded as rendered until the iterator asks.
    EXPECT_TRUE(rendered.empty());
    EXPECT_FALSE(vars.IsVisible(L"Captions"));
    // An element with no setting is visible, and asking about it records it on the page as true.
    EXPECT_TRUE(vars.IsVisible(L"Footer"));
    root.GetRenderedElements(rendered);
    EXPECT_EQ(rendered, (CGallery::ElementVisibility{{L"Captions", false}, {L"Footer", true}}));
    EXPECT_EQ(root.GetPageVisibility().count(L"Footer"), 1u);
    // Another template page keeps its own elements.
    root.SetTemplatePage(L"picture.html");
    // picture.html has no Captions setting of its own, so Captions is visible there.
    EXPECT_TRUE(root.IsElementVisible(L"Captions"));
}

TEST(GalleryIteratorTest, StampChainsPerSizeClass)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    // Image stamps are kept per size class: classes 1 and 2 get the same logo, and class 2 also
    // gets a text stamp.
    root.GetImageStamps()[1].m_file = fixture.Path("logo.png");
    root.GetImageStamps()[2].m_file = fixture.Path("logo.png");
    root.GetTextStamps()[2].m_text = L"(c) 2008";
    CGalleryIterator vars;
    vars.Init(root, nullptr, nullptr, 0);
    // Each result file name shows which effects the chain for that picture size would apply.
    const CString small = vars.GetStampEffect(100, 100).GetResultFileName(L"a.jpg");
    const CString mid = vars.GetStampEffect(300, 300).GetResultFileName(L"a.jpg");
    const CString large = vars.GetStampEffect(900, 900).GetResultFileName(L"a.jpg");
    // No stamp for small pictures; a watermark for mid-size ones; the same
    // watermark and then the signature for large ones.
    EXPECT_EQ(small, CString(L"a.jpg"));
    EXPECT_EQ(mid.Left(2), CString(L"ag"));
    // The mid-size name without its last four characters is the watermark part; the large name
    // must start with it, followed by a further four-character part.
    const CString watermarked = mid.Left(mid.GetLength() - 4);
    EXPECT_EQ(large.Left(watermarked.GetLength() + 4), watermarked + L"t414") << large;

    // Init again rebuilds the chains from the settings of the moment.
    root.GetImageStamps()[1].m_file.Empty();
    // Clearing the class 1 logo and calling Init again leaves mid-size pictures unstamped, so
    // chains built by the first Init are not kept.
    vars.Init(root, nullptr, nullptr, 0);
    EXPECT_EQ(vars.GetStampEffect(300, 300).GetResultFileName(L"a.jpg"), CString(L"a.jpg"));
}

TEST(GalleryIteratorTest, CountingSlotsWithABindingPass)
{
    CGalleryFixture fixture;
    CGallery& root = fixture.Root();
    // The slot counts are cached in the template page objects of the catalog's album layout.
    CGalleryTemplate& album = fixture.Catalog().GetTemplates().at(fixture.AlbumKey());
    struct Case
    {
        const char* page;
        std::string text;
        int slots;
    };
    // On picture.html, big and BIG are one slot because ids ignore case, and the strip reference
    // adds none; a tag with no closing mark counts nothing.
    const Case cases[] = {
        {"index.html", CGalleryFixture::PictureSlots("thumb", 12), 12},
        {"picture.html",
         "<%picture id='big' width='640' height='480' href='#'%><%picture id='BIG' width='60' height='45' href='#'%>"
         "<%picture id='strip' width='60' height='45' href='#' image_reference='-1' reference_block_size='5'%>",
         1},
        {"about.html", "<html>no pictures</html>", 0},
        {"about.html", "<%picture id='x' width='1' height='1' href='#'", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.page);
        // Overwrites the page file in the scratch folder before counting.
        fixture.Folder().Write(std::string("Templates/album/") + c.page, c.text);
        CGalleryTemplatePage& page = album.FindPage(CString(c.page));
        // Zero clears the cached count, so GetPicturesPerPage reads the file again and stores its
        // count in the page.
        page.SetPicturesPerPage(0);
        EXPECT_EQ(root.GetPicturesPerPage(album, page), c.slots);
        EXPECT_EQ(page.GetPicturesPerPage(), c.slots);
    }

    // The counting pass keeps what a rendering in progress has recorded.
    root.SetTemplatePage(L"index.html");
    // Records Captions as rendered for index.html, as a rendering in progress would.
    root.IsElementVisible(L"Captions");
    album.FindPage(L"index.html").SetPicturesPerPage(0);
    root.GetPicturesPerPage(album, album.FindPage(L"index.html"));
    CGallery::ElementVisibility rendered;
    root.GetRenderedElements(rendered);
    // The counting pass left that one record in place.
    EXPECT_EQ(rendered.size(), 1u);

    // A page file that is gone is the catalog's file error.
    std::filesystem::remove(fixture.Folder() / "Templates/album/about.html");
    // With the page file removed and no count cached, counting throws.
    EXPECT_THROW(root.GetPicturesPerPage(album, album.FindPage(L"about.html")), CFileException);
}
