#include "generation/ContentGeneratorViews.h"

#include <ostream>

#include "gallery/ImageIterator.h"
#include "generation/HtmlText.h"
#include "generation/PictureMenu.h"
#include "generation/ScriptResource.h"

void CContentGeneratorViews::PageHeader(CImageIterator& vars, std::ostream& out)
{
    WriteScriptResource("Preview", out);
    CContentGeneratorBase::PageHeader(vars, out);
}

void CContentGeneratorViews::Banner(const char*, const char*, std::ostream&) {}

void CContentGeneratorViews::WriteAdvertisementBlock(const CString&, std::ostream&) {}

void CContentGeneratorViews::WriteCurrentURL(CImageIterator& vars, std::ostream& out)
{
    std::string url = vars.GetCurrentURL().ToUtf8();
    EscapeScriptString(url);
    out << '"' << url << '"';
}

void CContentGeneratorViews::WritePictureMenu(std::ostream& out, const char* id)
{
    WritePictureMenuItems(out, id);
}

void CContentGeneratorViews::WritePictureMenuTrigger(std::ostream& out, const char* id)
{
    CPictureMenu::WriteTrigger(out, id);
}

CString CContentGeneratorViews::GetImageURL(const CString& path)
{
    return CString::FromUtf8(LocalFileAddress(path));
}
