/*
 * Recognises picture files from their leading bytes and checks whether a PNG or JPEG file is
 * complete. For BMP and PCX it reads the declared size from the header, so Load can refuse
 * oversized pictures before decoding. A header that does not hold together gives a default
 * CPictureFileHeader of format Unknown. JPEG, PNG and GIF are recognised by signature only, and
 * their size stays 0 × 0.
 */
#include "platform/PictureFileFormat.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Little-endian: bytes 0x34 0x12 give 0x1234. The caller must ensure that offset + count lies
// within bytes.
uint32_t ReadLE(std::string_view bytes, size_t offset, size_t count)
{
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

// Input shorter than magic yields a shorter substring, which never compares equal.
bool StartsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

CPictureFileHeader SniffBmp(std::string_view bytes)
{
    if (bytes.size() < 18) return {};
    // The info header's size, which follows the 14-byte file header, selects the layout. Size 12
    // holds 16-bit unsigned sides; sizes 16 to 124 hold signed 32-bit sides.
    const uint32_t infoSize = ReadLE(bytes, 14, 4);
    int width = 0;
    int height = 0;
    if (bytes.size() < (infoSize == 12 ? 22u : 26u)) return {};
    if (infoSize == 12)
    {
        width = static_cast<int>(ReadLE(bytes, 18, 2));
        height = static_cast<int>(ReadLE(bytes, 20, 2));
    }
    else if (infoSize >= 16 && infoSize <= 124)
    {
        width = static_cast<int32_t>(ReadLE(bytes, 18, 4));
        // A negative height marks rows stored top-down.
        const auto signedHeight = static_cast<int32_t>(ReadLE(bytes, 22, 4));
        // std::abs of INT32_MIN overflows, so that height is refused.
        if (signedHeight == INT32_MIN) return {};
        height = std::abs(signedHeight);
    }
    else
    {
        return {};
    }
    if (width <= 0 || height <= 0) return {};
    return {CPictureFileFormat::Bmp, width, height};
}

CPictureFileHeader SniffPcx(std::string_view bytes)
{
    if (bytes.size() < 12) return {};
    const auto version = static_cast<unsigned char>(bytes[1]);
    const auto encoding = static_cast<unsigned char>(bytes[2]);
    const auto bitsPerPixel = static_cast<unsigned char>(bytes[3]);
    // Versions 0 and 2 to 5 are accepted; 1 is not.
    if (version != 0 && (version < 2 || version > 5)) return {};
    if (encoding > 1) return {};
    if (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 8) return {};
    const uint32_t xMin = ReadLE(bytes, 4, 2);
    const uint32_t yMin = ReadLE(bytes, 6, 2);
    const uint32_t xMax = ReadLE(bytes, 8, 2);
    const uint32_t yMax = ReadLE(bytes, 10, 2);
    if (xMax < xMin || yMax < yMin) return {};
    // The window's bounds are inclusive: xMin 0 and xMax 639 give a width of 640.
    return {CPictureFileFormat::Pcx, static_cast<int>(xMax - xMin + 1), static_cast<int>(yMax - yMin + 1)};
}

} // namespace

CPictureFileHeader SniffPictureHeader(std::string_view bytes)
{
    if (StartsWith(bytes, "\xFF\xD8\xFF")) return {CPictureFileFormat::Jpeg};
    if (StartsWith(bytes, kPngSignature)) return {CPictureFileFormat::Png};
    if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) return {CPictureFileFormat::Gif};
    if (StartsWith(bytes, "BM")) return SniffBmp(bytes);
    if (StartsWith(bytes, "\x0A")) return SniffPcx(bytes);
    return {};
}

bool EndsWholePicture(CPictureFileFormat format, std::string_view lastBytes)
{
    switch (format)
    {
    case CPictureFileFormat::Png: return lastBytes.ends_with(kPngEndChunk);
    case CPictureFileFormat::Jpeg: return lastBytes.ends_with("\xFF\xD9");
    // GIF, BMP, PCX and Unknown have no end marker checked here.
    default: return false;
    }
}
