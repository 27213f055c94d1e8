#pragma once
// Plain values that the picture services take and give: colours, rectangles,
// sizes and the colour matrix of a transparent draw.

#include <cstdint>

// A 32-bit colour: alpha in the top byte, then red, green and blue.
using ARGB = uint32_t;

constexpr ARGB MakeARGB(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue)
{
    return (static_cast<ARGB>(alpha) << 24) | (static_cast<ARGB>(red) << 16) | (static_cast<ARGB>(green) << 8) |
           static_cast<ARGB>(blue);
}
constexpr uint8_t AlphaOf(ARGB color) { return static_cast<uint8_t>(color >> 24); }
constexpr uint8_t RedOf(ARGB color) { return static_cast<uint8_t>(color >> 16); }
constexpr uint8_t GreenOf(ARGB color) { return static_cast<uint8_t>(color >> 8); }
constexpr uint8_t BlueOf(ARGB color) { return static_cast<uint8_t>(color); }

// An integer rectangle in pixels; x and y may be negative.
struct CPictureRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const CPictureRect&, const CPictureRect&) = default;
};

struct CPictureSize
{
    int width = 0;
    int height = 0;

    friend bool operator==(const CPictureSize&, const CPictureSize&) = default;
};

// A 5 × 5 colour transform applied while drawing: a pixel's row vector
// (red, green, blue, alpha, 1), each channel from 0 to 1, is multiplied by
// the matrix; row 4 holds the offsets.
struct CColorMatrix
{
    float m[5][5] = {};

    static CColorMatrix Identity()
    {
        CColorMatrix matrix;
        for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
        return matrix;
    }
};

// Rotate-flip types: the low two bits are quarter turns clockwise; 4 to 7
// flip the turned picture horizontally as well.
inline constexpr int kRotateNoneFlipNone = 0;
inline constexpr int kRotate90FlipNone = 1;
inline constexpr int kRotate180FlipNone = 2;
inline constexpr int kRotate270FlipNone = 3;
inline constexpr int kRotateNoneFlipX = 4;
inline constexpr int kRotate270FlipX = 7;
