#include "generation/ContentGeneratorPreview.h"

#include "generation/CommandGenerators.h"
#include "generation/PictureMenuImages.h"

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

CContentGeneratorPreview::CContentGeneratorPreview(const CString& imageFolder)
    : CContentGeneratorPreview(imageFolder, GetPictureMenuImages())
{
}

CContentGeneratorPreview::CContentGeneratorPreview(const CString& imageFolder, CPictureMenuImages& images)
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
