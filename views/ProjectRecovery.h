#pragma once
// Copies of a project kept when the window had to close (the session ended)
// while the project could not be saved where it belongs. They live in the
// user's data folder, $XDG_DATA_HOME/orvelstrand/recovered/ (else
// ~/.local/share/orvelstrand/recovered/), with a note of each copy that the
// next start reads once to tell the user where the copy is.

// Standard headers
#include <vector>

// Ours
#include "core/String.h"

class CGalleryProject;

struct SRecoveredProject
{
    CString copy;     // where the copy is
    CString original; // the file it could not be saved to
};

class CProjectRecovery
{
public:
    // The folder, with a trailing "/".
    static CString GetFolder();
    // Saves the project as a new file in the folder (named after the
    // original, numbered when taken) and notes it; the copy's path. A
    // failure throws as CGalleryProject::Save does.
    static CString Keep(CGalleryProject& project, const CString& originalPath);
    // The copies noted since the last call, oldest first; the note is gone
    // afterwards, the copies stay.
    static std::vector<SRecoveredProject> TakeNotes();
};
