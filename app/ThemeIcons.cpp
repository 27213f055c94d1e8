/*
 * Makes toolbar and menu pictures from the desktop's icon theme and keeps them as PNG files in the
 * process's temporary folder. GetIconFile returns a file that already exists. Otherwise it asks
 * FromTheme for the first theme name that has a picture, draws a letter tile when none does, and
 * writes the result through WritePng. GetBitmap reads that file back, and uses the drawn tile when
 * writing or reading fails. GetProgramIcons asks the theme directly and writes no files.
 */
#include "app/ThemeIcons.h"

// Standard headers
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <filesystem>

// wx
#include <wx/artprov.h>
#include <wx/brush.h>
#include <wx/font.h>
#include <wx/pen.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>

// Ours
#include "core/Exceptions.h"
#include "core/TempFolder.h"
#include "core/TraceLog.h"
#include "views/ToolBarIcons.h"

namespace {

void EnsurePngHandler()
{
    // Loading or saving with wxBITMAP_TYPE_PNG needs this handler. The check keeps repeated calls
    // from registering it twice.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
}

// Tries the names in order, and the first one the art provider gives a valid bitmap for wins. A
// picture of another size (a 32-pixel one for a 24 request) is scaled to exactly size x size. An
// empty image, which fails IsOk, means no name matched.
wxImage FromTheme(const std::vector<std::string>& names, int size)
{
    for (const std::string& name : names) {
        const wxBitmap bitmap = wxArtProvider::GetBitmap(wxString::FromUTF8(name), wxART_TOOLBAR, wxSize(size, size));
        if (!bitmap.IsOk())
            continue;
        wxImage image = bitmap.ConvertToImage();
        if (image.GetWidth() != size || image.GetHeight() != size)
            image.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
        return image;
    }
    return {};
}

// The window icon's theme names, the program's own first.
const std::vector<std::string> kProgramIconNames = {"orvelstrand", "applications-graphics", "emblem-photos",
                                                    "camera-photo", "image-x-generic"};

// Written beside and renamed, so a reader never sees half a file.
void WritePng(const wxImage& image, const CString& path)
{
    // The part file lies beside the target, so the rename stays within one folder and replaces the
    // target in a single step.
    const CString partial = path + L".part";
    // A failed write is told by the exception below, not by a log box.
    wxLogNull quiet;
    if (!image.SaveFile(wxString(partial.GetString()), wxBITMAP_TYPE_PNG) ||
        std::rename(partial.ToUtf8().c_str(), path.ToUtf8().c_str()) != 0) {
        // Runs on either failure, so no part file is left behind.
        std::remove(partial.ToUtf8().c_str());
        throw CFileException(path, L"The picture %s could not be written.",
                             L"The program's temporary folder cannot be written to.",
                             L"Check the free space and the rights of the folder of %s.");
    }
}

CString FileName(int iconId, int size)
{
    CString name = IconFileName(iconId);
    // Size 24 keeps the plain name; any other size goes in before ".png" (size 16 gives
    // <name>_16.png).
    if (size != 24)
        name.Insert(name.Find(L".png"), CString(("_" + std::to_string(size)).c_str()));
    return name;
}

} // namespace

wxImage CThemeIcons::DrawFallback(int iconId, int size)
{
    const SIconFallback fallback = IconFallback(iconId);
    wxImage image(size, size);
    image.InitAlpha();
    // Zeroed alpha keeps everything outside the rounded shape transparent. If no context can be
    // made, the whole image stays clear.
    std::fill_n(image.GetAlpha(), size * size, 0);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    if (gc) {
        // fallback.colour holds 0xRRGGBB: the shifts take red, green and blue in that order.
        const wxColour colour((fallback.colour >> 16) & 0xFF, (fallback.colour >> 8) & 0xFF, fallback.colour & 0xFF);
        gc->SetBrush(wxBrush(colour));
        gc->SetPen(wxPen(colour.ChangeLightness(70)));
        // At size 24: inset 2, a 20x20 shape with radius 4, and a letter 15 pixels high (24*5/8).
        const double inset = size / 12.0;
        gc->DrawRoundedRectangle(inset, inset, size - 2 * inset, size - 2 * inset, size / 6.0);
        wxFont font(wxFontInfo(wxSize(0, size * 5 / 8)).Bold());
        // Light fills (luminance above 0.6) get a black letter, darker ones a white letter.
        gc->SetFont(font, colour.GetLuminance() > 0.6 ? *wxBLACK : *wxWHITE);
        const wxString letter(fallback.letter);
        double width = 0;
        double height = 0;
        gc->GetTextExtent(letter, &width, &height);
        gc->DrawText(letter, (size - width) / 2, (size - height) / 2);
        gc.reset();   // the drawing reaches the image when the context ends
    }
    return image;
}

CString CThemeIcons::GetIconFile(int iconId, int size)
{
    const CString path = GetProcessTempFolder().GetPath() + FileName(iconId, size);
    std::error_code error;
    // The error_code form makes a failed check count as a missing file instead of throwing. An
    // existing file is returned without reading it.
    if (std::filesystem::exists(path.ToUtf8(), error))
        return path;

    EnsurePngHandler();
    wxImage image = FromTheme(ThemeIconNames(iconId), size);
    if (!image.IsOk())
        image = DrawFallback(iconId, size);
    WritePng(image, path);
    return path;
}

CString CThemePictureMenuImages::GetIconFile(const CString& iconName, int size)
{
    const CString path = GetProcessTempFolder().GetPath() + L"icon_" + iconName + L"_" +
                         CString(std::to_wstring(size)) + L".png";
    std::error_code error;
    if (std::filesystem::exists(path.ToUtf8(), error))
        return path;
    EnsurePngHandler();
    const wxImage image = FromTheme({iconName.ToUtf8()}, size);
    // Unlike toolbar icons, a name the theme lacks gives an empty path, and no file is written.
    if (!image.IsOk())
        return {};
    WritePng(image, path);
    return path;
}

wxBitmap CThemeIcons::GetBitmap(int iconId, int size)
{
    EnsurePngHandler();
    // A file the working folder could not keep, or not whole (a full disk,
    // told once elsewhere), gives way to the drawn icon without a log box.
    wxImage image;
    try {
        const CString file = GetIconFile(iconId, size);
        wxLogNull quiet;
        image.LoadFile(wxString(file.GetString()), wxBITMAP_TYPE_PNG);
    } catch (const CFileException& error) {
        Trace(CGenericException::Describe(error));
    }
    if (!image.IsOk())
        image = DrawFallback(iconId, size);
    return wxBitmap(image);
}

wxIconBundle CThemeIcons::GetProgramIcons()
{
    wxIconBundle icons;
    for (const int size : {16, 24, 32, 48, 64}) {
        // Each size is looked up on its own, and a size the theme lacks is left out of the bundle.
        const wxImage image = FromTheme(kProgramIconNames, size);
        if (!image.IsOk())
            continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        icons.AddIcon(icon);
    }
    return icons;
}
