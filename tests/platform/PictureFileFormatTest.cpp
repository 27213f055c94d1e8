/*
 * Feeds hand-built header bytes to SniffPictureHeader and checks the format, width and height it
 * reports from the first bytes alone. JPEG, PNG and GIF are recognised by their signatures and
 * report a size of 0. BMP and PCX report their declared size. Headers that are cut short, of an
 * unlisted variant, or declaring an impossible size come back as Unknown with a zero size.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/PictureFileFormat.h"

namespace {

// Emits the low `bytes` bytes of value, least significant first, the byte order BMP and PCX use.
std::string LE(uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

std::string BmpHeader(uint32_t infoSize, int32_t width, int32_t height)
{
    // Writes "BM", the file size, a reserved field, the pixel data offset, and then the info
    // header size, which selects the layout that follows.
    std::string bytes = "BM" + LE(1000, 4) + LE(0, 4) + LE(54, 4) + LE(infoSize, 4);
    // The 12-byte core header stores width and height in 16 bits, while larger headers use 32
    // bits; the trailing 1 is the plane count.
    if (infoSize == 12) return bytes + LE(static_cast<uint32_t>(width), 2) + LE(static_cast<uint32_t>(height), 2) + LE(1, 2);
    return bytes + LE(static_cast<uint32_t>(width), 4) + LE(static_cast<uint32_t>(height), 4) + LE(1, 2);
}

std::string PcxHeader(int version, int encoding, int bits, int xMin, int yMin, int xMax, int yMax)
{
    // Writes the PCX marker byte, version, encoding and bits per pixel, then the window bounds,
    // padded with zeros so the header is long enough to sniff.
    return std::string{'\x0A', static_cast<char>(version), static_cast<char>(encoding), static_cast<char>(bits)} +
           LE(xMin, 2) + LE(yMin, 2) + LE(xMax, 2) + LE(yMax, 2) + std::string(20, '\0');
}

// One input and the header expected from it; width and height stay 0 wherever only the format is
// reported or it is Unknown.
struct Case
{
    const char* label;
    std::string bytes;
    CPictureFileFormat format;
    int width;
    int height;
};

} // namespace

TEST(PictureFileFormat, TellsFormatsFromTheirFirstBytes)
{
    // PCX sizes are inclusive, xMax - xMin + 1, so 0..63 gives 64 and 10..19 gives 10. A negative
    // BMP height marks top-down rows and is reported as its absolute value. INT32_MIN has no
    // positive counterpart in 32 bits and is refused. Among the accepted cases are only PCX
    // versions 0 and 5, encoding 1, and 1 or 8 bits.
    const Case cases[] = {
        {"jpeg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), CPictureFileFormat::Jpeg, 0, 0},
        {"png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), CPictureFileFormat::Png, 0, 0},
        {"gif87a", "GIF87a\x10\0\x10\0", CPictureFileFormat::Gif, 0, 0},
        {"gif89a", "GIF89a\x10\0\x10\0", CPictureFileFormat::Gif, 0, 0},
        {"bmp info header", BmpHeader(40, 640, 480), CPictureFileFormat::Bmp, 640, 480},
        {"bmp top-down rows", BmpHeader(40, 64, -48), CPictureFileFormat::Bmp, 64, 48},
        {"bmp core header", BmpHeader(12, 30, 20), CPictureFileFormat::Bmp, 30, 20},
        {"bmp v5 header", BmpHeader(124, 7, 9), CPictureFileFormat::Bmp, 7, 9},
        {"pcx version 5", PcxHeader(5, 1, 8, 0, 0, 63, 47), CPictureFileFormat::Pcx, 64, 48},
        {"pcx version 0 with an origin", PcxHeader(0, 1, 1, 10, 20, 19, 29), CPictureFileFormat::Pcx, 10, 10},
        // Outside input that must not reach a decoder that would take it.
        {"svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>", CPictureFileFormat::Unknown,
         0, 0},
        {"svg without prolog", "<svg width=\"10\" height=\"10\"></svg>", CPictureFileFormat::Unknown, 0, 0},
        {"text", "just some text", CPictureFileFormat::Unknown, 0, 0},
        {"empty", "", CPictureFileFormat::Unknown, 0, 0},
        {"two bytes of jpeg", "\xFF\xD8", CPictureFileFormat::Unknown, 0, 0},
        {"gif without version", "GIF", CPictureFileFormat::Unknown, 0, 0},
        {"bmp cut short", "BM\x10\x10", CPictureFileFormat::Unknown, 0, 0},
        {"bmp unknown info size", BmpHeader(200, 10, 10), CPictureFileFormat::Unknown, 0, 0},
        {"bmp zero width", BmpHeader(40, 0, 10), CPictureFileFormat::Unknown, 0, 0},
        {"bmp negative width", BmpHeader(40, -5, 10), CPictureFileFormat::Unknown, 0, 0},
        {"bmp zero height", BmpHeader(40, 10, 0), CPictureFileFormat::Unknown, 0, 0},
        {"bmp smallest height", BmpHeader(40, 10, INT32_MIN), CPictureFileFormat::Unknown, 0, 0},
        {"pcx version 1", PcxHeader(1, 1, 8, 0, 0, 9, 9), CPictureFileFormat::Unknown, 0, 0},
        {"pcx version 6", PcxHeader(6, 1, 8, 0, 0, 9, 9), CPictureFileFormat::Unknown, 0, 0},
        {"pcx encoding 2", PcxHeader(5, 2, 8, 0, 0, 9, 9), CPictureFileFormat::Unknown, 0, 0},
        {"pcx 3 bits", PcxHeader(5, 1, 3, 0, 0, 9, 9), CPictureFileFormat::Unknown, 0, 0},
        {"pcx end before start", PcxHeader(5, 1, 8, 10, 0, 9, 9), CPictureFileFormat::Unknown, 0, 0},
        {"pcx cut short", std::string("\x0A\x05\x01\x08\0\0", 6), CPictureFileFormat::Unknown, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Labels any failure with the case it came from.
        SCOPED_TRACE(c.label);
        const CPictureFileHeader header = SniffPictureHeader(c.bytes);
        EXPECT_EQ(header.format, c.format);
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
    }
}

// The PCX window 0..65535 gives 65535 + 1 = 65536, one more than 16 bits can hold. The BMP
// declares 100000 on each side.
TEST(PictureFileFormat, ReportsTheLargestDeclaredSizes)
{
    // The size check happens before decoding, so the header's own numbers
    // must come through unclipped.
    EXPECT_EQ(SniffPictureHeader(PcxHeader(5, 1, 8, 0, 0, 65535, 65535)).width, 65536);
    EXPECT_EQ(SniffPictureHeader(BmpHeader(40, 100000, 100000)).height, 100000);
}
