/*
 * Overrides only the writer calls shown here, and each prints its tag followed by its arguments in
 * the order they are declared, so a test can read which text reached which parameter.
 * NavigationTable is the exception and keeps its own order. The CImageIterator argument is never
 * printed, and Banner receives none.
 */
#pragma once
// A writer that writes no markup: each call is written to the page as one
// bracketed line "[Operation arg|arg|...]" (a null text shows as <null>),
// so a test sees what a section passed and where in the page it stood.
// ConvertToString is the real one.

#include <ostream>
#include <string>

#include "generation/ContentGenerator.h"

class CRecordingWriter : public CContentGeneratorStringConverter
{
public:
    // PageHeader passes no section texts, so its line is the bare tag.
    void PageHeader(CImageIterator&, std::ostream& out) override { out << "[PageHeader]"; }
    void TextSpan(CImageIterator&, const char* name, const char* property, const char* defaultText, int maxChars,
                  bool multiline, std::ostream& out) override
    {
        // With the stream's default formatting a bool prints as 1 or 0, and maxChars as a plain
        // number. A textspan without max_chars or multiline therefore ends in |0|0.
        out << "[TextSpan " << Text(name) << '|' << Text(property) << '|' << Text(defaultText) << '|' << maxChars
            << '|' << multiline << ']';
    }
    void Picture(CImageIterator&, const char* id, const char* href, const char* height, const char* width,
                 bool hasImageReference, const char* alt, std::ostream& out) override
    {
        out << "[Picture " << Text(id) << '|' << Text(href) << '|' << Text(height) << '|' << Text(width) << '|'
            << hasImageReference << '|' << Text(alt) << ']';
    }
    void NavigationTable(CImageIterator&, int maxPages, const CNavigationTableTexts& t, std::ostream& out) override
    {
        out << "[NavigationTable " << maxPages;
        // The texts come out in this list's order, not in the template's attribute order. The
        // NavigationTable pass row relies on this: page_image 'i' comes before page_image_selected
        // 's', giving 7|p|n|i|s|f|l|pa|na|ia|fa|la.
        for (const char* text : {t.previousImage, t.nextImage, t.pageImage, t.pageImageSelected, t.firstImage,
                                 t.lastImage, t.previousPageAlt, t.nextPageAlt, t.pageAlt, t.firstPageAlt,
                                 t.lastPageAlt})
            out << '|' << Text(text);
        out << ']';
    }
    void ImageReference(CImageIterator&, const char* id, const char* name, const char* src,
                        const char* hrefProperty, const char* defaultHref, const char* altProperty,
                        const char* defaultAlt, std::ostream& out) override
    {
        out << "[ImageReference " << Text(id) << '|' << Text(name) << '|' << Text(src) << '|' << Text(hrefProperty)
            << '|' << Text(defaultHref) << '|' << Text(altProperty) << '|' << Text(defaultAlt) << ']';
    }
    void TextReference(CImageIterator&, const char* id, const char* name, const char* hrefProperty,
                       const char* defaultHref, const char* text, const char* defaultText,
                       std::ostream& out) override
    {
        out << "[TextReference " << Text(id) << '|' << Text(name) << '|' << Text(hrefProperty) << '|'
            << Text(defaultHref) << '|' << Text(text) << '|' << Text(defaultText) << ']';
    }
    void Banner(const char* width, const char* height, std::ostream& out) override
    {
        out << "[Banner " << Text(width) << '|' << Text(height) << ']';
    }
    void Advertisement(CImageIterator&, const char* name, std::ostream& out) override
    {
        out << "[Advertisement " << Text(name) << ']';
    }

private:
    // Maps a null pointer to <null>, so an absent optional text can be told apart from an empty
    // one, which prints nothing between its bars.
    static std::string Text(const char* text) { return text ? text : "<null>"; }
};
