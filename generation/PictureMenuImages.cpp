/*
 * Draws the fallback menu icons from ten-by-ten masks scaled to the requested pixel size, saves
 * them as PNG files, and chooses which icon provider the menus get. GetIconFile builds a file name
 * from the filtered icon name and the size. It reuses a file already there, or else renders the
 * mask with DrawMenuIconShape and saves it, giving an empty path when saving throws.
 * GetPictureMenuImages returns the provider stored by SetPictureMenuImages, else a single drawn
 * provider in the process's temporary folder; the stored pointer is atomic, so one thread can set
 * it while another reads it.
 */
#include "generation/PictureMenuImages.h"

#include <array>
#include <atomic>
#include <string_view>
#include <vector>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/TempFolder.h"
#include "core/TraceLog.h"
#include "platform/Picture.h"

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
    // Any name not in kShapes gets the square outline.
    return kUnknownShape;
}

// Only the characters of standard icon names reach a file name.
CString FileNamePart(const CString& iconName)
{
    CString part;
    // Each character outside lowercase letters, digits and '-' becomes '_', so a '/' can never add
    // a folder level; "Go Up" gives "_o__p".
    for (const wchar_t c : iconName.str())
        part += ((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-') ? c : L'_';
    return part;
}

// Holds the installed provider without owning it; null means none is installed.
std::atomic<CPictureMenuImages*> g_installed{nullptr};

} // namespace

CPicture DrawMenuIconShape(const CString& iconName, int size)
{
    // A zero or negative size gives an empty picture instead of an empty pixel buffer.
    if (size <= 0) return CPicture();
    const CShapeMask& mask = MaskOf(iconName);
    // Cells of whole pixels, the leftover split around the shape, so that
    // edges stay sharp at every size. Set pixel by pixel: the shapes are
    // drawn on the UI thread while the picture workers may be busy, and
    // each step through the picture library would wait for them.
    const int cell = size / kGrid > 0 ? size / kGrid : 1;
    // At size 24 the cell is 2, the grid covers 20 pixels and the offset is 2 on each side. Below
    // ten pixels the cell stays 1 and the offset goes negative: size 5 gives offset -2, so only
    // mask rows and columns 2 to 6 show.
    const int offset = (size - cell * kGrid) / 2;
    // Every pixel starts fully transparent; only inked cells are overwritten.
    std::vector<ARGB> pixels(static_cast<size_t>(size) * static_cast<size_t>(size), MakeARGB(0, 0, 0, 0));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const int row = (y - offset) / cell;
            const int column = (x - offset) / cell;
            // The offset tests are needed because integer division truncates toward zero: with
            // cell 2, y = offset - 1 gives row 0 and would ink the margin.
            if (y < offset || x < offset || row >= kGrid || column >= kGrid) continue;
            if (mask[static_cast<size_t>(row)][static_cast<size_t>(column)] == '#')
                pixels[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] = kInk;
        }
    return CPicture::FromPixels(size, size, pixels);
}

CDrawnPictureMenuImages::CDrawnPictureMenuImages(const CString& folder) : m_folder(folder) {}

CString CDrawnPictureMenuImages::GetIconFile(const CString& iconName, int size)
{
    // For example, "go-up" at 16 gives icon_go-up_16.png, appended directly, which is why the
    // folder must end with '/'.
    const CString path = m_folder + CFormattedString(L"icon_%s_%d.png", FileNamePart(iconName), size);
    // A file saved by an earlier call with the same name and size is reused without being drawn
    // again.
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
    // Built on the first call that finds no installed provider, and kept for the rest of the
    // process even after another provider is installed.
    static CDrawnPictureMenuImages drawn(GetProcessTempFolder().GetPath());
    return drawn;
}

void SetPictureMenuImages(CPictureMenuImages* images)
{
    g_installed.store(images);
}
