/*
 * Maps the picture slots that a template page registers during a binding pass to indices in the
 * gallery's picture list, and answers the template's variables. The Register calls fill m_slots,
 * keyed by lowercased id, and m_slotIds, which keeps registration order including repeats. During
 * generation the cursor walks m_slotIds through Next. A slot's picture index is pictures-per-page
 * × page plus its offset, and a reference's start is first rounded down to its block.
 * CGallery::GetPicturesPerPage runs a throwaway iterator over a parsed page to count its own slots
 * and caches that count on the template page.
 */
#include "gallery/GalleryIterator.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Exceptions.h"
#include "core/FormattedString.h"
#include "effects/StampEffect.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryStrings.h"
#include "generation/ContentGenerator.h"
#include "templates/TemplateSection.h"

namespace {

// Ids compare without case: "Photo" and "photo" share one slot and one map key.
CString Lowered(const CString& id)
{
    CString lowered = id;
    lowered.MakeLower();
    return lowered;
}

} // namespace

void CGalleryIterator::Init(CGallery& gallery, const CString* pageBase, const CString* extension, int page)
{
    m_gallery = &gallery;
    // If either pointer is null, the base, the extension and the page number all come from the
    // gallery, and the page argument is ignored.
    if (!pageBase || !extension)
    {
        m_page = gallery.GetCurrentPage(m_pageBase, m_pageExtension);
    }
    else
    {
        m_pageBase = *pageBase;
        m_pageExtension = *extension;
        m_page = page;
    }
    // The previews give the page script this address; a link back to it
    // reads the number 0 as page 0.
    m_currentURL = m_pageBase + CString(std::to_wstring(m_page)) + m_pageExtension + gallery.GetNavigationQuery();
    m_slotCursor = 0;
    // The counting pass in CGallery::GetPicturesPerPage also calls Init, so this clearing is
    // undone there by its keeper.
    gallery.ClearRenderedElements();

    // Stamp chains are built only up to the smaller of the gallery's stamp count and the array
    // size; any entries beyond that keep their previous chain.
    const int classes = std::min(CGallery::GetStampCount(), static_cast<int>(m_stampEffects.size()));
    for (int i = 0; i < classes; ++i)
    {
        // A new chain, not the old one emptied: pictures still being made
        // with the old chain hold it.
        m_stampEffects[static_cast<size_t>(i)] = std::make_shared<CImageEffectCompound>();
        CImageEffectCompound& chain = *m_stampEffects[static_cast<size_t>(i)];
        const CImageStampSettings& image = gallery.GetImageStamps()[static_cast<size_t>(i)];
        // An empty file or empty text adds no effect, so a chain may stay empty; when both are
        // set, the graphics stamp is added before the text stamp.
        if (!image.m_file.IsEmpty()) chain.Add(std::make_unique<CImageEffectGraphicsStamp>(image));
        const CTextStampSettings& text = gallery.GetTextStamps()[static_cast<size_t>(i)];
        if (!text.m_text.IsEmpty()) chain.Add(std::make_unique<CImageEffectTextStamp>(text));
    }
}

void CGalleryIterator::Reset()
{
    // Called before a binding pass; the cursor doubles as the counter of own slots while
    // registering, so own slot numbers restart at 0.
    m_slots.clear();
    m_slotIds.clear();
    m_slotCursor = 0;
    m_referenceCount = 0;
}

void CGalleryIterator::SetPage(int page)
{
    m_page = page;
    // Only the cursor is rewound, so generation walks the registered ids from the first; the slots
    // themselves stay.
    m_slotCursor = 0;
}

void CGalleryIterator::RegisterPicture(const CString& id)
{
    const CString key = Lowered(id);
    // A repeated id shows the same picture again.
    if (m_slots.try_emplace(key, SlotEntry(m_slotCursor, 0)).second) ++m_slotCursor;
    m_slotIds.push_back(key);
}

void CGalleryIterator::RegisterPictureReference(const CString& id, int referenceIndex, int blockSize)
{
    const CString key = Lowered(id);
    // References are counted so that GetPicturesPerPage can leave them out; a repeated id keeps
    // its first entry, whether that entry is an own slot or a reference.
    if (m_slots.try_emplace(key, SlotEntry(referenceIndex, blockSize)).second) ++m_referenceCount;
    m_slotIds.push_back(key);
}

int CGalleryIterator::GetPicturesPerPage()
{
    // Only own slots count: 3 own slots plus 1 reference give 3.
    return static_cast<int>(m_slots.size()) - m_referenceCount;
}

int CGalleryIterator::GetPictureCount()
{
    return m_gallery ? m_gallery->GetPictureCount() : 0;
}

int CGalleryIterator::GetPageCount()
{
    const int perPage = GetPicturesPerPage();
    if (perPage <= 0) return 0;
    const int count = GetPictureCount();
    // Ceiling division: 10 pictures at 4 per page give 2 + 1 = 3 pages, and 0 pictures give 0.
    return count / perPage + (count % perPage != 0 ? 1 : 0);
}

bool CGalleryIterator::IsLastPage()
{
    // The product is taken in 64 bits. With 4 per page and 10 pictures, page 2 gives 3 × 4 = 12 ≥
    // 10, so it is the last page.
    return static_cast<long long>(m_page + 1) * GetPicturesPerPage() >= GetPictureCount();
}

CString CGalleryIterator::GetPageFileName(int page)
{
    // Page 0 has no number in its file name: base + extension.
    return m_pageBase + (page != 0 ? CString(std::to_wstring(page)) : CString()) + m_pageExtension;
}

bool CGalleryIterator::IsVisible(const CString& element)
{
    return m_gallery ? m_gallery->IsElementVisible(element) : true;
}

bool CGalleryIterator::GetPageVariable(int page, const CString& name, CVariant& out)
{
    return m_gallery && m_gallery->GetPageVariable(m_pageBase, page, name, out);
}

int CGalleryIterator::GetSlotPictureIndex(const SlotEntry& entry)
{
    const auto [offset, blockSize] = entry;
    // Counted in 64 bits: a page number from a link or a script must not
    // wrap into the pictures of another page.
    long long start = static_cast<long long>(GetPicturesPerPage()) * m_page;
    // A reference's start is rounded down to its block. With 4 per page on page 3 the start is 12;
    // a block of 8 turns it into 8, and offset 2 then gives picture 10, while an own slot at
    // offset 2 gives 14.
    if (blockSize != 0) start -= start % blockSize;
    const long long index = start + offset;
    // An index outside int range gives -1, which every caller here treats as no picture.
    if (index < INT32_MIN || index > INT32_MAX) return -1;
    return static_cast<int>(index);
}

const CGalleryIterator::SlotEntry* CGalleryIterator::FindSlot(const CString& id) const
{
    const auto found = m_slots.find(Lowered(id));
    return found == m_slots.end() ? nullptr : &found->second;
}

int CGalleryIterator::GetCurrentSlotPicture()
{
    // A cursor past the last registered id gives -1, so HasCurrent turns false and the walk stops;
    // on a short last page an index past the pictures does the same.
    if (m_slotCursor < 0 || m_slotCursor >= static_cast<int>(m_slotIds.size())) return -1;
    const auto found = m_slots.find(m_slotIds[static_cast<size_t>(m_slotCursor)]);
    if (found == m_slots.end()) return -1;
    const int index = GetSlotPictureIndex(found->second);
    return index >= 0 && index < GetPictureCount() ? index : -1;
}

bool CGalleryIterator::HasCurrent()
{
    return GetCurrentSlotPicture() != -1;
}

CPictureInfo* CGalleryIterator::GetCurrentPicture()
{
    const int index = GetCurrentSlotPicture();
    // An index other than -1 implies GetPictureCount was above 0, and that needs m_gallery to be
    // set.
    return index == -1 ? nullptr : m_gallery->GetPicture(index);
}

const CString& CGalleryIterator::GetCurrentPicturePath(CString& path)
{
    const CPictureInfo* const picture = GetCurrentPicture();
    path = picture ? picture->GetPath() : CString();
    return path;
}

int CGalleryIterator::GetPictureIndex(const CString& id)
{
    const SlotEntry* const entry = FindSlot(id);
    return entry ? GetSlotPictureIndex(*entry) : -1;
}

bool CGalleryIterator::GetPictureVariable(int index, const CString& name, CVariant& out)
{
    if (index < 0 || index >= GetPictureCount()) return false;
    // A leading '#' makes the rest of the name a template page file rather than a variable of the
    // item.
    if (!name.IsEmpty() && name[0] == L'#')
    {
        CString pageFile;
        if (!m_gallery->GetPageFileName(index, name.Mid(1), pageFile)) return false;
        out = CVariant(pageFile);
        return true;
    }
    return m_gallery->GetPicture(index)->GetVariable(name, out);
}

bool CGalleryIterator::GetVariable(const CString& object, const CString& name, CVariant& out)
{
    if (object.IsEmpty())
    {
        // The error text goes into out even though the call reports false.
        out = CVariant(LoadStringText(IDS_VARIABLE_WITHOUT_OBJECT));
        return false;
    }
    if (name.IsEmpty())
    {
        // A reference without a name answers nothing for an object that
        // exists; an unknown one (<%=nosuch.%>) still shows its error text.
        CVariant ignored;
        if (EqualsNoCase(object.str(), L"page") || FindSlot(object) ||
            (m_gallery && m_gallery->GetVariable(object, name, ignored)))
            return false;
        out = CVariant(CFormattedString(LoadStringText(IDS_INVALID_OBJECT_NAME), object));
        return false;
    }
    // "number" is 1-based and "index" is 0-based, so page 0 gives number 1 and index 0. Any other
    // name goes to the gallery's store, keyed by page base and page.
    if (EqualsNoCase(object.str(), L"page"))
    {
        if (EqualsNoCase(name.str(), L"number"))
            out = CVariant(static_cast<int32_t>(m_page + 1));
        else if (EqualsNoCase(name.str(), L"total_pages_count"))
            out = CVariant(static_cast<int32_t>(GetPageCount()));
        else if (EqualsNoCase(name.str(), L"index"))
            out = CVariant(static_cast<int32_t>(m_page));
        else if (EqualsNoCase(name.str(), L"file_name"))
            out = CVariant(GetPageFileName(m_page));
        else if (EqualsNoCase(name.str(), L"file_name_base"))
            out = CVariant(m_pageBase);
        else
            return m_gallery && m_gallery->GetPageVariable(m_pageBase, m_page, name, out);
        return true;
    }
    // A slot id resolves to its picture on the current page; GetPictureVariable then rejects an
    // index outside the pictures.
    if (const SlotEntry* entry = FindSlot(object)) return GetPictureVariable(GetSlotPictureIndex(*entry), name, out);
    // The gallery's own objects come after "page" and the slots, so a slot id hides a gallery
    // object of the same name.
    if (m_gallery && m_gallery->GetVariable(object, name, out)) return true;
    out = CVariant(CFormattedString(LoadStringText(IDS_INVALID_OBJECT_NAME), object));
    return false;
}

void CGalleryIterator::SetVariable(const CString& object, const CString& name, const CVariant& value)
{
    // Without an object or a gallery the value is dropped.
    if (object.IsEmpty() || !m_gallery) return;
    if (EqualsNoCase(object.str(), L"page"))
    {
        m_gallery->SetPageVariable(m_pageBase, m_page, name, value);
        return;
    }
    if (const SlotEntry* entry = FindSlot(object))
    {
        // The index may come from a page script: a slot beyond the last
        // picture stores nothing.
        const int index = GetSlotPictureIndex(*entry);
        if (index >= 0 && index < GetPictureCount()) m_gallery->GetPicture(index)->SetVariable(name, value);
        return;
    }
    // Anything that is neither "page" nor a slot goes to the gallery.
    m_gallery->SetVariable(object, name, value);
}

// --- Counting the picture slots of a template page ----------------------------

int CGallery::GetPicturesPerPage(CGalleryTemplate& pageTemplate, CGalleryTemplatePage& page)
{
    // A cached count of 0 reads as not counted yet, so a page with no slots is parsed again on
    // each call.
    if (page.GetPicturesPerPage() != 0) return page.GetPicturesPerPage();
    CCompoundTemplateSection root;
    try
    {
        pageTemplate.ParsePage(page.GetFile(), root);
    }
    catch (const CTemplateParsingException&)
    {
        // On a parse error 0 is returned and nothing is cached.
        return 0;
    }
    // The counting pass may run in the middle of a rendering (a picture
    // variable names the page of another template page): the elements that
    // rendering has met so far stay recorded.
    struct CRenderedElementsKeeper
    {
        ElementVisibility& elements;
        // The copy is taken at construction, and the destructor writes it back on every exit from
        // here, the early return and the counted result alike.
        const ElementVisibility kept = elements;
        ~CRenderedElementsKeeper() { elements = kept; }
    } keeper{m_renderedElements};
    CGalleryIterator counter;
    // Null pointers make Init take the gallery's current page; its clearing of the rendered
    // elements is undone by the keeper.
    counter.Init(*this, nullptr, nullptr, 0);
    counter.Reset();
    CContentGeneratorStringConverter writer;
    try
    {
        root.Bind(counter, writer);
    }
    catch (const CTemplateParsingException&)
    {
        // An included file that does not parse fails the page as a whole;
        // the pages view shows that error when it renders the page.
        return 0;
    }
    const int count = counter.GetPicturesPerPage();
    // Caching lets later calls return at the first check without parsing again.
    page.SetPicturesPerPage(count);
    return count;
}
