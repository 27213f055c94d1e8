#include "templates/WriterSections.h"

#include <iterator>

#include "templates/TemplateErrors.h"

namespace {

constexpr CTemplateAttributeSpec kTextSpanAttributes[] = {
    {"property"}, {"default"}, {"name"}, {"max_chars", true}, {"multiline", true}};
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
static_assert(size_t{CTemplateSectionTextSpan::Property} == size_t{CTemplateSectionTextProperty::Property} &&
              size_t{CTemplateSectionTextSpan::Default} == size_t{CTemplateSectionTextProperty::Default});
static_assert(std::size(kPictureAttributes) == CTemplateSectionPicture::Alt + 1);
static_assert(std::size(kNavigationTableAttributes) == CTemplateSectionNavigationTable::LastPageAlt + 1);
static_assert(std::size(kImageReferenceAttributes) == CTemplateSectionImageReference::Id + 1);
static_assert(std::size(kTextReferenceAttributes) == CTemplateSectionTextReference::DefaultText + 1);
static_assert(std::size(kBannerAttributes) == CTemplateSectionBanner::Height + 1);

} // namespace

void CTemplateSectionPageHeader::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

void CTemplateSectionPageHeader::AddText(const char*, int) {}

void CTemplateSectionPageHeader::OnEndOfText(const char*, int)
{
    ThrowTemplateError(IDS_CLOSING_BRACKET_NOT_FOUND);
}

void CTemplateSectionPageHeader::Dump(std::string& out) const
{
    out += "(pageheader)";
}

CTemplateSectionTextSpan::CTemplateSectionTextSpan() : CTemplateSectionTextProperty(kTextSpan) {}

void CTemplateSectionTextSpan::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

CTemplateSectionPicture::CTemplateSectionPicture() : CTemplateSectionElement(kPicture) {}

void CTemplateSectionPicture::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

void CTemplateSectionPicture::Bind(CImageIterator&, CContentGenerator&) {}

CTemplateSectionNavigationTable::CTemplateSectionNavigationTable() : CTemplateSectionElement(kNavigationTable) {}

void CTemplateSectionNavigationTable::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

CTemplateSectionImageReference::CTemplateSectionImageReference() : CTemplateSectionElement(kImageReference) {}

void CTemplateSectionImageReference::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

CTemplateSectionTextReference::CTemplateSectionTextReference() : CTemplateSectionElement(kTextReference) {}

void CTemplateSectionTextReference::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

CTemplateSectionBanner::CTemplateSectionBanner() : CTemplateSectionElement(kBanner) {}

void CTemplateSectionBanner::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

CTemplateSectionAdvertisement::CTemplateSectionAdvertisement() : CTemplateSectionElement(kAdvertisement) {}

void CTemplateSectionAdvertisement::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}
