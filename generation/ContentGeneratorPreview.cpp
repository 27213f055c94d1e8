#include "generation/ContentGeneratorPreview.h"

#include <ostream>
#include <string>
#include <utility>

#include "core/Exceptions.h"
#include "effects/ImageEffect.h"
#include "effects/ImageTransform.h"
#include "gallery/CoverWorkers.h"
#include "generation/CommandGenerators.h"
#include "generation/HtmlText.h"
#include "generation/PictureMenuImages.h"
#include "generation/PictureWorkers.h"
#include "platform/Picture.h"

namespace {

constexpr CPictureMenuEntry kPictureMenu[] = {
    {kCommandMoveImageUp, 295, 154},
    {kCommandMoveImageDown, 288, 155},
    {kCommandDeleteImage, 287, 157},
    {kCommandRotateImageRight, 292, 180},
    {kCommandRotateImageLeft, 293, 156},
};
constexpr CPictureMenuEntry kReferenceMenu[] = {{kCommandEditReference, 291, 132}};
constexpr CPictureMenuEntry kTextMenu[] = {{kCommandEditText, 294, 159}};

} // namespace

CPictureMenuTables CContentGeneratorPreview::GetMenuTables() { return {kPictureMenu, kReferenceMenu, kTextMenu}; }

CContentGeneratorPreview::CContentGeneratorPreview(const CString& imageFolder, CPreviewPictureOrders* orders)
    : CContentGeneratorPreview(imageFolder, GetPictureMenuImages(), orders)
{
}

CContentGeneratorPreview::CContentGeneratorPreview(const CString& imageFolder, CPictureMenuImages& images,
                                                   CPreviewPictureOrders* orders)
    : m_orders(orders)
{
    m_pictureMenu.Create(imageFolder, kPictureMenu, images);
    m_imageReferenceMenu.Create(imageFolder, kReferenceMenu, images);
    m_textMenu.Create(imageFolder, kTextMenu, images);
    m_textReferenceMenu.Create(imageFolder, kReferenceMenu, images);
}

void CContentGeneratorPreview::WritePictureMenuItems(std::ostream& out, const char* id)
{
    m_pictureMenu.Write(out, id, CPreviewCommandGenerator(nullptr, nullptr, nullptr, false));
}

void CContentGeneratorPreview::WriteTextSpanMenu(std::ostream& out, const char* spanId, const char* property,
                                                 const char* name, bool multiline)
{
    m_textMenu.Write(out, spanId, CPreviewCommandGenerator(name, property, nullptr, multiline));
}

void CContentGeneratorPreview::WriteTextSpanMenuTrigger(std::ostream& out, const char* spanId)
{
    CPictureMenu::WriteTrigger(out, spanId);
}

void CContentGeneratorPreview::WriteImageReferenceMenu(std::ostream& out, const char* id, const char* name,
                                                       const char* hrefProperty, const char* altProperty)
{
    m_imageReferenceMenu.Write(out, id, CPreviewCommandGenerator(name, hrefProperty, altProperty, false));
}

void CContentGeneratorPreview::WriteImageReferenceMenuTrigger(std::ostream& out, const char* id)
{
    CPictureMenu::WriteTrigger(out, id);
}

void CContentGeneratorPreview::WriteTextReferenceMenu(std::ostream& out, const char* id, const char* name,
                                                      const char* hrefProperty, const char* text)
{
    m_textReferenceMenu.Write(out, id, CPreviewCommandGenerator(name, hrefProperty, text, false));
}

void CContentGeneratorPreview::WriteTextReferenceMenuTrigger(std::ostream& out, const char* id)
{
    CPictureMenu::WriteTrigger(out, id);
}

namespace
{
// The size of the picture that the pages' effect chain makes of source for
// a slot of width x height; the slot's size when the source cannot say.
CPictureSize MadePictureSize(const CString& source, int quarterTurns, int width, int height)
{
    if (width <= 0 || height <= 0) return {width, height};
    int sourceWidth = 0;
    int sourceHeight = 0;
    try
    {
        // Opening reads the file's header only.
        const CPicture picture = CPicture::Load(source);
        sourceWidth = picture.GetWidth();
        sourceHeight = picture.GetHeight();
    }
    catch (const CFileException&)
    {
        // The picture's worker fails on it too and says why; until then
        // the slot's size will do.
    }
    if (sourceWidth <= 0 || sourceHeight <= 0) return {width, height};
    if (quarterTurns % 2 != 0) std::swap(sourceWidth, sourceHeight);
    // As the pages' pictures are made: fitted into the slot, never enlarged.
    if (sourceWidth <= width && sourceHeight <= height) return {sourceWidth, sourceHeight};
    return FitPictureSize(sourceWidth, sourceHeight, width, height, false);
}
} // namespace

void CContentGeneratorPreview::MakePicture(const CString& source, std::shared_ptr<const CImageEffect> effect,
                                          const CString& result)
{
    if (!m_orders)
    {
        CContentGeneratorViews::MakePicture(source, std::move(effect), result);
        return;
    }
    // Made on the UI thread, a page of large photographs held the window
    // for seconds while the cover workers had the other cores. The source
    // may itself be a cover still being made: the order finishes it first.
    CCoverOrder order{result, {source}, [source, effect = std::move(effect)](const CString& target) {
                          MakeProcessedPicture(source, *effect, target);
                      }};
    if (m_orders->Order(std::move(order))) m_waiting.insert_or_assign(GetImageURL(result), result);
}

void CContentGeneratorPreview::FinishSource(const CString& source)
{
    // Waiting here held the window until the cover was made.
    if (!m_orders) CContentGeneratorViews::FinishSource(source);
}

void CContentGeneratorPreview::WritePictureSource(std::ostream& out, const CString& address, const CString& source,
                                                  int quarterTurns, int width, int height)
{
    const auto waiting = m_waiting.find(address);
    if (waiting == m_waiting.end())
    {
        CContentGeneratorViews::WritePictureSource(out, address, source, quarterTurns, width, height);
        return;
    }
    // A box of the slot's size where the picture comes out smaller moved
    // what lies below it (the page's Next and Previous) away from under
    // the pointer until the picture came, and a click meant for them
    // followed the picture's own link.
    const CPictureSize size = MadePictureSize(source, quarterTurns, width, height);
    const int w = size.width > 0 ? size.width : 1;
    const int h = size.height > 0 ? size.height : 1;
    out << " src=\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='" << w << "' height='" << h
        << "'%3E%3Crect width='100%25' height='100%25' fill='%23e4e4e4'/%3E%3C/svg%3E\"";
    for (const auto& [name, value] : {std::pair{kPictureWaitAttribute, waiting->second}, std::pair{kPictureSourceAttribute, address}})
    {
        std::string text = value.ToUtf8();
        EscapeHtmlAttribute(text);
        out << ' ' << name << "=\"" << text << '"';
    }
}
