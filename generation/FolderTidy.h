#pragma once
// A deployment to a folder first puts the folder in order: a run that was
// killed, or whose computer went off, leaves its work folder
// (".orvelstrand-deploy-<hex>", CSiteStaging) in the destination, and,
// when that came while it put its site in place, the destination's entries
// it had put aside. PutFolderInOrder finishes what such a run began or
// undoes it from the record the run kept (PlacementJournal.h), so that the
// folder holds one whole site, the earlier one or the new one, and removes
// its work folder. A work folder that a running deployment uses, of this
// program or of another copy of it, is never touched: the run holds a lock
// on it (CWorkFolderLock) as long as it lives.

#include <vector>

#include "core/String.h"
#include "platform/FileDescriptor.h"

// The start of a work folder's name; a run adds hex digits of its own.
inline constexpr const wchar_t* kWorkFolderPrefix = L".orvelstrand-deploy-";

// A lock on a file inside a work folder. The system lets it go when the
// process ends, however it ends: a work folder whose lock can be taken
// belongs to no live run.
class CWorkFolderLock
{
public:
    enum class ELeft
    {
        Taken,  // no live run uses the folder
        InUse,  // a live run holds it, or that cannot be told (a file system without locks)
        NoLock, // the folder has no lock file
    };

    // The lock file's name inside the work folder.
    static const wchar_t* FileName();

    // For a work folder just made: makes its lock file and takes it. 0 once
    // held (or when the file system has no locks); EEXIST when another
    // deployment's tidy came first and takes the folder away: the run draws
    // another name. Any other errno is a failure, and the folder is gone.
    int TakeNew(const CString& workFolder);
    // For a work folder found in a destination.
    ELeft TakeLeft(const CString& workFolder);
    void Release() { m_fd.Close(); }

private:
    CFileDescriptor m_fd;
};

// What PutFolderInOrder found and did, one entry per work folder removed.
struct CFolderTidyReport
{
    enum class EKind
    {
        Removed,  // cut off before its site went in place: only its work folder was there
        Undone,   // cut off while its site went in place: the moves made were undone
        Finished, // cut off once its site was in place: the entries it replaced were removed
    };
    struct CEntry
    {
        EKind kind;
        CString workFolder; // its name
    };
    std::vector<CEntry> entries;
};

// Puts the destination in order before a deployment (see above). A folder
// that is missing or cannot be listed has nothing to put in order. Throws
// CGenericException, with the path and the system's reason, when a step
// cannot be undone or finished; the record stays, for the next deployment
// to try again.
CFolderTidyReport PutFolderInOrder(const CString& destination);

// What the user is told of it; empty when nothing was put in order.
CString DescribeFolderTidy(const CFolderTidyReport& report);
