/*
 * Exercises CPictureCanvas by drawing on a canvas made with a size and a fill colour, then reading
 * pixels back from GetPicture through the Pixel helper. Fills, outlines and pictures blend over
 * what is already there and are cut off at the canvas edges. DrawPicture can also take a source
 * rectangle and a colour matrix. For text, MeasureString's result sizes the rectangle that
 * DrawString then draws into.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TestPictures.h"
#include "platform/PictureCanvas.h"

namespace {

::testing::AssertionResult Pixel(const CPictureCanvas& canvas, int x, int y, ARGB expected, int tolerance = 0)
{
    // Compares one pixel of the canvas's current picture with an ARGB value, within the given
    // tolerance.
    return testpictures::ColorNear(canvas.GetPicture(), x, y, expected, tolerance);
}

// Font reused by the measuring and drawing tests.
const CPictureFont kSans(L"DejaVu Sans", 12.0f, 0);

} // namespace

TEST(PictureCanvas, FillsBlendOverWhatIsThere)
{
    // The canvas starts as fully transparent white, so a fill landing on zero alpha leaves exactly
    // its own colour, 0xBF000000, not a blend.
    CPictureCanvas canvas(40, 30, 0x00FFFFFF);
    // The rectangle reaches to 45,45 on a 40 × 30 canvas and the overhang is dropped. The last
    // pixel, 39,29, is filled, while 4,4, just before the start, is not.
    canvas.FillRectangle(0xBF000000, {5, 5, 40, 40});
    EXPECT_TRUE(Pixel(canvas, 4, 4, 0x00FFFFFF));
    EXPECT_TRUE(Pixel(canvas, 5, 5, 0xBF000000));
    EXPECT_TRUE(Pixel(canvas, 39, 29, 0xBF000000));
    // An opaque fill replaces what is under it. It covers up to 34,24, so 36,26 keeps the earlier
    // black.
    canvas.FillRectangle(0xFFF5F5F5, {0, 0, 35, 25});
    EXPECT_TRUE(Pixel(canvas, 10, 10, 0xFFF5F5F5));
    EXPECT_TRUE(Pixel(canvas, 36, 26, 0xBF000000));
    // Half-transparent black over opaque light grey.
    canvas.FillRectangle(0x80000000, {0, 0, 2, 2});
    // Alpha 0x80 lets through 127/255 of the grey beneath: 245 × 127/255 ≈ 122 = 0x7A per channel,
    // within a tolerance of 1.
    EXPECT_TRUE(Pixel(canvas, 1, 1, 0xFF7A7A7A, 1));
    // A fully transparent colour and a rectangle off the canvas change nothing.
    canvas.FillRectangle(0x00FF0000, {0, 0, 40, 30});
    // Starting at x = -10 with width 10, this rectangle ends at x = 0 exclusive, so 0,20 stays
    // untouched. The next rectangle starts at x = 40, one past the last column.
    canvas.FillRectangle(0xFFFF0000, {-10, -10, 10, 50});
    canvas.FillRectangle(0xFFFF0000, {40, 0, 5, 5});
    EXPECT_TRUE(Pixel(canvas, 10, 10, 0xFFF5F5F5));
    EXPECT_TRUE(Pixel(canvas, 0, 20, 0xFFF5F5F5));
}

TEST(PictureCanvas, OutlinesIncludeBothCorners)
{
    CPictureCanvas canvas(20, 20, 0xFFFFFFFF);
    // An outline of {2, 3, 10, 5} covers x = 2 and x = 12 and y = 3 and y = 8, so x + width and y
    // + height are inclusive. Half-transparent red on white leaves green and blue at 255 × 127/255
    // ≈ 0x7F.
    canvas.DrawRectangle(0x80FF0000, {2, 3, 10, 5});
    for (const auto& [x, y] : {std::pair{2, 3}, {12, 3}, {2, 8}, {12, 8}, {7, 3}, {2, 5}, {12, 5}, {7, 8}})
        EXPECT_TRUE(Pixel(canvas, x, y, 0xFFFF7F7F, 1)) << x << "," << y;
    // One pixel beyond each edge stays white, and so does the middle, 7,5: only the one-pixel
    // border is drawn.
    for (const auto& [x, y] : {std::pair{1, 3}, {13, 3}, {7, 5}, {2, 9}, {2, 2}})
        EXPECT_TRUE(Pixel(canvas, x, y, 0xFFFFFFFF)) << x << "," << y;
}

TEST(PictureCanvas, DrawsPicturesScaledAndCutOffAtTheEdges)
{
    // Builds a 20 × 2 picture whose left half is red and right half green, by stretching a 1 × 1
    // green bitmap over x 10 to 19.
    CPictureCanvas halves(20, 2, 0xFFFF0000);
    ASSERT_TRUE(halves.DrawPicture(CPicture::NewBitmap(1, 1, 0xFF00FF00), {10, 0, 10, 2}));
    const CPicture picture = halves.TakePicture();

    // Twice the size, shifted left by a quarter of the scaled width.
    CPictureCanvas canvas(40, 10, 0x00FFFFFF);
    // At twice the width, the destination runs from x = -10 to 30. Red therefore lands on canvas
    // columns 0 to 9 and green on 10 to 29, over rows 2 to 5.
    ASSERT_TRUE(canvas.DrawPicture(picture, {-10, 2, 40, 4}));
    EXPECT_TRUE(Pixel(canvas, 2, 3, 0xFFFF0000, 2));
    EXPECT_TRUE(Pixel(canvas, 16, 3, 0xFF00FF00, 2));
    EXPECT_TRUE(Pixel(canvas, 29, 5, 0xFF00FF00, 2));
    EXPECT_TRUE(Pixel(canvas, 30, 3, 0x00FFFFFF));
    EXPECT_TRUE(Pixel(canvas, 0, 1, 0x00FFFFFF));
    EXPECT_TRUE(Pixel(canvas, 0, 6, 0x00FFFFFF));

    // A translucent picture blends with an opaque canvas.
    CPictureCanvas grey(4, 4, 0xFF808080);
    ASSERT_TRUE(grey.DrawPicture(CPicture::NewBitmap(2, 2, 0x80FFFFFF), {0, 0, 4, 4}));
    // White at alpha 128 over grey 128 gives 128 + 127 × 128/255 ≈ 192 = 0xC0.
    EXPECT_TRUE(Pixel(grey, 2, 2, 0xFFC0C0C0, 1));

    // Entirely off a fresh canvas: nothing to draw, and nothing fails.
    CPictureCanvas fresh(10, 10, 0x00FFFFFF);
    // Both destinations lie wholly outside the 10 × 10 canvas, yet DrawPicture still reports
    // success.
    EXPECT_TRUE(fresh.DrawPicture(CPicture::NewBitmap(4, 4, 0x80FF0000), {20, 0, 4, 4}));
    EXPECT_TRUE(fresh.DrawPicture(CPicture::NewBitmap(4, 4, 0x80FF0000), {-4, -4, 4, 4}));
    EXPECT_TRUE(Pixel(fresh, 0, 0, 0x00FFFFFF));

    // Three cases fail: an empty CPicture, a destination of zero width, and a zero-width canvas,
    // whose picture is then empty.
    EXPECT_FALSE(canvas.DrawPicture(CPicture(), {0, 0, 5, 5}));
    EXPECT_FALSE(canvas.DrawPicture(picture, {0, 0, 0, 5}));
    CPictureCanvas none(0, 10, 0xFFFFFFFF);
    EXPECT_FALSE(none.DrawPicture(picture, {0, 0, 5, 5}));
    EXPECT_TRUE(none.GetPicture().IsEmpty());
}

TEST(PictureCanvas, ColorMatrixTransformsEachPixel)
{
    const CPicture orange = CPicture::NewBitmap(4, 4, 0xFFFF8000);
    // fade scales alpha by 0.25. Orange 0xFF8000 over opaque black then gives red 255 × 0.25 ≈
    // 0x40 and green 128 × 0.25 = 0x20, as checked at 1,1.
    CColorMatrix fade = CColorMatrix::Identity();
    fade.m[3][3] = 0.25f;
    // swap exchanges the red and blue entries, and its row 4 adds half of full scale to green.
    // Orange becomes red 0, green 0x80 + 0x80 clamped to 0xFF and blue 0xFF, as checked at 6,1.
    CColorMatrix swap = CColorMatrix::Identity();
    swap.m[0][0] = swap.m[2][2] = 0.0f;
    swap.m[0][2] = swap.m[2][0] = 1.0f;
    swap.m[4][1] = 0.5f;
    CPictureCanvas canvas(8, 4, 0xFF000000);
    // The source rectangle reaches past the picture: only the picture draws.
    ASSERT_TRUE(canvas.DrawPicture(orange, {0, 0, 5, 5}, {0, 0, 5, 5}, fade));
    // Source columns 1 to 3 go to canvas columns 5 to 7. Column 4 has no picture behind it in the
    // first draw, so it stays black.
    ASSERT_TRUE(canvas.DrawPicture(orange, {5, 0, 3, 4}, {1, 0, 3, 4}, swap));
    EXPECT_TRUE(Pixel(canvas, 1, 1, 0xFF402000, 1));
    EXPECT_TRUE(Pixel(canvas, 4, 1, 0xFF000000));
    EXPECT_TRUE(Pixel(canvas, 6, 1, 0xFF00FFFF, 1));
}

TEST(PictureCanvas, MeasuresTextWithItsFont)
{
    CPictureCanvas canvas(400, 100, 0xFFFFFFFF);
    // On a fresh canvas the clip bounds are the whole canvas; they serve as the layout box for
    // measuring.
    const CPictureRect bounds = canvas.GetClipBounds();
    EXPECT_EQ(bounds, (CPictureRect{0, 0, 400, 100}));
    const CPictureSize small = canvas.MeasureString(L"Signature", kSans, bounds);
    const CPictureSize large = canvas.MeasureString(L"Signature", CPictureFont(L"DejaVu Sans", 24.0f, 0), bounds);
    EXPECT_GT(small.width, 20);
    EXPECT_GT(small.height, 8);
    // Doubling the point size must grow both sides by more than half, which fails if the size is
    // ignored.
    EXPECT_GT(large.width, small.width * 3 / 2);
    EXPECT_GT(large.height, small.height * 3 / 2);
    // A face the system lacks falls back to sans-serif rather than failing.
    const CPictureSize fallback = canvas.MeasureString(L"Signature", CPictureFont(L"No Such Face", 12.0f, 0), bounds);
    EXPECT_GT(fallback.width, 20);
    // Empty and whitespace-only strings both measure as a zero size.
    EXPECT_EQ(canvas.MeasureString(L"", kSans, bounds), (CPictureSize{}));
    EXPECT_EQ(canvas.MeasureString(L"  ", kSans, bounds), (CPictureSize{}));
    // Lines longer than the box wrap.
    const CPictureSize wrapped =
        canvas.MeasureString(L"one two three four five six seven", kSans, {0, 0, 60, 100});
    // In a box 60 pixels wide, the seven words must wrap to more than twice one line's height, and
    // no line may be wider than the box.
    EXPECT_LE(wrapped.width, 60);
    EXPECT_GT(wrapped.height, small.height * 2);
}

TEST(PictureCanvas, DrawsTextLiterallyInsideItsRectangle)
{
    CPictureCanvas canvas(400, 100, 0xFFFFFFFF);
    // Markup characters are text, not markup.
    const CPictureSize plain = canvas.MeasureString(L"W", kSans, canvas.GetClipBounds());
    // Parsed as markup, this would be about one W wide; taken literally, it is more than four.
    const CPictureSize tagged = canvas.MeasureString(L"<b>W</b> & <i>", kSans, canvas.GetClipBounds());
    EXPECT_GT(tagged.width, plain.width * 4);

    const CPictureFont bold(L"DejaVu Sans", 20.0f, 1);
    const CPictureSize size = canvas.MeasureString(L"MMMM", bold, canvas.GetClipBounds());
    // The rectangle is one pixel larger than the measured size each way, so all ink must fall
    // inside it.
    const CPictureRect rect{50, 30, size.width + 1, size.height + 1};
    ASSERT_TRUE(canvas.DrawString(L"MMMM", bold, canvas.GetClipBounds(), rect, 0xFF008000));
    const testpictures::RgbaPixels pixels(canvas.GetPicture());
    // The ink is the bounding box of the pixels that differ from the white background.
    const CPictureRect ink = pixels.Ink(0xFFFFFFFF);
    EXPECT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.x, rect.x);
    EXPECT_GE(ink.y, rect.y);
    EXPECT_LE(ink.x + ink.width, rect.x + rect.width);
    EXPECT_LE(ink.y + ink.height, rect.y + rect.height);
    // Some glyph pixels are fully covered and show the colour itself.
    bool solid = false;
    // Scans the middle row of the ink box for a pixel exactly equal to the drawing colour.
    for (int x = ink.x; x < ink.x + ink.width; ++x) solid = solid || pixels.At(x, ink.y + ink.height / 2) == 0xFF008000;
    EXPECT_TRUE(solid);

    // A rectangle smaller than the text cuts it off.
    CPictureCanvas clipped(400, 100, 0xFFFFFFFF);
    // A 10 × 10 rectangle at 50,30 must keep all ink below x = 60 and y = 40, however large the
    // text is.
    ASSERT_TRUE(clipped.DrawString(L"MMMM", bold, clipped.GetClipBounds(), {50, 30, 10, 10}, 0xFF000000));
    const CPictureRect clippedInk = testpictures::RgbaPixels(clipped.GetPicture()).Ink(0xFFFFFFFF);
    EXPECT_GE(clippedInk.x, 50);
    EXPECT_LE(clippedInk.x + clippedInk.width, 60);
    EXPECT_LE(clippedInk.y + clippedInk.height, 40);
}
