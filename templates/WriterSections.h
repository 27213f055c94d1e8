#pragma once
// Sections whose markup the HTML writer (the host of a pass) writes: they
// render their attribute values and hand them to one writer operation.
//
// Each lists the attributes it takes (in reading order; the enums index
// them; * optional) and whether it rejects others. Numbers in attributes
// are read with ParseAttributeNumber. Only "picture" takes part in the
// binding pass.

#include "templates/VariableSections.h"

// "pageheader": takes no attributes and no nested sections (138); text in
// its body is dropped; the end of input inside it raises 238. Generates the
// writer's PageHeader.
class CTemplateSectionPageHeader : public CNoChildTemplateSection
{
public:
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
    void AddText(const char* text, int length) override;
    void OnEndOfText(const char* text, int length) override;
    void Dump(std::string& out) const override;
};

// "textspan": property, default, name, max_chars*, multiline*. Others are
// rejected. max_chars absent passes 0; multiline passes true only when it
// renders exactly "true".
class CTemplateSectionTextSpan : public CTemplateSectionTextProperty
{
public:
    enum Attribute : size_t { Property, Default, Name, MaxChars, Multiline };
    CTemplateSectionTextSpan();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
};

// "picture": id, height, width, href, image_reference*,
// reference_block_size*, alt*. Others are rejected.
// Bind registers the slot under id: an own slot, or with image_reference a
// reference (its number, 0 when empty) within blocks of
// reference_block_size pictures (0 when absent or empty).
// Generate writes the current picture through the writer and moves the
// iterator on; without a current picture it writes nothing and moves on
// only for a reference. An absent alt passes null, not an empty text.
class CTemplateSectionPicture : public CTemplateSectionElement
{
public:
    enum Attribute : size_t { Id, Height, Width, Href, ImageReference, ReferenceBlockSize, Alt };
    CTemplateSectionPicture();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
    void Bind(CImageIterator& vars, CContentGenerator& host) override;
};

// "navigationtable": the twelve attributes below, all required. Others are
// rejected.
class CTemplateSectionNavigationTable : public CTemplateSectionElement
{
public:
    enum Attribute : size_t
    {
        MaxPagesCount,
        PageImageSelected,
        PreviousImage,
        NextImage,
        PageImage,
        FirstImage,
        LastImage,
        PreviousPageAlt,
        NextPageAlt,
        PageAlt,
        FirstPageAlt,
        LastPageAlt,
    };
    CTemplateSectionNavigationTable();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
};

// "imgref": name, href_property, src, alt_property, default_href,
// default_alt, id. Others are rejected.
class CTemplateSectionImageReference : public CTemplateSectionElement
{
public:
    enum Attribute : size_t { Name, HrefProperty, Src, AltProperty, DefaultHref, DefaultAlt, Id };
    CTemplateSectionImageReference();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
};

// "textref": name, href_property, default_href, id, text, default_text.
// Others are rejected.
class CTemplateSectionTextReference : public CTemplateSectionElement
{
public:
    enum Attribute : size_t { Name, HrefProperty, DefaultHref, Id, Text, DefaultText };
    CTemplateSectionTextReference();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
};

// "banner": width, height. Others are ignored.
class CTemplateSectionBanner : public CTemplateSectionElement
{
public:
    enum Attribute : size_t { Width, Height };
    CTemplateSectionBanner();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
};

// "advertisement": name. Others are rejected.
class CTemplateSectionAdvertisement : public CTemplateSectionElement
{
public:
    enum Attribute : size_t { Name };
    CTemplateSectionAdvertisement();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
};
