#include "views/ViewGalleriesFrameImages.h"

#include <cstddef>
#include <vector>

#include "core/Exceptions.h"
#include "core/FileContent.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/TraceLog.h"
#include "generation/HtmlText.h"
#include "platform/PixelPng.h"

namespace
{

constexpr ARGB kBackground = MakeARGB(255, 0xcb, 0xd5, 0xe4);
constexpr ARGB kLine = MakeARGB(255, 0x9a, 0xb2, 0xd2);
constexpr ARGB kCurrentLine = MakeARGB(255, 0x00, 0x5a, 0xfa);

// Each piece is a square coloured where a pixel's centre lies inside (disc)
// or outside (fillet) the circle of the piece's side around one corner.
struct CFramePiece
{
    int number;
    int side;
    double cx, cy; // the circle's centre, in pixels from the top left
    bool inside;
};

constexpr CFramePiece kPieces[] = {
    {kCardImageRightJoint, 5, 5, 5, false},  // bar above, card body to the left
    {kCardImageFirstChild, 9, 9, 9, true},   // rounded start of the bar
    {kCardImageLastChild, 9, 0, 9, true},    // rounded end of the bar
    {kCardImageStemLeft, 5, 0, 0, false},    // stem to the right flares out below
    {kCardImageStemRight, 5, 5, 0, false},   // stem to the left flares out below
    {kCardImageLeftJoint, 5, 0, 5, false},   // bar above, card body to the right
};

const CFramePiece* FindPiece(int number)
{
    for (const CFramePiece& piece : kPieces)
        if (piece.number == number) return &piece;
    return nullptr;
}

void DrawPiece(const CFramePiece& piece, ARGB line, const CString& path)
{
    const double radius = piece.side;
    const auto coloured = [&](int x, int y) {
        const double dx = x + 0.5 - piece.cx;
        const double dy = y + 0.5 - piece.cy;
        return (dx * dx + dy * dy <= radius * radius) == piece.inside;
    };
    // Pixel by pixel in plain memory and written without the picture
    // library: through it, each step waited on the threads and locks the
    // cover workers hold while the first gallery tree was drawn.
    std::vector<ARGB> pixels(static_cast<size_t>(piece.side) * static_cast<size_t>(piece.side), kBackground);
    for (int y = 0; y < piece.side; ++y)
        for (int x = 0; x < piece.side; ++x)
            if (coloured(x, y)) pixels[static_cast<size_t>(y * piece.side + x)] = line;
    // The process's own temporary folder: nothing to keep past a crash.
    if (const int error = WriteFileAtomicallyUnsynced(path, EncodePixelsAsPng(piece.side, piece.side, pixels)))
        throw CFileException(path, L"The picture %s could not be written.",
                             CWin32Exception::SystemMessage(static_cast<unsigned>(error)),
                             L"Check the free space and the rights of the folder of %s.");
}

} // namespace

std::string CViewGalleriesFrameImages::GetImageUrl(int imageNumber)
{
    const CString path = m_folder + CFormattedString(L"card_frame_%d.png", imageNumber);
    const bool current = imageNumber >= kCardImageRightJoint + kCardImageCurrentOffset;
    const CFramePiece* piece = FindPiece(current ? imageNumber - kCardImageCurrentOffset : imageNumber);
    if (piece && !FileExists(path))
    {
        try
        {
            DrawPiece(*piece, current ? kCurrentLine : kLine, path);
        }
        catch (const CExceptionBase& e)
        {
            Trace(CString(L"Galleries view: frame piece not drawn: ") + e.GetWhat());
        }
    }
    return LocalFileAddress(path);
}
