// A gallery's element of the project file: its style, pictures, page
// variables, visibility, page styles, stamps and advertisements.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Include/xmldomutils.h"
#include "core/FileSystem.h"
#include "core/NumberText.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryManager.h"
#include "gallery/GalleryPictureInfo.h"
#include "gallery/NamedPictureFiles.h"
#include "gallery/VariablesXml.h"

namespace {

// Reads the size class, and for 0 to 2 the placement into that entry; the
// size class is returned in any case.
template <typename Settings, std::size_t N>
int ReadStampPlacement(std::array<Settings, N>& stamps, const CXmlNode& element)
{
    const int sizeClass = GetAttributeInt(element, L"index");
    if (sizeClass >= 0 && sizeClass < static_cast<int>(N))
    {
        stamps[sizeClass].m_placement.m_alignment = GetAttributeInt(element, L"position");
        stamps[sizeClass].m_placement.m_margin = GetAttributeInt(element, L"margin");
    }
    return sizeClass;
}

// A colour is written unsigned; one with its top bit set must read back too.
std::uint32_t ReadColor(const CXmlNode& element)
{
    const CString text = GetAttributeString(element, L"color");
    CString digits = text;
    digits.Trim();
    if (!digits.IsEmpty() && digits.SpanIncluding(L"0123456789") == digits && digits.GetLength() <= 10)
    {
        const unsigned long long value = std::stoull(digits.ToUtf8());
        if (value <= 0xFFFFFFFFull) return static_cast<std::uint32_t>(value);
    }
    return static_cast<std::uint32_t>(GetAttributeInt(element, L"color"));
}

// One picture file entry of a picture list.
void WritePictureFile(CXmlDocument& document, CXmlNode& list, const CString& path, int angle,
                      const CVariableBag& variables)
{
    CXmlNode picture = document.CreateElement(L"picture");
    picture.SetAttribute(L"path", path);
    picture.SetAttribute(L"angle", angle);
    WriteVariables(document, picture, variables, L"picture_variable");
    list.AppendChild(picture);
}

} // namespace

void CGallery::SaveToXml(CXmlDocument& document, CXmlNode& element, int index) const
{
    element.SetAttribute(L"index", index);

    // A layout or style is written as the file named it, not as the one
    // that answered to it or shows meanwhile.
    CXmlNode style = document.CreateElement(L"style");
    style.SetAttribute(L"template", GetNamedTemplateKey());
    style.SetAttribute(L"template_page", IsTemplateAway() ? m_absentTemplatePage : m_templatePage);
    style.SetAttribute(L"css", GetNamedStyleKey());
    element.AppendChild(style);

    // Each absent picture goes after the item it followed; one whose item
    // left the list by a way that did not hand it on goes at the end.
    std::map<CPlace, std::vector<const CAbsentPicture*>> absentAfter;
    for (const CAbsentPicture& absent : m_absentPictures)
        if (!IsListedAgain(absent)) absentAfter[absent.m_after].push_back(&absent);
    CXmlNode list = document.CreateElement(L"picture_list");
    const auto writeAbsent = [&](const CPlace& place) {
        const auto found = absentAfter.find(place);
        if (found == absentAfter.end()) return;
        for (const CAbsentPicture* absent : found->second)
            WritePictureFile(document, list, absent->m_path, absent->m_angle, absent->m_variables);
        absentAfter.erase(found);
    };
    writeAbsent(CPlace());
    for (int i = 0; i < m_pictures.GetCount(); ++i)
    {
        const CPictureInfo* const item = m_pictures.GetAt(i);
        if (const CGalleryPictureInfo* subGallery = GetSubGalleryPicture(i))
        {
            CXmlNode picture = document.CreateElement(L"picture");
            picture.SetAttribute(L"index", subGallery->GetGalleryIndex());
            WriteVariables(document, picture, item->GetConstVariables(), L"picture_variable");
            list.AppendChild(picture);
        }
        else
        {
            WritePictureFile(document, list, item->GetPath(), item->GetRotation(), item->GetConstVariables());
        }
        writeAbsent(PlaceAfter(i));
    }
    for (const CAbsentPicture& absent : m_absentPictures)
        if (!IsListedAgain(absent) && absentAfter.count(absent.m_after) != 0)
            WritePictureFile(document, list, absent.m_path, absent.m_angle, absent.m_variables);
    WriteVariables(document, list, m_pictures.GetConstVariables(), L"picture_list_variable");
    element.AppendChild(list);

    for (const auto& [key, variables] : m_pageVariables)
    {
        CXmlNode page = document.CreateElement(L"page");
        page.SetAttribute(L"name", key.first);
        page.SetAttribute(L"index", key.second);
        WriteVariables(document, page, variables, L"page_variable");
        element.AppendChild(page);
    }

    WriteVariables(document, element, m_variables, L"project_variable");

    for (const auto& [pageName, elements] : m_pageVisibility)
    {
        CXmlNode page = document.CreateElement(L"page_visibility");
        page.SetAttribute(L"name", pageName);
        for (const auto& [elementName, visible] : elements)
        {
            CXmlNode visibility = document.CreateElement(L"visible_element");
            visibility.SetAttribute(L"name", elementName);
            visibility.SetAttribute(L"visible", visible ? 1 : 0);
            page.AppendChild(visibility);
        }
        element.AppendChild(page);
    }

    for (const auto& [pageBase, styleKey] : m_pageStyles)
    {
        CXmlNode pageStyle = document.CreateElement(L"page_style");
        pageStyle.SetAttribute(L"name", pageBase);
        pageStyle.SetAttribute(L"style", styleKey);
        element.AppendChild(pageStyle);
    }

    for (int sizeClass = 0; sizeClass < kStampCount; ++sizeClass)
    {
        const CImageStampSettings& settings = m_imageStamps[sizeClass];
        CXmlNode stamp = document.CreateElement(L"image_stamp");
        WriteStampPlacement(sizeClass, stamp, settings.m_placement);
        stamp.SetAttribute(L"file", settings.m_file);
        stamp.SetAttribute(L"transparency", settings.m_transparency);
        element.AppendChild(stamp);
    }
    for (int sizeClass = 0; sizeClass < kStampCount; ++sizeClass)
    {
        const CTextStampSettings& settings = m_textStamps[sizeClass];
        CXmlNode stamp = document.CreateElement(L"text_stamp");
        WriteStampPlacement(sizeClass, stamp, settings.m_placement);
        stamp.SetAttribute(L"font", settings.m_fontName);
        stamp.SetAttribute(L"text", settings.m_text);
        stamp.SetAttribute(L"font_size", settings.m_fontSize);
        stamp.SetAttribute(L"font_style", settings.m_fontStyle);
        stamp.SetAttribute(L"color", CFormattedString(L"%u", static_cast<unsigned>(settings.m_color)));
        element.AppendChild(stamp);
    }

    // Without a page (null) for every page of the layout, as read.
    const auto writeAdvertisement = [&](const CString& name, const CString& value, const CString* page) {
        CXmlNode advertisement = document.CreateElement(L"advertisement");
        advertisement.SetAttribute(L"name", name);
        advertisement.SetAttribute(L"value", value);
        if (page) advertisement.SetAttribute(L"page", *page);
        element.AppendChild(advertisement);
    };
    for (const auto& [pageName, advertisements] : m_advertisements)
        for (const auto& [name, value] : advertisements) writeAdvertisement(name, value, &pageName);
    for (const auto& [name, value] : m_absentAdvertisements) writeAdvertisement(name, value, nullptr);
}

void CGallery::LoadFromXml(const CXmlNode& element, const std::set<int>& subGalleries,
                           const CNamedPictureFiles& namedFiles)
{
    const CXmlNode style = element.SelectSingleNode(L"style");
    if (!style.IsNull())
    {
        const CString templateKey = GetAttributeString(style, L"template");
        SetTemplate(templateKey);
        const CString templatePage = GetAttributeString(style, L"template_page");
        if (!templatePage.IsEmpty()) SetTemplatePage(templatePage);
        // The key is kept as read for the next save, however it was
        // answered: by its file in another spelling, or, while that is
        // away (its folder on a disk not mounted), by a stand-in.
        if (!templateKey.IsEmpty() && templateKey != GetCurrentTemplateKey())
        {
            m_namedTemplate = templateKey;
            m_absentTemplatePage = templatePage;
        }
        SetStyle(GetAttributeString(style, L"css"));
    }

    // A gallery element without its picture list fails the load here.
    const CXmlNode list = element.SelectSingleNode(L"picture_list");
    const std::vector<CXmlNode> pictures = list.SelectNodes(L"picture");
    // Pictures that moved are looked for next to the project file. A file
    // an earlier entry of this list moved to (two entries of one path) is
    // that entry's: taken again, it would merge the two into one item.
    const auto foundMoved = [&](CString& path) {
        CString found = path;
        if (!namedFiles.FindMoved(found) || m_pictures.Find(found)) return false;
        path = found;
        return true;
    };
    for (const CXmlNode& picture : pictures)
    {
        if (picture.GetAttribute(L"index"))
        {
            const int galleryIndex = GetAttributeInt(picture, L"index");
            // The project dropped references that break the tree (and
            // traced them).
            if (subGalleries.count(galleryIndex) != 0) AddChildGallery(galleryIndex, false);
            continue;
        }
        CString path = GetAttributeString(picture, L"path");
        if (path.IsEmpty()) continue;
        const int angle = GetAttributeInt(picture, L"angle");
        if (!FileExists(path) && !foundMoved(path))
        {
            // Its disk may only be away for a while: the entry stays as read,
            // after the item read before it, and shows again once it is back.
            CAbsentPicture& absent = m_absentPictures.emplace_back();
            absent.m_path = path;
            absent.m_angle = angle;
            absent.m_after = PlaceAfter(m_pictures.GetCount() - 1);
            ReadVariables(picture, absent.m_variables, L"picture_variable");
            continue;
        }
        // A file item must never replace a sub-gallery item, which the
        // gallery also keeps track of by address.
        if (GetSubGalleryPicture(m_pictures.IndexOf(path))) continue;
        CPictureInfo* const item = m_pictures.AddFile(path, angle, false);
        ReadVariables(picture, item->GetVariables(), L"picture_variable");
    }
    ReadVariables(list, m_pictures.GetVariables(), L"picture_list_variable");

    for (const CXmlNode& page : element.SelectNodes(L"page"))
    {
        const std::pair<CString, int> key(GetAttributeString(page, L"name"), GetAttributeInt(page, L"index"));
        ReadVariables(page, m_pageVariables[key], L"page_variable");
    }

    ReadVariables(element, m_variables, L"project_variable");

    for (const CXmlNode& page : element.SelectNodes(L"page_visibility"))
    {
        ElementVisibility& elements = m_pageVisibility[GetAttributeString(page, L"name")];
        for (const CXmlNode& visibility : page.SelectNodes(L"visible_element"))
            elements[GetAttributeString(visibility, L"name")] = GetAttributeInt(visibility, L"visible") != 0;
    }

    for (const CXmlNode& pageStyle : element.SelectNodes(L"page_style"))
    {
        const CString name = GetAttributeString(pageStyle, L"name");
        const CString styleKey = GetAttributeString(pageStyle, L"style");
        if (name.IsEmpty() || styleKey.IsEmpty()) continue;
        // As read: GetPageStyle answers it as the gallery's style is answered.
        m_pageStyles[name] = styleKey;
    }

    for (const CXmlNode& stamp : element.SelectNodes(L"image_stamp"))
    {
        const int sizeClass = ReadStampPlacement(m_imageStamps, stamp);
        if (sizeClass < 0 || sizeClass >= kStampCount) continue;
        CImageStampSettings& settings = m_imageStamps[sizeClass];
        const CString file = GetAttributeString(stamp, L"file");
        if (!file.IsEmpty()) settings.m_file = file;
        settings.m_transparency = GetAttributeInt(stamp, L"transparency");
    }

    for (const CXmlNode& stamp : element.SelectNodes(L"text_stamp"))
    {
        const int sizeClass = ReadStampPlacement(m_textStamps, stamp);
        if (sizeClass < 0 || sizeClass >= kStampCount) continue;
        CTextStampSettings& settings = m_textStamps[sizeClass];
        settings.m_fontSize = GetAttributeInt(stamp, L"font_size");
        const CString font = GetAttributeString(stamp, L"font");
        if (!font.IsEmpty()) settings.m_fontName = font;
        const CString text = GetAttributeString(stamp, L"text");
        if (!text.IsEmpty()) settings.m_text = text;
        settings.m_fontStyle = GetAttributeInt(stamp, L"font_style");
        settings.m_color = ReadColor(stamp);
    }

    for (const CXmlNode& advertisement : element.SelectNodes(L"advertisement"))
    {
        const CString name = GetAttributeString(advertisement, L"name");
        const CString value = GetAttributeString(advertisement, L"value");
        const CString page = GetAttributeString(advertisement, L"page");
        if (!page.IsEmpty())
        {
            m_advertisements[page][name] = value;
            continue;
        }
        if (IsTemplateAway())
        {
            m_absentAdvertisements[name] = value;
            continue;
        }
        // Without a page the advertisement belongs on every page of the
        // template chosen above; one that is away has its pages away too.
        for (const CGalleryTemplatePage& templatePage : GetCurrentTemplate().GetPages())
            m_advertisements[templatePage.GetFile()][name] = value;
    }

    UpdateCover(0);
}
