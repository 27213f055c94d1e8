#pragma once
// A list of paths without repeats, in the order they were added: the style
// folders a gallery's pages use, the project's picture folders. Paths
// compare exactly (the file system tells letter cases apart).

#include <vector>

#include "core/String.h"

class CPathList
{
public:
    using Paths = std::vector<CString>;

    // The first entry equal to path; end() when there is none.
    Paths::const_iterator Find(const CString& path) const;
    Paths::iterator Find(const CString& path);
    // Appends path unless Find finds it.
    void AddUnique(const CString& path);

    Paths::const_iterator begin() const { return m_paths.begin(); }
    Paths::const_iterator end() const { return m_paths.end(); }
    Paths::iterator begin() { return m_paths.begin(); }
    Paths::iterator end() { return m_paths.end(); }
    int GetCount() const { return static_cast<int>(m_paths.size()); }
    bool IsEmpty() const { return m_paths.empty(); }
    const CString& operator[](int index) const { return m_paths.at(static_cast<size_t>(index)); }
    void Clear() { m_paths.clear(); }

private:
    Paths m_paths;
};
