/*
 * Checks that EncodePixelsAsPng writes PNG data the picture library reads back pixel for pixel,
 * that pixel counts not matching a positive width times height throw CExceptionBase, and that
 * IsWholePng rejects data cut short or zeroed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/FileContent.h"
#include "platform/Picture.h"
#include "platform/PixelPng.h"
#include "support/ScratchFolder.h"

namespace {

// Pixels of every kind a strip holds: opaque, half and fully transparent,
// each channel on its own.
std::vector<ARGB> Pattern(int width, int height)
{
    std::vector<ARGB> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(MakeARGB(static_cast<uint8_t>((x * 37 + y * 11) % 256), static_cast<uint8_t>(x * 9),
                                      static_cast<uint8_t>(y * 13), static_cast<uint8_t>((x + y) * 5)));
    return pixels;
}

TEST(PixelPngTest, ThePictureLibraryReadsBackEachPixel)
{
    struct SCase
    {
        int width;
        int height;
    };
    // A single pixel, odd widths and a strip much taller than wide.
    for (const SCase size : {SCase{1, 1}, SCase{3, 2}, SCase{140, 28}, SCase{9, 300}})
    {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        CScratchFolder folder;
        const CString path = CString::FromUtf8(folder / "strip.png");
        const std::vector<ARGB> pixels = Pattern(size.width, size.height);
        const std::string png = EncodePixelsAsPng(size.width, size.height, pixels);
        EXPECT_TRUE(IsWholePng(png));
        ASSERT_EQ(WriteFileAtomically(path, png), 0);
        const CPicture read = CPicture::Load(path);
        ASSERT_EQ(read.GetWidth(), size.width);
        ASSERT_EQ(read.GetHeight(), size.height);
        EXPECT_TRUE(read.HasAlpha());
        EXPECT_EQ(read.GetPixels(), pixels);
    }
}

TEST(PixelPngTest, PixelsThatAreNotThePicturesSizeAreRefused)
{
    EXPECT_THROW(EncodePixelsAsPng(2, 2, std::vector<ARGB>(3)), CExceptionBase);
    // Zero by zero is refused even though its empty vector matches the count.
    EXPECT_THROW(EncodePixelsAsPng(0, 0, {}), CExceptionBase);
    EXPECT_THROW(EncodePixelsAsPng(-1, -4, std::vector<ARGB>(4)), CExceptionBase);
}

TEST(PixelPngTest, AFileCutShortIsNotWhole)
{
    const std::string png = EncodePixelsAsPng(20, 20, Pattern(20, 20));
    EXPECT_TRUE(IsWholePng(png));
    // Length 8 keeps only the eight-byte PNG signature.
    for (const size_t length : {size_t{0}, size_t{8}, png.size() / 2, png.size() - 1})
        EXPECT_FALSE(IsWholePng(png.substr(0, length))) << length;
    // The right length with no content.
    EXPECT_FALSE(IsWholePng(std::string(png.size(), '\0')));
}

} // namespace
