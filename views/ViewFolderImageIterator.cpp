/*
 * Walks the scanned folder's pictures for the folder page, skipping every index in an excluded
 * set. Attach points it at the pictures, excludes those the project's current gallery already
 * holds and rewinds; Next and Rewind then step past excluded indices, so HasCurrent turns false
 * once the index reaches the count.
 */
#include "views/ViewFolderImageIterator.h"

#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "gallery/PictureInfo.h"
#include "gallery/PicturesCollection.h"

int CViewFolderImageIterator::GetPictureCount()
{
    return m_pictures ? m_pictures->GetCount() : 0;
}

void CViewFolderImageIterator::Next()
{
    // With excluded {1, 2} and the index at 0, this reaches 1, then skips to 3.
    ++m_currentIndex;
    while (m_currentIndex < GetPictureCount() && IsExcluded(m_currentIndex)) ++m_currentIndex;
}

bool CViewFolderImageIterator::HasCurrent()
{
    return m_currentIndex >= 0 && m_currentIndex < GetPictureCount();
}

const CString& CViewFolderImageIterator::GetCurrentPicturePath(CString& path)
{
    if (HasCurrent()) path = m_pictures->GetAt(m_currentIndex)->GetThumbnailPath();
    return path;
}

CPictureInfo* CViewFolderImageIterator::GetCurrentPicture()
{
    return HasCurrent() ? m_pictures->GetAt(m_currentIndex) : nullptr;
}

void CViewFolderImageIterator::Attach(CGalleryProject* project, CPicturesCollection* pictures)
{
    m_project = project;
    m_pictures = pictures;
    // m_pictures must be set first, because ExcludePath does nothing without it; with no project
    // or no current gallery, nothing is excluded.
    if (CGallery* gallery = project ? project->GetCurrentGallery() : nullptr)
    {
        for (int i = 0; i < gallery->GetPictureCount(); ++i)
            if (const CPictureInfo* picture = gallery->GetPicture(i)) ExcludePath(picture->GetPath());
    }
    Rewind();
    m_attached = true;
}

void CViewFolderImageIterator::Detach()
{
    m_attached = false;
    m_excluded.clear();
}

void CViewFolderImageIterator::Rewind()
{
    m_currentIndex = 0;
    // Excluded {0, 1} with three pictures leaves the index at 2.
    if (IsExcluded(0)) Next();
}

void CViewFolderImageIterator::ExcludeIndex(std::int32_t index)
{
    m_excluded.insert(index);
}

void CViewFolderImageIterator::ExcludePath(const CString& path)
{
    if (!m_pictures) return;
    const int index = m_pictures->IndexOf(path);
    if (index >= 0) ExcludeIndex(index);
}

void CViewFolderImageIterator::ExcludeAll(std::set<std::int32_t>& indices)
{
    indices.clear();
    for (int i = 0; i < GetPictureCount(); ++i) indices.insert(i);
    // Rewind then goes past the end, so the page lists nothing.
    m_excluded = indices;
}
