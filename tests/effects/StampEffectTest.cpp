#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "core/Exceptions.h"
#include "effects/ImageEffectSource.h"
#include "effects/StampEffect.h"
#include "platform/PictureCanvas.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"

using namespace testpictures;

namespace {


std::unique_ptr<CPicture> Bitmap(int width, int height, ARGB color)
{
    return std::make_unique<CPicture>(CPicture::NewBitmap(width, height, color));
}

CTextStampSettings Signature(const CString& text, int alignment, uint32_t color)
{
    CTextStampSettings settings;
    settings.m_text = text;
    settings.m_placement.m_alignment = alignment;
    settings.m_fontName = L"DejaVu Sans";
    settings.m_fontSize = 16;
    settings.m_fontStyle = CTextStampSettings::kBold;
    settings.m_color = color;
    return settings;
}

} // namespace

TEST(StampEffect, PlacesTheStampByAlignmentAndMargin)
{
    const struct
    {
        int alignment, margin;
        CPictureRect expected;
    } cases[] = {
        {10, 10, {529, 419, 101, 51}}, // bottom right
        {0, 10, {269, 214, 101, 51}},  // centred; the margin does not count
        {5, 0, {0, 0, 101, 51}},       // top left
        {5, 10, {10, 10, 101, 51}},
        {3, 10, {10, 214, 101, 51}},   // left wins over right
        {12, 10, {269, 10, 101, 51}},  // top wins over bottom
        {15, 7, {7, 7, 101, 51}},
        {2, 0, {539, 214, 101, 51}},
        {8, 0, {269, 429, 101, 51}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << ", margin " << c.margin);
        EXPECT_EQ(PlaceStamp(640, 480, {100, 50}, CStampPlacement{c.alignment, c.margin}), c.expected);
    }
    // Larger than the picture: negative coordinates, cut off by the canvas.
    EXPECT_EQ(PlaceStamp(50, 40, {100, 50}, CStampPlacement{0, 10}), (CPictureRect{-25, -5, 101, 51}));
    EXPECT_EQ(PlaceStamp(50, 40, {100, 50}, CStampPlacement{10, 10}), (CPictureRect{-61, -21, 101, 51}));
}

TEST(StampEffect, WatermarkBlendsWithItsTransparency)
{
    const struct
    {
        int transparency;
        int expected;
    } cases[] = {{0, 0}, {30, 77}, {100, 255}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.transparency);
        CImageStampSettings settings;
        settings.m_placement = {10, 10};
        settings.m_transparency = c.transparency;
        CImageEffectGraphicsStamp stamp(settings);
        stamp.SetImage(Bitmap(20, 10, 0xFF000000));
        CImageEffectSource source(Bitmap(200, 100, 0xFFFFFFFF));
        stamp.Apply(source);
        const CPicture& result = *source.GetImage();
        ASSERT_EQ(result.GetWidth(), 200);
        // At (169, 79), 20 × 10, not scaled.
        const uint8_t v = static_cast<uint8_t>(c.expected);
        EXPECT_TRUE(ColorNear(result, 169, 79, MakeARGB(255, v, v, v), 2));
        EXPECT_TRUE(ColorNear(result, 188, 88, MakeARGB(255, v, v, v), 2));
        EXPECT_TRUE(ColorNear(result, 168, 79, 0xFFFFFFFF, 0));
        EXPECT_TRUE(ColorNear(result, 189, 88, 0xFFFFFFFF, 0));
        EXPECT_TRUE(ColorNear(result, 169, 89, 0xFFFFFFFF, 0));
    }
}

TEST(StampEffect, WatermarkFromAFileKeepsItsOwnTransparency)
{
    CScratchFolder folder;
    // A logo with a transparent left half.
    SaveAs(Solid(20, 10, {0, 0, 0, 0}).insert(Solid(10, 10, {255, 0, 0, 255}), 10, 0), folder / "logo.png", "png");
    CImageStampSettings settings;
    settings.m_file = Wide(folder / "logo.png");
    settings.m_placement = {5, 0};
    const CImageEffectGraphicsStamp stamp(settings);
    CImageEffectSource source(Bitmap(50, 50, 0xFF00FF00));
    stamp.Apply(source);
    EXPECT_TRUE(ColorNear(*source.GetImage(), 5, 5, 0xFF00FF00, 0));
    EXPECT_TRUE(ColorNear(*source.GetImage(), 15, 5, 0xFFFF0000, 0));
    EXPECT_TRUE(ColorNear(*source.GetImage(), 25, 5, 0xFF00FF00, 0));

    // An undecodable watermark draws nothing, and its name still counts the path.
    folder.Write("logo.gif", "not a picture");
    settings.m_file = Wide(folder / "logo.gif");
    const CImageEffectGraphicsStamp broken(settings);
    CImageEffectSource plain(Bitmap(50, 50, 0xFF00FF00));
    broken.Apply(plain);
    EXPECT_EQ(plain.GetImage()->GetWidth(), 50);
    EXPECT_EQ(RgbaPixels(*plain.GetImage()).Ink(0xFF00FF00), CPictureRect{});
    EXPECT_NE(broken.GetResultFileName(L"a.jpg"), stamp.GetResultFileName(L"a.jpg"));
}

TEST(StampEffect, SignatureColourFollowsThePictureUnderIt)
{
    const struct
    {
        const char* label;
        ARGB background;
        uint32_t setting;
        ARGB ink;
    } cases[] = {
        {"automatic over white", 0xFFFFFFFF, 0, 0xFF000000},
        {"automatic over light grey", 0xFFA0A0A0, 0, 0xFF000000},
        {"automatic over dark blue", 0xFF101060, 0, 0xFFFFFFFF},
        {"automatic over mid grey", 0xFF7F7F7F, 0, 0xFFFFFFFF},
        {"red setting", 0xFFFFFFFF, 0x0000FF, 0xFFFF0000},
        {"blue setting over blue", 0xFF0000FF, 0xFF0000, 0xFF0000FF},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const CImageEffectTextStamp stamp(Signature(L"MMMM", 10, c.setting));
        CImageEffectSource source(Bitmap(300, 120, c.background));
        stamp.Apply(source);
        const RgbaPixels pixels(*source.GetImage());
        const CPictureRect ink = pixels.Ink(c.background);
        if (c.ink == c.background)
        {
            EXPECT_TRUE(ink.IsEmpty());
            continue;
        }
        ASSERT_FALSE(ink.IsEmpty());
        // In the bottom right corner, at the margin.
        EXPECT_GT(ink.x, 150);
        EXPECT_GT(ink.y, 60);
        EXPECT_LE(ink.x + ink.width, 300 - 10);
        EXPECT_LE(ink.y + ink.height, 120 - 10);
        bool solid = false;
        for (int x = ink.x; x < ink.x + ink.width; ++x) solid = solid || pixels.At(x, ink.y + ink.height / 2) == c.ink;
        EXPECT_TRUE(solid);
    }
}

TEST(StampEffect, SignatureSamplesOnlyWhatLiesUnderIt)
{
    // White on the left, black on the right: a stamp on either side takes
    // its colour from that side alone.
    CPictureCanvas halves(400, 100, 0xFFFFFFFF);
    halves.FillRectangle(0xFF000000, {200, 0, 200, 100});
    for (const auto& [alignment, inkColor] : {std::pair{1, 0xFF000000u}, std::pair{2, 0xFFFFFFFFu}})
    {
        SCOPED_TRACE(alignment);
        CImageEffectSource source(std::make_unique<CPicture>(halves.GetPicture()));
        CImageEffectTextStamp(Signature(L"MM", alignment, 0)).Apply(source);
        const RgbaPixels pixels(*source.GetImage());
        int inked = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 400; ++x) inked += pixels.At(x, y) == inkColor && (alignment == 1 ? x < 200 : x >= 200);
        EXPECT_GT(inked, 20);
    }
}

TEST(StampEffect, StampsWithoutAPictureChangeNothing)
{
    CImageEffectSource source(Bitmap(30, 20, 0xFF123456));
    CImageEffectGraphicsStamp(CImageStampSettings{}).Apply(source);
    CImageEffectTextStamp(Signature(L"", 10, 0)).Apply(source);
    EXPECT_EQ(source.GetImage()->GetWidth(), 30);
    EXPECT_EQ(RgbaPixels(*source.GetImage()).Ink(0xFF123456), CPictureRect{});
    CImageEffectSource none;
    CImageEffectTextStamp(L"text", 10).Apply(none);
}

TEST(StampEffect, SignatureDrawsEveryLineItMeasured)
{
    // The stamp is measured in the picture's width and drawn in its own
    // rectangle; laid out anew there, a line wraps again and the last one
    // falls out of the rectangle.
    const struct
    {
        const char* label;
        const wchar_t* text;
        const wchar_t* face;
        int size;
        int style;
    } cases[] = {
        {"default face, one line", L"Hello world", L"MS Sans Serif", 8, 0},
        {"bold, one line", L"\u00A9 2026 C\u00F4te & \"Test\"", L"Sans", 20, CTextStampSettings::kBold},
        {"default face, two lines", L"Hello world\nsecond line here", L"MS Sans Serif", 8, 0},
        {"serif, three lines", L"Pictures by\nA. N. Other\n2026", L"DejaVu Serif", 14, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        CTextStampSettings settings = Signature(c.text, 10, 0x0000FF);
        settings.m_fontName = c.face;
        settings.m_fontSize = c.size;
        settings.m_fontStyle = c.style;
        const CImageEffectTextStamp stamp(settings);
        CPictureCanvas measuring(1600, 1200, 0xFFFFFFFF);
        const CPictureSize measured = stamp.GetSize(measuring);
        ASSERT_GT(measured.width, 0);
        CImageEffectSource source(Bitmap(1600, 1200, 0xFFFFFFFF));
        stamp.Apply(source);
        const CPictureRect ink = RgbaPixels(*source.GetImage()).Ink(0xFFFFFFFF);
        // Ink reaches close to the measured box on both sides: no word and
        // no line went missing.
        EXPECT_GT(ink.width, measured.width * 8 / 10) << ink.width << " of " << measured.width;
        EXPECT_GT(ink.height, measured.height * 7 / 10) << ink.height << " of " << measured.height;
        EXPECT_LE(ink.width, measured.width + 1);
    }
}

// One watermark from a file is drawn by many threads at once, as the site's
// picture workers do with the stamps of a page: each result is the one a
// single thread makes.
TEST(StampEffect, OneWatermarkDrawnOnManyThreadsAtOnceGivesEachThreadTheSamePicture)
{
    CScratchFolder folder;
    // Photographic noise makes its decoding real work, long enough for the
    // threads' drawings to overlap.
    const vips::VImage noise = vips::VImage::gaussnoise(500, 360, vips::VImage::option()->set("sigma", 60));
    const vips::VImage color = noise.bandjoin(noise.rot180()).bandjoin(noise.flip(VIPS_DIRECTION_HORIZONTAL));
    SaveAs(color.bandjoin_const({160}).cast(VIPS_FORMAT_UCHAR).copy(
               vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)),
           folder / "wm.png", "png");
    CImageStampSettings settings;
    settings.m_file = Wide(folder / "wm.png");
    settings.m_transparency = 30;
    settings.m_placement = {CStampPlacement::kRight | CStampPlacement::kBottom, 10};
    // Canvases of different sizes: the threads' drawings end at different
    // times, each while others still draw.
    const auto draw = [&](const CImageEffectGraphicsStamp& stamp, int width) {
        CImageEffectSource source(Bitmap(width, width * 3 / 4, 0xFF336699));
        stamp.Apply(source);
        const std::string out = folder / ("out" + std::to_string(width) + ".png");
        source.Save(Wide(out));
        return ReadBytes(out);
    };
    constexpr int kThreads = 8;
    std::vector<std::string> expected;
    for (int i = 0; i < kThreads; ++i) expected.push_back(draw(CImageEffectGraphicsStamp(settings), 40 + 130 * i));

    constexpr int kRounds = 4;
    constexpr int kDrawsEach = 2;
    for (int round = 0; round < kRounds; ++round)
    {
        // A new stamp each round, as each page makes its own: its first
        // drawings are the ones that overlap.
        const CImageEffectGraphicsStamp stamp(settings);
        std::vector<std::string> results(kThreads);
        std::vector<std::string> failures(kThreads);
        {
            std::latch start(kThreads);
            std::vector<std::jthread> threads;
            for (int i = 0; i < kThreads; ++i)
                threads.emplace_back([&, i] {
                    start.arrive_and_wait();
                    try
                    {
                        for (int draws = 0; draws < kDrawsEach; ++draws)
                            results[static_cast<size_t>(i)] = draw(stamp, 40 + 130 * i);
                    }
                    catch (const CExceptionBase& e)
                    {
                        failures[static_cast<size_t>(i)] = CString(e.GetWhy()).ToUtf8();
                    }
                });
        }
        for (int i = 0; i < kThreads; ++i)
        {
            SCOPED_TRACE(testing::Message() << "round " << round << ", thread " << i);
            EXPECT_EQ(failures[static_cast<size_t>(i)], "");
            EXPECT_TRUE(results[static_cast<size_t>(i)] == expected[static_cast<size_t>(i)]);
        }
        if (HasFailure()) break;
    }
}

// The stamp's picture is read from its file once, when the stamp is made:
// what the threads then draw no longer depends on the file (which a
// lazily read picture would read again at each drawing, all threads
// through one reader).
TEST(StampEffect, AWatermarkIsReadFromItsFileOnceWhenTheStampIsMade)
{
    CScratchFolder folder;
    SaveAs(Stripes(60, 40, {{250, 20, 20, 255}, {20, 20, 250, 128}}), folder / "wm.png", "png");
    CImageStampSettings settings;
    settings.m_file = Wide(folder / "wm.png");
    settings.m_transparency = 30;
    settings.m_placement = {CStampPlacement::kLeft | CStampPlacement::kTop, 0};
    const auto draw = [](const CImageEffectGraphicsStamp& stamp) {
        CImageEffectSource source(Bitmap(100, 80, 0xFF00FF00));
        stamp.Apply(source);
        return RgbaPixels(*source.GetImage());
    };
    const CImageEffectGraphicsStamp before(settings);
    const RgbaPixels expected = draw(before);

    const CImageEffectGraphicsStamp stamp(settings);
    // The file goes away before the first drawing.
    folder.Write("wm.png", "");
    const RgbaPixels drawn = draw(stamp);
    EXPECT_EQ(drawn.Ink(0xFF00FF00), (CPictureRect{0, 0, 60, 40})) << "the watermark is drawn";
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(drawn.At(x, y), expected.At(x, y)) << x << ", " << y;
}
