#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/Paths.h"
#include "core/TempFolder.h"
#include "support/ReadBytes.h"
#include "support/TestPictures.h"
#include "gallery/CoverCache.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryFixture.h"
#include "gallery/GalleryPictureInfo.h"
#include "platform/Picture.h"

namespace {

constexpr ARGB kRed = MakeARGB(255, 255, 0, 0);
constexpr ARGB kGreen = MakeARGB(255, 0, 255, 0);
constexpr ARGB kBlue = MakeARGB(255, 0, 0, 255);
constexpr ARGB kYellow = MakeARGB(255, 255, 255, 0);
constexpr ARGB kCard = MakeARGB(255, 0xF5, 0xF5, 0xF5);
constexpr ARGB kOutline = MakeARGB(255, 0x80, 0x80, 0x80);

std::vector<double> Channels(ARGB color)
{
    return {double(RedOf(color)), double(GreenOf(color)), double(BlueOf(color))};
}

// Pictures of one colour, written at test time.
class CCoverFixture : public CGalleryFixture
{
public:
    CString Picture(const std::string& name, int width, int height, ARGB color) const
    {
        const std::string path = Folder() / name;
        testpictures::SaveAs(testpictures::Solid(width, height, Channels(color)), path,
                             name.substr(name.rfind('.') + 1));
        return CString(path);
    }
};

// The smallest rectangle holding every pixel close to the colour.
CPictureRect Extent(const testpictures::RgbaPixels& pixels, ARGB color)
{
    int left = pixels.width(), top = pixels.height(), right = -1, bottom = -1;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
        {
            const ARGB p = pixels.At(x, y);
            const auto near = [](int a, int b) { return std::abs(a - b) < 100; };
            if (AlphaOf(p) < 128 || !near(RedOf(p), RedOf(color)) || !near(GreenOf(p), GreenOf(color)) ||
                !near(BlueOf(p), BlueOf(color)))
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    if (right < 0) return CPictureRect{};
    return CPictureRect{left, top, right - left + 1, bottom - top + 1};
}

// A cover path with the digests of what the covers are made of taken out
// ("photo800600f_<digest>_0.png" gives "photo800600f_0.png").
CString WithoutDigest(const CString& path)
{
    static const std::regex digest("_[0-9a-f]{16}(?=_)");
    return CString::FromUtf8(std::regex_replace(path.ToUtf8(), digest, ""));
}

// Removes the cover file so that a rebuild shows by its coming back.
bool RebuiltBy(CGallery& gallery, const std::function<void()>& edit)
{
    const CString cover = gallery.GetThumbnailPath();
    std::filesystem::remove(cover.ToUtf8());
    edit();
    return gallery.GetThumbnailPath() != cover || FileExists(cover);
}

} // namespace

TEST(GalleryCoverTest, FramedPictureGeometry)
{
    CCoverFixture fixture;
    CGallery& root = fixture.Root();
    root.AddPicture(fixture.Picture("photo.png", 4000, 3000, kRed));
    const CString cover = root.GetThumbnailPath();
    EXPECT_EQ(WithoutDigest(cover), GetCoverCacheFolder() + L"photo800600f_0.png");

    const CPicture framed = CPicture::Load(cover);
    ASSERT_EQ(framed.GetWidth(), 800);
    ASSERT_EQ(framed.GetHeight(), 600);
    const testpictures::RgbaPixels pixels(framed);
    EXPECT_EQ(Extent(pixels, kRed), (CPictureRect{12, 12, 771, 571}));
    EXPECT_TRUE(testpictures::ColorNear(framed, 0, 0, kOutline, 2));
    EXPECT_TRUE(testpictures::ColorNear(framed, 6, 300, kCard, 2));
    EXPECT_TRUE(testpictures::ColorNear(framed, 788, 300, kCard, 2));
    // The shadow under the card's lower right corner, nothing left of it.
    EXPECT_TRUE(testpictures::ColorNear(framed, 797, 597, MakeARGB(191, 0, 0, 0), 2));
    EXPECT_EQ(AlphaOf(pixels.At(2, 597)), 0);

    // A quarter turn stands the picture up: 3000 × 4000 fits as 450 × 600.
    root.RotatePicture(0, true);
    const CPicture turned = CPicture::Load(root.GetThumbnailPath());
    EXPECT_EQ(turned.GetWidth(), 450);
    EXPECT_EQ(turned.GetHeight(), 600);
    EXPECT_EQ(WithoutDigest(root.GetThumbnailPath()), GetCoverCacheFolder() + L"photo_r1800600f_0.png");
}

TEST(GalleryCoverTest, CompositionsOfTwoAndFourPictures)
{
    CCoverFixture fixture;
    CGallery& root = fixture.Root();
    root.AddPicture(fixture.Picture("red.png", 400, 300, kRed));
    root.AddPicture(fixture.Picture("green.jpg", 300, 400, kGreen));
    root.AddPicture(fixture.Picture("blue.png", 400, 300, kBlue));
    {
        // Three pictures: the first two side by side.
        const CPicture cover = CPicture::Load(root.GetThumbnailPath());
        ASSERT_EQ(cover.GetWidth(), 800);
        ASSERT_EQ(cover.GetHeight(), 600);
        const testpictures::RgbaPixels pixels(cover);
        const CPictureRect left = Extent(pixels, kRed);
        const CPictureRect right = Extent(pixels, kGreen);
        EXPECT_EQ(Extent(pixels, kBlue), CPictureRect{});
        EXPECT_NEAR(left.x, 12, 1);
        EXPECT_NEAR(left.y, 12, 1);
        EXPECT_NEAR(left.height, 571, 1);
        EXPECT_NEAR(left.width, 380, 2);
        EXPECT_NEAR(right.x + right.width, 783, 2);
        EXPECT_NEAR(right.height, 571, 1);
        // A gap between the two.
        EXPECT_GT(right.x, left.x + left.width + 5);
    }

    root.AddPicture(fixture.Picture("yellow.png", 640, 480, kYellow));
    const CPicture cover = CPicture::Load(root.GetThumbnailPath());
    EXPECT_TRUE(testpictures::ColorNear(cover, 200, 150, kRed, 8));
    EXPECT_TRUE(testpictures::ColorNear(cover, 600, 150, kGreen, 8));
    EXPECT_TRUE(testpictures::ColorNear(cover, 200, 450, kBlue, 8));
    EXPECT_TRUE(testpictures::ColorNear(cover, 600, 450, kYellow, 8));
    const CString name = ExtractLastName(WithoutDigest(root.GetThumbnailPath()));
    EXPECT_EQ(name.Left(4), CString(L"orv0"));
    EXPECT_EQ(name.Right(13), CString(L"800600f_0.png"));
}

TEST(GalleryCoverTest, OnlyTheFirstFourPlacesRebuildTheCover)
{
    CCoverFixture fixture;
    CGallery& root = fixture.Root();
    for (int i = 0; i < 10; ++i)
        root.AddPicture(fixture.Picture("p" + std::to_string(i) + ".png", 40, 30, i % 2 ? kRed : kBlue));
    EXPECT_FALSE(RebuiltBy(root, [&] { root.AddPicture(fixture.Picture("back.png", 40, 30, kGreen)); }));
    EXPECT_EQ(root.GetPicture(10)->GetPath(), fixture.Path("back.png"));
    EXPECT_FALSE(RebuiltBy(root, [&] { root.SwapPictures(6, 9); }));
    EXPECT_TRUE(RebuiltBy(root, [&] { root.SwapPictures(9, 2); }));
    EXPECT_FALSE(RebuiltBy(root, [&] { root.RotatePicture(4, true); }));
    EXPECT_TRUE(RebuiltBy(root, [&] { root.RotatePicture(3, true); }));
    EXPECT_FALSE(RebuiltBy(root, [&] { root.DeletePicture(4); }));
    EXPECT_TRUE(RebuiltBy(root, [&] { root.DeletePicture(0); }));

    // A page that adds at the front puts the picture first and rebuilds.
    root.SetTemplate(fixture.GridKey());
    EXPECT_TRUE(RebuiltBy(root, [&] { root.AddPicture(fixture.Picture("front.png", 40, 30, kGreen)); }));
    EXPECT_EQ(root.GetPicture(0)->GetPath(), fixture.Path("front.png"));

    // The last picture gone: the "new gallery" image again.
    while (root.GetPictureCount() > 0) root.DeletePicture(0);
    EXPECT_EQ(root.GetThumbnailPath(), GetProcessTempFolder().GetPath() + L"orv0.png");
}

TEST(GalleryCoverTest, ChangedCoversTravelUpTheTree)
{
    CCoverFixture fixture;
    CGallery& root = fixture.Root();
    int childIndex = -1;
    CGallery& child = fixture.Manager().AddChild(0, childIndex);
    const CString emptyCover = child.GetThumbnailPath();
    ASSERT_NE(root.GetPictures().Find(emptyCover), nullptr);

    child.AddPicture(fixture.Picture("lake.png", 400, 300, kBlue));
    const CString childCover = child.GetThumbnailPath();
    EXPECT_EQ(WithoutDigest(childCover), GetCoverCacheFolder() + L"lake800600f_1.png");
    // The parent files the item under the new cover and frames it anew.
    EXPECT_EQ(root.GetPictures().Find(emptyCover), nullptr);
    EXPECT_EQ(root.GetPictures().Find(childCover), root.GetPicture(0));
    EXPECT_EQ(WithoutDigest(root.GetThumbnailPath()), GetCoverCacheFolder() + L"lake800600f_1800600f_0.png");
    // A picture smaller than the cover keeps its size, framed.
    const CPicture rootCover = CPicture::Load(root.GetThumbnailPath());
    EXPECT_EQ(rootCover.GetWidth(), 400);
    EXPECT_TRUE(testpictures::ColorNear(rootCover, 200, 150, kBlue, 8));

    // Removing the child's item leaves the root without pictures.
    root.RemoveChildGallery(childIndex);
    EXPECT_EQ(root.GetThumbnailPath(), GetProcessTempFolder().GetPath() + L"orv0.png");
}

TEST(GalleryCoverTest, MovingAPictureIntoANewSubGallery)
{
    CCoverFixture fixture;
    CGallery& root = fixture.Root();
    root.AddPicture(fixture.Picture("a.png", 400, 300, kRed));
    root.AddPicture(fixture.Picture("b.png", 400, 300, kGreen));
    root.AddPicture(fixture.Picture("c.png", 400, 300, kBlue));
    root.MovePictureToNewSubGallery(1);

    ASSERT_EQ(root.GetPictureCount(), 3);
    const CGalleryPictureInfo* item = root.GetSubGalleryPicture(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetGalleryIndex(), 1);
    CGallery& moved = *fixture.Manager().GetGallery(1);
    ASSERT_EQ(moved.GetPictureCount(), 1);
    EXPECT_EQ(moved.GetPicture(0)->GetPath(), fixture.Path("b.png"));
    // The new sub-gallery shows its picture, and so does the root's cover.
    EXPECT_EQ(WithoutDigest(moved.GetThumbnailPath()), GetCoverCacheFolder() + L"b800600f_1.png");
    EXPECT_EQ(item->GetPath(), moved.GetThumbnailPath());
    EXPECT_TRUE(testpictures::ColorNear(CPicture::Load(root.GetThumbnailPath()), 600, 300, kGreen, 8));

    // Only picture files move.
    root.MovePictureToNewSubGallery(1);
    EXPECT_EQ(fixture.Manager().GetGallery(2), nullptr);
}

// The failure names the picture that could not be read and why, whatever
// the format the cover is kept in (a PNG, GIF or BMP picture's cover is a
// PNG, written by another path than a JPEG's), never the cover file.
TEST(GalleryCoverTest, APictureThatCannotBeReadFailsTheCoverNotTheEdit)
{
    const std::string pngStart("\x89PNG\r\n\x1a\n", 8);
    const struct
    {
        const char* name;
        std::string bytes;
    } pictures[] = {
        {"broken.png", "not a picture"},
        {"cut.png", pngStart + std::string("\0\0\0\x0DIHDR", 8)},
        {"cut.gif", "GIF89a"},
        {"cut.bmp", "BM"},
        {"cut.jpg", std::string("\xFF\xD8\xFF\xE0", 4)},
    };
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE(picture.name);
        CCoverFixture fixture;
        CGallery& root = fixture.Root();
        const std::string broken = fixture.Folder().Write(picture.name, picture.bytes);
        try
        {
            root.AddPicture(CString(broken));
            ADD_FAILURE() << "no failure";
        }
        catch (const CFileException& e)
        {
            EXPECT_EQ(e.GetFileName(), CString(broken));
            EXPECT_NE(CString(e.GetWhat()).Find(CString(broken)), -1) << CString(e.GetWhat()).ToUtf8();
            EXPECT_NE(CString(e.GetWhy()), CString()) << "says why";
            EXPECT_EQ(CString(e.GetWhat()).Find(GetCoverCacheFolder()), -1) << CString(e.GetWhat()).ToUtf8();
        }
        catch (const CExceptionBase& e)
        {
            ADD_FAILURE() << "names something else: " << CString(e.GetWhat()).ToUtf8() << " "
                          << CString(e.GetWhy()).ToUtf8();
        }
        EXPECT_EQ(root.GetPictureCount(), 1);
    }
}

// A cover whose pictures are unchanged is found again, not made again; a
// change of a picture file (its size or time) makes a cover of a new name.
TEST(GalleryCoverTest, UnchangedCoversAreReused)
{
    CCoverFixture fixture;
    CGallery& root = fixture.Root();
    for (const char* name : {"a.png", "b.png"})
    {
        root.AddPicture(fixture.Picture(name, 400, 300, kRed));
        const CString cover = root.GetThumbnailPath();
        // Marked with a whole picture of another size, so that a cover made
        // again would show (a damaged one is made again).
        CPicture::NewBitmap(10, 10, kBlue).Save(cover, CPictureEncoderId::Png);
        const std::string kept = ReadBytes(cover.ToUtf8());
        root.UpdateCover(0);
        EXPECT_EQ(root.GetThumbnailPath(), cover) << name;
        EXPECT_EQ(ReadBytes(cover.ToUtf8()), kept) << name;
        std::filesystem::remove(cover.ToUtf8());
        root.UpdateCover(0);
        EXPECT_GT(CPicture::Load(cover).GetWidth(), 0) << "a missing cover is made again: " << name;
    }

    const CString before = root.GetThumbnailPath();
    fixture.Picture("a.png", 200, 100, kBlue);
    root.UpdateCover(0);
    EXPECT_NE(root.GetThumbnailPath(), before);
    EXPECT_TRUE(testpictures::ColorNear(CPicture::Load(root.GetThumbnailPath()), 200, 300, kBlue, 8));
}

// A parent's cover shows its sub-gallery's cover: when the sub-gallery's
// pictures change, so does the parent's cover, also for covers composed of
// several pictures.
TEST(GalleryCoverTest, ACompositionOfOtherPicturesRenewsTheParentsCover)
{
    CCoverFixture fixture;
    CGallery& root = fixture.Root();
    int childIndex = -1;
    CGallery& child = fixture.Manager().AddChild(0, childIndex);
    child.AddPicture(fixture.Picture("red.png", 400, 300, kRed));
    child.AddPicture(fixture.Picture("green.png", 400, 300, kGreen));
    const CString childCover = child.GetThumbnailPath();
    const CString rootCover = root.GetThumbnailPath();
    EXPECT_TRUE(testpictures::ColorNear(CPicture::Load(rootCover), 200, 300, kRed, 8));

    child.SwapPictures(0, 1);
    EXPECT_NE(child.GetThumbnailPath(), childCover);
    EXPECT_NE(root.GetThumbnailPath(), rootCover);
    EXPECT_TRUE(testpictures::ColorNear(CPicture::Load(root.GetThumbnailPath()), 200, 300, kGreen, 8));
}
