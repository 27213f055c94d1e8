#pragma once
// Covers made on the picture workers, so that opening a project whose
// covers are not cached, or an edit of a gallery's first pictures, never
// holds up the window. A gallery knows its cover's file name at once (the
// name says what the cover is made of); only the picture is made later.
//
// An order names the file to make, the files it reads and how to make it.
// Orders wait in a queue of their own (the pool's jobs only take the next
// one), so that an urgent order (a cover the window shows) goes first.
// Every order in progress, of any set of workers, is known to the whole
// process by its file: whoever is about to read a cover that is still being
// made (the site run, the pages' preview, an order made from a sub-gallery's
// cover) calls FinishCover, which waits for it, or makes it there and then
// when no worker has taken it yet. Orders thus never wait on one another in
// a circle: an order only ever waits for one already being made.
//
// A cover named by a gallery keeps its order as a recipe (CCoverRecipe):
// the file is never pruned while named, and FinishCover makes it again when
// it is gone all the same (another copy of the program pruned it, or the
// user deleted it), so that whoever reads it finds it.
//
// Each cover made (or failed) is told to the listener on the thread that
// made it; app/ moves it to the UI thread. A failure is kept by file name
// (GetCoverFailure) and traced; one to keep the picture in the cache
// (IsCacheFailure) is no answer about the picture: it is traced and kept
// apart (GetCacheFailure), never told as a picture that could not be read.
// A cover file found damaged (cut short by a crash) is made again as one
// gone. Request belongs to the owner thread; the
// waits may come from any thread.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/CacheFolder.h"
#include "core/Exceptions.h"
#include "core/String.h"

class CWorkerPool;

// How a cover is made: target is the file, inputs are the files it is made
// from, make writes the picture to target (atomically, as every cached
// picture is written) and throws the program's exceptions.
struct CCoverOrder
{
    CString target;
    std::vector<CString> inputs;
    std::function<void(const CString& target)> make;
    // A composition of several pictures: an input cover that could not be
    // made leaves its place empty rather than failing the whole order (the
    // sub-gallery it stands for tells that failure on its own).
    bool placesMayFail = false;
};

// Hears of each cover made or failed, on the thread that made it.
class CCoverListener
{
public:
    virtual ~CCoverListener() = default;
    virtual void OnCoverMade(const CString& target) = 0;
};

class CCoverWorkers
{
public:
    // workers threads (at least 1); the listener is not owned and is told
    // until this object is destroyed (may be null).
    CCoverWorkers(int workers, CCoverListener* listener);
    // Drops the orders no one has taken and waits for those being made.
    ~CCoverWorkers();
    CCoverWorkers(const CCoverWorkers&) = delete;
    CCoverWorkers& operator=(const CCoverWorkers&) = delete;

    // Queues the order unless its file is there or an order for it is in
    // progress already; an urgent order (and one already queued that is
    // asked for urgently) goes to the front of the queue.
    void Request(CCoverOrder order, bool urgent = false);
    // Waits until every order handed in here is made or failed (any thread).
    void WaitAll();
    // While held, no worker takes an order (FinishCover still makes one):
    // a test holds the covers back to see the window without them.
    void Hold(bool hold);
    int GetWorkerCount() const { return m_workerCount; }

    struct COrderState;
    struct CShared;

private:
    void RunNext();

    const int m_workerCount;
    std::shared_ptr<CShared> m_shared;
    std::unique_ptr<CWorkerPool> m_pool;
};

// While one lives (or a copy of it), its order's file is named: pruning
// passes it over, and FinishCover makes it again from the order when it is
// gone. Recipes of one file add up (the first order is kept: the file's
// name says what it is made of). Any thread.
class CCoverRecipe
{
public:
    CCoverRecipe() = default;
    explicit CCoverRecipe(const CCoverOrder& order);

private:
    // The order's file; its last copy drops the recipe.
    std::shared_ptr<const CString> m_target;
    CCacheFileHold m_hold;
};

// Makes the order on the calling thread: its inputs are finished first.
// Failures pass to the caller; an input cover that could not be made fails
// the order with that cover's failure, unless the order's places may fail.
void MakeCoverNow(const CCoverOrder& order);

// Any thread: when an order for the file is in progress, waits until it is
// made, or makes it here when no worker has taken it yet; a file that a
// recipe names and that is gone is made again here. Its failure is not
// thrown: reading the file then fails with the reason. Returns at once for
// any other file.
void FinishCover(const CString& path);
class CImageEffectSource;

// Any thread: the picture of path, to make another picture from (a parent's
// cover, a card's copy, a preview). A cover of the cache is finished first
// (FinishCover) and read whole at once, since the picture library opens a
// file again when it draws it, and the cache may be emptied at any moment;
// one found gone between its making and its reading is made again and read
// again. Any other file opens as CImageEffectSource opens it.
CImageEffectSource ReadSourcePicture(const CString& path);
// Any thread: FinishCover for every order in progress and every recipe.
void FinishPendingCovers();
// Whether an order for the file is queued or being made.
bool IsCoverPending(const CString& path);
// Why the last order for the file failed; nothing when it did not (or
// when a later order for it is in progress).
std::optional<CGenericException> GetCoverFailure(const CString& path);
// Why the last order for the file failed for the cache's sake
// (IsCacheFailure: the cache, or the folder standing in for it, could not
// keep it, as on a full disk); nothing when it did not. No answer about the
// picture, told to no one: whoever reads the file fails with it, and a card
// does not ask for it again and again.
std::optional<CFileException> GetCacheFailure(const CString& path);
