/*
 * Template elements whose output the content generator writes: each Generate renders its
 * attributes anew into 8-bit strings and hands them, with the iterator, to one host method, while
 * the picture element also moves the iterator on and, when bound, registers its slot. The
 * attribute tables list each element's attribute names in the order of its class's Attribute enum,
 * which RenderValue and GetValue index, and the static_asserts stop the two from drifting apart.
 * The page header keeps no body of its own.
 */
#include "templates/WriterSections.h"

#include <iterator>

#include "gallery/ImageIterator.h"
#include "generation/ContentGenerator.h"
#include "templates/AttributeNumber.h"
#include "templates/TemplateErrors.h"

namespace {

// The position of each name here is its index: "multiline" is index 4, which must equal
// CTemplateSectionTextSpan::Multiline.
constexpr CTemplateAttributeSpec kTextSpanAttributes[] = {
    {"property"}, {"default"}, {"name"}, {"max_chars", true}, {"multiline", true}};
// Seven entries, so Alt must be 6; adding a name means extending CTemplateSectionPicture's enum at
// the same spot.
constexpr CTemplateAttributeSpec kPictureAttributes[] = {
    {"id"}, {"height"}, {"width"}, {"href"}, {"image_reference", true}, {"reference_block_size", true}, {"alt", true}};
constexpr CTemplateAttributeSpec kNavigationTableAttributes[] = {
    {"max_pages_count"}, {"page_image_selected"}, {"previous_image"}, {"next_image"},
    {"page_image"},      {"first_image"},         {"last_image"},     {"previous_page_alt"},
    {"next_page_alt"},   {"page_alt"},            {"first_page_alt"}, {"last_page_alt"}};
constexpr CTemplateAttributeSpec kImageReferenceAttributes[] = {
    {"name"}, {"href_property"}, {"src"}, {"alt_property"}, {"default_href"}, {"default_alt"}, {"id"}};
constexpr CTemplateAttributeSpec kTextReferenceAttributes[] = {
    {"name"}, {"href_property"}, {"default_href"}, {"id"}, {"text"}, {"default_text"}};
constexpr CTemplateAttributeSpec kBannerAttributes[] = {{"width"}, {"height"}};
constexpr CTemplateAttributeSpec kAdvertisementAttributes[] = {{"name"}};

constexpr CTemplateElementSchema kTextSpan{"textspan", kTextSpanAttributes, true};
constexpr CTemplateElementSchema kPicture{"picture", kPictureAttributes, true};
constexpr CTemplateElementSchema kNavigationTable{"navigationtable", kNavigationTableAttributes, true};
constexpr CTemplateElementSchema kImageReference{"imgref", kImageReferenceAttributes, true};
constexpr CTemplateElementSchema kTextReference{"textref", kTextReferenceAttributes, true};
constexpr CTemplateElementSchema kBanner{"banner", kBannerAttributes, false};
constexpr CTemplateElementSchema kAdvertisement{"advertisement", kAdvertisementAttributes, true};

// The enums of the classes index these tables.
static_assert(std::size(kTextSpanAttributes) == CTemplateSectionTextSpan::Multiline + 1);
// TextSpan is built on CTemplateSectionTextProperty, so its first two slots must be property and
// default for inherited code reading Property and Default to find them.
static_assert(size_t{CTemplateSectionTextSpan::Property} == size_t{CTemplateSectionTextProperty::Property} &&
              size_t{CTemplateSectionTextSpan::Default} == size_t{CTemplateSectionTextProperty::Default});
static_assert(std::size(kPictureAttributes) == CTemplateSectionPicture::Alt + 1);
static_assert(std::size(kNavigationTableAttributes) == CTemplateSectionNavigationTable::LastPageAlt + 1);
static_assert(std::size(kImageReferenceAttributes) == CTemplateSectionImageReference::Id + 1);
static_assert(std::size(kTextReferenceAttributes) == CTemplateSectionTextReference::DefaultText + 1);
static_assert(std::size(kBannerAttributes) == CTemplateSectionBanner::Height + 1);

} // namespace

// The header's whole output comes from the host; no attribute or body text is used.
void CTemplateSectionPageHeader::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    host.PageHeader(vars, out);
}

// Text inside the page header is dropped rather than stored, so none of it reaches the page.
void CTemplateSectionPageHeader::AddText(const char*, int) {}

// Any call here throws the closing-bracket error: the page header's body may not run to the end of
// the text.
void CTemplateSectionPageHeader::OnEndOfText(const char*, int)
{
    ThrowTemplateError(IDS_CLOSING_BRACKET_NOT_FOUND);
}

// Prints a fixed form because the section holds no content.
void CTemplateSectionPageHeader::Dump(std::string& out) const
{
    out += "(pageheader)";
}

CTemplateSectionTextSpan::CTemplateSectionTextSpan() : CTemplateSectionTextProperty(kTextSpan) {}

void CTemplateSectionTextSpan::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    // Every attribute is rendered again on each call, so values that depend on the current page or
    // picture follow it.
    const std::string property = RenderValue(Property, vars, host);
    const std::string defaultText = RenderValue(Default, vars, host);
    const std::string name = RenderValue(Name, vars, host);
    // An absent max_chars gives 0 without rendering anything; a present one is parsed from its
    // rendered text, so "40" gives 40.
    const int maxChars = GetValue(MaxChars) ? ParseAttributeNumber(RenderValue(MaxChars, vars, host)) : 0;
    // Only the exact text "true" sets multiline; "True", "1" or an absent attribute leave it off.
    const bool multiline = GetValue(Multiline) && RenderValue(Multiline, vars, host) == "true";
    host.TextSpan(vars, name.c_str(), property.c_str(), defaultText.c_str(), maxChars, multiline, out);
}

CTemplateSectionPicture::CTemplateSectionPicture() : CTemplateSectionElement(kPicture) {}

void CTemplateSectionPicture::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    // Being a reference slot depends only on image_reference being present, not on its value.
    const bool isReference = GetValue(ImageReference) != nullptr;
    if (!vars.HasCurrent())
    {
        // A reference slot always stands for its own picture, so the next
        // slot is the next one even when this one is empty.
        if (isReference) vars.Next();
        // A plain slot with no current picture writes nothing and leaves the iterator where it is.
        return;
    }
    const std::string id = RenderValue(Id, vars, host);
    const std::string href = RenderValue(Href, vars, host);
    const std::string height = RenderValue(Height, vars, host);
    const std::string width = RenderValue(Width, vars, host);
    // Presence is recorded separately so an absent alt reaches the host as null, while alt=""
    // reaches it as an empty text.
    const bool hasAlt = GetValue(Alt) != nullptr;
    const std::string alt = RenderValue(Alt, vars, host);
    host.Picture(vars, id.c_str(), href.c_str(), height.c_str(), width.c_str(), isReference,
                 hasAlt ? alt.c_str() : nullptr, out);
    // Each picture that writes consumes the current picture, so picture elements take successive
    // pictures in the order they are generated.
    vars.Next();
}

void CTemplateSectionPicture::Bind(CImageIterator& vars, CContentGenerator& host)
{
    const CString id = CString::FromUtf8(RenderValue(Id, vars, host));
    // Plain pictures register only their id; reference pictures also pass the image_reference and
    // reference_block_size numbers.
    if (!GetValue(ImageReference))
    {
        vars.RegisterPicture(id);
        return;
    }
    const int reference = ParseAttributeNumber(RenderValue(ImageReference, vars, host));
    const int blockSize = ParseAttributeNumber(RenderValue(ReferenceBlockSize, vars, host));
    vars.RegisterPictureReference(id, reference, blockSize);
}

CTemplateSectionNavigationTable::CTemplateSectionNavigationTable() : CTemplateSectionElement(kNavigationTable) {}

void CTemplateSectionNavigationTable::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    // max_pages_count is the only numeric attribute here; it is parsed from its rendered text
    // before the host call.
    const int maxPages = ParseAttributeNumber(RenderValue(MaxPagesCount, vars, host));
    const std::string previousImage = RenderValue(PreviousImage, vars, host);
    const std::string nextImage = RenderValue(NextImage, vars, host);
    const std::string pageImage = RenderValue(PageImage, vars, host);
    const std::string pageImageSelected = RenderValue(PageImageSelected, vars, host);
    const std::string firstImage = RenderValue(FirstImage, vars, host);
    const std::string lastImage = RenderValue(LastImage, vars, host);
    const std::string previousPageAlt = RenderValue(PreviousPageAlt, vars, host);
    const std::string nextPageAlt = RenderValue(NextPageAlt, vars, host);
    const std::string pageAlt = RenderValue(PageAlt, vars, host);
    const std::string firstPageAlt = RenderValue(FirstPageAlt, vars, host);
    const std::string lastPageAlt = RenderValue(LastPageAlt, vars, host);
    // texts holds only pointers into the strings above, which live until this function returns, so
    // the host must not keep them after NavigationTable.
    CNavigationTableTexts texts;
    texts.previousImage = previousImage.c_str();
    texts.nextImage = nextImage.c_str();
    texts.pageImage = pageImage.c_str();
    texts.pageImageSelected = pageImageSelected.c_str();
    texts.firstImage = firstImage.c_str();
    texts.lastImage = lastImage.c_str();
    texts.previousPageAlt = previousPageAlt.c_str();
    texts.nextPageAlt = nextPageAlt.c_str();
    texts.pageAlt = pageAlt.c_str();
    texts.firstPageAlt = firstPageAlt.c_str();
    texts.lastPageAlt = lastPageAlt.c_str();
    host.NavigationTable(vars, maxPages, texts, out);
}

CTemplateSectionImageReference::CTemplateSectionImageReference() : CTemplateSectionElement(kImageReference) {}

void CTemplateSectionImageReference::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    const std::string id = RenderValue(Id, vars, host);
    const std::string name = RenderValue(Name, vars, host);
    const std::string src = RenderValue(Src, vars, host);
    const std::string hrefProperty = RenderValue(HrefProperty, vars, host);
    const std::string defaultHref = RenderValue(DefaultHref, vars, host);
    const std::string altProperty = RenderValue(AltProperty, vars, host);
    const std::string defaultAlt = RenderValue(DefaultAlt, vars, host);
    // The host reads each text through c_str pointers that stay valid only for this call.
    host.ImageReference(vars, id.c_str(), name.c_str(), src.c_str(), hrefProperty.c_str(), defaultHref.c_str(),
                        altProperty.c_str(), defaultAlt.c_str(), out);
}

CTemplateSectionTextReference::CTemplateSectionTextReference() : CTemplateSectionElement(kTextReference) {}

void CTemplateSectionTextReference::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    const std::string id = RenderValue(Id, vars, host);
    const std::string name = RenderValue(Name, vars, host);
    const std::string hrefProperty = RenderValue(HrefProperty, vars, host);
    const std::string defaultHref = RenderValue(DefaultHref, vars, host);
    const std::string text = RenderValue(Text, vars, host);
    const std::string defaultText = RenderValue(DefaultText, vars, host);
    // As with the image reference, the rendered strings are locals, so the pointers passed are
    // valid only during the call.
    host.TextReference(vars, id.c_str(), name.c_str(), hrefProperty.c_str(), defaultHref.c_str(), text.c_str(),
                       defaultText.c_str(), out);
}

CTemplateSectionBanner::CTemplateSectionBanner() : CTemplateSectionElement(kBanner) {}

void CTemplateSectionBanner::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    const std::string width = RenderValue(Width, vars, host);
    const std::string height = RenderValue(Height, vars, host);
    // Unlike the other host calls here, Banner gets no iterator: only width and height, rendered
    // against it above, carry any page state.
    host.Banner(width.c_str(), height.c_str(), out);
}

CTemplateSectionAdvertisement::CTemplateSectionAdvertisement() : CTemplateSectionElement(kAdvertisement) {}

void CTemplateSectionAdvertisement::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    const std::string name = RenderValue(Name, vars, host);
    host.Advertisement(vars, name.c_str(), out);
}
