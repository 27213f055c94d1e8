#pragma once
// Temporary working folders, removed with their contents when their owner
// ends: one for the process (cover images, menu strips, built-in images),
// one per galleries view for its menus, one as an FTP deployment's staging
// folder.

#include "core/String.h"

// The user's base for temporary folders, ending with "/": $XDG_RUNTIME_DIR,
// else $TMPDIR, else /tmp (only absolute paths count).
CString GetUserTempPath();

class CTempFolder
{
public:
    // Creates <base>zlq_tmp_<random hex> with mode 0700, exclusively: a name
    // that exists already (made by anyone) is never used, so two folders
    // never share a path and none can be planted in advance. Missing parents
    // of the base are created. Failure throws CFileException about the base
    // (without its "/"): the system's reason, that the program keeps its
    // working files there, which variable named it, and what to do.
    CTempFolder();
    // Removes the folder with everything in it (links are removed, never
    // followed); failures are ignored.
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // The folder, ending with "/".
    const CString& GetPath() const { return m_path; }

    // Writes the resource (core/Resources.h) to the folder as fileName,
    // unless overwrite is false and that file exists; a missing resource or
    // a failed write leaves the file as it was. Returns the file's path in
    // every case; never throws.
    CString ExtractResource(const CString& resourceName, const CString& resourceType, const CString& fileName,
                            bool overwrite) const;

    // Copies sourceFile into the folder as fileName (not over an existing
    // file unless overwrite); failures are silent. Returns the target path.
    CString CopyFileInto(const CString& sourceFile, const CString& fileName, bool overwrite) const;

private:
    CString m_path;
    // Where RemoveTempFoldersAtOnce finds the folder; -1 when it does not.
    int m_slot = -1;
    // Frees the slot of this folder when it is in the given state.
    void ReleaseSlot(int state);
};

// The process's temporary folder, created on the first call (the program
// makes that call before its windows exist, so a failure to create it ends
// the start with the exception) and removed at exit.
CTempFolder& GetProcessTempFolder();

// Removes every temporary folder of the process that still exists, with all
// it holds, for the ends that skip the process's own clean-up (a session's
// end while a dialog waits, a signal during the start, the display gone):
// the process ends right after. Safe in a signal handler: it allocates
// nothing and takes no lock. A folder being made or removed at that moment
// on another thread may stay.
void RemoveTempFoldersAtOnce() noexcept;
