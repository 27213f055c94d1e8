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

// A BMP or PCX header that does not hold together gives Unknown.
CPictureFileHeader SniffPictureHeader(std::string_view firstBytes);
