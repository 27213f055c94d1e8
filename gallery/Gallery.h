#pragma once
// One gallery of the project's gallery tree: its template (a layout of page
// templates) and style, the template page and page number the user is
// looking at, the texts and links edited into its pages, its pictures and
// sub-galleries, its watermark and signature settings and its cover image.
//
// Galleries are made and owned by the project and are known by their index
// in it. A gallery does not know its own index, its parent or the project:
// it asks the CGalleryManager it was made with. The tree exists only as the
// sub-gallery items in each gallery's picture list.
//
// Template variables ("object.name" in a page template) are answered here
// for the objects "gallery", "page", "advertisement" and "content"; the
// gallery iterator answers the page numbering and the picture slots itself
// and asks the gallery for the rest. Object and variable names ignore case;
// the keys of the page maps (page file names, page bases, element and
// advertisement names) are compared exactly.
//
// No locks: the site generation reads a gallery while the modal deployment
// wizard keeps the user from editing it; everything else runs on the UI
// thread.

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/String.h"
#include "core/Utf16Order.h"
#include "core/VariableBag.h"
#include "core/Variant.h"
#include "gallery/CoverWorkers.h"
#include "gallery/GalleryCatalog.h"
#include "gallery/PathList.h"
#include "gallery/PicturesCollection.h"
#include "gallery/StampSettings.h"

class CCompoundTemplateSection;
class CGalleryManager;
class CGalleryPictureInfo;
class CNamedPictureFiles;
class CPictureInfo;
class CXmlDocument;
class CXmlNode;

class CGallery
{
public:
    // Size classes: small, mid-size and large pictures.
    static constexpr int kStampCount = 3;

    using ElementVisibility = std::map<CString, bool, CUtf16OrdinalLess>;
    using PageVisibility = std::map<CString, ElementVisibility, CUtf16OrdinalLess>;
    using PageStyles = std::map<CString, CString, CUtf16OrdinalLess>;
    // (page base, page number); ordered by base, then number.
    struct PageKeyLess
    {
        bool operator()(const std::pair<CString, int>& a, const std::pair<CString, int>& b) const;
    };
    using PageVariables = std::map<std::pair<CString, int>, CVariableBag, PageKeyLess>;
    using Advertisements = std::map<CString, CString, CUtf16OrdinalLess>;
    using PageAdvertisements = std::map<CString, Advertisements, CUtf16OrdinalLess>;
    using ImageStamps = std::array<CImageStampSettings, kStampCount>;
    using TextStamps = std::array<CTextStampSettings, kStampCount>;

    // The gallery takes the first template of the catalog and the first
    // default style (else the first style). The catalogs and the manager are
    // not owned and must outlive the gallery; both catalogs must hold at
    // least one entry (an empty one is an internal failure).
    CGallery(CGalleryTemplateCatalog& templates, CGalleryStyleCatalog& styles, CGalleryManager& manager);
    ~CGallery();
    CGallery(const CGallery&) = delete;
    CGallery& operator=(const CGallery&) = delete;

    // --- Template, style and the page shown -------------------------------

    // The file name of the template page shown; empty until one is chosen
    // (page records are then looked up as the template's first page).
    const CString& GetTemplatePage() const { return m_templatePage; }
    // The catalog key of the template shown.
    const CString& GetCurrentTemplateKey() const { return m_currentTemplate->first; }
    CGalleryTemplate& GetCurrentTemplate() const { return m_currentTemplate->second; }
    const CString& GetCurrentStyleKey() const { return m_currentStyle->first; }
    const CGalleryStyle& GetCurrentStyle() const { return m_currentStyle->second; }
    // Copies the page base (index) and extension (.html) of the template
    // page shown and returns the page number, from 0.
    int GetCurrentPage(CString& base, CString& extension) const;
    // The page number (from 0) of the template page shown; the pages view
    // steps back with it when the page shown has gone.
    void SetCurrentPageNumber(int page) { m_currentPage = page < 0 ? 0 : page; }
    // The file of the template page shown.
    CString GetTemplatePagePath() const;
    // Parses the template page shown into root; failures pass to the caller.
    void ParseTemplatePage(CCompoundTemplateSection& root) const;

    // The template of that key (FindCatalogEntry: the file it names, else
    // the best of its file name); else the first. Keeps about the same
    // pictures in view when both templates have the page shown. A template
    // without pages is never chosen. A template taken replaces the one the
    // project file named (see GetNamedTemplateKey), and, when that one is
    // away, the advertisements the file gave for every page of it go on
    // every page of this one.
    void SetTemplate(const CString& key);
    // The style found as SetTemplate finds a template. It becomes the
    // gallery's style, named by key as given, and, when a page is shown,
    // that page's style, named so too.
    void SetStyle(const CString& key);
    // Shows another template page; false when name is already the one shown.
    // The page number stays. A name without "." raises the template error
    // 165 and changes nothing.
    bool SetTemplatePage(const CString& name);
    // Back to no template page chosen, as in a new gallery (the site
    // generation restores a gallery nobody had looked at this way).
    void ClearTemplatePage();
    // The first template with a multipage page becomes the gallery's.
    void SelectMultipageTemplate();
    // A relative link between generated galleries ("../index.html",
    // "3/index.html", "../3/index2.html") makes that gallery the project's
    // current one. False, and nothing changes, for any other text and for a
    // gallery index the project does not hold.
    bool FollowGalleryLink(const CString& link);
    // A link followed in a preview: another gallery, or another template
    // page and page number of this one ("picture7.html?x=1"). Returns
    // whether the link was taken; styleChanged says that the new template
    // page brought its own style. A link that is not taken changes nothing.
    bool FollowLink(const CString& link, bool& styleChanged, bool& galleryChanged);
    // The page of the template page templatePageFile that shows the picture
    // at index (for a sub-gallery item: the sub-gallery's page), relative to
    // this gallery's pages. False for an index outside the list and for a
    // page the template lacks; true with an empty name for a page without
    // picture slots.
    bool GetPageFileName(int index, const CString& templatePageFile, CString& name);
    // Shows the page of the template page shown that holds the picture.
    // Nothing for a path that is not in the list, an index outside it or a
    // page without picture slots.
    void GoToPicture(const CString& path);
    void GoToPictureIndex(int index);

    // --- Visibility of named page elements (keyed by the page file shown) ---

    // The map of the page shown, created empty when absent.
    ElementVisibility& GetPageVisibility();
    // An element the page has not recorded is visible and is recorded so.
    // The element is also noted among the rendered elements.
    bool IsElementVisible(const CString& element);
    // Stores every pair into the page's map; the rendered elements become
    // the given map.
    void SetPageVisibility(const ElementVisibility& visibility);
    void ClearRenderedElements() { m_renderedElements.clear(); }
    void GetRenderedElements(ElementVisibility& out) const { out = m_renderedElements; }

    // --- Pictures and sub-galleries -----------------------------------------
    // Each edit rebuilds the cover when it touched one of the first four
    // places. Indices from outside are checked: one outside the list
    // changes nothing. Cover failures (a picture that cannot be loaded or
    // written) pass to the caller after the edit is done.

    // At the front or the back of the list, as the template page shown says.
    void AddPicture(const CString& path);
    // A sub-gallery item: the project deletes the sub-gallery (which removes
    // the item through RemoveChildGallery).
    void DeletePicture(int index);
    void SwapPictures(int first, int second);
    // One quarter turn clockwise or counter-clockwise.
    void RotatePicture(int index, bool clockwise);
    // A new item for the project's gallery of that index, placed as the
    // template page shown says (or at the back, for the project loader).
    // Null, and nothing changes, when the project holds no such gallery,
    // when it is this gallery, or when the list has an item for it already
    // (that item is returned).
    CGalleryPictureInfo* AddChildGallery(int galleryIndex);
    CGalleryPictureInfo* AddChildGallery(int galleryIndex, bool addToFront);
    void RemoveChildGallery(int galleryIndex);
    // Moves a picture file into a new sub-gallery, whose item takes the
    // picture's place.
    void MovePictureToNewSubGallery(int index);
    // Rebuilds the cover when index is below 4; tells the parent when the
    // cover's file name changed. While covers are held back, does nothing.
    void UpdateCover(int index);
    // While held back (a project being loaded), cover updates do nothing;
    // the loader then releases and updates each gallery's cover once, the
    // sub-galleries' before their parents', so that no cover is made from
    // a sub-gallery's cover that is about to change.
    void HoldBackCover(bool holdBack) { m_coverHeldBack = holdBack; }
    // A sub-gallery's cover file was renamed from oldPath.
    void OnChildCoverChanged(const CString& oldPath);

    // The item at that place; null outside the list.
    CPictureInfo* GetPicture(int index) const;
    int GetPictureCount() const { return m_pictures.GetCount(); }
    CPicturesCollection& GetPictures() { return m_pictures; }
    const CPicturesCollection& GetPictures() const { return m_pictures; }
    // The item at that place when it stands for a sub-gallery, else null.
    CGalleryPictureInfo* GetSubGalleryPicture(int index) const;
    // Adds the gallery index of every sub-gallery item.
    void GetChildGalleries(std::set<int>& indices) const;
    // Whether pictures added now go to the front (the template page shown).
    bool IsAddToFront() const;
    // The cover image file; the "new gallery" image until a cover is made.
    CString GetThumbnailPath();

    // --- Data read and written by the project file and the dialogs ----------

    ImageStamps& GetImageStamps() { return m_imageStamps; }
    const ImageStamps& GetImageStamps() const { return m_imageStamps; }
    TextStamps& GetTextStamps() { return m_textStamps; }
    const TextStamps& GetTextStamps() const { return m_textStamps; }
    static int GetStampCount() { return kStampCount; }
    // The query ("?" and the rest) of the last page link followed; empty
    // otherwise.
    const CString& GetNavigationQuery() const { return m_navigationQuery; }
    // The advertisements of the page file shown, created empty when absent.
    Advertisements& GetPageAdvertisements();
    PageAdvertisements& GetAdvertisements() { return m_advertisements; }
    const PageAdvertisements& GetAdvertisements() const { return m_advertisements; }
    CVariableBag& GetVariables() { return m_variables; }
    const CVariableBag& GetVariables() const { return m_variables; }
    PageVariables& GetPageVariables() { return m_pageVariables; }
    const PageVariables& GetPageVariables() const { return m_pageVariables; }
    PageVisibility& GetAllPageVisibility() { return m_pageVisibility; }
    const PageVisibility& GetAllPageVisibility() const { return m_pageVisibility; }
    PageStyles& GetPageStyles() { return m_pageStyles; }
    const PageStyles& GetPageStyles() const { return m_pageStyles; }

    // --- The project file ---------------------------------------------------

    // Sets "index" on element, then writes the gallery's content into it:
    // style, pictures, pages, variables, visibility, page styles, stamps and
    // advertisements, maps in key order.
    void SaveToXml(CXmlDocument& document, CXmlNode& element, int index) const;
    // Reads a "gallery" element into a new gallery. A sub-gallery picture is
    // read only for an index in subGalleries (the project checks that the
    // references form a tree); picture files that moved are looked for next
    // to the project file, among files no entry of the project names
    // (namedFiles, filled from every gallery element first), and those not
    // found are kept aside as read (see GetMissingPictures), as are a layout
    // and a style the catalog lacks. A damaged element (no "picture_list", a
    // number that is not one) throws.
    void LoadFromXml(const CXmlNode& element, const std::set<int>& subGalleries,
                     const CNamedPictureFiles& namedFiles);

    // --- What the project file names, and what of it is away now ------------
    // Shown and deployed meanwhile: the pictures that are here, and for a
    // layout or style the one that answers to its key by file name (the
    // project's own folder first), else the catalog's first. Kept as read
    // and written back by every save, so that they show again once their
    // files are back.

    // The layout and style keys a save writes: as the project file spelt
    // them until the user chooses another, however the catalog answered.
    const CString& GetNamedTemplateKey() const
    {
        return m_namedTemplate.IsEmpty() ? GetCurrentTemplateKey() : m_namedTemplate;
    }
    const CString& GetNamedStyleKey() const { return m_namedStyle.IsEmpty() ? GetCurrentStyleKey() : m_namedStyle; }

    // The paths of the picture entries whose files were missing at load, in
    // list order; an entry whose file the user has added again is not one.
    void GetMissingPictures(std::vector<CString>& paths) const;
    // The layout key the file named when the layout shown only stands in
    // for it (IsDescriptorAway, or its layout has no pages); empty otherwise.
    CString GetMissingTemplateKey() const { return IsTemplateAway() ? m_namedTemplate : CString(); }
    // The gallery's style key and page style keys whose styles are away
    // (IsDescriptorAway), each once.
    void GetMissingStyleKeys(std::vector<CString>& keys) const;
    // The style key of the template page shown (its own, else the gallery's
    // as the file named it) when its style is away: the style that page has
    // while the stand-in shows. Empty otherwise.
    CString GetShownMissingStyleKey() const;

    // --- Services -------------------------------------------------------------

    // The style folders the gallery's pages use: those of the styles that
    // answer to the page styles, the gallery's style, and the program's common
    // style folder, each once. The paths alone, or each with the folder it
    // must stay in (the program's Styles folder for the common one).
    void GetStyleFolders(CPathList& folders) const;
    void GetStyleFolders(std::vector<CStyleFolder>& folders) const;
    // The picture slots of one page of that template page, counted once by a
    // binding pass and cached in the page record. A page that fails to
    // parse counts 0 (not cached); a page file that cannot be opened raises
    // the catalog's file error.
    int GetPicturesPerPage(CGalleryTemplate& pageTemplate, CGalleryTemplatePage& page);
    // A picture file that is not at path any more, looked up by its name in
    // folder (ending with "/") and in the folders directly inside it, where
    // the folder it stands in has the name of the one path names. On
    // success path becomes the file found.
    static bool FindMovedPicture(CString& path, const CString& folder);

    // --- Template variables -----------------------------------------------

    // The objects "gallery", "page", "advertisement" and "content" (true,
    // out emptied first; an unknown name gives an empty value); false, out
    // empty, for any other object.
    bool GetVariable(const CString& object, const CString& name, CVariant& out);
    // The object "page" for a page of a template page: the page's style
    // ("css", "styledir", "stylesubdir", "common_styledir"), else the page's
    // own variable; false when the page has none of that name.
    bool GetPageVariable(const CString& pageBase, int pageNumber, const CString& name, CVariant& out) const;
    // "gallery" into the gallery's variables, "content" into the picture
    // list's; other objects are ignored.
    void SetVariable(const CString& object, const CString& name, const CVariant& value);
    void SetPageVariable(const CString& pageBase, int pageNumber, const CString& name, const CVariant& value);
    // "display_name", else "name", else the project title.
    CString GetName() const;
    // The link from this gallery's pages back to the parent's page that
    // shows this gallery; the root's own page file for the root.
    CString GetParentUrl();
    // The link from this gallery's pages to the site's start page: the first
    // page of the root gallery's layout, which every site has, whatever
    // layout this gallery uses and however deep it lies.
    CString GetRootUrl() const;
    // Links to every ancestor's page from the root down, each followed by
    // " \ "; empty for the root.
    CString GetParentPath();

private:
    using TemplatePosition = CGalleryTemplateCatalog::iterator;
    using StylePosition = CGalleryStyleCatalog::iterator;

    // A place in the picture list: after the picture file of that path,
    // after the item of that sub-gallery, or at the front. A place names an
    // item, not an index, so that it moves with the item.
    struct CPlace
    {
        enum class EKind { Front, File, SubGallery };
        EKind m_kind = EKind::Front;
        CString m_path;
        int m_galleryIndex = -1;
        auto operator<=>(const CPlace&) const = default;
        bool operator==(const CPlace&) const = default;
    };
    // A picture entry of the project file whose file was away at load, as
    // read, and the item it followed.
    struct CAbsentPicture
    {
        CString m_path;
        int m_angle = 0;
        CVariableBag m_variables;
        CPlace m_after;
    };

    // The place just after the item at index; the front for an index below 0.
    CPlace PlaceAfter(int index) const;
    // The absent pictures that followed one place follow another from now on
    // (the item they followed leaves the list).
    void MoveAbsentPictures(const CPlace& from, const CPlace& to);
    // The absent picture of that index whose file is back, added again:
    // listed at its place with what it had. The caller drops it from the
    // absent pictures.
    void RestoreAbsentPicture(std::size_t kept);
    // An absent picture whose file the list holds again is written once.
    bool IsListedAgain(const CAbsentPicture& absent) const { return m_pictures.Find(absent.m_path) != nullptr; }
    // Shows the style that answers to key (following a page link), leaving
    // alone the keys the gallery and its pages name.
    void ShowStyle(const CString& key);
    // IsDescriptorAway for a style key.
    bool IsStyleAway(const CString& key) const;
    // The layout the project file named is not the one shown: it is away,
    // or it has no pages.
    bool IsTemplateAway() const;

    CString GetCurrentPageFile() const { return m_pageBase + m_pageExtension; }
    // The base and extension of the page that links to this gallery lead
    // to: the template page shown, or the template's first page while none
    // has been chosen.
    void GetLinkedPage(CString& base, CString& extension) const;
    // The page record of the template page shown.
    CGalleryTemplatePage& GetCurrentPageRecord() const;
    int GetCurrentPicturesPerPage();
    // The style of a page base: the one that answers to its own style key
    // (FindCatalogEntry) when it has one, else the gallery's.
    const CGalleryStyle& GetPageStyle(const CString& pageBase) const;
    bool GetStyleVariable(const CGalleryStyle& style, const CString& name, bool withCommon, CVariant& out) const;
    CGallery* GetParent(int& parentIndex) const;
    int GetOwnIndex() const;
    // The display index of the item; -1 when the list does not hold it.
    int IndexOfItem(const CPictureInfo* item) const;
    bool IsPictureIndex(int index) const { return index >= 0 && index < m_pictures.GetCount(); }
    // The page number (from 0) that shows the picture at index on the
    // template page shown; 0 without picture slots.
    int GetPageOfPicture(int index);
    CString MakeNewGalleryCover() const;

    CGalleryTemplateCatalog* m_templates;
    CGalleryStyleCatalog* m_styles;
    TemplatePosition m_currentTemplate;
    StylePosition m_currentStyle;
    CString m_pageBase;
    CString m_pageExtension;
    CString m_templatePage;
    int m_currentPage = 0;
    PageVisibility m_pageVisibility;
    ElementVisibility m_renderedElements;
    CVariableBag m_variables;
    PageStyles m_pageStyles;
    // Not owning: the picture list owns the items.
    std::set<CGalleryPictureInfo*> m_subGalleryItems;
    PageVariables m_pageVariables;
    CPicturesCollection m_pictures;
    CGalleryManager* m_manager;
    CString m_coverPath;
    // How the cover is made: while the gallery names it, it is never pruned
    // and is made again when gone.
    CCoverRecipe m_coverRecipe;
    bool m_coverHeldBack = false;
    ImageStamps m_imageStamps;
    TextStamps m_textStamps;
    CString m_navigationQuery;
    PageAdvertisements m_advertisements;
    // What the project file named that is away, written back in place of
    // what is shown meanwhile; no entries when nothing is away.
    std::vector<CAbsentPicture> m_absentPictures;
    // The layout and style keys as the project file spelt them, written
    // back until the user chooses another; empty when the key shown is the
    // one read. The template page read goes with a layout that is away.
    CString m_namedTemplate;
    CString m_absentTemplatePage;
    CString m_namedStyle;
    // Advertisements the file gives for every page (no "page") while its
    // layout is away, by name: they belong on that layout's pages, not the
    // stand-in's, and are written back without a page.
    Advertisements m_absentAdvertisements;
};
