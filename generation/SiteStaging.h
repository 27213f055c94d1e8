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

#include <atomic>
#include <vector>

#include "core/String.h"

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
    // Before each move the abort flag is read. When it is set, or when a
    // move fails, whatever was moved is put back, so that the destination
    // is as it was: false after an abort; a failure is thrown, naming the
    // destination's path (CFileException for what is in the site's way: a
    // folder where a file of the site goes, or a file where a folder goes;
    // CWin32Exception otherwise). True once the whole site is in place.
    bool PutInPlace(const std::atomic<bool>& abort);

private:
    // One step of PutInPlace, undone in reverse order when a later one
    // fails: a rename (undone by the rename back), or an entry made at `to`
    // (a folder made or a file copied where a rename could not reach,
    // undone by removing it).
    struct CStep
    {
        CString from;
        CString to;
        bool made;
    };

    bool Merge(const CString& from, const CString& to, const std::atomic<bool>& abort);
    bool Move(const CString& from, const CString& to, const std::atomic<bool>& abort);
    void Undo();

    CString m_destination;
    CString m_path;
    // Folders the constructor made, the innermost first.
    std::vector<CString> m_made;
    std::vector<CStep> m_steps;
    // The destination's entries that the site replaced, moved aside.
    std::vector<CString> m_replaced;
    bool m_placed = false;
};
