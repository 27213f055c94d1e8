/*
 * Keeps picture items twice: a path-keyed map that owns them, and a vector of raw pointers that
 * gives the display order. Adds, removals and moves keep the two in step, so each owned item
 * stands once in the order. Making a file item reads the file's last write time and widens the
 * collection's minimum and maximum dates. A removal rescans only a bound that the removed item
 * held. With date sorting on, each addition is moved into place from the back; other moves change
 * only the vector.
 */
#include "gallery/PicturesCollection.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <utility>

#include "core/Exceptions.h"
#include "core/FileSystemPath.h"
#include "core/FormattedString.h"

namespace {

// Converts the file clock to system time, cuts it to whole seconds, then makes a local date from
// it; false when the file cannot be read or the conversion fails.
bool GetLastWriteLocalDate(const CString& path, DATE& date)
{
    std::error_code error;
    const auto written = std::filesystem::last_write_time(ToFileSystemPath(path), error);
    if (error) return false;
    const auto seconds =
        std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(written)).time_since_epoch();
    return UnixTimeToLocalDate(seconds.count(), date);
}

} // namespace

CPicturesCollection::CPicturesCollection(bool sortByDate) : m_sortByDate(sortByDate) {}

CPicturesCollection::~CPicturesCollection() = default;

void CPicturesCollection::CheckIndex(int index) const
{
    if (index < 0 || index >= GetCount())
        THROW_UNEXPECTED(CFormattedString(L"Picture index %d is outside the picture list (%d pictures).", index,
                                          GetCount()));
}

CPictureInfo* CPicturesCollection::GetAt(int index) const
{
    CheckIndex(index);
    return m_order[static_cast<size_t>(index)];
}

CPictureInfo* CPicturesCollection::Add(std::unique_ptr<CPictureInfo> item, bool addToFront)
{
    CPictureInfo* const added = item.get();
    // operator[] makes an empty slot for a new path, so slot is null exactly when no item held
    // that key yet.
    auto& slot = m_items[added->GetPath()];
    if (slot)
    {
        // Same file again: the new item replaces the old one where it stood.
        std::replace(m_order.begin(), m_order.end(), slot.get(), added);
    }
    else if (addToFront && !m_sortByDate)
    {
        m_order.insert(m_order.begin(), added);
    }
    else
    {
        m_order.push_back(added);
    }
    // Assigning over the old pointer deletes the replaced item only after m_order no longer points
    // at it.
    slot = std::move(item);

    if (m_sortByDate)
    {
        // One insertion pass from the back keeps a date-sorted order sorted
        // when an item is appended; equal dates keep their order of arrival.
        for (size_t i = m_order.size() - 1; i > 0; --i)
        {
            if (!(m_order[i]->GetCreationDate() < m_order[i - 1]->GetCreationDate())) break;
            std::swap(m_order[i], m_order[i - 1]);
        }
    }
    return added;
}

CPictureInfo* CPicturesCollection::AddFile(const CString& path, int rotation, bool addToFront)
{
    return Add(CreatePictureInfo(path, rotation), addToFront);
}

CPictureInfo* CPicturesCollection::AddFileWithThumbnail(const CString& path, const CString& thumbnailPath,
                                                        int rotation, bool addToFront)
{
    auto item = CreatePictureInfo(path, rotation);
    item->SetThumbnailPath(thumbnailPath);
    return Add(std::move(item), addToFront);
}

std::unique_ptr<CFilePictureInfo> CPicturesCollection::CreatePictureInfo(const CString& path, int rotation)
{
    auto item = std::make_unique<CFilePictureInfo>(path, rotation);
    DATE now = 0;
    // The addition date is the local time when the item is made, kept as a variable and apart from
    // the file time that orders items.
    SystemTimeToVariantTime(GetLocalTime(), now);
    item->SetAdditionDate(now);
    // A file that cannot be read keeps the time 0 and leaves the dates alone.
    DATE fileTime = 0;
    if (GetLastWriteLocalDate(path, fileTime))
    {
        item->SetFileTime(fileTime);
        WidenDates(fileTime);
    }
    return item;
}

void CPicturesCollection::WidenDates(DATE date)
{
    // 0 means no date yet, so the first dated file sets both bounds; file times 10 and then 8 give
    // a minimum of 8 and a maximum of 10.
    if (m_minCreationDate == 0 || date < m_minCreationDate) m_minCreationDate = date;
    if (m_maxCreationDate == 0 || date > m_maxCreationDate) m_maxCreationDate = date;
}

std::unique_ptr<CPictureInfo> CPicturesCollection::RemoveAt(int index)
{
    CheckIndex(index);
    CPictureInfo* const item = m_order[static_cast<size_t>(index)];
    const DATE removedDate = item->GetCreationDate();
    // The order entry is erased first so that RecomputeDates scans only the items that remain.
    m_order.erase(m_order.begin() + index);
    auto found = m_items.find(item->GetPath());
    // A sub-gallery item's path is its gallery's cover, which changes; an
    // item that was not re-filed in time is found by identity.
    if (found == m_items.end() || found->second.get() != item)
        found = std::find_if(m_items.begin(), m_items.end(), [item](const auto& entry) { return entry.second.get() == item; });
    // Ownership passes to the caller before the map entry is erased, so the erase does not delete
    // the item.
    std::unique_ptr<CPictureInfo> taken = std::move(found->second);
    m_items.erase(found);
    RecomputeDates(removedDate);
    return taken;
}

void CPicturesCollection::RecomputeDates(DATE removedDate)
{
    // Undated items (0) take no part: an undated item must not hide the
    // earliest date of the pictures that have one.
    if (removedDate == m_minCreationDate)
    {
        m_minCreationDate = 0;
        for (const CPictureInfo* item : m_order)
        {
            const DATE date = item->GetCreationDate();
            if (date != 0 && (m_minCreationDate == 0 || date < m_minCreationDate)) m_minCreationDate = date;
        }
    }
    if (removedDate == m_maxCreationDate)
    {
        m_maxCreationDate = 0;
        for (const CPictureInfo* item : m_order)
        {
            const DATE date = item->GetCreationDate();
            if (date != 0 && (m_maxCreationDate == 0 || date > m_maxCreationDate)) m_maxCreationDate = date;
        }
    }
}

void CPicturesCollection::Swap(int first, int second)
{
    CheckIndex(first);
    CheckIndex(second);
    std::swap(m_order[static_cast<size_t>(first)], m_order[static_cast<size_t>(second)]);
}

void CPicturesCollection::MoveForward(int from, int to)
{
    // from >= to returns before any index check, so it is a quiet no-op rather than a failure.
    if (from >= to) return;
    CheckIndex(from);
    CheckIndex(to);
    // Rotates left by one over from..to: A,B,C,D with from 0 and to 2 becomes B,C,A,D.
    std::rotate(m_order.begin() + from, m_order.begin() + from + 1, m_order.begin() + to + 1);
}

void CPicturesCollection::MoveTo(const CPictureInfo* item, int index)
{
    const auto found = std::find(m_order.begin(), m_order.end(), item);
    if (found == m_order.end()) return;
    const int from = static_cast<int>(found - m_order.begin());
    if (from == index) return;
    CheckIndex(index);
    // A backward move rotates right by one over index..from instead: moving D of A,B,C,D to index
    // 1 gives A,D,B,C.
    if (from < index)
        MoveForward(from, index);
    else
        std::rotate(m_order.begin() + index, m_order.begin() + from, m_order.begin() + from + 1);
}

CPictureInfo* CPicturesCollection::Find(const CString& path) const
{
    const auto found = m_items.find(path);
    return found == m_items.end() ? nullptr : found->second.get();
}

int CPicturesCollection::IndexOf(const CString& path) const
{
    const CPictureInfo* const item = Find(path);
    if (!item) return -1;
    const auto found = std::find(m_order.begin(), m_order.end(), item);
    return found == m_order.end() ? -1 : static_cast<int>(found - m_order.begin());
}

void CPicturesCollection::UpdateKey(const CString& oldPath)
{
    const auto found = m_items.find(oldPath);
    if (found == m_items.end()) return;
    const CString newPath = found->second->GetPath();
    // Filing it over another item would leave that item in the display
    // order without an owner.
    if (newPath == oldPath || m_items.count(newPath) != 0) return;
    // A map key cannot change in place, so the item is moved out, its old entry erased and the
    // item inserted again under the new path.
    std::unique_ptr<CPictureInfo> item = std::move(found->second);
    m_items.erase(found);
    m_items.emplace(newPath, std::move(item));
}

void CPicturesCollection::Clear()
{
    m_order.clear();
    m_items.clear();
    m_variables = CVariableBag();
    m_minCreationDate = 0;
    m_maxCreationDate = 0;
}

bool CPicturesCollection::GetVariable(const CString& name, CVariant& out) const
{
    // The three built-in names are compared without case and hide any of the collection's own
    // variables with the same names.
    if (EqualsNoCase(name.str(), L"images_count"))
        out = CVariant(static_cast<int32_t>(GetCount()));
    else if (EqualsNoCase(name.str(), L"min_creation_date"))
        out = CVariant::FromDate(m_minCreationDate);
    else if (EqualsNoCase(name.str(), L"max_creation_date"))
        out = CVariant::FromDate(m_maxCreationDate);
    else
        m_variables.GetVariable(name, out);
    return true;
}

void CPicturesCollection::SetVariable(const CString& name, const CVariant& value)
{
    m_variables.SetVariable(name, value);
}
