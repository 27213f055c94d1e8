/*
 * Writes the page parts shared by the preview panes: PageHeader prepends the policy and menu
 * script to the base head, the banner and advertisement overrides write nothing, and texts, link
 * addresses, the current URL and picture paths are rewritten for a preview before they reach the
 * page.
 */
#include "generation/ContentGeneratorViews.h"

#include <ostream>

#include "gallery/ImageIterator.h"
#include "generation/HtmlText.h"
#include "generation/PictureMenu.h"
#include "generation/PreviewHtml.h"
#include "generation/ScriptResource.h"

void CContentGeneratorViews::PageHeader(CImageIterator& vars, std::ostream& out)
{
    WritePreviewSecurityPolicy(out);
    WriteScriptResource("Preview", out);
    CContentGeneratorBase::PageHeader(vars, out);
}

void CContentGeneratorViews::Banner(const char*, const char*, std::ostream&) {}

void CContentGeneratorViews::WriteAdvertisementBlock(const CString&, std::ostream&) {}

CString CContentGeneratorViews::ShownText(const CString& text) const
{
    return CString::FromUtf8(PreviewPageText(text.ToUtf8()));
}

void CContentGeneratorViews::WriteHrefAttribute(std::ostream& out, const std::string& href)
{
    std::optional<std::string> address = PreviewLinkAddress(href);
    if (!address) return;
    // Escaped so that a double quote inside the address cannot end the attribute early.
    EscapeHtmlAttribute(*address);
    out << " href=\"" << *address << '"';
}

void CContentGeneratorViews::WriteCurrentURL(CImageIterator& vars, std::ostream& out)
{
    std::string url = vars.GetCurrentURL().ToUtf8();
    // Escaped before quoting, so a quote in a followed link's query stays inside the one script
    // string.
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
