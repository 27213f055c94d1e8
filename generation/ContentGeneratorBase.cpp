#include "generation/ContentGeneratorBase.h"

#include <cstdlib>
#include <memory>
#include <ostream>

#include "core/CacheFolder.h"
#include "core/FileSystem.h"
#include "core/Paths.h"
#include "core/TraceLog.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectSource.h"
#include "effects/ImageTransform.h"
#include "gallery/CoverCache.h"
#include "gallery/CoverWorkers.h"
#include "gallery/ImageIterator.h"
#include "gallery/PictureInfo.h"
#include "generation/HtmlText.h"
#include "generation/PictureWorkers.h"
#include "generation/PreviewCache.h"
#include "generation/ScriptResource.h"
#include "templates/AttributeNumber.h"
#include "templates/TemplateVariableName.h"

namespace {

// A file path as an attribute value.
void WriteAttributePath(std::ostream& out, const CString& path)
{
    std::string text = path.ToUtf8();
    EscapeHtmlAttribute(text);
    out << text;
}

// Text that is HTML on purpose (a caption, a page title, an address or an
// id rendered from the user's data) as a double-quoted attribute value: a
// quote in it must not end the attribute and turn the rest into markup.
void WriteAttributeText(std::ostream& out, std::string text)
{
    EscapeAttributeQuotes(text);
    out << text;
}

} // namespace

void CContentGeneratorBase::PageHeader(CImageIterator& vars, std::ostream& out)
{
    out << "\n<meta http-equiv=\"imagetoolbar\" content=\"no\">";
    WriteScriptResource("contextmenu", out);
    out << "\n<script type=\"text/javascript\">\n";
    out << "function GetCurrentURL( ) {\n";
    out << "\t\treturn ";
    WriteCurrentURL(vars, out);
    out << ";\n";
    out << "}\n";
    out << "</script>\n";
}

void CContentGeneratorBase::TextSpan(CImageIterator& vars, const char* name, const char* property,
                                     const char* defaultText, int maxChars, bool multiline, std::ostream& out)
{
    const CTemplateVariableName reference = CTemplateVariableName::FromRendered(property);
    const std::string spanId = (reference.GetObjectName() + L"_" + reference.GetVariableName()).ToUtf8();

    WriteTextSpanMenu(out, spanId.c_str(), property, name, multiline);
    out << "<span id=\"";
    WriteAttributeText(out, spanId);
    out << "\"";
    WriteTextSpanMenuTrigger(out, spanId.c_str());
    out << ">";

    CVariant value;
    if (!vars.GetVariable(reference.GetObjectName(), reference.GetVariableName(), value))
    {
        out << defaultText;
    }
    else
    {
        CString text;
        CContentGeneratorStringConverter::ConvertToString(value, text);
        // A negative limit keeps no character, so any text shows as "...".
        // Cut before it is shown: a cut through shown markup could leave a
        // tag open that takes in what follows.
        if (maxChars != 0 && text.GetLength() > maxChars) text = text.Left(maxChars) + L"...";
        text = ShownText(text);
        if (text.IsEmpty())
        {
            out << defaultText;
        }
        else if (text.str().find_first_not_of(L' ') == std::wstring::npos)
        {
            // A blank span would collapse to nothing and could not be
            // clicked for editing. The entity is closed with its ";" so
            // that the page stays well-formed.
            for (int i = 0; i < text.GetLength(); ++i) out << "&nbsp;";
        }
        else
        {
            // Raw: the text editor stores HTML on purpose.
            WriteWideString(out, text);
        }
    }
    out << "</span>";
}

void CContentGeneratorBase::Picture(CImageIterator& vars, const char* id, const char* href, const char* height,
                                    const char* width, bool, const char* alt, std::ostream& out)
{
    // Making the picture is the slow part of a page, and the page of a
    // cancelled run is thrown away.
    if (IsCancelled()) return;
    const int w = ParseAttributeNumber(width);
    const int h = ParseAttributeNumber(height);

    // The chain's name is the cache key: the rotation joins it only when the
    // picture is turned, so unturned pictures keep their names.
    // The chain holds its stamps itself: the picture may be made on another
    // thread after this page and its iterator are gone.
    auto chain = std::make_shared<CImageEffectCompound>();
    chain->Add(std::make_unique<CImageEffectRename>());
    const CPictureInfo* picture = vars.GetCurrentPicture();
    if (picture && picture->GetRotation() != 0)
        chain->Add(std::make_unique<CImageEffectRotate>(picture->GetRotation()));
    chain->Add(std::make_unique<CImageEffectResize>(w, h, true, false));
    chain->Add(std::make_unique<CImageEffectShared>(vars.ShareStampEffect(w, h)));
    CString source;
    vars.GetCurrentPicturePath(source);
    const CString address = GetImageName(source, std::move(chain));

    out << "<div align=\"center\" valign=\"center\" width=\"" << width << "\" height=\"" << height << "\" >";
    WritePictureMenu(out, id);
    if (href)
    {
        out << "<a";
        WriteHrefAttribute(out, href);
        out << ">";
    }
    out << "<img id=\"";
    WriteAttributeText(out, id);
    out << '"';
    WritePictureSource(out, address, source, picture ? picture->GetRotation() : 0, w, h);
    if (alt)
    {
        out << " alt=\"";
        WriteAttributeText(out, alt);
        out << '"';
    }
    WritePictureMenuTrigger(out, id);
    out << "/>";
    if (href) out << "</a>";
    out << "</div>";
}

void CContentGeneratorBase::NavigationTable(CImageIterator& vars, int maxPages, const CNavigationTableTexts& texts,
                                            std::ostream& out)
{
    // No page cells (also a negative count): no table at all.
    if (maxPages <= 0) return;
    out << "<table cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr>\n";

    const long long n = maxPages;
    const long long c = vars.GetCurrentPage();
    const long long pages = vars.GetPageCount();
    long long start = 0;
    if (n < pages)
    {
        // The current page's place in the window follows its place in the
        // gallery, but is kept off the window's edges while there are pages
        // beyond them. A window of one cell can only show the current page.
        long long k = n * c / pages;
        if (n == 1)
            k = 0;
        else if (k == 0 && c != 0)
            k = 1;
        else if (k == n - 1 && c != pages - 1)
            k = n - 2;
        start = c - k;
        if (start != 0 && start + n >= pages) start = pages - n;
        if (start < 0) start = 0;
    }

    const bool notFirst = c != 0;
    const bool notLast = !(c == pages - 1 || pages == 0);
    NavigationCell(vars, texts.firstImage, texts.firstPageAlt, 0, notFirst, out);
    NavigationCell(vars, texts.previousImage, texts.previousPageAlt, c == 0 ? 0 : static_cast<int>(c - 1), notFirst,
                   out);
    for (long long i = start; i < start + n && i < pages; ++i)
    {
        if (i == c)
            NavigationCell(vars, texts.pageImageSelected, texts.pageAlt, static_cast<int>(i), false, out);
        else
            NavigationCell(vars, texts.pageImage, texts.pageAlt, static_cast<int>(i), true, out);
    }
    NavigationCell(vars, texts.nextImage, texts.nextPageAlt, static_cast<int>(c + 1), notLast, out);
    NavigationCell(vars, texts.lastImage, texts.lastPageAlt, static_cast<int>(pages - 1), notLast, out);
    out << "</tr></table>\n";
}

void CContentGeneratorBase::NavigationCell(CImageIterator& vars, const char* image, const char* alt, int page,
                                           bool linked, std::ostream& out)
{
    out << "<td>";
    if (linked)
    {
        out << "<a href=\"";
        WriteAttributePath(out, vars.GetPageFileName(page));
        out << "\" >";
    }
    out << "<img src=\"";
    WriteAttributeText(out, image);
    out << "\" ";
    if (linked && alt)
    {
        CString text = CString::FromUtf8(alt);
        CVariant title;
        CString titleText;
        if (vars.GetPageVariable(page, L"title", title)) ConvertToString(title, titleText);
        text.Replace(L"%title%", titleText);
        CString number;
        number.Format(L"%d", page + 1);
        text.Replace(L"%number%", number);
        out << "alt=\"";
        WriteAttributeText(out, text.ToUtf8());
        out << "\" ";
    }
    out << "/>";
    if (linked) out << "</a>";
    out << "</td>\n";
}

void CContentGeneratorBase::ImageReference(CImageIterator& vars, const char* id, const char* name, const char* src,
                                           const char* hrefProperty, const char* defaultHref,
                                           const char* altProperty, const char* defaultAlt, std::ostream& out)
{
    const std::string href = ReadProperty(vars, hrefProperty, defaultHref);
    const std::string alt = ReadProperty(vars, altProperty, defaultAlt);
    WriteImageReferenceMenu(out, id, name, hrefProperty, altProperty);
    out << "<a";
    WriteHrefAttribute(out, href);
    out << "><img src=\"";
    WriteAttributeText(out, src);
    out << "\" alt=\"";
    WriteAttributeText(out, alt);
    out << "\" ";
    WriteImageReferenceMenuTrigger(out, id);
    out << "/></a>";
}

void CContentGeneratorBase::TextReference(CImageIterator& vars, const char* id, const char* name,
                                          const char* hrefProperty, const char* defaultHref, const char* text,
                                          const char* defaultText, std::ostream& out)
{
    const std::string href = ReadProperty(vars, hrefProperty, defaultHref);
    const std::string linkText = ReadProperty(vars, text, defaultText);
    WriteTextReferenceMenu(out, id, name, hrefProperty, text);
    out << "<a";
    WriteHrefAttribute(out, href);
    out << " ";
    WriteTextReferenceMenuTrigger(out, id);
    out << " >" << linkText << "</a>";
}

void CContentGeneratorBase::Advertisement(CImageIterator& vars, const char* name, std::ostream& out)
{
    CVariant value;
    // The gallery answers every name, with an empty text when it keeps no
    // block under it; an empty block is not written.
    if (!vars.GetVariable(L"advertisement", CString::FromUtf8(name), value)) return;
    if (value.GetType() != VT_BSTR || value.GetString().IsEmpty()) return;
    WriteAdvertisementBlock(value.GetString(), out);
}

CString CContentGeneratorBase::GetImageName(const CString& source, std::shared_ptr<const CImageEffect> effect)
{
    CTraceScope scope(L"GetImageName");
    FinishSource(source);
    Trace(L"GetImageName: GetImagesFolder");
    const CString folder = GetImagesFolder(source);
    Trace(L"GetImageName: GetSourceName");
    const CString name = folder + GetSourceName(source);
    Trace(L"GetImageName: GetResultFileName");
    const CString result = ReserveResultPath(effect->GetResultFileName(name), source);
    Trace(L"GetImageName: FileExists");
    // A preview of the cache cut short by a crash is made again as one gone.
    if (ShouldOverwriteImages() || !IsCachedPictureThere(result))
    {
        Trace(L"GetImageName: MakePicture");
        MakePicture(source, std::move(effect), result);
    }
    else
    {
        // Kept longest when the cache is pruned.
        MarkCacheFileUsed(result);
    }
    Trace(L"GetImageName: GetImageURL");
    CString address = GetImageURL(result);
    Trace(L"GetImageName: return");
    return address;
}

void CContentGeneratorBase::FinishSource(const CString& source)
{
    // A sub-gallery's cover may still be on the cover workers: it is read
    // once made (or made at once when no worker has taken it yet, or made
    // again when it is gone from the cache).
    FinishCover(source);
}

bool CContentGeneratorBase::ShouldOverwriteImages() const
{
    return false;
}

CString CContentGeneratorBase::GetImagesFolder(const CString& source)
{
    // Two folders of one name (2019/Trip and 2020/Trip) must not share
    // their pictures' previews.
    return GetPicturesFolder(source);
}

CString CContentGeneratorBase::GetSourceName(const CString& source)
{
    // A cover (a sub-gallery's slot) is named by what it is made of, and the
    // pages view names its picture while the cover may still be on the
    // workers: tagged with the file's stamp, the picture would get another
    // name once the cover exists and be made a second time.
    if (IsCachedCover(source)) return ExtractLastName(source);
    return GetCachedPictureName(source);
}

void CContentGeneratorBase::MakePicture(const CString& source, std::shared_ptr<const CImageEffect> effect,
                                        const CString& result)
{
    MakeProcessedPicture(source, *effect, result);
}

void CContentGeneratorBase::WritePictureSource(std::ostream& out, const CString& address, const CString&, int, int,
                                               int)
{
    out << " src=\"";
    WriteAttributePath(out, address);
    out << '"';
}

CString CContentGeneratorBase::GetImageURL(const CString& path)
{
    return path;
}

CString CContentGeneratorBase::ReserveResultPath(const CString& resultPath, const CString&)
{
    return resultPath;
}

void CContentGeneratorBase::ConvertToString(const CVariant& value, CString& out) const
{
    CContentGeneratorStringConverter::ConvertToString(value, out);
    out = ShownText(out);
}

CString CContentGeneratorBase::ShownText(const CString& text) const
{
    return text;
}

void CContentGeneratorBase::WriteHrefAttribute(std::ostream& out, const std::string& href)
{
    out << " href=\"";
    WriteAttributeText(out, href);
    out << '"';
}

void CContentGeneratorBase::WritePictureMenu(std::ostream&, const char*) {}
void CContentGeneratorBase::WritePictureMenuTrigger(std::ostream&, const char*) {}
void CContentGeneratorBase::WriteTextSpanMenu(std::ostream&, const char*, const char*, const char*, bool) {}
void CContentGeneratorBase::WriteTextSpanMenuTrigger(std::ostream&, const char*) {}
void CContentGeneratorBase::WriteImageReferenceMenu(std::ostream&, const char*, const char*, const char*,
                                                    const char*)
{
}
void CContentGeneratorBase::WriteImageReferenceMenuTrigger(std::ostream&, const char*) {}
void CContentGeneratorBase::WriteTextReferenceMenu(std::ostream&, const char*, const char*, const char*,
                                                   const char*)
{
}
void CContentGeneratorBase::WriteTextReferenceMenuTrigger(std::ostream&, const char*) {}

std::string CContentGeneratorBase::ReadProperty(CImageIterator& vars, const char* property,
                                                const char* defaultText) const
{
    const CTemplateVariableName reference = CTemplateVariableName::FromRendered(property);
    CVariant value;
    if (!vars.GetVariable(reference.GetObjectName(), reference.GetVariableName(), value) || value.IsEmpty())
        return defaultText;
    CString text;
    ConvertToString(value, text);
    return text.ToUtf8();
}
