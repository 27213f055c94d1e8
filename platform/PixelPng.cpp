/*
 * Builds a PNG file in memory from ARGB pixels without a picture library. EncodePixelsAsPng
 * reorders each pixel into red, green, blue and alpha bytes behind a filter byte for each row,
 * deflates the whole buffer with one zlib call, and wraps the result in one header chunk and one
 * data chunk between the signature and the end chunk. IsWholePng looks only at the two ends of the
 * bytes, never at the chunks between.
 */
#include "platform/PixelPng.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/Exceptions.h"
#include "platform/PictureFileFormat.h"

namespace {

void AppendNumber(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

// A chunk is its data length (big-endian), its four-letter type, the data, and then a CRC-32 over
// the type and data but not the length; start marks where the type begins so the CRC reads the
// bytes just appended.
void AppendChunk(std::string& out, const char (&type)[5], std::string_view data)
{
    AppendNumber(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.append(type, 4);
    out.append(data);
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    AppendNumber(out, static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - start))));
}

[[noreturn]] void CannotEncode()
{
    throw CGenericException(L"A picture could not be written as PNG.",
                            L"Its pixels do not make a picture of its size.",
                            L"Report this to the program's makers.");
}

} // namespace

std::string EncodePixelsAsPng(int width, int height, const std::vector<ARGB>& pixels)
{
    // Each row of a PNG starts with its filter byte (0: none).
    constexpr size_t kLimit = std::numeric_limits<uInt>::max() / 8;
    // The product is taken in size_t so a large width × height cannot wrap in int. The cap keeps
    // the raw buffer (four bytes a pixel plus one a row) within zlib's uInt and uLong lengths.
    if (width <= 0 || height <= 0 || static_cast<size_t>(width) * static_cast<size_t>(height) != pixels.size() ||
        pixels.size() > kLimit)
        CannotEncode();
    std::string raw;
    // For example, width 2 and height 1 give 1 + 2 × 4 = 9 bytes: one filter byte and two RGBA
    // quadruples.
    raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 4));
    for (int y = 0; y < height; ++y)
    {
        raw.push_back('\0');
        for (int x = 0; x < width; ++x)
        {
            const ARGB pixel = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            raw.push_back(static_cast<char>(RedOf(pixel)));
            raw.push_back(static_cast<char>(GreenOf(pixel)));
            raw.push_back(static_cast<char>(BlueOf(pixel)));
            raw.push_back(static_cast<char>(AlphaOf(pixel)));
        }
    }
    // compressBound is the worst case; compress2 writes back into packedSize the bytes it really
    // used, and the resize keeps only those.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        CannotEncode();
    packed.resize(packedSize);

    std::string header;
    AppendNumber(header, static_cast<uint32_t>(width));
    AppendNumber(header, static_cast<uint32_t>(height));
    // 8 bits a channel, colour with alpha, deflate, adaptive filters, no interlace.
    header.append({'\x08', '\x06', '\0', '\0', '\0'});

    std::string png(kPngSignature);
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    png.append(kPngEndChunk);
    return png;
}

bool IsWholePng(std::string_view bytes)
{
    // The size test stops a string shorter than both parts together from passing with overlapping
    // bytes.
    return bytes.size() >= kPngSignature.size() + kPngEndChunk.size() && bytes.starts_with(kPngSignature) &&
           bytes.ends_with(kPngEndChunk);
}
