#pragma once
// A deployed site is built beside the folder it is for and put in place
// only once it is complete. A deployment that stops on the way (a picture
// that cannot be read, a full disk, a Cancel) leaves the user's folder as
// it was: an earlier site there stays whole, and a folder the run made
// goes again.
//
// The site run (CDeploySession) makes one for a deployment to a folder,
// generates into GetPath() and calls PutInPlace at the end. The staging
// folder is a private, hidden folder inside the destination: the final
// moves are then renames within one file system, also when the
// destination is the top of a mounted disk (which lies on another file
// system than its parent, and whose parent the user may not write). Files
// of the destination that the site does not write are never touched.
//
// The run holds a lock on its staging folder while it lives, and writes
// down every move of PutInPlace before it makes the first
// (PlacementJournal.h): a run that is killed leaves both behind, and the
// next deployment to the folder puts them in order (FolderTidy.h).

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "core/String.h"
#include "generation/FolderTidy.h"
#include "generation/PlacementJournal.h"

class CSiteStaging
{
public:
    // Makes the destination when it is missing (with its missing parents)
    // and the staging folder in it. Throws CWin32Exception when either
    // cannot be made, leaving nothing of them behind.
    explicit CSiteStaging(const CString& destination);
    // Removes the staging folder with what is left in it and, unless the
    // site was put in place, the folders that the constructor made.
    ~CSiteStaging();
    CSiteStaging(const CSiteStaging&) = delete;
    CSiteStaging& operator=(const CSiteStaging&) = delete;

    // The folder to build the site in, without a final "/".
    const CString& GetPath() const { return m_path; }
    // The folder the site is for, without a final "/".
    const CString& GetDestination() const { return m_destination; }

    // Moves every entry of the staging folder to its place in the
    // destination: a file replaces the entry of its name, a folder is
    // merged into the folder of its name (also one reached through a link).
    // Every move is planned and written down before the first is made.
    // Before each move the abort flag is read. When it is set, or when a
    // move fails, whatever was moved is put back, so that the destination
    // is as it was: false after an abort; a failure is thrown, naming the
    // destination's path (CFileException for a folder where a file of the
    // site goes, CWin32Exception otherwise). True once the whole site is in
    // place.
    bool PutInPlace(const std::atomic<bool>& abort);

private:
    // Plan the steps of PutInPlace into m_steps; nothing moves yet.
    bool Merge(const CString& from, const CString& to, const std::atomic<bool>& abort);
    bool Move(const CString& from, const CString& to, const std::atomic<bool>& abort);
    // Undoes the first `count` steps. One that cannot be undone leaves the
    // record of the steps with the staging folder, for the next deployment
    // to the folder to try again.
    void Undo(size_t count);

    CString m_destination;
    CString m_path;
    // Folders the constructor made, the innermost first.
    std::vector<CString> m_made;
    // The steps of PutInPlace, in order.
    std::vector<CPlacementStep> m_steps;
    CWorkFolderLock m_lock;
    bool m_placed = false;
    // The staging folder holds a record that is not yet carried out.
    bool m_keep = false;
};

// For tests: a gate that every put-in-place passes, with the number of its
// steps: before each step, with the step's number (from 0) as the point;
// once all are made, before the site is marked whole, with the number of
// steps; and once it is marked, before the entries it replaced are
// removed, with one more. It may block, or end the process, where a test
// needs it; an empty function removes it.
void SetPlacementGate(std::function<void(size_t point, size_t steps)> gate);
