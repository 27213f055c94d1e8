#include "generation/PictureMenuImages.h"

#include <array>
#include <atomic>
#include <string_view>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/TempFolder.h"
#include "core/TraceLog.h"
#include "platform/Picture.h"
#include "platform/PictureCanvas.h"

namespace {

constexpr int kGrid = 10;
using CShapeMask = std::array<std::string_view, kGrid>;

struct CShape
{
    std::wstring_view iconName;
    CShapeMask mask;
};

// Ten by ten masks, "#" inked; each is scaled to the icon's size.
constexpr CShape kShapes[] = {
    {L"go-up",
     {"....##....", "...####...", "..######..", ".########.", "##########", "...####...", "...####...",
      "...####...", "...####...", "...####..."}},
    {L"go-down",
     {"...####...", "...####...", "...####...", "...####...", "...####...", "##########", ".########.",
      "..######..", "...####...", "....##...."}},
    {L"go-top",
     {"##########", "..........", "....##....", "...####...", "..######..", ".########.", "...####...",
      "...####...", "...####...", "...####..."}},
    {L"edit-delete",
     {"##......##", "###....###", ".###..###.", "..######..", "...####...", "...####...", "..######..",
      ".###..###.", "###....###", "##......##"}},
    {L"list-add",
     {"....##....", "....##....", "....##....", "....##....", "##########", "##########", "....##....",
      "....##....", "....##....", "....##...."}},
    {L"edit-select-all",
     {"####..####", "####..####", "####..####", "####..####", "..........", "..........", "####..####",
      "####..####", "####..####", "####..####"}},
    {L"insert-link",
     {"..........", ".####.....", "#....#....", "#..####...", "#..#.#.#..", "..#.#.#..#", "...####..#",
      "....#....#", ".....####.", ".........."}},
    {L"object-rotate-right",
     {"...####.#.", "..#....##.", ".#....###.", "#.........", "#.........", "#.........", "#........#",
      ".#......#.", "..#....#..", "...####..."}},
    {L"object-rotate-left",
     {".#.####...", ".##....#..", ".###....#.", ".........#", ".........#", ".........#", "#........#",
      ".#......#.", "..#....#..", "...####..."}},
    {L"document-edit",
     {".......##.", "......####", ".....####.", "....####..", "...####...", "..####....", ".####.....",
      ".###......", "##........", "#........."}},
    {L"folder-new",
     {"..........", "####......", "#...#####.", "#########.", "#.......#.", "#.......#.", "#.......#.",
      "#########.", "..........", ".........."}},
    {L"view-reveal",
     {"..........", "...####...", ".##....##.", "#...##...#", "#..####..#", "#...##...#", ".##....##.",
      "...####...", "..........", ".........."}},
};

constexpr CShapeMask kUnknownShape = {"..........", ".########.", ".#......#.", ".#......#.", ".#......#.",
                                      ".#......#.", ".#......#.", ".#......#.", ".########.", ".........."};

constexpr ARGB kInk = MakeARGB(255, 46, 52, 54);

const CShapeMask& MaskOf(const CString& iconName)
{
    for (const CShape& shape : kShapes)
        if (shape.iconName == iconName.str()) return shape.mask;
    return kUnknownShape;
}

// Only the characters of standard icon names reach a file name.
CString FileNamePart(const CString& iconName)
{
    CString part;
    for (const wchar_t c : iconName.str())
        part += ((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-') ? c : L'_';
    return part;
}

std::atomic<CPictureMenuImages*> g_installed{nullptr};

} // namespace

CPicture DrawMenuIconShape(const CString& iconName, int size)
{
    CPictureCanvas canvas(size, size, MakeARGB(0, 0, 0, 0));
    const CShapeMask& mask = MaskOf(iconName);
    // Cells of whole pixels, the leftover split around the shape, so that
    // edges stay sharp at every size.
    const int cell = size / kGrid > 0 ? size / kGrid : 1;
    const int offset = (size - cell * kGrid) / 2;
    for (int row = 0; row < kGrid; ++row)
        for (int column = 0; column < kGrid; ++column)
            if (mask[static_cast<size_t>(row)][static_cast<size_t>(column)] == '#')
                canvas.FillRectangle(kInk, {offset + column * cell, offset + row * cell, cell, cell});
    return canvas.TakePicture();
}

CDrawnPictureMenuImages::CDrawnPictureMenuImages(const CString& folder) : m_folder(folder) {}

CString CDrawnPictureMenuImages::GetIconFile(const CString& iconName, int size)
{
    const CString path = m_folder + CFormattedString(L"icon_%s_%d.png", FileNamePart(iconName), size);
    if (FileExists(path)) return path;
    try
    {
        DrawMenuIconShape(iconName, size).Save(path, CPictureEncoderId::Png);
    }
    catch (const CExceptionBase& e)
    {
        // The menu draws the same shape itself when the file is missing.
        Trace(CFormattedString(L"Menu icon %s not saved: %s", path, e.GetWhat()));
        return CString();
    }
    return path;
}

CPictureMenuImages& GetPictureMenuImages()
{
    if (CPictureMenuImages* installed = g_installed.load()) return *installed;
    static CDrawnPictureMenuImages drawn(GetProcessTempFolder().GetPath());
    return drawn;
}

void SetPictureMenuImages(CPictureMenuImages* images)
{
    g_installed.store(images);
}
