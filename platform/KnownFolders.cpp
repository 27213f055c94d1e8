#include "platform/KnownFolders.h"

#include <glib.h>

#include "core/ComError.h"

CString GetKnownFolderPath(EKnownFolder folder)
{
    const GUserDirectory which =
        folder == EKnownFolder::Pictures ? G_USER_DIRECTORY_PICTURES : G_USER_DIRECTORY_DOCUMENTS;
    // GLib owns both texts; the home folder is its fallback when the user
    // folders are not set up (as on a build machine).
    const gchar* path = g_get_user_special_dir(which);
    if (!path || !*path) path = g_get_home_dir();
    if (!path || !*path) throw CComError(E_FAIL);
    CString result = CString::FromUtf8(path);
    while (result.GetLength() > 1 && result[result.GetLength() - 1] == L'/') result = result.Left(result.GetLength() - 1);
    return result;
}
