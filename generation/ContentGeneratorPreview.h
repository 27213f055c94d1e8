#pragma once
// The writer of the pages view: the current gallery's page as the site
// shows it, with a menu on every picture slot (move up, move down, delete,
// rotate clockwise, rotate counter-clockwise), on every text span (edit the
// text) and on every image or text link (edit the link's address and
// text). The buttons call the pages view's script methods (MoveImageUp,
// MoveImageDown, DeleteImage, RotateImageRight, RotateImageLeft with the
// slot's element id; EditText and EditReference, CommandGenerators.h).
//
// Built by the view for one page, on the UI thread; the menus' strip
// pictures are kept in imageFolder (the program's temporary folder).

#include "generation/ContentGeneratorViews.h"
#include "generation/PictureMenu.h"

class CPictureMenuImages;

class CContentGeneratorPreview : public CContentGeneratorViews
{
public:
    // imageFolder ends with "/" and exists. Icons from images, or from the
    // process's provider (PictureMenuImages.h).
    explicit CContentGeneratorPreview(const CString& imageFolder);
    CContentGeneratorPreview(const CString& imageFolder, CPictureMenuImages& images);

protected:
    void WritePictureMenuItems(std::ostream& out, const char* id) override;
    void WriteTextSpanMenu(std::ostream& out, const char* spanId, const char* property, const char* name,
                           bool multiline) override;
    void WriteTextSpanMenuTrigger(std::ostream& out, const char* spanId) override;
    void WriteImageReferenceMenu(std::ostream& out, const char* id, const char* name, const char* hrefProperty,
                                 const char* altProperty) override;
    void WriteImageReferenceMenuTrigger(std::ostream& out, const char* id) override;
    void WriteTextReferenceMenu(std::ostream& out, const char* id, const char* name, const char* hrefProperty,
                                const char* text) override;
    void WriteTextReferenceMenuTrigger(std::ostream& out, const char* id) override;

private:
    CPictureMenu m_pictureMenu;
    CPictureMenu m_imageReferenceMenu;
    CPictureMenu m_textMenu;
    CPictureMenu m_textReferenceMenu;
};
