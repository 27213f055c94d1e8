/*
 * Answers template variables for file picture items: the file time first, then names taken from
 * the path's last segment and its dots, then the item's own variable bag.
 */
#include "gallery/PictureInfo.h"

// ReverseFind gives -1 when the path has no "/", so adding 1 starts the name at 0, which is the
// whole path.
int FindFileNameStart(const CString& path) { return path.ReverseFind(L'/') + 1; }

bool GetFileNameVariable(const CString& path, const CString& name, CVariant& out)
{
    if (EqualsNoCase(name.str(), L"file_name"))
    {
        out = CVariant(path.Mid(FindFileNameStart(path)));
        return true;
    }
    if (EqualsNoCase(name.str(), L"file_name_base"))
    {
        const CString fileName = path.Mid(FindFileNameStart(path));
        // Only the last dot counts, so "a.b.jpg" gives the base "a.b"; a name with no dot is its
        // own base.
        const int dot = fileName.ReverseFind(L'.');
        out = CVariant(dot < 0 ? fileName : fileName.Left(dot));
        return true;
    }
    if (EqualsNoCase(name.str(), L"file_name_extension"))
    {
        // The last "." of the whole path, as the template variables have
        // always read it: a dot in a folder name counts when the file has none.
        const int dot = path.ReverseFind(L'.');
        out = CVariant(dot < 0 ? CString() : path.Mid(dot + 1));
        return true;
    }
    return false;
}

bool CFilePictureInfo::GetVariable(const CString& name, CVariant& out) const
{
    if (EqualsNoCase(name.str(), L"file_creation_time"))
    {
        out = CVariant::FromDate(m_fileTime);
        return true;
    }
    // The file-name variables are checked before the bag, so an own variable named "file_name" is
    // never read.
    if (GetFileNameVariable(m_path, name, out)) return true;
    return m_variables.GetVariable(name, out);
}

void CFilePictureInfo::SetVariable(const CString& name, const CVariant& value) { m_variables.SetVariable(name, value); }

void CFilePictureInfo::SetAdditionDate(DATE date) { SetVariable(L"addition_date", CVariant::FromDate(date)); }
