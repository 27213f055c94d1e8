#pragma once
// The record of one put-in-place (CSiteStaging::PutInPlace): every move it
// is about to make, written and flushed to the disk before the first one,
// and a mark once the whole site is in place. A run that is killed, or
// whose computer goes off, half-way leaves the record in its work folder;
// the next deployment to the folder (PutFolderInOrder, FolderTidy.h) reads
// it and either undoes the moves that were made, so that the folder holds
// what it held before that run, or, after the mark, removes the entries the
// site replaced, as the run itself would have.
//
// A step is undone only when the disk shows that it was made: undoing
// twice, or a run cut off while it undid, comes to the same. The record
// must go before anything else of its work folder (CPlacementJournal::
// Remove): entries moved back into a work folder that is half removed
// would otherwise be taken for moves still to undo.

#include <cstddef>
#include <vector>

#include "core/String.h"

struct CPlacementStep
{
    enum class EKind
    {
        // `from` (in the work folder) is renamed to the free place `to`.
        Move,
        // The destination's entry `from` is renamed to the hidden name `to`
        // beside it to make room for the site's entry of its name; it goes
        // once the site is whole.
        Aside,
        // A folder is made, or the file `from` copied, at the free place
        // `to`, where a rename cannot reach (a link to another file system).
        Made,
    };
    EKind kind;
    CString from;
    CString to;
};

// Makes the step; 0 or the errno of the failure.
int PerformPlacementStep(const CPlacementStep& step);

// Undoes, newest first, those of the first `count` steps that were made.
// True when each is undone; otherwise the path and errno of the first that
// could not be are kept in failedPath and error (the others are still
// tried).
bool UndoPlacementSteps(const std::vector<CPlacementStep>& steps, size_t count, CString& failedPath, int& error);

// Removes the entries that the steps put aside; true when none is left,
// else the first failure as UndoPlacementSteps keeps it.
bool RemoveReplacedEntries(const std::vector<CPlacementStep>& steps, CString& failedPath, int& error);

class CPlacementJournal
{
public:
    // The record of a put-in-place from workFolder (inside destination)
    // into destination. Its paths are kept relative to the destination.
    CPlacementJournal(const CString& workFolder, const CString& destination);

    // The record's name inside the work folder.
    static const wchar_t* FileName();

    // Writes the steps and flushes them to the disk; 0 or the errno of
    // the failure (the record is then gone again).
    int Write(const std::vector<CPlacementStep>& steps);
    // Flushes the destination's file system (the site's files and moves)
    // and then records that the site is whole; 0 or the errno.
    int MarkPlaced();
    // The steps of a complete record, and whether it was marked. False when
    // there is none, or it was cut off while being written: no step was
    // made then.
    bool Read(std::vector<CPlacementStep>& steps, bool& placed) const;
    bool Exists() const;
    // True when the record is gone.
    bool Remove();

private:
    CString m_workFolder;
    CString m_destination;
    CString m_path;
};
