#pragma once
// The markup that the deployed site and the previews share. Derived writers
// decide where processed pictures go and how pages address them, whether
// existing ones are rebuilt, how an advertisement block and the current
// page's address are written, and what pop-up menus the previews add: the
// menu operations write a preview's menu before an element, the trigger
// operations write attributes into the element's own tag; here they write
// nothing.
//
// Values are written as the templates and the user gave them (a text span
// may hold HTML on purpose). Only the file paths that a writer puts into an
// attribute (a picture's src, a page link) are escaped for the attribute.

#include <iosfwd>
#include <memory>
#include <string>

#include "core/String.h"
#include "generation/ContentGenerator.h"

class CImageEffect;

class CContentGeneratorBase : public CContentGeneratorStringConverter
{
public:
    void PageHeader(CImageIterator& vars, std::ostream& out) override;
    void TextSpan(CImageIterator& vars, const char* name, const char* property, const char* defaultText,
                  int maxChars, bool multiline, std::ostream& out) override;
    void Picture(CImageIterator& vars, const char* id, const char* href, const char* height, const char* width,
                 bool hasImageReference, const char* alt, std::ostream& out) override;
    void NavigationTable(CImageIterator& vars, int maxPages, const CNavigationTableTexts& texts,
                         std::ostream& out) override;
    void ImageReference(CImageIterator& vars, const char* id, const char* name, const char* src,
                        const char* hrefProperty, const char* defaultHref, const char* altProperty,
                        const char* defaultAlt, std::ostream& out) override;
    void TextReference(CImageIterator& vars, const char* id, const char* name, const char* hrefProperty,
                       const char* defaultHref, const char* text, const char* defaultText,
                       std::ostream& out) override;
    void Advertisement(CImageIterator& vars, const char* name, std::ostream& out) override;
    // The value as page text: converted, then as ShownText gives it.
    void ConvertToString(const CVariant& value, CString& out) const override;

    // The address under which a page refers to the processed picture of
    // source made by effect; has the picture made (MakePicture) when it does
    // not exist yet or when the writer rebuilds pictures. Picture failures
    // (loading, saving, creating the folder) pass to the caller.
    CString GetImageName(const CString& source, std::shared_ptr<const CImageEffect> effect);

protected:
    CContentGeneratorBase() = default;

    // The block of HTML that the gallery keeps under an advertisement name.
    virtual void WriteAdvertisementBlock(const CString& html, std::ostream& out) = 0;
    // A script expression whose value is the current page's address.
    virtual void WriteCurrentURL(CImageIterator& vars, std::ostream& out) = 0;
    // Waits until the source picture exists when it is still being made
    // (a sub-gallery's cover on the cover workers); here FinishCover.
    virtual void FinishSource(const CString& source);
    // True: every processed picture is made anew; false: a file of the
    // result name is reused.
    virtual bool ShouldOverwriteImages() const;
    // The folder (ending with "/") for the processed pictures of source;
    // here the preview cache folder of the picture's own folder (keyed by
    // its full path), created when missing.
    virtual CString GetImagesFolder(const CString& source);
    // The name from which the effect chain names the processed picture of
    // source; here one tagged with the source's size and modification time,
    // so that a picture changed in place is made again, but a cover's own
    // name (IsCachedCover), which it has before it is made.
    virtual CString GetSourceName(const CString& source);
    // Makes the processed picture of source through effect into result;
    // here at once, on the calling thread.
    virtual void MakePicture(const CString& source, std::shared_ptr<const CImageEffect> effect,
                             const CString& result);
    // The address of a processed picture in the page; here the path itself.
    virtual CString GetImageURL(const CString& path);
    // The src attribute (with its leading blank) of the <img> that shows the
    // picture at address, made from source turned by quarterTurns clockwise
    // quarter turns and fitted into a slot of width x height (0: not
    // given); here the address itself.
    virtual void WritePictureSource(std::ostream& out, const CString& address, const CString& source,
                                    int quarterTurns, int width, int height);
    // The full path under which the processed picture of source is saved,
    // given the path its effect chain names (the cache key). Here the
    // named path itself; a writer that must keep pictures of different
    // sources apart in one folder returns another path for a later one.
    virtual CString ReserveResultPath(const CString& resultPath, const CString& source);

    // A variable's text as this writer's pages show it; here as it is.
    virtual CString ShownText(const CString& text) const;
    // The href attribute of a link (with its leading blank) whose address
    // is written as given (HTML on purpose, so only its quotes are
    // escaped); here always written.
    virtual void WriteHrefAttribute(std::ostream& out, const std::string& href);

    virtual void WritePictureMenu(std::ostream& out, const char* id);
    virtual void WritePictureMenuTrigger(std::ostream& out, const char* id);
    virtual void WriteTextSpanMenu(std::ostream& out, const char* spanId, const char* property, const char* name,
                                   bool multiline);
    virtual void WriteTextSpanMenuTrigger(std::ostream& out, const char* spanId);
    virtual void WriteImageReferenceMenu(std::ostream& out, const char* id, const char* name,
                                         const char* hrefProperty, const char* altProperty);
    virtual void WriteImageReferenceMenuTrigger(std::ostream& out, const char* id);
    virtual void WriteTextReferenceMenu(std::ostream& out, const char* id, const char* name,
                                        const char* hrefProperty, const char* text);
    virtual void WriteTextReferenceMenuTrigger(std::ostream& out, const char* id);

    // The variable that property names (object.variable; no "." raises the
    // template error 139) as 8-bit text; defaultText when the iterator does
    // not know it or its value is empty.
    std::string ReadProperty(CImageIterator& vars, const char* property, const char* defaultText) const;

private:
    // One cell of the navigation table.
    void NavigationCell(CImageIterator& vars, const char* image, const char* alt, int page, bool linked,
                        std::ostream& out);
};

// The folder (ending with "/") under which the previews keep processed
// pictures between runs: $XDG_CACHE_HOME/orvelstrand/, or
// $HOME/.cache/orvelstrand/ when XDG_CACHE_HOME is not set; once that was
// found unusable in this run, the temporary folder that stands in for it
// (generation/PreviewCache.h).
CString GetPreviewCacheFolder();
