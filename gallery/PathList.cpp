/*
 * Finds paths with a linear exact-match scan, so each AddUnique call costs one pass over the list.
 */
#include "gallery/PathList.h"

#include <algorithm>

CPathList::Paths::const_iterator CPathList::Find(const CString& path) const
{
    return std::find(m_paths.begin(), m_paths.end(), path);
}

CPathList::Paths::iterator CPathList::Find(const CString& path)
{
    return std::find(m_paths.begin(), m_paths.end(), path);
}

void CPathList::AddUnique(const CString& path)
{
    if (Find(path) == m_paths.end()) m_paths.push_back(path);
}
