#pragma once
// The HTML writer that template sections render through (the host of a
// pass). The writer-backed sections render their attribute values and hand
// them here as zero-terminated 8-bit (UTF-8) texts; the writer writes the
// markup into the page's 8-bit output stream. The deployed site and the
// previews derive their own writers from CContentGeneratorBase; the null
// writer below writes nothing and serves passes that need values only (such
// as counting a page's picture slots).
//
// Text arguments are never null unless the operation says "or null"; null
// then means "not given", which differs from an empty text.

#include <iosfwd>

#include "core/String.h"
#include "core/Variant.h"

class CImageIterator;

// The texts of a navigation table: one picture and one alt text for each
// kind of cell. An alt text may hold "%title%" and "%number%", which stand
// for the cell page's title and number (from 1).
struct CNavigationTableTexts
{
    const char* previousImage = "";
    const char* nextImage = "";
    const char* pageImage = "";
    const char* pageImageSelected = "";
    const char* firstImage = "";
    const char* lastImage = "";
    const char* previousPageAlt = "";
    const char* nextPageAlt = "";
    const char* pageAlt = "";
    const char* firstPageAlt = "";
    const char* lastPageAlt = "";
};

class CContentGenerator
{
public:
    virtual ~CContentGenerator() = default;

    // The head pieces of a page ("pageheader").
    virtual void PageHeader(CImageIterator& vars, std::ostream& out) = 0;
    // An editable text: property names the variable (object.variable),
    // shown cut to maxChars characters when maxChars is not 0.
    virtual void TextSpan(CImageIterator& vars, const char* name, const char* property, const char* defaultText,
                          int maxChars, bool multiline, std::ostream& out) = 0;
    // The picture of the iterator's current slot, processed to width and
    // height. href and alt may be null.
    virtual void Picture(CImageIterator& vars, const char* id, const char* href, const char* height,
                         const char* width, bool hasImageReference, const char* alt, std::ostream& out) = 0;
    // Links to the pages of the template page, at most maxPages page cells.
    virtual void NavigationTable(CImageIterator& vars, int maxPages, const CNavigationTableTexts& texts,
                                 std::ostream& out) = 0;
    // A variable's value as page text: a date shows its day only; a value
    // that cannot be converted, and an empty one, give an empty text.
    virtual void ConvertToString(const CVariant& value, CString& out) const = 0;
    // An image link whose address and alt text are variables with defaults.
    virtual void ImageReference(CImageIterator& vars, const char* id, const char* name, const char* src,
                                const char* hrefProperty, const char* defaultHref, const char* altProperty,
                                const char* defaultAlt, std::ostream& out) = 0;
    // A text link whose address and text are variables with defaults.
    virtual void TextReference(CImageIterator& vars, const char* id, const char* name, const char* hrefProperty,
                               const char* defaultHref, const char* text, const char* defaultText,
                               std::ostream& out) = 0;
    // A banner of the given size (the texts as the template gives them).
    virtual void Banner(const char* width, const char* height, std::ostream& out) = 0;
    // The gallery's advertisement block of that name.
    virtual void Advertisement(CImageIterator& vars, const char* name, std::ostream& out) = 0;
    // The run this writer writes for was cancelled: sections that repeat
    // stop early and pictures are not made, as the page is thrown away.
    // Writers outside a site-generation run are never cancelled.
    virtual bool IsCancelled() const { return false; }

protected:
    CContentGenerator() = default;
    CContentGenerator(const CContentGenerator&) = default;
    CContentGenerator& operator=(const CContentGenerator&) = default;
};

// The writer that writes nothing; only ConvertToString works.
class CContentGeneratorStringConverter : public CContentGenerator
{
public:
    CContentGeneratorStringConverter() = default;

    void PageHeader(CImageIterator& vars, std::ostream& out) override;
    void TextSpan(CImageIterator& vars, const char* name, const char* property, const char* defaultText,
                  int maxChars, bool multiline, std::ostream& out) override;
    void Picture(CImageIterator& vars, const char* id, const char* href, const char* height, const char* width,
                 bool hasImageReference, const char* alt, std::ostream& out) override;
    void NavigationTable(CImageIterator& vars, int maxPages, const CNavigationTableTexts& texts,
                         std::ostream& out) override;
    void ConvertToString(const CVariant& value, CString& out) const override;
    void ImageReference(CImageIterator& vars, const char* id, const char* name, const char* src,
                        const char* hrefProperty, const char* defaultHref, const char* altProperty,
                        const char* defaultAlt, std::ostream& out) override;
    void TextReference(CImageIterator& vars, const char* id, const char* name, const char* hrefProperty,
                       const char* defaultHref, const char* text, const char* defaultText,
                       std::ostream& out) override;
    void Banner(const char* width, const char* height, std::ostream& out) override;
    void Advertisement(CImageIterator& vars, const char* name, std::ostream& out) override;
};
