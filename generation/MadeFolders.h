#pragma once
// The folders that a deployment made for its destination: a missing
// folder and its missing parents, made when the user asked for the folder
// in the deployment wizard, or by the run itself. A deployment that does
// not finish takes them away again, so that the disk is as it found it.
//
// A folder is known by its path and by the file-system identity it was
// made with. Only that very folder is removed, and only when it is empty:
// one that was replaced since (by another folder, or by a link) is
// somebody else's and stays, and so does one that holds anything.
//
// One thread at a time fills and empties a record: the deployment session
// keeps one, which the wizard uses between runs and a run while it goes.

#include <cstdint>
#include <vector>

#include "core/String.h"

// What taking the made folders away did.
struct CMadeFoldersRemoval
{
    // The deployment had made folders.
    bool made = false;
    // The outermost folder removed; empty when none could be.
    CString outermost;
};

class CMadeFolders
{
public:
    // Makes the folder with its missing parents and remembers each one
    // made here (not one that appeared meanwhile). A folder that cannot be
    // made, or a path that names a file, throws CWin32Exception "Could not
    // create directory <folder>." after the folders made by this call are
    // removed again.
    void Make(const CString& folder);
    // Takes over the folders of another record, which is left empty.
    void Add(CMadeFolders&& other);
    bool IsEmpty() const { return m_folders.empty(); }
    // The folders now hold a finished deployment: they are forgotten.
    void Forget() { m_folders.clear(); }
    // Removes the folders that are still the ones made and empty, the
    // innermost first, and forgets all of them.
    CMadeFoldersRemoval Remove();

private:
    struct CFolder
    {
        CString path;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };

    // In the order they were made: a folder's parent before it.
    std::vector<CFolder> m_folders;
};
