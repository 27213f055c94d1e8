#pragma once
// The ordered, owning set of picture items of a gallery, of a scanned picture
// folder (the folder view) or of the gallery tree view. Every item is kept
// twice: under its key, so a file is never listed twice, and in the display
// order that the gallery's editing operations rearrange. The key is the
// item's path exactly as it stands: the file system tells letter cases apart,
// so two files whose names differ only in case are two pictures.
//
// The collection also answers the template object "content": the number of
// pictures, the earliest and latest picture dates and free variables.

#include <map>
#include <memory>
#include <vector>

#include "core/String.h"
#include "core/VariableBag.h"
#include "core/Variant.h"
#include "gallery/PictureInfo.h"

class CPicturesCollection
{
public:
    // With sortByDate the display order is kept sorted by creation date
    // (the folder view); galleries keep the order the user gives.
    explicit CPicturesCollection(bool sortByDate = false);
    ~CPicturesCollection();
    CPicturesCollection(const CPicturesCollection&) = delete;
    CPicturesCollection& operator=(const CPicturesCollection&) = delete;

    int GetCount() const { return static_cast<int>(m_order.size()); }
    // The item at a display index; an index outside 0..count-1 is an
    // internal failure.
    CPictureInfo* GetAt(int index) const;

    // Takes the item. When an item with the same key is stored, the old one
    // is deleted and the new one takes its display index; otherwise the new
    // item goes to the front (addToFront, only when not sorting by date) or
    // the back. Returns the stored item. Does not change the two dates.
    CPictureInfo* Add(std::unique_ptr<CPictureInfo> item, bool addToFront);
    CPictureInfo* AddFile(const CString& path, int rotation, bool addToFront);
    // The folder view's form: the item also names its thumbnail file.
    CPictureInfo* AddFileWithThumbnail(const CString& path, const CString& thumbnailPath, int rotation,
                                       bool addToFront);
    // A new file item with the addition date (now) and the file's last write
    // time in local time (0 when the file cannot be read). Widens the
    // collection's dates by the file time.
    std::unique_ptr<CFilePictureInfo> CreatePictureInfo(const CString& path, int rotation);

    // Takes the item at a display index out of the collection and hands it
    // to the caller: dropping the result deletes it, keeping it moves the
    // item elsewhere. Recomputes a date that the item held.
    std::unique_ptr<CPictureInfo> RemoveAt(int index);

    void Swap(int first, int second);
    // When from < to, the item at from moves to to and the items between
    // move one place towards the front; nothing otherwise.
    void MoveForward(int from, int to);
    // Moves the item to the display index, shifting the items between;
    // nothing when the item is not held or already there.
    void MoveTo(const CPictureInfo* item, int index);

    // The item stored under the path, or null.
    CPictureInfo* Find(const CString& path) const;
    // The display index of the item stored under the path, or -1.
    int IndexOf(const CString& path) const;
    // Re-files the item stored under oldPath under its current path (a
    // sub-gallery's cover file changed). Nothing when no item is stored
    // under oldPath, or when another item already holds the new path.
    void UpdateKey(const CString& oldPath);

    // Deletes every item and empties the variables; the dates return to 0.
    void Clear();

    // "images_count", "min_creation_date", "max_creation_date", then the
    // collection's own variables; an unknown name leaves out as it was.
    // Always true.
    bool GetVariable(const CString& name, CVariant& out) const;
    void SetVariable(const CString& name, const CVariant& value);
    CVariableBag& GetVariables() { return m_variables; }
    const CVariableBag& GetConstVariables() const { return m_variables; }

    DATE GetMinCreationDate() const { return m_minCreationDate; }
    DATE GetMaxCreationDate() const { return m_maxCreationDate; }
    bool IsSortedByDate() const { return m_sortByDate; }

private:
    void CheckIndex(int index) const;
    void WidenDates(DATE date);
    void RecomputeDates(DATE removedDate);

    std::map<CString, std::unique_ptr<CPictureInfo>> m_items;
    std::vector<CPictureInfo*> m_order;
    CVariableBag m_variables;
    DATE m_minCreationDate = 0;
    DATE m_maxCreationDate = 0;
    bool m_sortByDate;
};
