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

#include <map>

#include "generation/ContentGeneratorViews.h"
#include "generation/PictureMenu.h"

class CPictureMenuImages;
struct CCoverOrder;

// The attributes of a placeholder <img> whose picture is being made: the
// picture's file, and the address the <img> shows once the page's host
// hears that the file is made (CHTMLPageHost::ShowMadePicture).
inline constexpr char kPictureWaitAttribute[] = "data-orv-waits-for";
inline constexpr char kPictureSourceAttribute[] = "data-orv-src";

// Where the pages view's pictures are made (the picture workers, as the
// covers are). Order hands one over and returns true when the page must
// show a placeholder for it: it is not made yet, and whoever took the order
// will tell of it when it is.
class CPreviewPictureOrders
{
public:
    virtual ~CPreviewPictureOrders() = default;
    virtual bool Order(CCoverOrder order) = 0;
};

class CContentGeneratorPreview : public CContentGeneratorViews
{
public:
    // imageFolder ends with "/" and exists. Icons from images, or from the
    // process's provider (PictureMenuImages.h). The pictures are ordered
    // from orders (not owned, outlives the writer), or made at once on the
    // calling thread without it.
    explicit CContentGeneratorPreview(const CString& imageFolder, CPreviewPictureOrders* orders = nullptr);
    CContentGeneratorPreview(const CString& imageFolder, CPictureMenuImages& images,
                             CPreviewPictureOrders* orders = nullptr);

    // The menus its pages show.
    static CPictureMenuTables GetMenuTables();

protected:
    void MakePicture(const CString& source, std::shared_ptr<const CImageEffect> effect,
                     const CString& result) override;
    // A picture still being made shows a grey box of the size it will have,
    // so that nothing below it moves when it comes.
    void WritePictureSource(std::ostream& out, const CString& address, const CString& source, int quarterTurns,
                            int width, int height) override;
    // With orders, nothing: the order of a picture made from a cover still
    // being made finishes the cover first, on the workers.
    void FinishSource(const CString& source) override;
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
    CPreviewPictureOrders* m_orders;
    // The pictures of this page that are still being made: address -> file.
    std::map<CString, CString> m_waiting;
    CPictureMenu m_pictureMenu;
    CPictureMenu m_imageReferenceMenu;
    CPictureMenu m_textMenu;
    CPictureMenu m_textReferenceMenu;
};
