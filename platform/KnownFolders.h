#pragma once
// The user's picture and document folders, as the desktop names them (the
// XDG user folders), for a new project's first picture folder and the
// default project file.

#include "core/String.h"

enum class EKnownFolder
{
    Pictures,
    Documents,
};

// The folder's full path without a trailing "/": the XDG user folder when
// the user has one, else the home folder (a machine without a desktop). An
// empty answer throws CComError E_FAIL.
CString GetKnownFolderPath(EKnownFolder folder);
