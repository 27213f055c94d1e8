/*
 * Trims a followed link: a leading about:blank is dropped regardless of case, then everything from
 * the first '#'.
 */
#include "views/LinkNormalisation.h"

// Standard headers
#include <iterator>

CString NormaliseFollowedLink(const CString& target)
{
    static constexpr wchar_t kBlank[] = L"about:blank";
    // The array size counts the terminating null, hence the minus one: 11.
    constexpr int kBlankLength = static_cast<int>(std::size(kBlank)) - 1;
    CString link = target;
    if (link.GetLength() >= kBlankLength && link.Left(kBlankLength).CompareNoCase(kBlank) == 0)
        link = link.Mid(kBlankLength);
    const int hash = link.Find(L'#');
    if (hash >= 0)
        link = link.Left(hash);
    return link;
}
