#pragma once
// Opening a web page in the user's default browser, through the desktop's
// handler for the page (GIO), never through a shell.

#include "core/String.h"

// The URI ShellOpen hands to the desktop for item: an http or https URL as
// it stands, or a file:// URI for an existing local .html or .htm file (a
// relative name is taken in workingFolder). Empty for anything else, so an
// item named by a layout descriptor can never start a program.
CString MakeBrowserUri(const CString& item, const CString& workingFolder);

// Opens item (see MakeBrowserUri) in the default browser; true when the
// desktop accepted the request, false when the item was refused or no
// handler could be started. maximised is only a wish the browser decides
// on; it is not passed on.
bool ShellOpen(const CString& item, const CString& workingFolder, bool maximised);
