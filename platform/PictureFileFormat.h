#pragma once
// Tells a picture file's format from its first bytes, never from its name:
// a renamed file of another kind must not reach a decoder that would accept
// it (ImageMagick reads far more than bmp and pcx).

#include <cstddef>
#include <string_view>

enum class CPictureFileFormat { Unknown, Jpeg, Png, Gif, Bmp, Pcx };

struct CPictureFileHeader
{
    CPictureFileFormat format = CPictureFileFormat::Unknown;
    // The size the header declares; 0 × 0 where the format's decoder reads it.
    int width = 0;
    int height = 0;
};

// The bytes a header check needs at most.
inline constexpr size_t kPictureHeaderBytes = 32;

// A PNG file's first bytes, and its last: the empty IEND chunk (its
// length, its type and its CRC).
inline constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};
inline constexpr std::string_view kPngEndChunk{"\0\0\0\0IEND\xae\x42\x60\x82", 12};

// A BMP or PCX header that does not hold together gives Unknown.
CPictureFileHeader SniffPictureHeader(std::string_view firstBytes);

// The bytes a check of a picture's end needs at most.
inline constexpr size_t kPictureEndBytes = 12;

// Whether lastBytes (the file's last kPictureEndBytes bytes, or all of a
// shorter file) end a PNG or a JPEG of that format: its IEND chunk, its end
// of image marker. A file cut short or filled with zeros past some point (a
// crash before the disk had all of it) lacks them; any other format gives
// false.
bool EndsWholePicture(CPictureFileFormat format, std::string_view lastBytes);
