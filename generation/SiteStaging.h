#pragma once
// A deployed site is built beside the folder it is for and put in place
// only once it is complete. A deployment that stops on the way (a picture
// that cannot be read, a full disk, a Cancel) leaves the user's folder as
// it was: an earlier site there stays whole, and the folders made for the
// deployment go again (the caller takes them away, see MadeFolders.h).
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
#include "generation/MadeFolders.h"
#include "generation/PlacementJournal.h"

class CSiteStaging
{
public:
    // Makes the destination when it is missing (with its missing parents),
    // adding the folders made to `made`, and the staging folder in it.
    // Throws CWin32Exception when either cannot be made; the staging folder
    // is then not there.
    CSiteStaging(const CString& destination, CMadeFolders& made);
    // Removes the staging folder with what is left in it.
    ~CSiteStaging();
    CSiteStaging(const CSiteStaging&) = delete;
    CSiteStaging& operator=(const CSiteStaging&) = delete;

    // The folder to build the site in, without a final "/".
    const CString& GetPath() const { return m_path; }
    // The folder the site is for, without a final "/".
    const CString& GetDestination() const { return m_destination; }

    // Moves every entry of the staging folder to its place in the
    // destination: a file replaces the entry of its name, taking over the
    // permission bits the user gave that file (and its group, where the
    // system lets the user give it); a folder is merged into the folder of
    // its name (also one reached through a link), which keeps its own.
    // Every move is planned and written down before the first is made.
    // Before each move the abort flag is read. When it is set, or when a
    // move fails, whatever was moved is put back, so that the destination
    // is as it was: false after an abort; a failure is thrown, naming the
    // destination's path (CFileException for what is in the site's way: a
    // folder where a file of the site goes, or a file where a folder goes;
    // CWin32Exception otherwise). True once the whole site is in place.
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
    // The steps of PutInPlace, in order.
    std::vector<CPlacementStep> m_steps;
    CWorkFolderLock m_lock;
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
