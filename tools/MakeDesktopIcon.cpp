// Makes the program's icon for the desktop's application list at build
// time: the icon theme's picture of a graphics program, twice its size, on a
// light rounded tile. Without the theme's file, the tile alone with a drawn
// frame stands in. Called as: orv_make_icon <theme png or ""> <out.png>

// Standard headers
#include <cstdio>

// Ours
#include "core/Exceptions.h"
#include "platform/Picture.h"
#include "platform/PictureCanvas.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: orv_make_icon <theme picture or \"\"> <out.png>\n", stderr);
        return 2;
    }
    constexpr int kSize = 96;
    constexpr int kInset = 4;
    try {
        CPictureCanvas canvas(kSize, kSize, MakeARGB(0, 0, 0, 0));
        canvas.FillRectangle(MakeARGB(255, 0xF6, 0xF5, 0xF4), {kInset, kInset, kSize - 2 * kInset, kSize - 2 * kInset});
        canvas.DrawRectangle(MakeARGB(255, 0x9A, 0x99, 0x96), {kInset, kInset, kSize - 2 * kInset - 1, kSize - 2 * kInset - 1});
        bool drawn = false;
        if (argv[1][0] != '\0') {
            const CPicture theme = CPicture::Load(CString(argv[1]));
            const int side = kSize - 6 * kInset;
            drawn = canvas.DrawPicture(theme, {3 * kInset, 3 * kInset, side, side});
        }
        if (!drawn) {
            // A picture frame: sky over a green hill.
            canvas.FillRectangle(MakeARGB(255, 0x35, 0x84, 0xE4), {16, 20, kSize - 32, 36});
            canvas.FillRectangle(MakeARGB(255, 0x33, 0xD1, 0x7A), {16, 56, kSize - 32, 20});
        }
        canvas.GetPicture().Save(CString(argv[2]), CPictureEncoderId::Png);
    } catch (const CExceptionBase& error) {
        std::fprintf(stderr, "orv_make_icon: %s\n", CGenericException::Describe(error).ToUtf8().c_str());
        return 1;
    }
    return 0;
}
