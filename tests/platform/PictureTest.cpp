/*
 * Tests CPicture from end to end: loading files that libvips writes in several formats, reporting
 * why a load failed, and refusing oversized headers. It also covers depth and colour conversion,
 * rotation and flipping, thumbnails, saving, and building pictures from pixels. Fixtures live in a
 * CScratchFolder and are compared with ColorNear, mostly at the centres of four coloured
 * quadrants. Side effects are checked too: a failed save must leave existing files and folders
 * alone, and no extra files may remain.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <latch>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "core/Exceptions.h"
#include "support/TestPictures.h"
#include "platform/Picture.h"
#include "platform/PictureCanvas.h"

using namespace testpictures;

namespace {


// The four quadrant colours in the order Quadrants places them, as the first test's samples show:
// top left, top right, bottom left, bottom right.
const std::vector<double> kRed{220, 30, 40};
const std::vector<double> kGreen{30, 200, 60};
const std::vector<double> kBlue{20, 40, 210};
const std::vector<double> kYellow{230, 220, 30};

// CRC-32 of PNG chunks, so that a forged header passes the decoder's check.
uint32_t Crc32(const std::string& bytes)
{
    // Computes a bitwise reflected CRC-32. Each byte is xored into the low bits and shifted out
    // one bit at a time. 0u - (crc & 1u) is all ones only when the low bit is set, so the
    // polynomial is applied only then.
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes four bytes big-endian, the order PNG uses for lengths, sizes and CRCs.
std::string BE(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string PngDeclaring(uint32_t width, uint32_t height)
{
    // The chunk CRC covers the type and the data but not the length, so it is taken over the
    // string that starts with "IHDR".
    const std::string ihdr = "IHDR" + BE(width) + BE(height) + std::string("\x08\x02\0\0\0", 5);
    // Emits the signature, an IHDR chunk with its 13-byte length, then an empty IDAT, so the
    // header is complete but there are no pixels.
    return std::string("\x89PNG\r\n\x1A\n", 8) + BE(13) + ihdr + BE(Crc32(ihdr)) + BE(0) + "IDAT" +
           BE(Crc32("IDAT"));
}

} // namespace

TEST(Picture, LoadsEveryInputFormatWhateverTheLetterCase)
{
    CScratchFolder folder;
    const vips::VImage quadrants = Quadrants(64, 48, {kRed, kGreen, kBlue, kYellow});
    const struct
    {
        const char* format;
        const char* name;
        int tolerance;
    } files[] = {{"jpg", "a.JPG", 12}, {"jpg", "b.jpeg.Jpg", 12}, {"png", "c.PnG", 0},
                 {"gif", "d.gif", 12}, {"bmp", "e.BMP", 0},       {"pcx", "f.Pcx", 0}};
    // Lossy JPEG and the GIF palette get a tolerance of 12; PNG, BMP and PCX must come back
    // exactly. The names mix letter case, and one has two extensions.
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        SaveAs(quadrants, folder / file.name, file.format);
        const CPicture picture = CPicture::Load(Wide(folder / file.name));
        ASSERT_EQ(picture.GetWidth(), 64);
        ASSERT_EQ(picture.GetHeight(), 48);
        // Each sample sits in the middle of a 32 × 24 quadrant.
        EXPECT_TRUE(ColorNear(picture, 8, 8, MakeARGB(255, 220, 30, 40), file.tolerance));
        EXPECT_TRUE(ColorNear(picture, 56, 8, MakeARGB(255, 30, 200, 60), file.tolerance));
        EXPECT_TRUE(ColorNear(picture, 8, 40, MakeARGB(255, 20, 40, 210), file.tolerance));
        EXPECT_TRUE(ColorNear(picture, 56, 40, MakeARGB(255, 230, 220, 30), file.tolerance));
    }
}

TEST(Picture, APictureKeptInMemoryOutlivesItsFile)
{
    CScratchFolder folder;
    SaveAs(Quadrants(64, 48, {kRed, kGreen, kBlue, kYellow}), folder / "icon.png", "png");
    CPicture picture = CPicture::Load(Wide(folder / "icon.png"));
    // KeepInMemory must succeed before the file is removed, and the later draw shows the pixels no
    // longer need the file. An empty picture has nothing to keep and returns false.
    ASSERT_TRUE(picture.KeepInMemory());
    std::filesystem::remove(folder / "icon.png");
    CPictureCanvas canvas(64, 48, MakeARGB(255, 0, 0, 0));
    ASSERT_TRUE(canvas.DrawPicture(picture, {0, 0, 64, 48}));
    EXPECT_TRUE(ColorNear(canvas.GetPicture(), 56, 40, MakeARGB(255, 230, 220, 30), 0));
    EXPECT_FALSE(CPicture().KeepInMemory());
}

TEST(Picture, FilesThatAreNotPicturesLoadEmptyWithoutAnException)
{
    CScratchFolder folder;
    // Covers text and SVG under picture names, an empty file, truncated files with valid
    // signatures, a missing file, a FIFO and a directory. Each must load empty with a failure
    // reason instead of throwing.
    folder.Write("notes.jpg", "This is a text file, not a picture.\n");
    folder.Write("drawing.bmp",
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" "
               "height=\"10\"/></svg>");
    folder.Write("drawing.pcx", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    folder.Write("empty.png", "");
    // Right magic bytes, nothing behind them.
    folder.Write("cut.jpg", "\xFF\xD8\xFF\xE0");
    folder.Write("cut.gif", "GIF89a");
    ASSERT_EQ(mkfifo((folder / "pipe.jpg").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder.png");
    for (const char* name : {"notes.jpg", "drawing.bmp", "drawing.pcx", "empty.png", "cut.jpg", "cut.gif", "missing.jpg",
                             "pipe.jpg", "folder.png"})
    {
        SCOPED_TRACE(name);
        const CPicture picture = CPicture::Load(Wide(folder / name));
        EXPECT_TRUE(picture.IsEmpty());
        EXPECT_NE(picture.GetLoadFailure(), CString()) << "says why";
        EXPECT_EQ(picture.GetWidth(), 0);
        EXPECT_EQ(picture.GetHeight(), 0);
        ARGB color = 0;
        // On an empty picture, GetPixel returns false and GetThumbnail returns an empty picture.
        EXPECT_FALSE(picture.GetPixel(0, 0, color));
        EXPECT_TRUE(picture.GetThumbnail(10, 10).IsEmpty());
    }
}

// Pictures that the library fails to decode on several threads at once:
// the library keeps one error buffer for all of them, and each failure
// still says its own reason, and no other's: the same text as when that
// picture fails alone.
TEST(Picture, EachOfSeveralFailuresAtOnceKeepsItsOwnReason)
{
    CScratchFolder folder;
    const std::string start("\xFF\xD8", 2);
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    const struct
    {
        const char* name;
        std::string bytes;
        const wchar_t* reason;
    } files[] = {
        {"marker.jpg", start + std::string("\xFF\xDB\x00\x01", 4) + std::string(100, '\0'), L"Bogus marker length"},
        {"empty.jpg", start + std::string("\xFF\xC0\x00\x11\x08\x00\x00\x00\x10\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 19) +
                          std::string(100, '\0'),
         L"Empty JPEG image"},
        {"frameless.gif", std::string("GIF89a\x10\0\x10\0", 10) + std::string(50, '\x33'), L"no frames in GIF"},
        {"crc.png", png + std::string("\0\0\0\x0DIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0\0\0\0\0", 25), L"CRC"},
        {"cut.bmp", "BM" + std::string(12, '\0') + std::string("\x28\0\0\0\x10\0\0\0\x10\0\0\0\x01\0\x18\0\x09\0\0\0", 20),
         L"improper image header"},
    };
    // Each file fails in its own way, and reason is a fragment expected in its failure text.
    for (const auto& file : files) folder.Write(file.name, file.bytes);
    // Each alone first: the reasons differ.
    std::vector<CString> alone;
    for (const auto& file : files)
    {
        // The reason from a load on a single thread is the reference for every concurrent load of
        // the same file.
        alone.push_back(CPicture::Load(Wide(folder / file.name)).GetLoadFailure());
        EXPECT_NE(alone.back().Find(file.reason), -1) << file.name << ": " << alone.back().ToUtf8();
    }

    // Twelve threads share five files, so each file is loaded two or three times per round, for up
    // to 40 rounds.
    constexpr int kThreads = 12;
    constexpr int kRounds = 40;
    int wrong = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<CString> reasons(kThreads);
        {
            // The latch holds every thread until all 12 arrive, so the loads start together. The
            // jthreads join when the block closes, before reasons is read.
            std::latch start(kThreads);
            std::vector<std::jthread> threads;
            for (int i = 0; i < kThreads; ++i)
                threads.emplace_back([&, i] {
                    start.arrive_and_wait();
                    reasons[static_cast<size_t>(i)] =
                        CPicture::Load(Wide(folder / files[i % std::size(files)].name)).GetLoadFailure();
                });
        }
        for (size_t i = 0; i < kThreads; ++i)
        {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << files[i % std::size(files)].name);
            const CString& own = alone[i % std::size(files)];
            if (reasons[i] != own) ++wrong;
            EXPECT_EQ(reasons[i].ToUtf8(), own.ToUtf8());
        }
        // Stops after more than five mismatches to keep a failing run's output short; the final
        // check still fails.
        if (wrong > 5) break;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Picture, RefusesAnAbsurdDeclaredSizeBeforeDecoding)
{
    CScratchFolder folder;
    // A BMP header whose declared width and height are the ones the expected reason quotes, with
    // zeros in place of pixel data.
    std::string bmp = "BM" + std::string(12, '\0');
    bmp += std::string("\x28\0\0\0", 4) + std::string("\xA0\x86\x01\0", 4) + std::string("\xA0\x86\x01\0", 4);
    bmp += std::string(40, '\0');
    folder.Write("bomb.bmp", bmp);
    folder.Write("bomb.png", PngDeclaring(100000, 100000));
    for (const char* name : {"bomb.bmp", "bomb.png"})
    {
        SCOPED_TRACE(name);
        // Load must throw a CFileException that names the file in both GetFileName and GetWhat and
        // gives both declared sides in GetWhy.
        try
        {
            CPicture::Load(Wide(folder / name));
            FAIL() << "no exception";
        }
        catch (const CFileException& e)
        {
            EXPECT_EQ(e.GetFileName(), Wide(folder / name));
            EXPECT_NE(CString(e.GetWhat()).Find(Wide(folder / name)), -1);
            EXPECT_NE(CString(e.GetWhy()).Find(L"100000 x 100000"), -1) << CString(e.GetWhy());
        }
    }
    // A size just within the limit is not refused for its size.
    folder.Write("large.png", PngDeclaring(16384, 16384));
    // 16384 × 16384 must pass the size check. The file holds no pixel data, so only the absence of
    // an exception is checked.
    EXPECT_NO_THROW(CPicture::Load(Wide(folder / "large.png")));
}

TEST(Picture, IgnoresTheExifOrientation)
{
    CScratchFolder folder;
    // copy() gives an image that set can tag with orientation 6 before saving.
    vips::VImage image = Quadrants(40, 20, {kRed, kGreen, kBlue, kYellow}).copy();
    image.set("orientation", 6);
    image.jpegsave((folder / "turned.jpg").c_str());
    // Confirms the tag survives the save, so the file really declares a turn.
    ASSERT_EQ(Reload(folder / "turned.jpg").get_int("orientation"), 6);

    const CPicture picture = CPicture::Load(Wide(folder / "turned.jpg"));
    // The stored 40 × 20 and the red at the top left come back unchanged despite the tag.
    EXPECT_EQ(picture.GetWidth(), 40);
    EXPECT_EQ(picture.GetHeight(), 20);
    EXPECT_TRUE(ColorNear(picture, 5, 5, MakeARGB(255, 220, 30, 40), 12));
}

TEST(Picture, BringsSixteenBitAndGreyInputsToEightBitRgb)
{
    CScratchFolder folder;
    StartVips();
    // A 16-bit RGB image with channels 0x8080, 0x4040 and 0xC0C0; the expected 8-bit values are
    // their high bytes.
    const vips::VImage deep = vips::VImage::black(16, 8)
                                  .cast(VIPS_FORMAT_USHORT)
                                  .new_from_image({0x8080, 0x4040, 0xC0C0})
                                  .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
    deep.pngsave((folder / "deep.png").c_str(), vips::VImage::option()->set("bitdepth", 16));
    ASSERT_EQ(Reload(folder / "deep.png").format(), VIPS_FORMAT_USHORT);
    // Two bands read as black-and-white, grey 90 and alpha 200, which must load as ARGB(200, 90,
    // 90, 90) with HasAlpha set.
    const vips::VImage grey = Solid(16, 8, {90, 200})
                                  .cast(VIPS_FORMAT_UCHAR)
                                  .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
    grey.pngsave((folder / "grey.png").c_str());

    const CPicture deepPicture = CPicture::Load(Wide(folder / "deep.png"));
    // The 16-bit file has no alpha band, so HasAlpha is false.
    EXPECT_FALSE(deepPicture.HasAlpha());
    EXPECT_TRUE(ColorNear(deepPicture, 3, 3, MakeARGB(255, 0x80, 0x40, 0xC0), 1));
    const CPicture greyPicture = CPicture::Load(Wide(folder / "grey.png"));
    EXPECT_TRUE(greyPicture.HasAlpha());
    EXPECT_TRUE(ColorNear(greyPicture, 3, 3, MakeARGB(200, 90, 90, 90), 1));
}

TEST(Picture, NewBitmapIsOneColour)
{
    // A colour with alpha below 255 makes the bitmap report alpha, and an opaque colour does not.
    const CPicture blank = CPicture::NewBitmap(200, 100, 0x00FFFFFF);
    EXPECT_EQ(blank.GetWidth(), 200);
    EXPECT_EQ(blank.GetHeight(), 100);
    EXPECT_TRUE(blank.HasAlpha());
    EXPECT_TRUE(ColorNear(blank, 199, 99, 0x00FFFFFF, 0));
    ARGB color = 0;
    // Both bounds are checked: x = width and y = -1 are refused.
    EXPECT_FALSE(blank.GetPixel(200, 0, color));
    EXPECT_FALSE(blank.GetPixel(0, -1, color));
    EXPECT_FALSE(CPicture::NewBitmap(200, 100, 0xFFCFCFCF).HasAlpha());
    // A zero or negative side gives an empty picture.
    EXPECT_TRUE(CPicture::NewBitmap(0, 100, 0xFFFFFFFF).IsEmpty());
    EXPECT_TRUE(CPicture::NewBitmap(100, -1, 0xFFFFFFFF).IsEmpty());
}

namespace {

// Where the pixel at (x, y) of a width × height picture lands after a
// rotate-flip type: turned clockwise first, then mirrored left to right.
std::pair<int, int> Transformed(int type, int x, int y, int width, int height)
{
    // Each clockwise quarter turn sends (x, y) to (height - 1 - y, x) and swaps width and height.
    // For example, type 1 on 3 × 2 sends (0, 0) to (1, 0), the top right of the 2 × 3 result.
    for (int turn = 0; turn < (type & 3); ++turn)
    {
        const int turnedX = height - 1 - y;
        y = x;
        x = turnedX;
        std::swap(width, height);
    }
    // Bit 4 mirrors after the turns, so types 4 to 7 are the mirrored forms of 0 to 3.
    if (type & 4) x = width - 1 - x;
    return {x, y};
}

} // namespace

TEST(Picture, RotatesAndFlipsByEveryType)
{
    CScratchFolder folder;
    // Six different colours on 3 × 2, lossless: every pixel is traceable.
    vips::VImage image = Solid(3, 2, {0, 0, 0});
    // Pixel i goes to column i % 3 and row i / 3 in its own colour.
    for (int i = 0; i < 6; ++i) image = image.insert(Solid(1, 1, {40.0 * i, 255.0 - 40 * i, 7.0 * i}), i % 3, i / 3);
    SaveAs(image, folder / "six.png", "png");

    // All 64 ordered pairs of types are applied to one loaded picture, so two deferred turns must
    // compose correctly.
    for (int first = 0; first < 8; ++first)
        for (int second = 0; second < 8; ++second)
        {
            SCOPED_TRACE(testing::Message() << "types " << first << " then " << second);
            // A loaded picture defers the turn until it is scaled or drawn;
            // a bitmap turns at once. Both must agree with the reference.
            CPicture loaded = CPicture::Load(Wide(folder / "six.png"));
            ASSERT_TRUE(loaded.RotateFlip(first));
            ASSERT_TRUE(loaded.RotateFlip(second));
            for (int i = 0; i < 6; ++i)
            {
                auto [x, y] = Transformed(first, i % 3, i / 3, 3, 2);
                // An odd first type swaps the sides, making the intermediate width 2 and the
                // height 5 - 2 = 3; otherwise they are 3 and 2.
                const int width = (first & 1) ? 2 : 3;
                std::tie(x, y) = Transformed(second, x, y, width, 5 - width);
                EXPECT_TRUE(ColorNear(loaded, x, y, MakeARGB(255, 40 * i, 255 - 40 * i, 7 * i), 0))
                    << "pixel " << i;
            }
        }
    CPicture picture = CPicture::NewBitmap(3, 2, 0xFF000000);
    // Types outside 0 to 7 are refused, and so is an empty picture.
    EXPECT_FALSE(picture.RotateFlip(8));
    EXPECT_FALSE(picture.RotateFlip(-1));
    EXPECT_FALSE(CPicture().RotateFlip(1));
}

TEST(Picture, ScalesTurnedJpegsThroughShrinkOnLoad)
{
    CScratchFolder folder;
    SaveAs(Quadrants(800, 400, {kRed, kGreen, kBlue, kYellow}), folder / "wide.jpg", "jpg");
    for (int type = 0; type < 8; ++type)
    {
        SCOPED_TRACE(testing::Message() << "type " << type);
        CPicture picture = CPicture::Load(Wide(folder / "wide.jpg"));
        picture.RotateFlip(type);
        // The sides are read after RotateFlip, so they are already turned: 50 × 100 for odd types
        // and 100 × 50 otherwise.
        const int width = picture.GetWidth() / 8;
        const int height = picture.GetHeight() / 8;
        const CPicture small = picture.GetThumbnail(width, height);
        ASSERT_EQ(small.GetWidth(), width);
        ASSERT_EQ(small.GetHeight(), height);
        const std::vector<double>* colors[] = {&kRed, &kGreen, &kBlue, &kYellow};
        for (int quadrant = 0; quadrant < 4; ++quadrant)
        {
            // Each quadrant centre, from (200, 100) for red to (600, 300) for yellow, goes through
            // the same transform and is divided by 8 to locate it in the thumbnail.
            const auto [x, y] = Transformed(type, quadrant % 2 ? 600 : 200, quadrant / 2 ? 300 : 100, 800, 400);
            const auto& c = *colors[quadrant];
            EXPECT_TRUE(ColorNear(small, x / 8, y / 8, MakeARGB(255, c[0], c[1], c[2]), 12)) << "quadrant " << quadrant;
        }
    }
}

TEST(Picture, ThumbnailHasTheExactSizeAndKeepsConstantsConstant)
{
    const CPicture grey = CPicture::NewBitmap(333, 77, 0xFFCFCFCF);
    const CPicture translucent = CPicture::NewBitmap(333, 77, 0x80336699);
    const struct
    {
        int width;
        int height;
    } sizes[] = {{100, 100}, {1, 1}, {1000, 3}, {333, 77}, {334, 78}};
    // The sizes cover shrinking, a single pixel, an extreme aspect ratio, the same size and one
    // pixel larger. Corners and the top middle must match the uniform source exactly.
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        for (const CPicture* picture : {&grey, &translucent})
        {
            const CPicture thumbnail = picture->GetThumbnail(size.width, size.height);
            EXPECT_EQ(thumbnail.GetWidth(), size.width);
            EXPECT_EQ(thumbnail.GetHeight(), size.height);
            ARGB expected = 0;
            ASSERT_TRUE(picture->GetPixel(0, 0, expected));
            for (const auto& [x, y] : {std::pair{0, 0}, {size.width - 1, size.height - 1}, {size.width / 2, 0}})
                EXPECT_TRUE(ColorNear(thumbnail, x, y, expected, 0));
        }
    }
    // A zero or negative side gives an empty thumbnail.
    EXPECT_TRUE(grey.GetThumbnail(0, 10).IsEmpty());
    EXPECT_TRUE(grey.GetThumbnail(10, -3).IsEmpty());
}

TEST(Picture, SavesPngAndJpegWithoutMetadata)
{
    CScratchFolder folder;
    // The source JPEG carries an sRGB profile and orientation 6, and the assertion confirms the
    // profile was written.
    vips::VImage tagged = Solid(40, 30, {10, 120, 240}).cast(VIPS_FORMAT_UCHAR).copy();
    tagged.set("orientation", 6);
    tagged.jpegsave((folder / "tagged.jpg").c_str(),
                    vips::VImage::option()->set("profile", "srgb")->set("Q", 95));
    ASSERT_NE(Reload(folder / "tagged.jpg").get_typeof(VIPS_META_ICC_NAME), 0u);

    const CPicture picture = CPicture::Load(Wide(folder / "tagged.jpg"));
    // Save is called on a const picture, with quality 90 for the JPEG and none for the PNG.
    picture.Save(Wide(folder / "out.jpg"), CPictureEncoderId::Jpeg, 90);
    picture.Save(Wide(folder / "out.png"), CPictureEncoderId::Png);
    EXPECT_EQ(ReadBytes(folder / "out.jpg").substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(ReadBytes(folder / "out.png").substr(0, 4), "\x89PNG");
    for (const char* name : {"out.jpg", "out.png"})
    {
        SCOPED_TRACE(name);
        const vips::VImage saved = Reload(folder / name);
        EXPECT_EQ(saved.width(), 40);
        // Neither output may carry EXIF, orientation or an ICC profile, while blue stays within 6
        // of 240.
        EXPECT_EQ(saved.get_typeof("exif-data"), 0u);
        EXPECT_EQ(saved.get_typeof("orientation"), 0u);
        EXPECT_EQ(saved.get_typeof(VIPS_META_ICC_NAME), 0u);
        EXPECT_NEAR(saved.getpoint(20, 15)[2], 240, 6);
    }
    // Nothing but the two results is left in the folder.
    EXPECT_EQ(FileNames(folder.Path()), (std::vector<std::string>{"out.jpg", "out.png", "tagged.jpg"}));
}

TEST(Picture, JpegShowsTransparentAreasOnWhite)
{
    CScratchFolder folder;
    // The left half is fully transparent black and the right half opaque blue. The JPEG has no
    // alpha, so the left half must come out white, not black.
    const vips::VImage halves = Solid(20, 10, {0, 0, 0, 0}).insert(Solid(10, 10, {0, 0, 255, 255}), 10, 0);
    SaveAs(halves, folder / "halves.png", "png");
    CPicture::Load(Wide(folder / "halves.png")).Save(Wide(folder / "halves.jpg"), CPictureEncoderId::Jpeg, 100);
    const CPicture saved = CPicture::Load(Wide(folder / "halves.jpg"));
    EXPECT_FALSE(saved.HasAlpha());
    EXPECT_TRUE(ColorNear(saved, 2, 5, 0xFFFFFFFF, 3));
    EXPECT_TRUE(ColorNear(saved, 17, 5, 0xFF0000FF, 6));
}

TEST(Picture, RereadsAFileRewrittenUnderTheSameName)
{
    CScratchFolder folder;
    const CString path = Wide(folder / "same.png");
    // The second Load of the same path must read the new green file rather than reuse the red
    // result.
    CPicture::NewBitmap(8, 8, 0xFFFF0000).Save(path, CPictureEncoderId::Png);
    EXPECT_TRUE(ColorNear(CPicture::Load(path), 4, 4, 0xFFFF0000, 0));
    CPicture::NewBitmap(8, 8, 0xFF00FF00).Save(path, CPictureEncoderId::Png);
    EXPECT_TRUE(ColorNear(CPicture::Load(path), 4, 4, 0xFF00FF00, 0));
}

namespace {

// A progressive JPEG whose second scan is invalid: the header reads, and
// decoding fails only while the pixels are written out.
void WriteJpegThatFailsWhileDecoding(const CScratchFolder& folder, const std::string& name)
{
    const std::string path = folder / name;
    Solid(64, 64, {100, 150, 200}).cast(VIPS_FORMAT_UCHAR).jpegsave(path.c_str(),
                                                                     vips::VImage::option()->set("interlace", true));
    std::string bytes = ReadBytes(path);
    // The JPEG is saved progressive so that it has more than one start-of-scan marker to find.
    const size_t first = bytes.find("\xFF\xDA");
    const size_t second = bytes.find("\xFF\xDA", first + 2);
    ASSERT_NE(second, std::string::npos);
    // After the marker come a two-byte length, a component count at offset 4, and two bytes per
    // component. The byte after them and the one following it are then overwritten.
    const size_t spectral = second + 5 + 2 * static_cast<unsigned char>(bytes[second + 4]);
    bytes[spectral] = 70;
    bytes[spectral + 1] = 80;
    folder.Write(name, bytes);
}

} // namespace

TEST(Picture, AFailedSaveLeavesTheTargetAsItWas)
{
    CScratchFolder folder;
    WriteJpegThatFailsWhileDecoding(folder, "broken.jpg");
    // The header reads, so Load gives a non-empty picture; the pixels fail only when Save decodes
    // them.
    const CPicture broken = CPicture::Load(Wide(folder / "broken.jpg"));
    ASSERT_FALSE(broken.IsEmpty());
    folder.Write("result.png", "the previous result");
    std::filesystem::create_directory(folder / "folder.png");

    const struct
    {
        const char* label;
        CPicture picture;
        std::string target;
    } cases[] = {
        {"decoding fails while writing", broken, folder / "result.png"},
        {"empty picture", CPicture(), folder / "result.png"},
        {"target is a folder", CPicture::NewBitmap(4, 4, 0xFF000000), folder / "folder.png"},
        {"missing folder", CPicture::NewBitmap(4, 4, 0xFF000000), folder / "no/such/result.png"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        try
        {
            // Every case must throw a CFileException that names the target and gives a reason.
            c.picture.Save(Wide(c.target), CPictureEncoderId::Png);
            FAIL() << "no exception";
        }
        catch (const CFileException& e)
        {
            EXPECT_EQ(e.GetFileName(), Wide(c.target));
            EXPECT_FALSE(CString(e.GetWhy()).IsEmpty());
        }
        // After each failure the earlier result, the folder and the file list are unchanged, with
        // no partial or temporary file left.
        EXPECT_EQ(ReadBytes(folder / "result.png"), "the previous result");
        EXPECT_TRUE(std::filesystem::is_directory(folder / "folder.png"));
        EXPECT_EQ(FileNames(folder.Path()), (std::vector<std::string>{"broken.jpg", "folder.png", "result.png"}));
    }
}

TEST(Picture, ListsItsEncoders)
{
    const auto& encoders = CPicture::GetEncoders();
    // Exactly two encoders are listed, PNG before JPEG.
    ASSERT_EQ(encoders.size(), 2u);
    EXPECT_EQ(encoders[0].mimeType, CString(L"image/png"));
    EXPECT_EQ(encoders[1].mimeType, CString(L"image/jpeg"));
}

// Pixels in and out, alpha kept, without a round through a file.
TEST(Picture, MadeFromPixelsGivesThemBack)
{
    const std::vector<ARGB> pixels{MakeARGB(0, 0, 0, 0), MakeARGB(255, 10, 20, 30), MakeARGB(128, 200, 100, 50),
                                   MakeARGB(255, 255, 255, 255), MakeARGB(1, 2, 3, 4), MakeARGB(240, 250, 250, 250)};
    // Pixels are row-major, so (2, 1) of a 3 × 2 picture is index 1 × 3 + 2 = 5.
    const CPicture picture = CPicture::FromPixels(3, 2, pixels);
    ASSERT_FALSE(picture.IsEmpty());
    EXPECT_EQ(picture.GetWidth(), 3);
    EXPECT_EQ(picture.GetHeight(), 2);
    // Equality includes the pixels with alpha 0 and 1, so their colour channels must survive
    // unchanged.
    EXPECT_EQ(picture.GetPixels(), pixels);
    ARGB corner = 0;
    ASSERT_TRUE(picture.GetPixel(2, 1, corner));
    EXPECT_EQ(corner, pixels[5]);
    // The pixel count must equal width × height: 2 × 2 = 4 is not 6, and a zero width is refused.
    EXPECT_TRUE(CPicture::FromPixels(2, 2, pixels).IsEmpty());
    EXPECT_TRUE(CPicture::FromPixels(0, 6, pixels).IsEmpty());
    EXPECT_EQ(CPicture::NewBitmap(2, 1, MakeARGB(255, 1, 2, 3)).GetPixels(),
              (std::vector<ARGB>{MakeARGB(255, 1, 2, 3), MakeARGB(255, 1, 2, 3)}));
}
