/*
 * Writes the folder view's preview markup. Each picture becomes a table row showing the iterator's
 * current picture file itself, optionally wrapped in a link, with a menu of the two commands in
 * kFolderMenu. The constructors build that menu once from the image folder and the menu images,
 * and GetMenuTables hands out the same table.
 */
#include "generation/ContentGeneratorFolderView.h"

#include <ostream>

#include "gallery/ImageIterator.h"
#include "generation/CommandGenerators.h"
#include "generation/HtmlText.h"
#include "generation/PictureMenuImages.h"

namespace {

constexpr CPictureMenuEntry kFolderMenu[] = {
    {kCommandAddImage, 289, 164},
    {kCommandAddAllImages, 290, 170},
};

// A null text becomes empty, so callers may pass optional ids and alts straight through.
std::string AttributeText(const char* text)
{
    std::string escaped = text ? text : "";
    EscapeHtmlAttribute(escaped);
    return escaped;
}

} // namespace

CPictureMenuTables CContentGeneratorFolderView::GetMenuTables() { return {kFolderMenu}; }

CContentGeneratorFolderView::CContentGeneratorFolderView(const CString& imageFolder)
    : CContentGeneratorFolderView(imageFolder, GetPictureMenuImages())
{
}

CContentGeneratorFolderView::CContentGeneratorFolderView(const CString& imageFolder, CPictureMenuImages& images)
{
    m_menu.Create(imageFolder, kFolderMenu, images);
}

void CContentGeneratorFolderView::Picture(CImageIterator& vars, const char* id, const char* href, const char*,
                                          const char*, bool, const char* alt, std::ostream& out)
{
    // For id "p3" the row is "p3_row", which the link's onclick hides when clicked; a null id
    // gives "_row".
    const std::string row = std::string(id ? id : "") + "_row";
    out << "<tr id=\"" << AttributeText(row.c_str()) << "\"><td colspan=2>";
    WritePictureMenu(out, id);
    if (href)
    {
        out << "<a onclick=\"hideObject(" << QuotedScriptArgument(row.c_str()) << ");\" href=\""
            << AttributeText(href) << "\" id=\"" << AttributeText((std::string(id ? id : "") + "_href").c_str())
            << "\">";
    }
    // The source file is shown as is, so the slot size and hasImageReference play no part here.
    CString path;
    vars.GetCurrentPicturePath(path);
    out << "<img id=\"" << AttributeText(id) << "\" src=\"" << LocalFileAddress(path) << '"';
    if (alt) out << " alt=\"" << AttributeText(alt) << '"';
    WritePictureMenuTrigger(out, id);
    out << "/>";
    if (href) out << "</a>";
    out << "</td></tr>";
}

void CContentGeneratorFolderView::WritePictureMenuItems(std::ostream& out, const char* id)
{
    m_menu.Write(out, id, CFolderViewCommandGenerator());
}
