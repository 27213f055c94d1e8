#pragma once
// The writer of the folder view's rows: one table row per picture of the
// scanned folder, its thumbnail shown as it is (the view's iterator gives
// the thumbnail's path as the current picture), with a menu to add the
// picture (AddImage with the element id; the row then hides itself) or all
// pictures (AddAllImages) to the gallery.
//
// The folder view calls PageHeader once and Picture for each row directly.
// Row markup for the element i3 with the link addpicture3:
//   <tr id="i3_row"><td colspan=2>MENU<a onclick="hideObject('i3_row');"
//   href="addpicture3" id="i3_href"><img id="i3" src="thumbnail path"
//   data-orv-menu="i3_menu"/></a></td></tr>

#include "generation/ContentGeneratorViews.h"
#include "generation/PictureMenu.h"

class CPictureMenuImages;

class CContentGeneratorFolderView : public CContentGeneratorViews
{
public:
    // imageFolder ends with "/" and exists. Icons from images, or from the
    // process's provider (PictureMenuImages.h).
    explicit CContentGeneratorFolderView(const CString& imageFolder);
    CContentGeneratorFolderView(const CString& imageFolder, CPictureMenuImages& images);

    // The menus its pages show.
    static CPictureMenuTables GetMenuTables();

    // The row of the current picture; height, width and hasImageReference
    // are not used, href and alt may be null (no link, no alt).
    void Picture(CImageIterator& vars, const char* id, const char* href, const char* height, const char* width,
                 bool hasImageReference, const char* alt, std::ostream& out) override;

protected:
    void WritePictureMenuItems(std::ostream& out, const char* id) override;

private:
    CPictureMenu m_menu;
};
