#pragma once
// Small pictures held as pixels (menu strips, frame pieces) written as PNG
// files without the picture library: its encoders run on its own threads,
// which the picture workers lower and keep busy, so that a window drawing a
// few pixels on the UI thread waited on the covers being made.

#include <string>
#include <string_view>
#include <vector>

#include "platform/PictureTypes.h"

// The PNG file's bytes of width × height pixels, row by row, with their
// alpha (8 bits a channel). Throws CException when the pixels are not
// width × height or too many for a PNG.
std::string EncodePixelsAsPng(int width, int height, const std::vector<ARGB>& pixels);

// Whether the bytes are a whole PNG file: its signature first and its end
// chunk last. A file written without waiting for the disk can be cut short
// by a crash; a cache file that is not whole is made again.
bool IsWholePng(std::string_view bytes);
