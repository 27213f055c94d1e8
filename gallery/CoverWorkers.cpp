#include "gallery/CoverWorkers.h"

#include <climits>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <memory>
#include <utility>
#include <vector>

#include "core/FileSystem.h"
#include "core/TraceLog.h"
#include "core/WorkerPool.h"
#include "effects/ImageEffectSource.h"
#include "gallery/CoverCache.h"
#include "generation/PictureWorkers.h"
#include "generation/PreviewCache.h"
#include "platform/Picture.h"
#include "platform/ThreadPriority.h"

// One order on its way. Its stage changes under the registry's lock.
struct CCoverWorkers::COrderState
{
    enum class EStage { Queued, Making, Done };

    CCoverOrder order;
    EStage stage = EStage::Queued;
    std::shared_ptr<CShared> owner;
};

// What the orders of one set of workers share with it: they may be made
// (by FinishCover) after the workers are gone. The queue, the count and the
// hold are guarded by the registry's lock; the listener by its own, so that
// it is never told while the registry is locked.
struct CCoverWorkers::CShared
{
    std::deque<std::shared_ptr<COrderState>> queue;
    int outstanding = 0;
    bool held = false;
    bool ending = false;
    std::unique_ptr<CPictureThreadsScope> threads;

    std::mutex listenerLock;
    CCoverListener* listener = nullptr;
};

namespace {

// The order a file is made again from, while anyone names the file.
struct CRecipe
{
    CCoverOrder order;
    int holders = 0;
};

// The orders in progress of the whole process, by file, and the recipes of
// the files named.
struct CCoverRegistry
{
    std::mutex lock;
    std::condition_variable changed;
    std::map<CString, std::shared_ptr<CCoverWorkers::COrderState>> pending;
    std::map<CString, CGenericException> failures;
    // The last making of the file failed for the cache's sake (a full disk
    // where the cache stands in too): no answer about the picture, but no
    // reason to make it again and again either.
    std::map<CString, CFileException> cacheFailures;
    std::map<CString, CRecipe> recipes;
};

CCoverRegistry& Registry()
{
    static CCoverRegistry registry;
    return registry;
}

using EStage = CCoverWorkers::COrderState::EStage;

// How often a cover gone from the cache before its reading is made again:
// the cache emptied again and again; one that no one makes fails after these.
constexpr int kReadAttempts = 16;

// Makes an order whose stage the caller has just set to Making, records
// how it went and tells its owner's listener.
void MakeTaken(const std::shared_ptr<CCoverWorkers::COrderState>& state)
{
    std::optional<CGenericException> failure;
    // A failure to keep the picture in the cache is no answer about the
    // picture: the next who asks makes it again (the cache given way to
    // the folder that stands in for it), and the user hears of the cache
    // once, from the frame, never from a card naming a cache file.
    bool keepFailure = true;
    std::optional<CFileException> cacheFailure;
    try
    {
        MakeCoverNow(state->order);
    }
    catch (const CExceptionBase& e)
    {
        failure.emplace(e);
        // The program's own picture its working folder could not keep is
        // no answer about the user's either.
        const auto* const file = dynamic_cast<const CFileException*>(&e);
        keepFailure = !IsCacheFailure(e) && !(file && IsWorkingFileGone(file->GetFileName()));
        if (!keepFailure) cacheFailure.emplace(*file);
    }
    catch (const std::exception& e)
    {
        failure.emplace(CString(L"The cover ") + state->order.target + L" could not be made.", CString::FromUtf8(e.what()),
                        CString());
    }
    if (failure)
        Trace(CString(L"The cover ") + state->order.target + L" could not be made: " + CString(failure->GetWhy()));
    CCoverRegistry& registry = Registry();
    {
        std::lock_guard guard(registry.lock);
        state->stage = EStage::Done;
        const auto pending = registry.pending.find(state->order.target);
        if (pending != registry.pending.end() && pending->second == state) registry.pending.erase(pending);
        if (failure && keepFailure) registry.failures.insert_or_assign(state->order.target, *failure);
        if (cacheFailure)
            registry.cacheFailures.insert_or_assign(state->order.target, *cacheFailure);
        else
            registry.cacheFailures.erase(state->order.target);
    }
    registry.changed.notify_all();
    {
        std::lock_guard guard(state->owner->listenerLock);
        if (state->owner->listener) state->owner->listener->OnCoverMade(state->order.target);
    }
    // Only now is the order over for WaitAll: its listener has been told.
    std::unique_ptr<CPictureThreadsScope> threadsDone;
    {
        std::lock_guard guard(registry.lock);
        if (--state->owner->outstanding == 0) threadsDone = std::move(state->owner->threads);
    }
    registry.changed.notify_all();
}

} // namespace

CCoverWorkers::CCoverWorkers(int workers, CCoverListener* listener)
    : m_workerCount(workers < 1 ? 1 : workers), m_shared(std::make_shared<CShared>())
{
    m_shared->listener = listener;
    // The orders wait in the shared queue; the pool's jobs only take the
    // next one, so its own queue never blocks the owner.
    m_pool = std::make_unique<CWorkerPool>(m_workerCount, INT_MAX);
}

CCoverWorkers::~CCoverWorkers()
{
    CCoverRegistry& registry = Registry();
    std::unique_ptr<CPictureThreadsScope> threadsDone;
    {
        std::lock_guard guard(registry.lock);
        m_shared->ending = true;
        m_shared->held = false;
        for (const std::shared_ptr<COrderState>& state : m_shared->queue)
        {
            if (state->stage != EStage::Queued) continue;
            state->stage = EStage::Done;
            registry.pending.erase(state->order.target);
            --m_shared->outstanding;
        }
        m_shared->queue.clear();
        if (m_shared->outstanding == 0) threadsDone = std::move(m_shared->threads);
    }
    registry.changed.notify_all();
    m_pool.reset();
    std::lock_guard guard(m_shared->listenerLock);
    m_shared->listener = nullptr;
}

void CCoverWorkers::Request(CCoverOrder order, bool urgent)
{
    CCoverRegistry& registry = Registry();
    {
        std::lock_guard guard(registry.lock);
        const auto pending = registry.pending.find(order.target);
        if (pending != registry.pending.end())
        {
            // Wanted now: an order still waiting here moves to the front.
            const std::shared_ptr<COrderState> state = pending->second;
            if (!urgent || state->stage != EStage::Queued || state->owner != m_shared) return;
            std::erase(m_shared->queue, state);
            m_shared->queue.push_front(state);
            return;
        }
        auto state = std::make_shared<COrderState>();
        state->order = std::move(order);
        state->owner = m_shared;
        registry.failures.erase(state->order.target);
        registry.pending.emplace(state->order.target, state);
        if (urgent)
            m_shared->queue.push_front(state);
        else
            m_shared->queue.push_back(state);
        // Each picture's own pipeline gets its share of the cores while
        // covers are made side by side.
        if (m_shared->outstanding++ == 0) m_shared->threads = std::make_unique<CPictureThreadsScope>(m_workerCount);
    }
    m_pool->Submit([this] { RunNext(); });
}

void CCoverWorkers::RunNext()
{
    // Covers are made in the background: the UI thread (and what it draws
    // through the picture library meanwhile) gets a core first.
    LowerCurrentThreadToBackground();
    CCoverRegistry& registry = Registry();
    std::shared_ptr<COrderState> state;
    {
        std::unique_lock guard(registry.lock);
        registry.changed.wait(guard, [this] { return !m_shared->held || m_shared->ending; });
        // Orders made meanwhile by FinishCover are passed over.
        while (!m_shared->queue.empty() && !state)
        {
            if (m_shared->queue.front()->stage == EStage::Queued) state = m_shared->queue.front();
            m_shared->queue.pop_front();
        }
        if (!state) return;
        state->stage = EStage::Making;
    }
    MakeTaken(state);
}

void CCoverWorkers::WaitAll()
{
    CCoverRegistry& registry = Registry();
    std::unique_lock guard(registry.lock);
    registry.changed.wait(guard, [this] { return m_shared->outstanding == 0; });
}

void CCoverWorkers::Hold(bool hold)
{
    {
        std::lock_guard guard(Registry().lock);
        m_shared->held = hold;
    }
    Registry().changed.notify_all();
}

CCoverRecipe::CCoverRecipe(const CCoverOrder& order) : m_hold(order.target)
{
    if (order.target.IsEmpty()) return;
    auto target = std::make_unique<const CString>(order.target);
    CCoverRegistry& registry = Registry();
    {
        std::lock_guard guard(registry.lock);
        const auto known = registry.recipes.find(order.target);
        if (known == registry.recipes.end())
            registry.recipes.emplace(order.target, CRecipe{order, 1});
        else
            ++known->second.holders;
    }
    // Should the pointer fail to be made, the recipe is dropped at once.
    m_target = std::shared_ptr<const CString>(target.release(), [](const CString* named) {
        CCoverRegistry& dropping = Registry();
        {
            std::lock_guard guard(dropping.lock);
            const auto recipe = dropping.recipes.find(*named);
            if (recipe != dropping.recipes.end() && --recipe->second.holders == 0) dropping.recipes.erase(recipe);
        }
        delete named;
    });
}

void MakeCoverNow(const CCoverOrder& order)
{
    for (const CString& input : order.inputs)
    {
        FinishCover(input);
        // A cover that could not be made failed on the user's picture: that
        // is the picture to mend, not the cover file that is not there.
        if (!order.placesMayFail && !IsCachedPictureThere(CurrentCachePath(input)))
            if (const std::optional<CGenericException> failure = GetCoverFailure(input)) throw *failure;
    }
    // Another set of workers (or an earlier run) may have made it; one that
    // a crash cut short is made again.
    if (IsCachedPictureThere(CurrentCachePath(order.target))) return;
    // Whoever deleted the cache may have taken its folder too: it is made
    // again, private.
    GetCoverCacheFolder();
    order.make(order.target);
}

void FinishCover(const CString& path)
{
    CCoverRegistry& registry = Registry();
    std::unique_lock guard(registry.lock);
    const auto pending = registry.pending.find(path);
    if (pending == registry.pending.end())
    {
        const auto recipe = registry.recipes.find(path);
        if (recipe == registry.recipes.end() || IsCachedPictureThere(CurrentCachePath(path))) return;
        // Named and gone (or damaged, and dropped): made again here, as an order in progress that
        // others wait for, told to no listener.
        auto state = std::make_shared<CCoverWorkers::COrderState>();
        state->order = recipe->second.order;
        state->stage = EStage::Making;
        state->owner = std::make_shared<CCoverWorkers::CShared>();
        state->owner->outstanding = 1;
        registry.failures.erase(path);
        registry.pending.emplace(path, state);
        guard.unlock();
        Trace(CString(L"The cover ") + path + L" is gone from the cache and is made again");
        MakeTaken(state);
        return;
    }
    const std::shared_ptr<CCoverWorkers::COrderState> state = pending->second;
    if (state->stage == EStage::Queued)
    {
        state->stage = EStage::Making;
        guard.unlock();
        MakeTaken(state);
        return;
    }
    registry.changed.wait(guard, [&] { return state->stage == EStage::Done; });
}

CImageEffectSource ReadSourcePicture(const CString& path)
{
    for (int attempt = 1;; ++attempt)
    {
        FinishCover(path);
        if (!IsCachedCover(path)) return CImageEffectSource(path);
        // Named before the user's cache was given up: made where it stands in.
        const CString file = CurrentCachePath(path);
        if (IsCachedPictureThere(file))
        {
            CImageEffectSource source(file);
            CPicture* const picture = source.GetImage();
            if (picture && !picture->IsEmpty() && picture->KeepInMemory()) return source;
            // Whole to look at, yet it does not decode: damaged all the
            // same, and made again as one gone.
            DropDamagedCacheFile(file);
        }
        // Gone, or damaged (a crash cut it short): the cache was emptied
        // after its making, even before this reading began. Its making
        // failed: the reason is the user's picture, or the cache that could
        // not keep it (the reading fails for the cache's sake too). No one
        // names it, or it goes again and again: the reading fails with its
        // reason.
        if (const std::optional<CGenericException> failure = GetCoverFailure(path)) throw *failure;
        if (const std::optional<CFileException> failure = GetCacheFailure(path)) throw *failure;
        if (attempt >= kReadAttempts) return CImageEffectSource(file);
        Trace(CString(L"The cover ") + path + L" went from the cache before it was read; it is made again");
    }
}

void FinishPendingCovers()
{
    for (;;)
    {
        CString next;
        {
            CCoverRegistry& registry = Registry();
            std::lock_guard guard(registry.lock);
            if (registry.pending.empty()) break;
            next = registry.pending.begin()->first;
        }
        FinishCover(next);
    }
    std::vector<CString> named;
    {
        CCoverRegistry& registry = Registry();
        std::lock_guard guard(registry.lock);
        for (const auto& [target, recipe] : registry.recipes) named.push_back(target);
    }
    for (const CString& target : named) FinishCover(target);
}

bool IsCoverPending(const CString& path)
{
    CCoverRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    return registry.pending.count(path) != 0;
}

namespace {

// The failure kept for the file in one of the registry's records.
template <typename Failure>
std::optional<Failure> FindFailure(const std::map<CString, Failure> CCoverRegistry::*record, const CString& path)
{
    CCoverRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    const std::map<CString, Failure>& failures = registry.*record;
    const auto failure = failures.find(path);
    if (failure == failures.end()) return std::nullopt;
    return failure->second;
}

} // namespace

std::optional<CFileException> GetCacheFailure(const CString& path)
{
    return FindFailure(&CCoverRegistry::cacheFailures, path);
}

std::optional<CGenericException> GetCoverFailure(const CString& path)
{
    return FindFailure(&CCoverRegistry::failures, path);
}
