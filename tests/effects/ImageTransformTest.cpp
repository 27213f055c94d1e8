/*
 * Checks the effects that change a picture's size and shape: resizing to fit or fill a box,
 * thumbnails on grey, the photo frame, rotation, and a chain of effects. Each case writes a
 * generated picture to a scratch folder through PictureFile and opens it as a CImageEffectSource.
 * It then applies one effect and probes pixels of the result with ColorNear, whose tolerance
 * allows for JPEG loss and for blending at edges. The last test runs every effect over an
 * undecodable file and an empty source, and checks only that each call returns.
 */
#include <gtest/gtest.h>

#include "effects/ImageEffectSource.h"
#include "effects/ImageTransform.h"
#include "support/TestPictures.h"

using namespace testpictures;

namespace {


// Each colour appears twice: as an opaque ARGB value for probing results, and below as the red,
// green and blue band values used to draw the test pictures.
constexpr ARGB kRedArgb = 0xFFDC1E28;
constexpr ARGB kBlueArgb = 0xFF1428D2;
constexpr ARGB kGreenArgb = 0xFF1EC83C;
constexpr ARGB kYellowArgb = 0xFFE6DC1E;
const std::vector<double> kRed{0xDC, 0x1E, 0x28};
const std::vector<double> kBlue{0x14, 0x28, 0xD2};
const std::vector<double> kGreen{0x1E, 0xC8, 0x3C};
const std::vector<double> kYellow{0xE6, 0xDC, 0x1E};

// A source over a picture file written at test time.
struct PictureFile
{
    // path is built from folder, which works because folder is declared first and so exists before
    // path is initialised.
    PictureFile(const vips::VImage& image, const char* name, const char* format) : path(folder / name)
    {
        // The file is written here in the constructor, so it is on disk before any source opens
        // path.
        SaveAs(image, path, format);
    }
    CScratchFolder folder;
    std::string path;
};

} // namespace

TEST(ImageTransform, ResizeFitsInsideTheBox)
{
    // With keep set, 3000 × 4000 scales by 600 / 4000 to 450 × 600, 640 × 480 is left as it is,
    // and 801 × 10 gives 10 × 800 / 801 = 9.99, cut to 9; without keep, 640 × 480 is stretched to
    // the whole box.
    const struct
    {
        int width, height;
        bool keep;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {4000, 3000, true, 800, 600},
        {3000, 4000, true, 450, 600},
        {640, 480, true, 640, 480},
        {640, 480, false, 800, 600},
        {801, 10, true, 800, 9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const PictureFile file(Solid(c.width, c.height, kBlue), "in.jpg", "jpg");
        CImageEffectSource source(Wide(file.path));
        const CPicture* before = source.GetImage();
        CImageEffectResize(800, 600, c.keep, false).Apply(source);
        EXPECT_EQ(source.GetImage()->GetWidth(), c.expectedWidth);
        EXPECT_EQ(source.GetImage()->GetHeight(), c.expectedHeight);
        // A picture that already has the right size is kept as the very same object rather than
        // redrawn.
        if (c.width == c.expectedWidth)
        {
            EXPECT_EQ(source.GetImage(), before);
        }
        // The far corner pixel shows that the picture reaches its new edges; the tolerance of 4
        // absorbs JPEG loss.
        EXPECT_TRUE(ColorNear(*source.GetImage(), c.expectedWidth - 1, c.expectedHeight - 1, kBlueArgb, 4));
    }
}

TEST(ImageTransform, ExactCanvasShowsTheMiddleOfThePicture)
{
    // 400 × 200 scaled to 200 × 100 and drawn at x = -50: of the four
    // stripes, the middle two fill the 100 × 100 result.
    const PictureFile file(Stripes(400, 200, {kRed, kBlue, kGreen, kYellow}), "stripes.png", "png");
    CImageEffectSource source(Wide(file.path));
    // The fourth argument asks for exactly the box's size: the picture is scaled to cover the box,
    // and the overflow is cut off equally on both sides.
    CImageEffectResize(100, 100, false, true).Apply(source);
    const CPicture& result = *source.GetImage();
    ASSERT_EQ(result.GetWidth(), 100);
    ASSERT_EQ(result.GetHeight(), 100);
    EXPECT_FALSE(result.HasAlpha());
    // The columns at the stripes' borders blend; those next to them do not.
    EXPECT_TRUE(ColorNear(result, 2, 0, kBlueArgb, 2));
    // Blue spans columns 0 to 49 and green spans 50 to 99, so columns 45 and 55 stay clear of the
    // blended border.
    EXPECT_TRUE(ColorNear(result, 45, 99, kBlueArgb, 2));
    EXPECT_TRUE(ColorNear(result, 55, 50, kGreenArgb, 2));
    EXPECT_TRUE(ColorNear(result, 97, 0, kGreenArgb, 2));

    // Taller than the box: the yellow ends are cut off at the top and the
    // bottom alike.
    const PictureFile tall(Solid(200, 400, kYellow).insert(Solid(200, 200, kRed), 0, 100), "tall.png", "png");
    CImageEffectSource tallSource(Wide(tall.path));
    CImageEffectResize(100, 100, false, true).Apply(tallSource);
    EXPECT_EQ(tallSource.GetImage()->GetHeight(), 100);
    // Red fills rows 100 to 299 of 400; scaled to 100 × 200 and shifted up by 50, it covers rows 0
    // to 99.
    EXPECT_TRUE(ColorNear(*tallSource.GetImage(), 50, 2, kRedArgb, 2));
    EXPECT_TRUE(ColorNear(*tallSource.GetImage(), 50, 97, kRedArgb, 2));
}

TEST(ImageTransform, ThumbnailCentresThePictureOnGrey)
{
    const PictureFile file(Solid(90, 120, kRed), "upright.jpg", "jpg");
    CImageEffectSource source(Wide(file.path));
    // The scale is 90 / 120 = 0.75, so the upright 90 × 120 becomes 67 × 90, and (120 − 67) / 2
    // places it at x = 26.
    CImageEffectThumbnail(120, 90).Apply(source);
    const CPicture& result = *source.GetImage();
    ASSERT_EQ(result.GetWidth(), 120);
    ASSERT_EQ(result.GetHeight(), 90);
    // 67 × 90 at x = 26: columns 26 to 92.
    EXPECT_TRUE(ColorNear(result, 25, 45, 0xFFCFCFCF, 0));
    EXPECT_TRUE(ColorNear(result, 26, 45, kRedArgb, 6));
    EXPECT_TRUE(ColorNear(result, 92, 0, kRedArgb, 6));
    // Grey is probed with tolerance 0 because the background is drawn exactly, while the scaled
    // JPEG red needs a tolerance of 6.
    EXPECT_TRUE(ColorNear(result, 93, 89, 0xFFCFCFCF, 0));
    EXPECT_TRUE(ColorNear(result, 119, 0, 0xFFCFCFCF, 0));
}

TEST(ImageTransform, PhotoFrameDrawsCardOutlineShadowAndPicture)
{
    const PictureFile file(Solid(800, 600, kBlue), "photo.png", "png");
    CImageEffectSource source(Wide(file.path));
    // By the probes, the outlined card covers 0 to 795 each way, and a 12-pixel margin leaves the
    // picture 771 × 571. A 5-pixel shadow fills the rest, except the two corners it is offset
    // from.
    CImageEffectPhotoFrame(12, 5, 75).Apply(source);
    const CPicture& result = *source.GetImage();
    ASSERT_EQ(result.GetWidth(), 800);
    ASSERT_EQ(result.GetHeight(), 600);
    const struct
    {
        int x, y;
        ARGB color;
    } probes[] = {
        {0, 0, 0xFF808080},     {795, 595, 0xFF808080}, {795, 300, 0xFF808080}, // outline, both corners
        {1, 1, 0xFFF5F5F5},     {11, 300, 0xFFF5F5F5}, {783, 583, 0xFFF5F5F5}, // card around the picture
        {12, 12, kBlueArgb},    {782, 582, kBlueArgb},                         // picture 771 × 571 at (12, 12)
        {799, 599, 0xBF000000}, {796, 10, 0xBF000000}, {10, 597, 0xBF000000}, // shadow, alpha 75 % = 191
        {799, 2, 0x00FFFFFF},   {2, 599, 0x00FFFFFF},                          // transparent corners
    };
    for (const auto& probe : probes)
        EXPECT_TRUE(ColorNear(result, probe.x, probe.y, probe.color, 2)) << probe.x << "," << probe.y;

    // Pictures too small for a picture inside the frame, or narrower or
    // lower than the shadow's offset: the frame keeps their size and draws
    // only what fits.
    const struct
    {
        int width, height, x, y;
        ARGB color;
    } small[] = {
        {8, 8, 0, 0, 0xFF808080}, {8, 8, 2, 2, 0xFFF5F5F5}, {8, 8, 7, 7, 0xBF000000}, {8, 8, 7, 0, 0x00FFFFFF},
        {3, 2, 0, 0, 0x00FFFFFF}, {1, 40, 0, 39, 0x00FFFFFF}, {40, 1, 39, 0, 0x00FFFFFF},
    };
    for (const auto& probe : small)
    {
        SCOPED_TRACE(testing::Message() << probe.width << "x" << probe.height << " at " << probe.x << "," << probe.y);
        // Each tiny picture keeps its size, and tolerance 0 checks exact colours; in the 3 × 2
        // picture and the one-pixel strips, the probed pixel stays transparent.
        const PictureFile tiny(Solid(probe.width, probe.height, kBlue), "tiny.png", "png");
        CImageEffectSource framed(Wide(tiny.path));
        CImageEffectPhotoFrame(12, 5, 75).Apply(framed);
        // The assertion ends the case before a null picture would be dereferenced below.
        ASSERT_NE(framed.GetImage(), nullptr);
        EXPECT_EQ(framed.GetImage()->GetWidth(), probe.width);
        EXPECT_EQ(framed.GetImage()->GetHeight(), probe.height);
        EXPECT_TRUE(ColorNear(*framed.GetImage(), probe.x, probe.y, probe.color, 0));
    }
}

TEST(ImageTransform, RotateTurnsThePicture)
{
    const PictureFile file(Quadrants(40, 20, {kRed, kGreen, kBlue, kYellow}), "q.png", "png");
    // Types 1 and 3 swap the width and height of the 40 × 20 picture, and type 2 keeps them; the
    // colour at the top left shows which way it turned.
    for (const auto& [type, width, topLeft] :
         {std::tuple{1, 20, kBlueArgb}, std::tuple{2, 40, kYellowArgb}, std::tuple{3, 20, kGreenArgb}})
    {
        SCOPED_TRACE(type);
        CImageEffectSource source(Wide(file.path));
        CImageEffectRotate(type).Apply(source);
        EXPECT_EQ(source.GetImage()->GetWidth(), width);
        EXPECT_TRUE(ColorNear(*source.GetImage(), 1, 1, topLeft, 0));
    }
}

TEST(ImageTransform, ChainsRunInOrderAndEmptyPicturesDoNotCrash)
{
    const PictureFile file(Quadrants(400, 200, {kRed, kGreen, kBlue, kYellow}), "q.jpg", "jpg");
    CImageEffectCompound chain;
    chain.Add(std::make_unique<CImageEffectRename>());
    chain.Add(std::make_unique<CImageEffectRotate>(1));
    chain.Add(std::make_unique<CImageEffectResize>(100, 100, true, false));
    chain.Add(std::make_unique<CImageEffectPhotoFrame>(4, 2, 50));
    CImageEffectSource source(Wide(file.path));
    chain.Apply(source);
    // Order matters here: rotated first, 400 × 200 becomes 200 × 400, which fits the 100 × 100 box
    // as 50 × 100, and the frame keeps that size.
    EXPECT_EQ(source.GetImage()->GetWidth(), 50);
    EXPECT_EQ(source.GetImage()->GetHeight(), 100);
    // Tolerance 12 covers JPEG loss together with scaling.
    EXPECT_TRUE(ColorNear(*source.GetImage(), 10, 10, kBlueArgb, 12));

    // An undecodable file and no picture at all go through every effect.
    file.folder.Write("text.jpg", "not a picture");
    // Each effect is applied to both sources; nothing is checked afterwards, so the case passes if
    // every Apply returns.
    for (const auto& effect : {std::unique_ptr<CImageEffect>(new CImageEffectRotate(1)),
                        std::unique_ptr<CImageEffect>(new CImageEffectResize(100, 100, false, false)),
                        std::unique_ptr<CImageEffect>(new CImageEffectResize(100, 100, false, true)),
                        std::unique_ptr<CImageEffect>(new CImageEffectThumbnail(120, 90)),
                        std::unique_ptr<CImageEffect>(new CImageEffectPhotoFrame(12, 5, 75))})
    {
        CImageEffectSource undecodable(Wide(file.folder / "text.jpg"));
        // A source made with no arguments holds no picture.
        CImageEffectSource none;
        effect->Apply(undecodable);
        effect->Apply(none);
    }
}
